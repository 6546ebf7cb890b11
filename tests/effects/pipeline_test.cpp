// The per-frame pipeline: the effects in their order and with their slider
// mappings, the Old Film prepass with its scratch lines and overlay clip, and
// the editor's crop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "EffectPipeline.h"
#include "Effects.h"
#include "Random.h"

namespace fs = std::filesystem;
using namespace clivora;
using namespace clivora::effects;

namespace {

FastBMP RandomPicture(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    FastBMP bmp = FastBMP::CreateBlank(w, h);
    for (int y = 0; y < h; ++y) {
        for (int k = 0; k < 3 * w; ++k) bmp.RowStart[y][k] = static_cast<std::uint8_t>(random());
    }
    return bmp;
}

FastBMP Filled(int w, int h, std::uint8_t v) {
    FastBMP bmp = FastBMP::CreateBlank(w, h);
    for (int y = 0; y < h; ++y) std::fill_n(bmp.RowStart[y], 3 * w, v);
    return bmp;
}

EffectSettings Only(EffectIndex index, int value) {
    EffectSettings s;
    s.Levels[index] = value;
    return s;
}

bool AllGrey(const FastRGB& bmp) {
    for (int y = 0; y < bmp.Height; ++y) {
        for (int x = 0; x < bmp.Width; ++x) {
            const std::uint8_t* p = bmp.Pixel(x, y);
            if (p[0] != p[1] || p[1] != p[2]) return false;
        }
    }
    return true;
}

int Median(const FastRGB& bmp) {
    std::vector<std::uint8_t> values;
    for (int y = 0; y < bmp.Height; ++y)
        values.insert(values.end(), bmp.RowStart[y], bmp.RowStart[y] + 3 * bmp.Width);
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A clip made with the ffmpeg tool, once, into the build tree; written under
// a temporary name and renamed, so parallel test processes never see half a file.
std::string MadeClip(const std::string& name, const std::string& ffmpegArgs) {
    const fs::path dir =
        fs::path(CLIVORA_PROGRAM_DIR).parent_path() / "tests" / "fixtures" / "effects";
    const fs::path target = dir / name;
    if (fs::exists(target)) return target.string();
    fs::create_directories(dir);
    const fs::path temporary = dir / (".part-" + std::to_string(getpid()) + "-" + name);
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + ffmpegArgs +
                                " '" + temporary.string() + "'";
    if (std::system(command.c_str()) != 0 || !fs::exists(temporary)) {
        ADD_FAILURE() << "could not run: " << command;
        return target.string();
    }
    fs::rename(temporary, target);
    return target.string();
}

}  // namespace

// ------------------------------------------------------------- effects

TEST(Pipeline, EverythingOffWritesBackTheSameFrame) {
    // Width 5: one padding byte per row, marked to see it stays untouched.
    FastBMP frame = RandomPicture(5, 4, 7);
    for (int y = 0; y < 4; ++y) frame.RowStart[y][15] = 0xAB;
    const FastBMP original = frame;
    EffectPipeline pipeline;
    pipeline.ProcessFrame(frame, true);
    EXPECT_EQ(frame.Width, 5);
    EXPECT_EQ(frame.Height, 4);
    EXPECT_TRUE(SamePixels(frame, original));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(frame.RowStart[y][15], 0xAB);
}

TEST(Pipeline, SettingsRunTheEffectsInTheirOrderWithTheSliderMappings) {
    EffectSettings s;
    s.Flip = s.Mirror = true;
    s.Levels = {40, 3, -60, 100, 2, 1, 5, 30, 4, 20, -15, 7};
    FastBMP expected = RandomPicture(23, 17, 3);
    FastBMP actual = expected;
    FlipVertical(expected);
    MirrorHorizontal(expected);
    ApplyBrightness(expected, 40);
    ApplyContrast(expected, -60);
    ApplySaturation(expected, 100 + 255);
    ApplyMosaic(expected, 3, 3);
    ApplyBlur(expected, 2);
    ApplySharpen(expected, 1);
    ApplyEmboss(expected);
    SetRandSeed(99);
    ApplyNoise(expected, 30);
    ApplySaturation(expected, 255 - 25 * 4);
    ApplyColorOffsets(expected, 20, 0, 0);
    ApplyColorOffsets(expected, 0, -15, 0);
    ApplyColorOffsets(expected, 0, 0, 7);
    SetRandSeed(99);
    ApplyEffectSettings(actual, s);
    EXPECT_TRUE(SamePixels(actual, expected));
}

TEST(Pipeline, SliderValuesAtTheirEdges) {
    const FastBMP original = RandomPicture(11, 7, 5);
    auto run = [&](const EffectSettings& s) {
        FastBMP bmp = original;
        ApplyEffectSettings(bmp, s);
        return bmp;
    };
    auto saturated = [&](int amount) {
        FastBMP bmp = original;
        ApplySaturation(bmp, amount);
        return bmp;
    };
    // Saturation 1 is the amount 256, 0 skips the effect.
    EXPECT_TRUE(SamePixels(run(Only(kSaturation, 1)), original));
    EXPECT_TRUE(SamePixels(run(Only(kSaturation, 0)), original));
    EXPECT_TRUE(AllGrey(run(Only(kSaturation, -255))));
    // Old Film's own grey step: 255 - 25 v, none below 0.
    EXPECT_TRUE(SamePixels(run(Only(kOldFilm, 1)), saturated(230)));
    EXPECT_TRUE(SamePixels(run(Only(kOldFilm, 10)), saturated(5)));
    EXPECT_TRUE(AllGrey(run(Only(kOldFilm, 11))));
    EXPECT_TRUE(AllGrey(run(Only(kOldFilm, 30))));
    // The emboss value only switches the effect on.
    EXPECT_TRUE(SamePixels(run(Only(kEmboss, 1)), run(Only(kEmboss, 10))));
    // Levels beyond the sliders are held at their ends (a blur of a million
    // passes would never end).
    EXPECT_TRUE(SamePixels(run(Only(kBlur, 1000000)), run(Only(kBlur, 10))));
}

// ------------------------------------------------------------- Old Film

TEST(Pipeline, ScratchLinesOnePlusOnePerFiveLevels) {
    EffectPipeline pipeline;
    for (const auto& [level, lines] : {std::pair{0, 1}, {4, 1}, {5, 2}, {9, 2}, {15, 4}, {30, 7}}) {
        pipeline.RebuildScratchLines(level, 64);
        EXPECT_EQ(pipeline.ScratchLines().size(), static_cast<std::size_t>(lines)) << level;
        for (const auto& line : pipeline.ScratchLines()) {
            EXPECT_GE(line->X, 0);
            EXPECT_LT(line->X, 64);
            EXPECT_GE(line->FramesLeft, 10);
            EXPECT_LT(line->FramesLeft, 100);
            EXPECT_EQ(line->Speed * 5, std::round(line->Speed * 5));
            EXPECT_GE(line->Speed, -1.0);
            EXPECT_LE(line->Speed, 0.8);
        }
    }
}

TEST(Pipeline, OldFilm30KeepsSevenScratchLinesFrameAfterFrame) {
    EffectPipeline pipeline;  // no overlay clip: scratches and grey only
    pipeline.Settings = Only(kOldFilm, 30);
    pipeline.RebuildScratchLines(30, 40);
    int replaced = 0;
    for (int n = 0; n < 250; ++n) {
        // Lines with one frame left expire in this call; the others keep
        // their order, and the replacements come after them.
        std::vector<int> surviving;
        for (const auto& line : pipeline.ScratchLines()) {
            if (line->FramesLeft > 1) surviving.push_back(line->FramesLeft - 1);
        }
        FastBMP frame = Filled(40, 30, 255);
        pipeline.ProcessFrame(frame, true);
        const auto& lines = pipeline.ScratchLines();
        ASSERT_EQ(lines.size(), 7u) << "frame " << n;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i < surviving.size()) {
                EXPECT_EQ(lines[i]->FramesLeft, surviving[i]) << "frame " << n;  // drawn once
            } else {
                ++replaced;  // new, and drawn once already
                EXPECT_NE(lines[i]->Surface, nullptr);
                EXPECT_GE(lines[i]->FramesLeft, 9);
                EXPECT_LE(lines[i]->FramesLeft, 98);
            }
        }
        EXPECT_TRUE(AllGrey(frame));
        EXPECT_EQ(frame.Width, 40);
    }
    EXPECT_GT(replaced, 7);  // lines live 10..99 frames
}

TEST(Pipeline, OldFilmScratchesShowAsDarkColumnsOnWhite) {
    EffectPipeline pipeline;
    pipeline.Settings = Only(kOldFilm, 30);
    pipeline.RebuildScratchLines(30, 200);
    FastBMP frame = Filled(200, 50, 255);
    pipeline.ProcessFrame(frame, true);
    int darkColumns = 0;
    for (int x = 0; x < 200; ++x) {
        int sum = 0;
        for (int y = 0; y < 50; ++y) sum += frame.Pixel(x, y)[0];
        if (sum < 50 * 255 - 50 * 40) ++darkColumns;  // well below white on average
    }
    // Seven lines, some possibly on one column; the break-up restores only
    // some of their bytes.
    EXPECT_GE(darkColumns, 1);
    EXPECT_LE(darkColumns, 7);
}

TEST(Pipeline, OverlayAdvancesTwoPicturesPerFrameAndLoops) {
    // Five pictures of grey 250, 200, 150, 100, 50 (stored losslessly).
    const std::string clip =
        MadeClip("overlay_steps.mkv",
                 "-f lavfi -i color=c=white:s=32x24:r=25:d=0.2 -vf format=gray,geq=lum='250-50*N' "
                 "-c:v ffv1");
    EffectPipeline pipeline;
    ASSERT_TRUE(pipeline.OpenOverlay(clip)) << pipeline.OverlayError();
    pipeline.Settings = Only(kOldFilm, 1);
    pipeline.RebuildScratchLines(1, 64);
    // Frame n shows picture 1, 3, then (after the end and a rewind) 1, 3 ...
    const int expected[] = {200, 100, 200, 100, 200};
    for (const int value : expected) {
        FastBMP frame = Filled(64, 48, 255);  // white: the result is the overlay itself
        pipeline.ProcessFrame(frame, true);
        EXPECT_NEAR(Median(frame), value, 3);
    }
}

TEST(Pipeline, OverlayThatNeverGivesAPictureEndsThePrepass) {
    const std::string clip =
        MadeClip("audio_only.wav", "-f lavfi -i sine=f=440:d=0.5 -c:a pcm_s16le");
    EffectPipeline pipeline;
    int eventRuns = 0;
    pipeline.Host.LetEventsRun = [&] { ++eventRuns; };
    pipeline.Host.StoreCrop = [](const CropEdges&) { return false; };
    if (!pipeline.OpenOverlay(clip)) GTEST_SKIP() << "the decoder refuses audio-only files";
    pipeline.Settings = Only(kOldFilm, 20);
    pipeline.RebuildScratchLines(20, 16);
    FastBMP frame = Filled(16, 12, 200);
    pipeline.ProcessFrame(frame, false);  // an editor call: events run while it retries
    EXPECT_EQ(eventRuns, EffectPipeline::kOverlayRounds);
    EXPECT_FALSE(pipeline.Processing());
    EXPECT_EQ(pipeline.Preview().Width, 16);
    EXPECT_TRUE(AllGrey(pipeline.Preview()));
    // Without any overlay the frame still gets its scratches and grey.
    EffectPipeline bare;
    bare.Settings = Only(kOldFilm, 20);
    FastBMP other = Filled(16, 12, 200);
    bare.ProcessFrame(other, true);
    EXPECT_TRUE(AllGrey(other));
}

// ----------------------------------------------------------------- crop

TEST(Pipeline, CropBoxIntoPicturePixels) {
    struct Case {
        CropFrame crop;
        CropEdges expected;  // Left, Right, Top, Bottom
    };
    // A 200 x 150 picture shown at (10, 5)-(110, 80): two picture pixels per view pixel.
    const CropFrame view{0, 0, 0, 0, 10, 5, 110, 80, 2.0, 2.0};
    auto box = [&](double l, double t, double r, double b, double sx = 2.0, double sy = 2.0) {
        CropFrame c = view;
        c.BoxLeft = l, c.BoxTop = t, c.BoxRight = r, c.BoxBottom = b, c.ScaleX = sx, c.ScaleY = sy;
        return c;
    };
    const Case cases[] = {
        {box(10, 5, 110, 80), {0, 200, 0, 150}},
        // Edges round halves to even: 29.5 -> 30, 14.5 -> 14, 60.5 -> 60, 40.5 -> 40.
        {box(29.5, 14.5, 60.5, 40.5), {40, 100, 18, 70}},
        // A box beyond the view is cut to it.
        {box(0, 0, 200, 100), {0, 200, 0, 150}},
        // 3 * 1.5 = 4.5 -> 4 and 5 * 1.5 = 7.5 -> 8.
        {box(13, 8, 15, 10, 1.5, 1.5), {4, 8, 4, 8}},
        // A box turned inside out gives negative sizes; the crop makes them 1.
        {box(50, 40, 30, 20), {80, 40, 70, 30}},
    };
    for (const Case& c : cases) {
        const CropEdges e = ComputeCrop(c.crop);
        EXPECT_EQ(e, c.expected) << c.crop.BoxLeft << "," << c.crop.BoxTop << "-" << c.crop.BoxRight
                                 << "," << c.crop.BoxBottom;
    }
}

TEST(Pipeline, EditorCallsCropIntoThePreviewAndKeepTheFrame) {
    EffectPipeline pipeline;
    pipeline.Crop = CropFrame{10 + 5, 5 + 10, 10 + 25, 5 + 20, 10, 5, 110, 80, 1.0, 1.0};
    std::vector<CropEdges> stored;
    int eventRuns = 0;
    pipeline.Host.EffectModeActive = [] { return true; };
    pipeline.Host.LetEventsRun = [&] {
        EXPECT_FALSE(pipeline.Processing());  // step one runs before the flag is set
        ++eventRuns;
    };
    pipeline.Host.StoreCrop = [&](const CropEdges& e) {
        stored.push_back(e);
        return true;  // the item's CropActive
    };
    FastBMP frame = RandomPicture(100, 75, 9);
    const FastBMP original = frame;
    pipeline.ProcessFrame(frame, false);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], (CropEdges{5, 25, 10, 20}));
    EXPECT_EQ(eventRuns, 1);
    EXPECT_TRUE(SamePixels(frame, original));
    const FastBMP& preview = pipeline.Preview();
    ASSERT_EQ(preview.Width, 20);
    ASSERT_EQ(preview.Height, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            EXPECT_EQ(preview.Pixel(x, y)[1], original.Pixel(5 + x, 10 + y)[1]) << x << "," << y;
        }
    }

    // An inside-out box still gives a picture, one pixel wide and high.
    pipeline.Crop = CropFrame{40, 40, 20, 20, 10, 5, 110, 80, 1.0, 1.0};
    pipeline.ProcessFrame(frame, false);
    EXPECT_EQ(pipeline.Preview().Width, 1);
    EXPECT_EQ(pipeline.Preview().Height, 1);

    // The encoder ignores the crop: its frame keeps its size.
    stored.clear();
    pipeline.Settings = Only(kBrightness, 10);
    pipeline.ProcessFrame(frame, true);
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(frame.Width, 100);
    EXPECT_EQ(frame.Height, 75);
}

TEST(Pipeline, FullPictureCropLeavesThePreviewAtTheFrameSize) {
    EffectPipeline pipeline;
    pipeline.Crop = CropFrame{0, 0, 64, 48, 0, 0, 64, 48, 1.0, 1.0};
    pipeline.Host.StoreCrop = [](const CropEdges& e) {
        // The crop store sets CropActive only when the size differs.
        return e.Right - e.Left != 64 || e.Bottom - e.Top != 48;
    };
    pipeline.Settings = Only(kContrast, 50);
    FastBMP frame = RandomPicture(64, 48, 4);
    FastBMP expected = frame;
    ApplyContrast(expected, 50);
    pipeline.ProcessFrame(frame, false);
    EXPECT_TRUE(SamePixels(pipeline.Preview(), expected));
}
