// The picture effects: free functions that change a buffer in place with
// integer arithmetic on bytes, clamped to 0..255. The rounding and the
// in-place order of each effect decide its exact output values.
#pragma once

#include <array>
#include <cstdint>

#include "FastBMP.h"
#include "Random.h"

namespace clivora::effects {

using ByteTable = std::array<std::uint8_t, 256>;

// The 256-entry tables of the table-driven effects.
ByteTable BrightnessTable(int amount);
ByteTable ContrastTable(int amount);
ByteTable OffsetTable(int offset);

// Replaces each of the three bytes of every pixel by table[byte].
void ApplyTable(FastRGB& bmp, const ByteTable& table);

// -255..255: positive moves values towards 255 by the share of the distance
// left, negative scales them towards 0.
void ApplyBrightness(FastRGB& bmp, int amount);
// -255..255: more or less contrast around mid-grey (the split lies at 127).
void ApplyContrast(FastRGB& bmp, int amount);
// 0..510, 256 leaves the picture unchanged, 0 makes it grey.
void ApplySaturation(FastRGB& bmp, int amount);
// Adds a constant to each channel.
void ApplyColorOffsets(FastRGB& bmp, int red, int green, int blue);
// Grey noise of Random(amount) - amount div 2 per pixel; nothing for amount < 1.
void ApplyNoise(FastRGB& bmp, int amount);
// The same with a generator of the caller's.
void ApplyNoise(FastRGB& bmp, int amount, RandomSource& random);
// One averaging pass of the four diagonal samples at distance d, in place.
void BlurPass(FastRGB& bmp, int distance);
// Passes at distances n, n-1, ..., 1; nothing for n <= 0.
void ApplyBlur(FastRGB& bmp, int passes);
// 2C - S/8 against the 8 neighbours at distance d, in place.
void ApplySharpen(FastRGB& bmp, int distance);
// Relief against the lower-right neighbour as it was before the effect.
void ApplyEmboss(FastRGB& bmp);
// Blocks of one colour; nothing unless both sizes are at least 1.
void ApplyMosaic(FastRGB& bmp, int blockWidth, int blockHeight);
void MirrorHorizontal(FastRGB& bmp);
void FlipVertical(FastRGB& bmp);
// dst = src2 + floor(amount * (m - src2) / 256) mod 256 with m = src1 * src2
// div 255, which is also written back into src1. All three have one size.
void MultiplyBlend(FastRGB& dst, FastRGB& src1, const FastRGB& src2, int amount);

// The table first, then ApplySaturation(saturation) when `saturate`: the same
// bytes as the two effects one after the other, in one pass.
void ApplyTableAndSaturation(FastRGB& bmp, const ByteTable& table, bool saturate, int saturation);

}  // namespace clivora::effects
