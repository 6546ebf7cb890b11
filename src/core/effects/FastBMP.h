// The 24-bit pixel buffer every picture effect works on: blue, green, red
// bytes per pixel, row 0 at the top, each row padded by (width mod 4) bytes so
// that a row always takes a multiple of 4 bytes. This is also the layout the
// encoder's frame hooks hand over, so a hook picture can be wrapped without
// copying it.
#pragma once

#include <cstdint>
#include <vector>

namespace clivora::effects {

// The layout of a buffer: sizes, the row table and the pixel bytes.
struct FastRGB {
    std::int32_t RowPadding = 0;  // width mod 4
    std::int32_t RowStride = 0;   // 3 * width + RowPadding
    std::int32_t ByteSize = 0;    // RowStride * height
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t*> RowStart;  // start of each row in PixelData
    std::uint8_t* PixelData = nullptr;

    std::uint8_t* Pixel(int x, int y) { return RowStart[static_cast<std::size_t>(y)] + 3 * x; }
    const std::uint8_t* Pixel(int x, int y) const {
        return RowStart[static_cast<std::size_t>(y)] + 3 * x;
    }
};

// Bytes per row of a buffer `width` pixels wide.
constexpr std::int32_t FastRowStride(std::int32_t width) { return 3 * width + width % 4; }

// A buffer that owns its pixels (or, made by Wrap, works on memory that
// someone else owns). Copies are deep and always own their pixels.
class FastBMP : public FastRGB {
  public:
    FastBMP() = default;  // 0 x 0
    ~FastBMP() = default;
    FastBMP(const FastBMP& other);
    FastBMP& operator=(const FastBMP& other);
    FastBMP(FastBMP&& other) noexcept;
    FastBMP& operator=(FastBMP&& other) noexcept;

    // A black buffer of that size (padding bytes zero). Negative sizes count as 0.
    static FastBMP CreateBlank(int width, int height);
    // A copy of a 24-bit BGR top-down picture whose rows are `stride` bytes apart.
    static FastBMP CreateFromPixels(const std::uint8_t* bgr, int width, int height, int stride);
    // Works in place on memory that already has this layout (rows of
    // FastRowStride(width) bytes); the memory must outlive the buffer.
    static FastBMP Wrap(std::uint8_t* pixels, int width, int height);

    // Makes the buffer `width` x `height`, owning its pixels; the old pixels
    // are gone and the new ones black. Keeps its memory when it is big enough.
    void Resize(int width, int height);
    // Like Resize, but a buffer that owns pixels of this size already keeps them.
    void SetSize(int width, int height);
    // Makes the buffer an owning copy of `source`'s pixels, reusing its memory.
    void Assign(const FastRGB& source);
    bool OwnsPixels() const { return PixelData == nullptr || PixelData == storage_.data(); }

    // Copies the whole buffer, unscaled, into `target` with its top-left
    // corner at (x, y); what falls outside the target is left out.
    void DrawTo(FastRGB& target, int x, int y) const;

  private:
    void SetLayout(std::uint8_t* pixels, int width, int height);
    std::vector<std::uint8_t> storage_;
};

// True when both buffers have the same size and the same pixel bytes
// (padding bytes are not compared).
bool SamePixels(const FastRGB& a, const FastRGB& b);

// 0 below 0, 255 above 255, else v.
constexpr int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// The upper bound is tested first, so high wins when low > high.
constexpr int ClampRange(int v, int low, int high) { return v > high ? high : (v < low ? low : v); }

// Rounds to the nearest integer, halves to the even neighbour.
int RoundHalfEven(double v);

// Nearest-neighbour scaling of `source` into `destination`, which keeps its size.
void ScaleNearest(const FastRGB& source, FastRGB& destination);
// Bilinear scaling in 15-bit fixed point; never reads outside the source.
void ScaleSmooth(const FastRGB& source, FastRGB& destination);

}  // namespace clivora::effects
