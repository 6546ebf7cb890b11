/*
 * Changes pictures in place, either byte by byte through 256-entry tables or by mixing pixels with
 * their neighbours. The table effects build a table once per call and then only look bytes up;
 * saturation needs the whole pixel and shares one combined loop with them. Blur and sharpen walk
 * the rows top-down and read rows above that are already changed and rows below that are not, so
 * reordering the rows or sharing them among threads changes the picture. Both choose per row
 * between a quick routine and an in-place one. Writes stop at 3 * Width bytes, so row padding
 * keeps its contents.
 */
#include "Effects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Random.h"

namespace clivora::effects {

namespace {

// Amounts far outside the sliders' ranges are limited so that no product
// below can overflow; inside the ranges nothing changes.
constexpr int kAmountLimit = 1 << 16;
// With the limit at 65536 the largest product is 255 * 65536 = 16711680, which fits an int. The
// saturation entries, shifted right by 8 and later left by 8 again, stay within the same size.
int LimitAmount(int amount) { return std::clamp(amount, -kAmountLimit, kAmountLimit); }

// Converts for container indexing only. A negative value would become a huge index, so callers
// clamp or count from 0 first.
std::size_t Index(int i) { return static_cast<std::size_t>(i); }

// S[i] = (i * amount) >> 8, the saturation table.
std::array<std::int32_t, 256> SaturationTable(int amount) {
    // The right shift rounds down, so a negative amount gives entries rounded away from zero.
    std::array<std::int32_t, 256> s{};
    for (int i = 0; i < 256; ++i) s[Index(i)] = (i * amount) >> 8;
    return s;
}

}  // namespace

ByteTable BrightnessTable(int amount) {
    amount = LimitAmount(amount);
    ByteTable t{};
    for (int i = 0; i < 256; ++i) {
        // The two branches scale different distances: up to 255 for a positive amount, down to 0
        // otherwise. For i = 100, amount 128 gives 100 + (155 * 128 >> 8) = 177 and amount -128
        // gives 100 - (12800 >> 8) = 50. Amount 0 takes the second branch and yields the identity
        // table.
        const int v =
            amount > 0 ? i + (((255 - i) * amount) >> 8) : i - ((std::abs(amount) * i) >> 8);
        t[Index(i)] = static_cast<std::uint8_t>(ClampByte(v));
    }
    return t;
}

ByteTable ContrastTable(int amount) {
    amount = LimitAmount(amount);
    ByteTable t{};
    for (int i = 0; i < 256; ++i) {
        // Division truncating toward zero, as for negative amounts too.
        const int change = (std::abs(128 - i) * amount) / 256;
        // Values move away from the middle for a positive amount and towards it for a negative
        // one. With amount 128, 200 becomes 200 + 72 * 128 / 256 = 236, while 28 would become -22
        // and is clamped to 0. Within the slider range 127 and 128 stay put, because their change
        // truncates to 0.
        t[Index(i)] = static_cast<std::uint8_t>(ClampByte(i <= 126 ? i - change : i + change));
    }
    return t;
}

ByteTable OffsetTable(int offset) {
    offset = LimitAmount(offset);
    ByteTable t{};
    // The clamp makes the ends saturate instead of wrapping: with offset 20, the inputs 235 to 255
    // all map to 255.
    for (int i = 0; i < 256; ++i) t[Index(i)] = static_cast<std::uint8_t>(ClampByte(i + offset));
    return t;
}

void ApplyTable(FastRGB& bmp, const ByteTable& table) {
    const int bytes = 3 * bmp.Width;
    for (int y = 0; y < bmp.Height; ++y) {
        std::uint8_t* p = bmp.RowStart[Index(y)];
        // Each byte depends on itself alone, so here, unlike in blur and sharpen, the order of the
        // walk does not matter.
        for (int k = 0; k < bytes; ++k) p[k] = table[p[k]];
    }
}

void ApplyBrightness(FastRGB& bmp, int amount) { ApplyTable(bmp, BrightnessTable(amount)); }

void ApplyContrast(FastRGB& bmp, int amount) { ApplyTable(bmp, ContrastTable(amount)); }

void ApplySaturation(FastRGB& bmp, int amount) {
    // An identity table leaves the bytes as they are, so the combined loop does the saturation
    // only and its arithmetic exists in one place.
    ByteTable identity{};
    for (int i = 0; i < 256; ++i) identity[Index(i)] = static_cast<std::uint8_t>(i);
    ApplyTableAndSaturation(bmp, identity, true, amount);
}

void ApplyColorOffsets(FastRGB& bmp, int red, int green, int blue) {
    // The pixel bytes lie in the order blue, green, red, which is why the blue table serves p[0]
    // although red is the first parameter.
    const ByteTable b = OffsetTable(blue), g = OffsetTable(green), r = OffsetTable(red);
    for (int y = 0; y < bmp.Height; ++y) {
        std::uint8_t* p = bmp.RowStart[Index(y)];
        for (int x = 0; x < bmp.Width; ++x, p += 3) {
            p[0] = b[p[0]];
            p[1] = g[p[1]];
            p[2] = r[p[2]];
        }
    }
}

void ApplyNoise(FastRGB& bmp, int amount) {
    // Works on a local generator started from the process-wide seed and stores the seed
    // afterwards, so the next call goes on with the sequence instead of repeating the same noise.
    RandomSource random = RandomSource::Repeatable(RandSeed());
    ApplyNoise(bmp, amount, random);
    SetRandSeed(random.Seed());
}

void ApplyNoise(FastRGB& bmp, int amount, RandomSource& random) {
    // Returning here leaves the caller's seed untouched, so a switched-off noise effect does not
    // shift later random numbers.
    if (amount < 1) return;
    const int half = amount / 2;
    std::uint32_t seed = random.Seed();
    for (int y = 0; y < bmp.Height; ++y) {
        std::uint8_t* p = bmp.RowStart[Index(y)];
        for (int x = 0; x < bmp.Width; ++x, p += 3) {
            // One draw per pixel, added to all three channels, keeps the noise grey. The sequence
            // follows the pixels row by row, so a given seed and picture size put the same noise
            // in the same places. For amount 5 half is 2, and n runs from -2 to 2.
            seed = NextSeed(seed);
            const int n = RandomFromSeed(seed, amount) - half;
            p[0] = static_cast<std::uint8_t>(ClampByte(p[0] + n));
            p[1] = static_cast<std::uint8_t>(ClampByte(p[1] + n));
            p[2] = static_cast<std::uint8_t>(ClampByte(p[2] + n));
        }
    }
    // The seed is kept in a local during the loops and must be handed back, otherwise the next
    // frame would get identical noise.
    random.SetSeed(seed);
}

// ------------------------------------------------------------------ blur

namespace {

// One row of a blur pass reading whatever the buffer holds, the current
// row included: the rule itself, used where a sample row is the current row.
void BlurRowInPlace(FastRGB& bmp, int y, int d) {
    const int w = bmp.Width, h = bmp.Height;
    const std::uint8_t* above = bmp.RowStart[Index(ClampRange(y - d, 0, h - 1))];
    const std::uint8_t* below = bmp.RowStart[Index(ClampRange(y + d, 0, h - 1))];
    std::uint8_t* row = bmp.RowStart[Index(y)];
    for (int x = 0; x < w; ++x) {
        const int l = 3 * ClampRange(x - d, 0, w - 1), r = 3 * ClampRange(x + d, 0, w - 1);
        for (int c = 0; c < 3; ++c) {
            // The four samples add up to at most 1020, so the shifted result fits a byte without
            // clamping. Where a sample row is this row, the left samples may already be blurred
            // while the right ones are still old.
            row[3 * x + c] = static_cast<std::uint8_t>(
                (below[r + c] + above[r + c] + below[l + c] + above[l + c]) >> 2);
        }
    }
}

// A row whose sample rows are other rows: nothing it writes is read again
// within the row, so the middle part runs without clamping.
void BlurRowFromOthers(const std::uint8_t* __restrict above, const std::uint8_t* __restrict below,
                       std::uint8_t* __restrict row, int w, int d) {
    // Handles the columns where x - d or x + d can fall outside the row, by clamping them to the
    // first or last pixel.
    auto edge = [&](int x) {
        const int l = 3 * ClampRange(x - d, 0, w - 1), r = 3 * ClampRange(x + d, 0, w - 1);
        for (int c = 0; c < 3; ++c) {
            row[3 * x + c] = static_cast<std::uint8_t>(
                (below[r + c] + above[r + c] + below[l + c] + above[l + c]) >> 2);
        }
    };
    // For w = 10 and d = 3 the unclamped part covers columns 3 to 6, and column 6 reads up to
    // column 9. For w = 4 and d = 3 both bounds are 3, so the middle is empty and the edge loops
    // cover each column exactly once.
    const int middleStart = std::min(d, w), middleEnd = std::max(middleStart, w - d);
    for (int x = 0; x < middleStart; ++x) edge(x);
    const int shift = 3 * d;
    for (int k = 3 * middleStart; k < 3 * middleEnd; ++k) {
        row[k] = static_cast<std::uint8_t>(
            (above[k - shift] + above[k + shift] + below[k - shift] + below[k + shift]) >> 2);
    }
    for (int x = middleEnd; x < w; ++x) edge(x);
}

}  // namespace

void BlurPass(FastRGB& bmp, int distance) {
    const int h = bmp.Height;
    for (int y = 0; y < h; ++y) {
        const int above = ClampRange(y - distance, 0, h - 1);
        const int below = ClampRange(y + distance, 0, h - 1);
        // For distances of at least 1 only the first and last rows fail this test, since clamping
        // folds a sample row back onto them. The __restrict pointers of the quick routine rely on
        // it. Distance 0 goes in place and averages each pixel with itself, which changes nothing.
        if (distance >= 1 && above != y && below != y) {
            BlurRowFromOthers(bmp.RowStart[Index(above)], bmp.RowStart[Index(below)],
                              bmp.RowStart[Index(y)], bmp.Width, distance);
        } else {
            BlurRowInPlace(bmp, y, distance);
        }
    }
}

void ApplyBlur(FastRGB& bmp, int passes) {
    // The passes build on each other's results, widest distance first, so their order is part of
    // the outcome.
    for (int d = passes; d >= 1; --d) BlurPass(bmp, d);
}

// --------------------------------------------------------------- sharpen

namespace {

std::uint8_t Sharpened(int centre, int neighbours) {
    // This is 2C - S/8 in whole numbers with a single division. For a centre of 120 and neighbours
    // summing to 800 it gives (30720 - 12800) / 128 = 140; in a flat area S is 8C and the value
    // stays as it was.
    return static_cast<std::uint8_t>(ClampByte((256 * centre - 16 * neighbours) / 128));
}

void SharpenRowInPlace(FastRGB& bmp, int y, int d) {
    const int w = bmp.Width, h = bmp.Height;
    const std::uint8_t* above = bmp.RowStart[Index(ClampRange(y - d, 0, h - 1))];
    const std::uint8_t* below = bmp.RowStart[Index(ClampRange(y + d, 0, h - 1))];
    std::uint8_t* row = bmp.RowStart[Index(y)];
    for (int x = 0; x < w; ++x) {
        const int l = 3 * ClampRange(x - d, 0, w - 1), r = 3 * ClampRange(x + d, 0, w - 1);
        const int m = 3 * x;
        for (int c = 0; c < 3; ++c) {
            // The sum has to be complete before the write below, because on the first or last row
            // a sample row is the row being changed.
            const int s = above[l + c] + above[m + c] + above[r + c] + row[l + c] + row[r + c] +
                          below[l + c] + below[m + c] + below[r + c];
            row[m + c] = Sharpened(row[m + c], s);
        }
    }
}

// A row whose upper and lower sample rows are other rows: their six samples
// are summed first, then the row is walked in order for its own two.
void SharpenRowFromOthers(const std::uint8_t* __restrict above,
                          const std::uint8_t* __restrict below, std::uint8_t* row, int w, int d,
                          std::int16_t* __restrict sums) {
    auto edge = [&](int x) {
        const int l = 3 * ClampRange(x - d, 0, w - 1), r = 3 * ClampRange(x + d, 0, w - 1);
        const int m = 3 * x;
        for (int c = 0; c < 3; ++c) {
            // Six bytes add up to at most 1530, so 16 bits are enough.
            sums[m + c] = static_cast<std::int16_t>(above[l + c] + above[m + c] + above[r + c] +
                                                    below[l + c] + below[m + c] + below[r + c]);
        }
    };
    const int middleStart = std::min(d, w), middleEnd = std::max(middleStart, w - d);
    for (int x = 0; x < middleStart; ++x) edge(x);
    const int shift = 3 * d;
    for (int k = 3 * middleStart; k < 3 * middleEnd; ++k) {
        sums[k] = static_cast<std::int16_t>(above[k - shift] + above[k] + above[k + shift] +
                                            below[k - shift] + below[k] + below[k + shift]);
    }
    for (int x = middleEnd; x < w; ++x) edge(x);

    // The left sample already holds its new value, the right one its old.
    for (int x = 0; x < w; ++x) {
        // At x = 0 the left sample is clamped to the pixel itself, which is not yet written, so
        // there both samples are old. This dependence on earlier writes is why this loop is kept
        // apart from the sums.
        const int l = 3 * ClampRange(x - d, 0, w - 1), r = 3 * ClampRange(x + d, 0, w - 1);
        const int m = 3 * x;
        for (int c = 0; c < 3; ++c) {
            row[m + c] = Sharpened(row[m + c], sums[m + c] + row[l + c] + row[r + c]);
        }
    }
}

}  // namespace

void ApplySharpen(FastRGB& bmp, int distance) {
    const int h = bmp.Height;
    // One buffer serves all rows; SharpenRowFromOthers fills it completely before reading it.
    std::vector<std::int16_t> sums(static_cast<std::size_t>(3 * bmp.Width));
    for (int y = 0; y < h; ++y) {
        const int above = ClampRange(y - distance, 0, h - 1);
        const int below = ClampRange(y + distance, 0, h - 1);
        if (distance >= 1 && above != y && below != y) {
            SharpenRowFromOthers(bmp.RowStart[Index(above)], bmp.RowStart[Index(below)],
                                 bmp.RowStart[Index(y)], bmp.Width, distance, sums.data());
        } else {
            SharpenRowInPlace(bmp, y, distance);
        }
    }
}

// ---------------------------------------------------------------- emboss

void ApplyEmboss(FastRGB& bmp) {
    // Every pixel P becomes (P + 255 - Q) >> 1 with Q the pixel below and to
    // the right, both clamped to the picture, as it was before the effect.
    // Rows are done top-down, so the row below is still unchanged; the last
    // row has no row below and stands in for it itself, from a copy.
    const int w = bmp.Width, h = bmp.Height;
    // An empty picture has no last row to copy, and the index h - 1 would be out of range.
    if (w <= 0 || h <= 0) return;
    const int bytes = 3 * w;
    std::vector<std::uint8_t> lastRow(bmp.RowStart[Index(h - 1)],
                                      bmp.RowStart[Index(h - 1)] + bytes);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* __restrict row = bmp.RowStart[Index(y)];
        const std::uint8_t* __restrict next =
            y + 1 < h ? bmp.RowStart[Index(y + 1)] : lastRow.data();
        // The result lies between (0 + 255 - 255) >> 1 = 0 and (255 + 255) >> 1 = 255, so no clamp
        // is needed. Equal pixels give 127, the grey of flat areas.
        for (int k = 0; k < bytes - 3; ++k) {
            row[k] = static_cast<std::uint8_t>((row[k] + 255 - next[k + 3]) >> 1);
        }
        // The last pixel has no right neighbour, so Q is taken from its own column in the row
        // below.
        for (int k = bytes - 3; k < bytes; ++k) {
            row[k] = static_cast<std::uint8_t>((row[k] + 255 - next[k]) >> 1);
        }
    }
}

// ---------------------------------------------------------------- mosaic

void ApplyMosaic(FastRGB& bmp, int blockWidth, int blockHeight) {
    if (blockWidth < 1 || blockHeight < 1) return;
    // 64-bit positions keep y0 + blockHeight and x0 + blockWidth from overflowing when a block
    // size is close to the int limit.
    const std::int64_t w = bmp.Width, h = bmp.Height;
    // Half the block size, rounded up: a block 5 wide is sampled 3 pixels from its left edge.
    // Blocks cut off by the border may have no such pixel, hence the min below: with w = 10 and
    // blocks of 8, the second block samples column 9 instead of 12.
    const std::int64_t offsetX = blockWidth / 2 + blockWidth % 2;
    const std::int64_t offsetY = blockHeight / 2 + blockHeight % 2;
    for (std::int64_t y0 = 0; y0 < h; y0 += blockHeight) {
        const int sampleY = static_cast<int>(std::min(y0 + offsetY, h - 1));
        const int y1 = static_cast<int>(std::min(y0 + blockHeight, h));
        for (std::int64_t x0 = 0; x0 < w; x0 += blockWidth) {
            const int sampleX = static_cast<int>(std::min(x0 + offsetX, w - 1));
            const int x1 = static_cast<int>(std::min(x0 + blockWidth, w));
            // The sample lies right of or below every block painted so far.
            std::uint8_t colour[3];
            // The colour is copied out first because the sample usually lies inside the block that
            // is about to be painted over.
            std::memcpy(colour, bmp.Pixel(sampleX, sampleY), 3);
            for (int y = static_cast<int>(y0); y < y1; ++y) {
                std::uint8_t* p = bmp.Pixel(static_cast<int>(x0), y);
                for (int x = static_cast<int>(x0); x < x1; ++x, p += 3) std::memcpy(p, colour, 3);
            }
        }
    }
}

// ----------------------------------------------------------- mirror, flip

void MirrorHorizontal(FastRGB& bmp) {
    const int w = bmp.Width;
    for (int y = 0; y < bmp.Height; ++y) {
        // With an odd width the last step swaps the middle pixel with itself, which does no harm.
        // Going past the middle would swap the pairs back.
        for (int k = 0; k <= (w - 1) / 2; ++k) {
            std::uint8_t* a = bmp.Pixel(k, y);
            std::uint8_t* b = bmp.Pixel(w - 1 - k, y);
            std::swap(a[0], b[0]);
            std::swap(a[1], b[1]);
            std::swap(a[2], b[2]);
        }
    }
}

void FlipVertical(FastRGB& bmp) {
    const int h = bmp.Height;
    const std::size_t bytes = static_cast<std::size_t>(3 * bmp.Width);
    std::vector<std::uint8_t> temporary(bytes);
    for (int k = 0; k <= (h - 1) / 2; ++k) {
        std::uint8_t* a = bmp.RowStart[Index(k)];
        std::uint8_t* b = bmp.RowStart[Index(h - 1 - k)];
        // This is the middle row of an odd height; memcpy must not be given the same memory as
        // source and destination.
        if (a == b) continue;
        std::memcpy(temporary.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, temporary.data(), bytes);
    }
}

// ------------------------------------------------------------- multiply

void MultiplyBlend(FastRGB& dst, FastRGB& src1, const FastRGB& src2, int amount) {
    // Only the area common to all three pictures is blended; pixels outside it keep their values.
    const int w = std::min({dst.Width, src1.Width, src2.Width});
    const int h = std::min({dst.Height, src1.Height, src2.Height});
    // The amount is not limited here, so the product is formed in 64 bits.
    const std::int64_t a = amount;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* d = dst.RowStart[Index(y)];
        std::uint8_t* s1 = src1.RowStart[Index(y)];
        const std::uint8_t* s2 = src2.RowStart[Index(y)];
        for (int k = 0; k < 3 * w; ++k) {
            // White (255) in one picture gives back the other's byte. For 200 and 100, m is 78;
            // amount 128 then yields 100 + (128 * -22 >> 8) = 89, amount 0 yields s2 and amount
            // 256 yields m.
            const int m = (s1[k] * s2[k]) / 255;
            s1[k] = static_cast<std::uint8_t>(m);
            // The shift of a negative product rounds down, as floor does.
            d[k] = static_cast<std::uint8_t>((s2[k] + ((a * (m - s2[k])) >> 8)) & 255);
        }
    }
}

// ---------------------------------------------------- table + saturation

void ApplyTableAndSaturation(FastRGB& bmp, const ByteTable& table, bool saturate, int saturation) {
    if (!saturate) {
        ApplyTable(bmp, table);
        return;
    }
    saturation = LimitAmount(saturation);
    const std::array<std::int32_t, 256> s = SaturationTable(saturation);
    // One look-up per byte gives both table[v] (low 8 bits) and S[table[v]]
    // (the rest); base[sum] = grey - S[grey] with grey = sum div 3.
    std::array<std::int32_t, 256> entry{};
    for (int i = 0; i < 256; ++i) {
        const int mapped = table[Index(i)];
        // Packing goes through unsigned so that a negative S value keeps its bits; the arithmetic
        // shift e >> 8 later restores it with its sign.
        entry[Index(i)] = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(s[Index(mapped)]) << 8 | static_cast<std::uint32_t>(mapped));
    }
    std::array<std::int32_t, 766> base{};
    // Three bytes sum to at most 765, hence 766 entries. With saturation 128 the mapped pixel 200,
    // 100, 60 has grey 120 and base 120 - 60 = 60, and becomes 160, 110, 90. At 256 every base is
    // 0 and the pixel stays; at 0 only the grey remains.
    for (int sum = 0; sum < 766; ++sum) base[Index(sum)] = sum / 3 - s[Index(sum / 3)];
    for (int y = 0; y < bmp.Height; ++y) {
        std::uint8_t* p = bmp.RowStart[Index(y)];
        for (int x = 0; x < bmp.Width; ++x, p += 3) {
            const std::int32_t e0 = entry[p[0]], e1 = entry[p[1]], e2 = entry[p[2]];
            // The grey comes from the mapped bytes, not from the original ones, which is what
            // makes this equal to running the table first.
            const int g = base[Index((e0 & 255) + (e1 & 255) + (e2 & 255))];
            p[0] = static_cast<std::uint8_t>(ClampByte((e0 >> 8) + g));
            p[1] = static_cast<std::uint8_t>(ClampByte((e1 >> 8) + g));
            p[2] = static_cast<std::uint8_t>(ClampByte((e2 >> 8) + g));
        }
    }
}

}  // namespace clivora::effects
