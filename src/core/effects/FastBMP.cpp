/*
 * Keeps three-byte pixels in rows of one memory block and copies, clips, compares and scales them.
 * SetLayout derives the sizes and the row table from a pixel pointer, so it has to run again
 * whenever the memory or the size changes; moves carry the finished layout over instead. Resize
 * points the picture at its own storage, while Wrap points it at the caller's memory. The scalers
 * write into a destination whose size is already set and leave it alone when either picture is
 * empty.
 */
#include "FastBMP.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

namespace clivora::effects {

// Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. ScaleNearest depends on this for
// its repeat counts.
int RoundHalfEven(double v) {
    // nearbyint rounds in the current mode, which nothing in this program
    // changes from round-to-nearest-even.
    return static_cast<int>(std::nearbyint(v));
}

void FastBMP::SetLayout(std::uint8_t* pixels, int width, int height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    // Width % 4 extra bytes bring 3 * Width to a multiple of 4: for width 5, 15 + 1 = 16.
    RowPadding = Width % 4;
    RowStride = FastRowStride(Width);
    ByteSize = RowStride * Height;
    PixelData = pixels;
    RowStart.resize(static_cast<std::size_t>(Height));
    for (int y = 0; y < Height; ++y) {
        RowStart[static_cast<std::size_t>(y)] = pixels + static_cast<std::ptrdiff_t>(y) * RowStride;
    }
}

FastBMP FastBMP::CreateBlank(int width, int height) {
    FastBMP bmp;
    bmp.Resize(width, height);
    return bmp;
}

FastBMP FastBMP::CreateFromPixels(const std::uint8_t* bgr, int width, int height, int stride) {
    FastBMP bmp = CreateBlank(width, height);
    // The loop uses the clamped height, so a negative size copies nothing. Source rows are stepped
    // by their own stride, which may differ from RowStride.
    for (int y = 0; y < bmp.Height; ++y) {
        std::memcpy(bmp.RowStart[static_cast<std::size_t>(y)],
                    bgr + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(3 * bmp.Width));
    }
    return bmp;
}

// Nothing is copied: the memory stays the caller's and must outlive the wrapper and whatever it is
// moved into.
FastBMP FastBMP::Wrap(std::uint8_t* pixels, int width, int height) {
    FastBMP bmp;
    bmp.SetLayout(pixels, width, height);
    return bmp;
}

void FastBMP::Resize(int width, int height) {
    // Clamping comes first, since a negative size turned into size_t would ask for a huge block.
    width = std::max(width, 0);
    height = std::max(height, 0);
    const std::size_t size = static_cast<std::size_t>(FastRowStride(width)) * height;
    // Clears pixels and padding to 0 and may move the memory, so the layout is set only
    // afterwards. A wrapper that is resized lets go of the wrapped memory without writing to it.
    storage_.assign(size, 0);
    SetLayout(storage_.data(), width, height);
}

FastBMP::FastBMP(const FastBMP& other) : FastRGB() { *this = other; }

FastBMP& FastBMP::operator=(const FastBMP& other) {
    if (this != &other) Assign(other);
    return *this;
}

void FastBMP::SetSize(int width, int height) {
    // An unchanged size keeps memory and old pixels, while any other size starts out black.
    // Callers therefore have to overwrite the whole picture or not care what it holds.
    if (width == Width && height == Height && OwnsPixels() && PixelData != nullptr) return;
    Resize(width, height);
}

void FastBMP::Assign(const FastRGB& source) {
    if (&source == this) return;
    SetSize(source.Width, source.Height);
    // Goes row by row because the two strides can differ.
    for (int y = 0; y < Height; ++y) {
        std::memcpy(RowStart[static_cast<std::size_t>(y)], source.Pixel(0, y),
                    static_cast<std::size_t>(3 * Width));
    }
}

FastBMP::FastBMP(FastBMP&& other) noexcept : FastRGB() { *this = std::move(other); }

FastBMP& FastBMP::operator=(FastBMP&& other) noexcept {
    if (this == &other) return *this;
    // Moving a vector keeps its memory, so the row table stays valid.
    storage_ = std::move(other.storage_);
    RowStart = std::move(other.RowStart);
    PixelData = other.PixelData;
    Width = other.Width;
    Height = other.Height;
    RowPadding = other.RowPadding;
    RowStride = other.RowStride;
    ByteSize = other.ByteSize;
    // The source is left as a valid empty picture; otherwise it would still point at pixels that
    // now belong to this one.
    other.storage_.clear();
    other.RowStart.clear();
    other.PixelData = nullptr;
    other.Width = other.Height = other.RowPadding = other.RowStride = other.ByteSize = 0;
    return *this;
}

void FastBMP::DrawTo(FastRGB& target, int x, int y) const {
    // Clips the picture to the target. Ten pixels wide at x = -2 on a target 5 wide gives left 0
    // and right 5, and copying starts at source column left - x = 2.
    const int left = std::max(x, 0);
    const int right = std::min(x + Width, target.Width);
    const int top = std::max(y, 0);
    const int bottom = std::min(y + Height, target.Height);
    if (left >= right || top >= bottom) return;
    const std::size_t bytes = static_cast<std::size_t>(3 * (right - left));
    for (int row = top; row < bottom; ++row) {
        std::memcpy(target.Pixel(left, row), Pixel(left - x, row - y), bytes);
    }
}

bool SamePixels(const FastRGB& a, const FastRGB& b) {
    if (a.Width != b.Width || a.Height != b.Height) return false;
    for (int y = 0; y < a.Height; ++y) {
        // Only the 3 * Width picture bytes count, so differing padding does not make pictures
        // unequal.
        if (std::memcmp(a.Pixel(0, y), b.Pixel(0, y), static_cast<std::size_t>(3 * a.Width)) != 0) {
            return false;
        }
    }
    return true;
}

namespace {

// Expects both pictures to have the same size; the callers test that first.
void CopyRows(const FastRGB& source, FastRGB& destination) {
    for (int y = 0; y < source.Height; ++y) {
        std::memcpy(destination.Pixel(0, y), source.Pixel(0, y),
                    static_cast<std::size_t>(3 * source.Width));
    }
}

}  // namespace

void ScaleNearest(const FastRGB& source, FastRGB& destination) {
    const int dw = destination.Width, dh = destination.Height;
    const int sw = source.Width, sh = source.Height;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    if (dw == sw && dh == sh) {
        CopyRows(source, destination);
        return;
    }
    const float fx = static_cast<float>(dw) / static_cast<float>(sw);
    const float fy = static_cast<float>(dh) / static_cast<float>(sh);
    if (fx >= 1.0f && fy >= 1.0f) {
        // Enlarging: each source pixel is repeated rx times into a row, and
        // that row is repeated ry times. The products are exact in double,
        // as they would be in extended precision.
        const int rx = RoundHalfEven(static_cast<double>(fx) + 0.5);
        const int ry = RoundHalfEven(static_cast<double>(fy) + 0.5);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(3 * dw), 0);
        for (int i = 0; i < sh; ++i) {
            const std::uint8_t* src = source.Pixel(0, i);
            for (int j = 0; j < sw; ++j) {
                const int start = static_cast<int>(static_cast<double>(j) * fx);
                const int end = std::min(start + rx, dw);
                for (int k = start; k < end; ++k) {
                    std::memcpy(&row[static_cast<std::size_t>(3 * k)], src + 3 * j, 3);
                }
            }
            const int first = static_cast<int>(static_cast<double>(i) * fy);
            const int last = std::min(first + ry, dh);
            for (int k = first; k < last; ++k) {
                std::memcpy(destination.Pixel(0, k), row.data(), row.size());
            }
        }
        return;
    }
    // Shrinking (in at least one direction): 16.16 fixed-point steps.
    const std::int64_t xs = (static_cast<std::int64_t>(sw) * 65536) / dw;
    const std::int64_t ys = (static_cast<std::int64_t>(sh) * 65536) / dh;
    for (int i = 0; i < dh; ++i) {
        const std::uint8_t* src = source.Pixel(0, static_cast<int>((i * ys) >> 16));
        std::uint8_t* dst = destination.Pixel(0, i);
        std::int64_t xx = 0;
        for (int j = 0; j < dw; ++j, xx += xs) {
            const std::uint8_t* p = src + 3 * (xx >> 16);
            dst[3 * j] = p[0];
            dst[3 * j + 1] = p[1];
            dst[3 * j + 2] = p[2];
        }
    }
}

void ScaleSmooth(const FastRGB& source, FastRGB& destination) {
    const int dw = destination.Width, dh = destination.Height;
    const int sw = source.Width, sh = source.Height;
    if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
    // Blending reads the pixel to the right of the left sample, which a source one pixel wide does
    // not have.
    if (sw == 1) {
        ScaleNearest(source, destination);
        return;
    }
    if (dw == sw && dh == sh) {
        CopyRows(source, destination);
        return;
    }
    // Using sw - 1 over dw keeps the left column at sw - 2 or less, so its right neighbour exists.
    // For 5 columns into 8 the step is 16384, half a pixel: column 3 lies halfway between source
    // columns 1 and 2.
    const std::int64_t xs = (static_cast<std::int64_t>(sw - 1) * 32768) / dw;
    const std::int64_t ys = (static_cast<std::int64_t>(sh - 1) * 32768) / dh;
    // Per destination column: the left source byte offset and the weight.
    std::vector<std::int32_t> leftOffset(static_cast<std::size_t>(dw));
    std::vector<std::int32_t> weightX(static_cast<std::size_t>(dw));
    for (int j = 0; j < dw; ++j) {
        const std::int64_t xx = j * xs;
        leftOffset[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(3 * (xx >> 15));
        weightX[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(xx & 32767);
    }
    for (int i = 0; i < dh; ++i) {
        const std::int64_t yy = i * ys;
        const int upperRow = static_cast<int>(yy >> 15);
        // With a single source row ys is 0 and both samples come from that row.
        const int lowerRow = sh == 1 ? upperRow : upperRow + 1;
        const std::uint8_t* upper = source.Pixel(0, upperRow);
        const std::uint8_t* lower = source.Pixel(0, lowerRow);
        const std::int32_t fy = static_cast<std::int32_t>(yy & 32767);
        const std::int32_t iy = 32768 - fy;
        std::uint8_t* dst = destination.Pixel(0, i);
        for (int j = 0; j < dw; ++j) {
            const std::int32_t fx = weightX[static_cast<std::size_t>(j)];
            // Taking w00 and w10 as remainders makes the four weights add up to exactly 32768
            // whatever the shifts cut off, so flat areas keep their value and the result cannot
            // exceed 255. With fx = 16384 and fy = 8192 they are 12288, 12288, 4096 and 4096.
            const std::int32_t w01 = (fx * iy) >> 15;
            const std::int32_t w00 = iy - w01;
            const std::int32_t w11 = (fx * fy) >> 15;
            const std::int32_t w10 = fy - w11;
            const std::uint8_t* ul = upper + leftOffset[static_cast<std::size_t>(j)];
            const std::uint8_t* ll = lower + leftOffset[static_cast<std::size_t>(j)];
            for (int c = 0; c < 3; ++c) {
                dst[3 * j + c] = static_cast<std::uint8_t>(
                    (ul[c] * w00 + ul[c + 3] * w01 + ll[c] * w10 + ll[c + 3] * w11) >> 15);
            }
        }
    }
}

}  // namespace clivora::effects
