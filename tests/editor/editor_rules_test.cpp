// The editor's rules without widgets: the time strip, the time fields, the
// crop fields and store, and the exact seek on a real clip.
#include <gtest/gtest.h>

#include <vector>

#include "CropRules.h"
#include "EditorRules.h"
#include "ExactSeek.h"
#include "TestClips.h"
#include "TextFormats.h"

using namespace clivora;
using namespace clivora::editor;

namespace {

constexpr std::int64_t kTenMinutes = 600000000;

}  // namespace

TEST(TimeStrip, BothMarkersMapTimesToTheSameLeftsAndBack) {
    struct Case {
        std::int64_t time, duration;
        int left;
    };
    const Case cases[] = {
        {0, kTenMinutes, 11},
        {kTenMinutes, kTenMinutes, 714},
        {kTenMinutes / 2, kTenMinutes, 363},  // 351.5 -> 352 (halves to even)
        {3000000, 5000000, 433},
        {0, 0, 11},  // no duration: everything at the left end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(MarkerLeft(c.time, c.duration), c.left);
        // A drag by 0 pixels keeps the time to within one strip pixel.
        const std::int64_t back = MarkerTime(c.left, c.duration);
        EXPECT_LE(std::llabs(back - c.time), static_cast<std::int64_t>(StripPixelUs(c.duration)));
        EXPECT_EQ(MarkerLeft(back, c.duration), c.left);
    }
    // Beyond the strip the time stays within the duration.
    EXPECT_EQ(MarkerTime(900, kTenMinutes), kTenMinutes);
    EXPECT_EQ(MarkerTime(0, kTenMinutes), 0);
}

TEST(TimeStrip, DragsStopAtTheOtherMarkerAndTheEnds) {
    struct Case {
        bool start;
        int left, delta, other, expected;
    };
    const Case cases[] = {
        {true, 100, 50, 400, 150},     // free move
        {true, 100, 500, 400, 389},    // past the end marker: end - 11
        {true, 100, 295, 400, 389},    // within 10 of it: end - 11
        {true, 20, -50, 400, 11},      // below the strip's start: at its start
        {true, 20, -9, 400, 11},       // down to 11
        {false, 400, -50, 100, 350},   // free move
        {false, 400, -500, 100, 111},  // past the start marker: start + 11
        {false, 700, 50, 100, 714},    // beyond the duration: at the duration
        {false, 700, 14, 100, 714},    // up to the duration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " " << c.left << " " << c.delta);
        const int got = c.start ? DragStartMarker(c.left, c.delta, c.other)
                                : DragEndMarker(c.left, c.delta, c.other);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(TimeStrip, ClipAndProgressSpans) {
    EXPECT_EQ(ClipSpan(11, 714).Left, 21);
    EXPECT_EQ(ClipSpan(11, 714).Width, 703);
    const StripSpan play =
        PlaySpan(111, MarkerTime(111, kTenMinutes), MarkerTime(211, kTenMinutes), kTenMinutes);
    EXPECT_EQ(play.Left, 121);
    EXPECT_EQ(play.Width, 100);
}

TEST(TimeFields, StartAndEndTexts) {
    struct Case {
        const char* text;
        bool start;
        bool accepted;
    };
    // Trim 10 s .. 60 s of a 100 s source.
    const Case cases[] = {
        {"00:00:05", true, true},   {"00:00:59.5", true, true}, {"00:01:00", true, false},
        {"00:02:00", true, false},  {"1:2:3", true, false},     {"00:00:xx", true, false},
        {"", true, false},          {"00:01:40", false, true},  {"00:01:40.001", false, false},
        {"00:00:10", false, false}, {"00:00:11", false, true},  {"garbage!", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = c.start ? AcceptStartText(c.text, 60000000)
                                 : AcceptEndText(c.text, 10000000, 100000000);
        ASSERT_EQ(got.has_value(), c.accepted);
        if (got) {
            EXPECT_EQ(*got, ParseClock(c.text));
        }
    }
}

TEST(TimeFields, DurationsAndPlayability) {
    SourceItem file;
    file.DurationUs = 4500000;
    file.Title.Duration = 99;
    EXPECT_EQ(EditableDurationUs(file, false), 4500000);
    EXPECT_EQ(EditableDurationUs(file, true), 99000000);
    EXPECT_TRUE(TooShortToEdit(500000));  // half a second rounds to 0
    EXPECT_FALSE(TooShortToEdit(500001));
    EXPECT_TRUE(TooShortToEdit(0));
    EXPECT_EQ(ShownStart(0), 200000);
    EXPECT_EQ(ShownStart(7), 7);

    const std::string info = "Input #0, avi, from 'a.avi':\n  Duration: 00:00:03.00, start: 0";
    EXPECT_TRUE(PlayableDuration(info, -1));
    EXPECT_FALSE(PlayableDuration("  Duration: 00:00:00.40, start", 400000));
    EXPECT_TRUE(PlayableDuration("  Duration: N/A, start", 1200000));
    EXPECT_FALSE(PlayableDuration("", -1));
}

TEST(TimeFields, StripItemsAndSeekLanding) {
    EXPECT_EQ(StripItemAt(0, 3), 0);
    EXPECT_EQ(StripItemAt(147, 3), 1);
    EXPECT_EQ(StripItemAt(148, 3), 2);
    EXPECT_EQ(StripItemAt(5000, 3), 2);
    EXPECT_EQ(StripItemAt(10, 0), -1);
    const std::int64_t px = static_cast<std::int64_t>(StripPixelUs(kTenMinutes));
    EXPECT_TRUE(SeekLanded(100 * px, 105 * px, kTenMinutes));
    EXPECT_FALSE(SeekLanded(100 * px, 107 * px, kTenMinutes));
}

TEST(CropFields, EdgesKeepTheirDistance) {
    struct Case {
        CropFields (*fix)(CropFields);
        CropFields in, out;
    };
    const Case cases[] = {
        {FixLeft, {100, 105, 0, 240}, {85, 105, 0, 240}},
        {FixLeft, {94, 105, 0, 240}, {94, 105, 0, 240}},
        {FixLeft, {95, 105, 0, 240}, {85, 105, 0, 240}},
        {FixRight, {100, 105, 0, 240}, {100, 120, 0, 240}},
        {FixRight, {100, 111, 0, 240}, {100, 111, 0, 240}},
        {FixTop, {0, 320, 230, 240}, {0, 320, 220, 240}},
        {FixBottom, {0, 320, 230, 240}, {0, 320, 230, 250}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fix(c.in), c.out);
    }
}

TEST(CropFields, StoreFollowsTheBoxAndTheFields) {
    // A 640x480 picture in the 362x227 preview.
    const ViewRect view = FitPicture(640, 480, 362, 227);
    EXPECT_EQ(view.Height(), 227);
    EXPECT_EQ(view.Left, (362 - view.Width()) / 2);
    effects::CropFrame frame = WholePictureFrame(view, 640, 480);
    SourceItem item;
    CropFields whole{0, 640, 0, 480};
    EXPECT_EQ(effects::ComputeCrop(frame), (CropEdges{0, 640, 0, 480}));
    EXPECT_FALSE(StoreCrop(item, frame, effects::ComputeCrop(frame), whole, 640, 480));

    const CropFields part{100, 500, 40, 400};
    BoxFromFields(frame, part);
    const CropEdges crop = effects::ComputeCrop(frame);
    EXPECT_NEAR(crop.Left, 100, 1);
    EXPECT_NEAR(crop.Bottom, 400, 1);
    EXPECT_TRUE(StoreCrop(item, frame, crop, part, 640, 480));
    EXPECT_EQ(item.CropRect, (CropEdges{100, 500, 40, 400}));
    EXPECT_EQ(item.CropState.CropPicture, crop);
    EXPECT_EQ(item.CropState.CropView.Left, static_cast<int>(std::nearbyint(frame.BoxLeft)));
    EXPECT_DOUBLE_EQ(item.CropState.CropScaleX, frame.ScaleX);

    // The stored crop restores the box; a cleared one gives the whole picture.
    effects::CropFrame again = WholePictureFrame(view, 640, 480);
    BoxFromItem(again, item);
    EXPECT_EQ(effects::ComputeCrop(again), crop);
    ClearCrop(item);
    BoxFromItem(again, item);
    EXPECT_EQ(effects::ComputeCrop(again), (CropEdges{0, 640, 0, 480}));
}

TEST(ExactSeek, ThePictureAtTheTargetNotTheKeyPictureBefore) {
    const std::string clip = clivora::testing::PatternClip(4.0, 50);
    // The pictures in order, as decoding from the start gives them.
    media::FFDecoder reference;
    ASSERT_TRUE(reference.Open(clip)) << reference.ErrorText();
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> pictures;
    while (reference.DecodeNextPicture()) {
        std::vector<std::uint8_t> bytes;
        int stride = 0;
        reference.CopyPicture(24, bytes, stride);
        pictures.emplace_back(reference.PictureTimeUs(), std::move(bytes));
    }
    ASSERT_GE(pictures.size(), 90u);

    media::FFDecoder decoder;
    ASSERT_TRUE(decoder.Open(clip));
    // Targets: a key picture, between key pictures, back again, the first.
    for (const std::size_t index :
         {std::size_t{50}, std::size_t{37}, std::size_t{88}, std::size_t{3}, std::size_t{0}}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(SeekToPicture(decoder, pictures[index].first));
        EXPECT_EQ(decoder.PictureTimeUs(), pictures[index].first);
        std::vector<std::uint8_t> bytes;
        int stride = 0;
        ASSERT_TRUE(decoder.CopyPicture(24, bytes, stride));
        EXPECT_TRUE(bytes == pictures[index].second);
    }
    // A target between two pictures shows the next one.
    ASSERT_TRUE(SeekToPicture(decoder, pictures[60].first + 15000));
    EXPECT_EQ(decoder.PictureTimeUs(), pictures[61].first);
}
