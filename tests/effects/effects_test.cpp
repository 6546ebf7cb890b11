// The pixel buffer and the picture effects, byte for byte on small pictures.
#include "Effects.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FastBMP.h"
#include "OLDLine.h"
#include "Random.h"

using namespace clivora::effects;

namespace {

// A picture of random bytes (padding bytes left as CreateBlank made them).
FastBMP RandomPicture(int w, int h, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, so a failing picture can be made
    // again from its size and seed.
    std::mt19937 random(seed);
    FastBMP bmp = FastBMP::CreateBlank(w, h);
    for (int y = 0; y < h; ++y) {
        for (int k = 0; k < 3 * w; ++k) bmp.RowStart[y][k] = static_cast<std::uint8_t>(random());
    }
    return bmp;
}

// Takes the channels in memory order, blue first, which is the order of the three bytes at
// Pixel(x, y).
FastBMP Filled(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    FastBMP bmp = FastBMP::CreateBlank(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bmp.Pixel(x, y)[0] = b;
            bmp.Pixel(x, y)[1] = g;
            bmp.Pixel(x, y)[2] = r;
        }
    }
    return bmp;
}

// One grey pixel of value v, for the table-driven effects.
int MapGrey(const std::function<void(FastRGB&)>& effect, int v) {
    // The three channels start equal and only blue is read back, so this suits effects that treat
    // the channels alike.
    FastBMP bmp = Filled(1, 1, v, v, v);
    effect(bmp);
    return bmp.Pixel(0, 0)[0];
}

// The blur pass and the sharpen as the rules read, one pixel after another,
// each sample read from the buffer as it is at that moment.
void ReferenceBlurPass(FastRGB& b, int d) {
    // The loop order is part of the result. Samples above the current row have already been
    // blurred, while those below it are still original, so visiting the pixels in another order
    // would give other bytes.
    for (int y = 0; y < b.Height; ++y) {
        for (int x = 0; x < b.Width; ++x) {
            // Samples past an edge fall back to the edge pixel. At x = 0 with d = 3, xl is 0, the
            // current column itself.
            const int xl = ClampRange(x - d, 0, b.Width - 1),
                      xr = ClampRange(x + d, 0, b.Width - 1);
            const int ya = ClampRange(y - d, 0, b.Height - 1),
                      yb = ClampRange(y + d, 0, b.Height - 1);
            for (int c = 0; c < 3; ++c) {
                // Averages the four diagonal samples, leaving out the centre. The sum is at most
                // 1020, so the shift by 2 gives a value from 0 to 255, rounded down, and needs no
                // clamp.
                b.Pixel(x, y)[c] =
                    static_cast<std::uint8_t>((b.Pixel(xr, yb)[c] + b.Pixel(xr, ya)[c] +
                                               b.Pixel(xl, yb)[c] + b.Pixel(xl, ya)[c]) >>
                                              2);
            }
        }
    }
}

// Writes in place like the blur reference, so the neighbours above and to the left that come
// earlier in the scan are already sharpened when they are summed.
void ReferenceSharpen(FastRGB& b, int d) {
    for (int y = 0; y < b.Height; ++y) {
        for (int x = 0; x < b.Width; ++x) {
            const int xl = ClampRange(x - d, 0, b.Width - 1),
                      xr = ClampRange(x + d, 0, b.Width - 1);
            const int ya = ClampRange(y - d, 0, b.Height - 1),
                      yb = ClampRange(y + d, 0, b.Height - 1);
            for (int c = 0; c < 3; ++c) {
                // Sums the eight neighbours at distance d. Near an edge the clamped coordinates
                // can name the current pixel itself, which then counts as a neighbour too.
                const int s = b.Pixel(xl, ya)[c] + b.Pixel(x, ya)[c] + b.Pixel(xr, ya)[c] +
                              b.Pixel(xl, y)[c] + b.Pixel(xr, y)[c] + b.Pixel(xl, yb)[c] +
                              b.Pixel(x, yb)[c] + b.Pixel(xr, yb)[c];
                // The centre weighs 256 and the neighbours 16 each, 128 together, so the weights
                // net to the divisor 128. The quotient can run from -255 to 510, hence the clamp
                // before the cast.
                b.Pixel(x, y)[c] =
                    static_cast<std::uint8_t>(ClampByte((256 * b.Pixel(x, y)[c] - 16 * s) / 128));
            }
        }
    }
}

}  // namespace

// ------------------------------------------------------------ the buffer

TEST(FastBMP, LayoutPadsEachRowToAMultipleOfFour) {
    // A row takes 3 bytes per pixel, rounded up to a multiple of 4. Width 5 needs 15 bytes, so 1
    // byte of padding and a stride of 16; width 4 needs 12 and gets no padding.
    struct Case {
        int width, padding, stride;
    };
    for (const Case c : {Case{1, 1, 4}, Case{2, 2, 8}, Case{3, 3, 12}, Case{4, 0, 12},
                         Case{5, 1, 16}, Case{640, 0, 1920}, Case{641, 1, 1924}}) {
        const FastBMP bmp = FastBMP::CreateBlank(c.width, 3);
        EXPECT_EQ(bmp.RowPadding, c.padding) << c.width;
        EXPECT_EQ(bmp.RowStride, c.stride) << c.width;
        EXPECT_EQ(bmp.ByteSize, 3 * c.stride);
        // Pins rows at increasing addresses one stride apart, so row 2 starts two strides after
        // row 0.
        EXPECT_EQ(bmp.RowStart[2] - bmp.RowStart[0], 2 * c.stride);
    }
}

TEST(FastBMP, CopiesOwnTheirPixelsAndDrawToClipsAtTheTarget) {
    // Two rows of three pixels, 12 bytes each with padding, filled with 7. The view works directly
    // on this vector, so the vector has to outlive it.
    std::vector<std::uint8_t> memory(FastRowStride(3) * 2, 7);
    FastBMP view = FastBMP::Wrap(memory.data(), 3, 2);
    FastBMP copy = view;
    // Writing through the copy must leave the wrapped memory at 7. The tests below lean on this
    // when they take a picture with plain assignment and then change it in place.
    copy.Pixel(0, 0)[0] = 99;
    EXPECT_EQ(memory[0], 7);
    EXPECT_TRUE(copy.OwnsPixels());
    EXPECT_FALSE(view.OwnsPixels());

    FastBMP target = Filled(4, 4, 1, 1, 1);
    // The offset of 2 columns leaves source columns 0 and 1 on target columns 2 and 3, and the
    // offset of -1 cuts off source row 0, so rows 1 and 2 land on rows 0 and 1.
    Filled(3, 3, 200, 100, 50).DrawTo(target, 2, -1);  // only 2 x 2 of it lands
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 2 && y <= 1;
            EXPECT_EQ(target.Pixel(x, y)[0], inside ? 200 : 1) << x << "," << y;
            EXPECT_EQ(target.Pixel(x, y)[2], inside ? 50 : 1) << x << "," << y;
        }
    }
}

TEST(FastBMP, Clamps) {
    EXPECT_EQ(ClampByte(-1), 0);
    EXPECT_EQ(ClampByte(256), 255);
    EXPECT_EQ(ClampByte(17), 17);
    EXPECT_EQ(ClampRange(5, 0, 3), 3);
    EXPECT_EQ(ClampRange(-5, 0, 3), 0);
    EXPECT_EQ(ClampRange(3, 4, 2), 2);  // the upper bound is tested first
}

// ------------------------------------------------------- table effects

TEST(Effects, TableEffectsMapValuesExactly) {
    struct Case {
        const char* name;
        std::function<void(FastRGB&)> effect;
        int in, out;
    };
    // Brightening adds (255 - v) * level / 256: 128 at 100 gains 49 and gives 177. Darkening takes
    // off v * level / 256: 128 at -100 loses 50 and gives 78. Contrast moves a value away from or
    // towards the middle, 64 at 255 losing 64 * 255 / 256 = 63 to give 1, and values pushed past
    // either end are clamped.
    const std::vector<Case> cases = {
        {"brightness 255", [](FastRGB& b) { ApplyBrightness(b, 255); }, 0, 254},
        {"brightness 255", [](FastRGB& b) { ApplyBrightness(b, 255); }, 255, 255},
        {"brightness 100", [](FastRGB& b) { ApplyBrightness(b, 100); }, 128, 177},
        {"brightness -255", [](FastRGB& b) { ApplyBrightness(b, -255); }, 255, 1},
        {"brightness -255", [](FastRGB& b) { ApplyBrightness(b, -255); }, 0, 0},
        {"brightness -100", [](FastRGB& b) { ApplyBrightness(b, -100); }, 128, 78},
        {"brightness 0", [](FastRGB& b) { ApplyBrightness(b, 0); }, 200, 200},
        {"contrast 255", [](FastRGB& b) { ApplyContrast(b, 255); }, 0, 0},
        {"contrast 255", [](FastRGB& b) { ApplyContrast(b, 255); }, 127, 127},
        {"contrast 255", [](FastRGB& b) { ApplyContrast(b, 255); }, 128, 128},
        {"contrast 255", [](FastRGB& b) { ApplyContrast(b, 255); }, 255, 255},
        {"contrast 255", [](FastRGB& b) { ApplyContrast(b, 255); }, 64, 1},
        {"contrast -255", [](FastRGB& b) { ApplyContrast(b, -255); }, 0, 127},
        {"contrast -255", [](FastRGB& b) { ApplyContrast(b, -255); }, 255, 129},
        // (128 * -1) / 256 truncates to 0; rounding down would give 1.
        {"contrast -1", [](FastRGB& b) { ApplyContrast(b, -1); }, 0, 0},
        {"contrast -3", [](FastRGB& b) { ApplyContrast(b, -3); }, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapGrey(c.effect, c.in), c.out) << c.name << " of " << c.in;
}

TEST(Effects, SaturationKeepsColoursAt256AndGivesGreyAt0) {
    const FastBMP original = RandomPicture(7, 5, 1);
    FastBMP same = original;
    // 256 is the neutral factor, since the channels are scaled by saturation / 256.
    ApplySaturation(same, 256);
    EXPECT_TRUE(SamePixels(same, original));

    FastBMP grey = original;
    ApplySaturation(grey, 0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const std::uint8_t* o = original.Pixel(x, y);
            // Grey is the plain mean of the three bytes, rounded down, with no weighting by
            // channel.
            const int expected = (o[0] + o[1] + o[2]) / 3;
            for (int c = 0; c < 3; ++c) EXPECT_EQ(grey.Pixel(x, y)[c], expected);
        }
    }
}

TEST(Effects, SaturationAbove256SpreadsTheChannelsAroundGrey) {
    // grey 103, S = (v * 510) >> 8: blue 19 - 102, green 199 - 102, red 398 - 102.
    FastBMP bmp = Filled(1, 1, 10, 100, 200);
    ApplySaturation(bmp, 510);
    // Blue comes to 19 - 102 = -83 and red to 398 - 102 = 296, so both are clamped; green, at 97,
    // shows the unclamped arithmetic.
    EXPECT_EQ(bmp.Pixel(0, 0)[0], 0);
    EXPECT_EQ(bmp.Pixel(0, 0)[1], 97);
    EXPECT_EQ(bmp.Pixel(0, 0)[2], 255);
}

TEST(Effects, TableAndSaturationInOnePassEqualsTheEffectsInTurn) {
    for (const int saturation : {0, 1, 200, 256, 300, 510}) {
        for (const auto& [brightness, contrast] : {std::pair{0, 0}, {80, -40}, {-255, 255}}) {
            // The sum can be negative, as in 0 - 255. It converts to a large unsigned seed, which
            // is well defined and still repeatable.
            FastBMP sequential = RandomPicture(9, 4, saturation + brightness);
            FastBMP fused = sequential;
            ApplyBrightness(sequential, brightness);
            ApplyContrast(sequential, contrast);
            ApplySaturation(sequential, saturation);
            // Composes the two tables in the order the separate effects run, brightness first. The
            // order shows in the result: with -255 and 255, the value 255 goes to 1 and then 0,
            // while contrast first would keep 255 and end at 1.
            ByteTable table = BrightnessTable(brightness);
            const ByteTable second = ContrastTable(contrast);
            for (auto& v : table) v = second[v];
            ApplyTableAndSaturation(fused, table, true, saturation);
            EXPECT_TRUE(SamePixels(fused, sequential))
                << brightness << " " << contrast << " " << saturation;
        }
    }
}

TEST(Effects, ColorOffsetsGoToTheirOwnChannels) {
    FastBMP bmp = Filled(2, 1, 100, 100, 100);  // bytes are blue, green, red
    // The arguments come red, green, blue, the reverse of the byte order. Red 50 lands in byte 2
    // as 150, and blue 200 lands in byte 0, where 300 is clamped to 255.
    ApplyColorOffsets(bmp, 50, -30, 200);
    EXPECT_EQ(bmp.Pixel(1, 0)[0], 255);
    EXPECT_EQ(bmp.Pixel(1, 0)[1], 70);
    EXPECT_EQ(bmp.Pixel(1, 0)[2], 150);
}

// ------------------------------------------------------- random, noise

TEST(Random, FollowsTheLinearCongruentialSequence) {
    // Sets the start of the sequence, because the generator's state is shared and earlier tests
    // may have moved it.
    SetRandSeed(0);
    std::vector<int> drawn;
    for (int i = 0; i < 6; ++i) drawn.push_back(Random(100));
    EXPECT_EQ(drawn, (std::vector<int>{0, 3, 86, 20, 27, 67}));
    // The state after six draws ties in with the last number drawn: 2884733762 * 100 / 2^32 is
    // 67.17, which gives 67. Changing the generator or the scaling would break one of the two
    // checks.
    EXPECT_EQ(RandSeed(), 2884733762u);
    // An empty range gives 0. It is asked for after the state check, so the expected state does
    // not depend on what this call does to the generator.
    EXPECT_EQ(Random(0), 0);
}

TEST(Effects, NoiseIsGreyAndDrawsOncePerPixel) {
    SetRandSeed(0);
    FastBMP bmp = Filled(2, 2, 100, 120, 140);
    ApplyNoise(bmp, 11);
    // Random(11) - 5 for the four pixels in scan order: -5, -5, 4, -3.
    const int expected[4] = {-5, -5, 4, -3};
    // Turns the index into scan order: i = 0 to 3 visits (0, 0), (1, 0), (0, 1), (1, 1), the order
    // in which the numbers are drawn.
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* p = bmp.Pixel(i % 2, i / 2);
        // The channels start at different values but must move by the same amount, which is what
        // makes the noise grey.
        EXPECT_EQ(p[0], 100 + expected[i]);
        EXPECT_EQ(p[1], 120 + expected[i]);
        EXPECT_EQ(p[2], 140 + expected[i]);
    }
    // This is the state four steps after seed 0, so the four pixels took one draw each; a draw per
    // channel would have taken twelve steps.
    EXPECT_EQ(RandSeed(), 870078620u);  // the process-wide generator moved on

    // With 255 the offsets run from -127 to 127. On black, a negative offset must end at 0;
    // wrapped into a byte it would give 129 or more and fail the limit of 127.
    FastBMP dark = Filled(3, 1, 0, 0, 0);
    ApplyNoise(dark, 255);  // clamped, never wrapped
    for (int x = 0; x < 3; ++x) EXPECT_LE(dark.Pixel(x, 0)[0], 127);
}

// ------------------------------------------------ neighbourhood effects

TEST(Effects, BlurAndSharpenReadTheirSamplesInPlaceInScanOrder) {
    // Sizes around the distances, where clamped samples fall on the current
    // row or column.
    struct Size {
        int w, h;
    };
    for (const Size s :
         {Size{1, 1}, Size{5, 1}, Size{1, 6}, Size{2, 3}, Size{5, 4}, Size{13, 11}, Size{31, 23}}) {
        // Distances up to 10 exceed both dimensions of several of the sizes, so samples are
        // clamped on both sides of a pixel as well as on one.
        for (int d = 1; d <= 10; ++d) {
            const FastBMP original = RandomPicture(s.w, s.h, 100 * d + s.w);
            FastBMP blurred = original, expected = original;
            BlurPass(blurred, d);
            ReferenceBlurPass(expected, d);
            EXPECT_TRUE(SamePixels(blurred, expected)) << "blur " << s.w << "x" << s.h << " d" << d;

            FastBMP sharpened = original;
            // The blur reference has overwritten this picture, so it is set back to the original
            // before the sharpen reference runs on it.
            expected = original;
            ApplySharpen(sharpened, d);
            ReferenceSharpen(expected, d);
            EXPECT_TRUE(SamePixels(sharpened, expected))
                << "sharpen " << s.w << "x" << s.h << " d" << d;
        }
    }
}

TEST(Effects, BlurRunsPassesDownToOneAndNothingForZero) {
    const FastBMP original = RandomPicture(12, 9, 3);
    FastBMP blurred = original, expected = original;
    ApplyBlur(blurred, 3);
    // An amount of 3 means three passes, at distances 3, 2 and 1, each working on the result of
    // the one before. Running them upwards would be a different effect.
    for (int d = 3; d >= 1; --d) ReferenceBlurPass(expected, d);
    EXPECT_TRUE(SamePixels(blurred, expected));

    // Amounts below 1 run no pass at all, negative ones included.
    for (const int n : {0, -2}) {
        FastBMP same = original;
        ApplyBlur(same, n);
        EXPECT_TRUE(SamePixels(same, original)) << n;
    }
}

TEST(Effects, SharpenKeepsFlatPicturesAndTruncates) {
    FastBMP flat = Filled(6, 4, 90, 90, 90);
    // On a flat 90 the neighbours sum to 720, and (256 * 90 - 16 * 720) / 128 is 90 again. This
    // also holds at the edges, where clamped samples have the same value.
    ApplySharpen(flat, 2);
    EXPECT_TRUE(SamePixels(flat, Filled(6, 4, 90, 90, 90)));

    // The first pixel sees 200 at (1, 1) and 100 seven times (its clamped
    // samples included): (256 * 100 - 16 * 900) / 128 = 87.5 -> 87.
    FastBMP bmp = Filled(5, 5, 100, 100, 100);
    bmp.Pixel(1, 1)[0] = 200;
    ApplySharpen(bmp, 1);
    EXPECT_EQ(bmp.Pixel(0, 0)[0], 87);
    // Only the blue byte of (1, 1) was raised, so green must stay at 100; a mix-up of channels in
    // the sum would show here.
    EXPECT_EQ(bmp.Pixel(0, 0)[1], 100);
}

TEST(Effects, EmbossUsesTheLowerRightNeighbourAsItWas) {
    // 3 x 3 with values 10 * (x + 3y): every pixel (P + 255 - Q) >> 1, Q taken
    // at (min(x+1, 2), min(y+1, 2)) before the effect; the last row stands in
    // for its own row below.
    FastBMP bmp = FastBMP::CreateBlank(3, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            bmp.Pixel(x, y)[0] = static_cast<std::uint8_t>(10 * (x + 3 * y));
    }
    // The expected values need the neighbours from before the effect, and ApplyEmboss changes the
    // picture in place, so a copy is kept.
    const FastBMP original = bmp;
    ApplyEmboss(bmp);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            // For (0, 0), P is 0 and Q is 40, giving 215 >> 1 = 107. At (2, 2) the limits make Q
            // the pixel itself, giving 255 >> 1 = 127.
            const int q = original.Pixel(std::min(x + 1, 2), std::min(y + 1, 2))[0];
            EXPECT_EQ(bmp.Pixel(x, y)[0], (original.Pixel(x, y)[0] + 255 - q) >> 1)
                << x << "," << y;
        }
    }
    // A flat picture becomes flat mid-grey; single rows and columns too.
    for (const auto& [w, h] : {std::pair{4, 4}, {1, 1}, {1, 5}, {6, 1}}) {
        // P and Q are equal here, so they cancel and leave 255 >> 1 = 127 whatever the grey was.
        FastBMP flat = Filled(w, h, 90, 90, 90);
        ApplyEmboss(flat);
        EXPECT_TRUE(SamePixels(flat, Filled(w, h, 127, 127, 127))) << w << "x" << h;
    }
}

// ---------------------------------------------------------------- mosaic

TEST(Effects, MosaicPaintsEachBlockFromItsCentreSample) {
    // Pixel (x, y) of the 10 x 10 picture holds x in blue and y in green.
    FastBMP original = FastBMP::CreateBlank(10, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            original.Pixel(x, y)[0] = static_cast<std::uint8_t>(x);
            original.Pixel(x, y)[1] = static_cast<std::uint8_t>(y);
        }
    }
    // The offset is written out per case rather than computed, so the rounding up is checked
    // against fixed numbers: 2 for block 3, 1 for block 1.
    struct Case {
        int block;
        int sampleOffset;  // ceil(block / 2)
    };
    // Block 3 samples 2 into the block, not 1; block 1 moves the picture
    // one pixel up and left.
    for (const Case c : {Case{4, 2}, Case{3, 2}, Case{1, 1}, Case{10, 5}, Case{30, 15}}) {
        FastBMP bmp = original;
        ApplyMosaic(bmp, c.block, c.block);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // The integer division finds the block's left edge, and the offset moves to its
                // sample. Block 3 at x = 9 would sample column 11, which the limit brings back to
                // 9; with block 30 the whole picture takes the pixel (9, 9).
                const int sx = std::min(x / c.block * c.block + c.sampleOffset, 9);
                const int sy = std::min(y / c.block * c.block + c.sampleOffset, 9);
                EXPECT_EQ(bmp.Pixel(x, y)[0], sx) << "block " << c.block << " at " << x << "," << y;
                EXPECT_EQ(bmp.Pixel(x, y)[1], sy) << "block " << c.block << " at " << x << "," << y;
            }
        }
    }
    // With block 4 the corner blocks x, y = 8..9 take the pixel (9, 9).
    FastBMP four = original;
    ApplyMosaic(four, 4, 4);
    EXPECT_EQ(four.Pixel(8, 8)[0], 9);
    EXPECT_EQ(four.Pixel(9, 9)[1], 9);

    // A block with a zero or negative side leaves the picture alone, even when the other side is
    // usable.
    for (const auto& [bw, bh] : {std::pair{0, 0}, {0, 4}, {4, 0}, {-1, 3}}) {
        FastBMP same = original;
        ApplyMosaic(same, bw, bh);
        EXPECT_TRUE(SamePixels(same, original)) << bw << "x" << bh;
    }
}

// ---------------------------------------------------------- mirror, flip

TEST(Effects, MirrorAndFlipSwapAcrossTheMiddleAndUndoThemselves) {
    // The sizes cover odd and even widths and heights. In an odd one the middle column or row has
    // no partner and must stay where it is.
    for (const auto& [w, h] : {std::pair{5, 3}, {4, 4}, {1, 1}, {2, 7}}) {
        const FastBMP original = RandomPicture(w, h, w * 10 + h);
        FastBMP mirrored = original;
        MirrorHorizontal(mirrored);
        FastBMP flipped = original;
        FlipVertical(flipped);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                for (int c = 0; c < 3; ++c) {
                    EXPECT_EQ(mirrored.Pixel(x, y)[c], original.Pixel(w - 1 - x, y)[c]);
                    EXPECT_EQ(flipped.Pixel(x, y)[c], original.Pixel(x, h - 1 - y)[c]);
                }
            }
        }
        // The second call must restore the original exactly, padding aside; a swap run across the
        // full width or height instead of half would already have failed the first comparison.
        MirrorHorizontal(mirrored);
        FlipVertical(flipped);
        EXPECT_TRUE(SamePixels(mirrored, original)) << w << "x" << h;
        EXPECT_TRUE(SamePixels(flipped, original)) << w << "x" << h;
    }
}

// -------------------------------------------------------------- multiply

TEST(Effects, MultiplyBlendWritesTheProductBackIntoTheFirstSource) {
    // Here m is the product expected back in the first source, and dst is the second source moved
    // towards that product by amount / 256.
    struct Case {
        int s1, s2, amount, m, dst;
    };
    // 255 * 200 must give 200, so the product cannot be a plain shift by 8, which would give 199.
    // With amount 0 the destination is simply the second source.
    const Case cases[] = {
        {255, 200, 255, 200, 200},  // white leaves the other picture as it is
        {128, 128, 255, 64, 64},   {0, 200, 128, 0, 100},  // 200 + floor(128 * -200 / 256)
        {0, 3, 100, 0, 1},  // 3 + floor(-300 / 256): rounds down, not toward zero
        {255, 255, 0, 255, 255},
    };
    for (const Case& c : cases) {
        // Both sources are built anew for each case, because the blend overwrites the first one
        // with the product.
        FastBMP src1 = Filled(1, 1, c.s1, c.s1, c.s1), src2 = Filled(1, 1, c.s2, c.s2, c.s2);
        FastBMP dst = FastBMP::CreateBlank(1, 1);
        MultiplyBlend(dst, src1, src2, c.amount);
        EXPECT_EQ(src1.Pixel(0, 0)[0], c.m) << c.s1 << "*" << c.s2;
        EXPECT_EQ(dst.Pixel(0, 0)[0], c.dst) << c.s1 << "*" << c.s2 << " amount " << c.amount;
    }
}

// --------------------------------------------------------------- scaling

TEST(Scaling, SmoothFromTwoByTwoNeverReadsPastTheLastColumnOrRow) {
    // The source's padding bytes and the row after it hold 255: any read
    // beyond the last column or row would show up in the result.
    std::vector<std::uint8_t> memory(FastRowStride(2) * 3, 255);
    // The stride for width 2 is 8 bytes, 6 of pixels and 2 of padding. The vector has room for a
    // third row that the view does not include, so a read one row too far stays inside the memory
    // and meets 255.
    FastBMP source = FastBMP::Wrap(memory.data(), 2, 2);
    const int values[2][2] = {{0, 100}, {200, 40}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) std::fill_n(source.Pixel(x, y), 3, values[y][x]);
    }
    FastBMP destination = FastBMP::CreateBlank(4, 4);
    ScaleSmooth(source, destination);
    // The source position advances by 1/4 per pixel, so it stops at 0.75 and never reaches the
    // last column or row in full. The last value mixes 0, 100, 200 and 40 by weights 1, 3, 3 and 9
    // sixteenths, which is 78.75, cut to 78.
    const int expected[4][4] = {
        {0, 25, 50, 75}, {50, 58, 67, 76}, {100, 92, 85, 77}, {150, 126, 102, 78}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(destination.Pixel(x, y)[1], expected[y][x]) << x << "," << y;
    }
}

TEST(Scaling, NearestRepeatsOrSkipsPixels) {
    struct Case {
        int sw, dw;
        std::vector<int> columns;  // source column of each destination column
    };
    const Case cases[] = {
        {2, 5, {0, 0, 1, 1, 1}},  // fx 2.5, each pixel written 3 times from Trunc(j * 2.5)
        {5, 2, {0, 2}},           // 16.16 steps of 2.5
        {3, 3, {0, 1, 2}},
        // fx = 3.3333333f: 3 * fx is just below 10 and starts pixel 3 at
        // column 9, as the exact product does (single precision would say 10).
        {6, 20, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        // Both source rows hold the same column numbers, so the result shows which column was
        // taken whatever row was chosen.
        FastBMP source = FastBMP::CreateBlank(c.sw, 2);
        for (int x = 0; x < c.sw; ++x) {
            source.Pixel(x, 0)[0] = static_cast<std::uint8_t>(x);
            source.Pixel(x, 1)[0] = static_cast<std::uint8_t>(x);
        }
        FastBMP destination = FastBMP::CreateBlank(c.dw, 3);
        ScaleNearest(source, destination);
        for (int x = 0; x < c.dw; ++x) {
            // Checks the first and the last of the three rows, so a row left unwritten at the
            // bottom while the height grows from 2 to 3 is caught.
            EXPECT_EQ(destination.Pixel(x, 0)[0], c.columns[x])
                << c.sw << "->" << c.dw << " col " << x;
            EXPECT_EQ(destination.Pixel(x, 2)[0], c.columns[x])
                << c.sw << "->" << c.dw << " col " << x;
        }
    }
    // An empty destination is left alone.
    FastBMP empty;
    ScaleNearest(RandomPicture(3, 3, 1), empty);
    ScaleSmooth(RandomPicture(3, 3, 1), empty);
    EXPECT_EQ(empty.Width, 0);
}

// ---------------------------------------------------------------- padding

TEST(Effects, PaddingBytesAreNeitherReadNorChanged) {
    // Width 5: 16 bytes per row, the last one padding. Every effect runs on
    // two copies whose padding differs; the pixels must come out the same
    // and the padding as it was.
    const std::vector<std::pair<const char*, std::function<void(FastRGB&)>>> effects = {
        {"brightness", [](FastRGB& b) { ApplyBrightness(b, 90); }},
        {"contrast", [](FastRGB& b) { ApplyContrast(b, -70); }},
        {"saturation", [](FastRGB& b) { ApplySaturation(b, 400); }},
        {"offsets", [](FastRGB& b) { ApplyColorOffsets(b, 9, -9, 20); }},
        {"noise",
         [](FastRGB& b) {
             // Seeding inside the effect gives both copies the same noise; seeded once outside,
             // the second copy would continue the sequence and differ.
             SetRandSeed(5);
             ApplyNoise(b, 60);
         }},
        {"blur", [](FastRGB& b) { ApplyBlur(b, 3); }},
        {"sharpen", [](FastRGB& b) { ApplySharpen(b, 2); }},
        {"emboss", [](FastRGB& b) { ApplyEmboss(b); }},
        {"mosaic", [](FastRGB& b) { ApplyMosaic(b, 3, 2); }},
        {"mirror", [](FastRGB& b) { MirrorHorizontal(b); }},
        {"flip", [](FastRGB& b) { FlipVertical(b); }},
    };
    for (const auto& [name, effect] : effects) {
        FastBMP a = RandomPicture(5, 4, 11), b = a;
        // The checks below treat byte 15 of a row as padding, which is only true while five pixels
        // take a stride of 16.
        ASSERT_EQ(a.RowStride, 16);
        for (int y = 0; y < 4; ++y) {
            a.RowStart[y][15] = 0xAB;
            b.RowStart[y][15] = 0x00;
        }
        effect(a);
        effect(b);
        // The two copies still differ in their padding at this point, so this comparison has to
        // look at the pixels alone.
        EXPECT_TRUE(SamePixels(a, b)) << name;
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(a.RowStart[y][15], 0xAB) << name;
            EXPECT_EQ(b.RowStart[y][15], 0x00) << name;
        }
    }
}

// ----------------------------------------------------------- scratch line

TEST(OLDLine, DrawsAtTheRoundedPositionMovesAndExpires) {
    FastBMP bmp = Filled(6, 3, 255, 255, 255);
    // The arguments are the position, the number of frames left and the step per frame, then the
    // colour. The line starts at column 2, lasts two draws and moves 1.5 columns after each.
    ScratchLine line(2, 2, 1.5, ScratchLineColor{1, 2, 3});
    line.Draw(bmp);  // at 2, then X = 3.5
    // Draw records the picture it was given, so Surface points at it afterwards.
    EXPECT_EQ(line.Surface, &bmp);
    EXPECT_FALSE(line.Expired);
    line.Draw(bmp);  // Round(3.5) = 4, halves to even
    EXPECT_TRUE(line.Expired);
    EXPECT_EQ(line.FramesLeft, 0);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Both draws went to the same picture, so the columns of both remain: 2 from the first
            // and 4 from the second, over the full height.
            const bool drawn = x == 2 || x == 4;
            EXPECT_EQ(bmp.Pixel(x, y)[0], drawn ? 1 : 255) << x;
            EXPECT_EQ(bmp.Pixel(x, y)[2], drawn ? 3 : 255) << x;
        }
    }
    // A line that has drifted out of the picture draws nothing.
    ScratchLine outside(6, 5, -1.0, ScratchLineColor{});
    FastBMP white = Filled(6, 3, 255, 255, 255);
    // Position 6 is one past the last column, 5. The line still has frames left, so it is the
    // position that must keep the picture untouched.
    outside.Draw(white);
    EXPECT_TRUE(SamePixels(white, Filled(6, 3, 255, 255, 255)));
}
