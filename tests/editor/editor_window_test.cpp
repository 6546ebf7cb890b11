// The editor window under the offscreen platform on small generated clips:
// trim markers and fields, playback buttons, crop fields and store, the
// item strip, reset, closing and creation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <filesystem>

#include "CropRules.h"
#include "EditorFixture.h"
#include "EditorRules.h"
#include "EffectPage.h"
#include "ExactSeek.h"
#include "PreviewView.h"
#include "PictureButton.h"
#include "TestClips.h"
#include "TextFormats.h"

using namespace clivora;
using namespace clivora::editor;
using clivora::testing::EditorFixture;
using clivora::testing::FileItem;
using clivora::testing::PatternClip;

namespace {

constexpr std::int64_t kFour = 4000000;

// A drag of a marker by `distance` pixels in steps of 5, as a mouse makes it.
void DragBy(EditorWindow& w, bool endMarker, int distance) {
    int x = 1000;
    endMarker ? w.EndMarkerDown(x) : w.StartMarkerDown(x);
    const int step = distance < 0 ? -5 : 5;
    for (int moved = 0; std::abs(moved) < std::abs(distance); moved += step) {
        x += step;
        endMarker ? w.EndMarkerMove(x) : w.StartMarkerMove(x);
    }
    w.MarkerUp(endMarker);
}

std::int64_t Pixel() { return static_cast<std::int64_t>(StripPixelUs(kFour)) + 1; }

}  // namespace

TEST(EditorWindow, OpeningPlacesMarkersAndFieldsFromTheTrim) {
    struct Case {
        std::int64_t start, end;
        std::int64_t shownNear;  // time of the first picture
    };
    const Case cases[] = {{1000000, 3000000, 1000000}, {0, kFour, 200000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EditorFixture f;
        auto item = FileItem(PatternClip(4.0), kFour);
        item->TrimStartUs = c.start;
        item->TrimEndUs = c.end;
        f.list.Append(std::move(item));
        f.list.SetSelected(0);
        ASSERT_TRUE(f.Open()) << f.messages.Texts().join("|").toStdString();
        EditorWindow& w = *f.form;
        EXPECT_EQ(w.Edit1->text().toStdString(), ClockText(c.start));
        EXPECT_EQ(w.Edit2->text().toStdString(), ClockText(c.end));
        EXPECT_EQ(w.Label3->text().toStdString(), ClockText(c.end - c.start));
        EXPECT_EQ(w.Label7->text(), QStringLiteral("00:00:04"));
        EXPECT_EQ(w.TarvButton_start->x(), MarkerLeft(c.start, kFour));
        EXPECT_EQ(w.TarvButoon_end->x(), MarkerLeft(c.end, kFour));
        EXPECT_EQ(w.Image_clip->x(), w.TarvButton_start->x() + kClipOffset);
        EXPECT_NEAR(static_cast<double>(w.PreviewTimeUs()), static_cast<double>(c.shownNear),
                    20000);
        // The 0.2 s rule shows a later picture without storing it.
        EXPECT_EQ(f.list.Get(0).TrimStartUs, c.start);
        EXPECT_FALSE(w.CropMode());
        EXPECT_TRUE(w.EFFECT_PAGE->isVisible());
        EXPECT_FALSE(w.CropBox->isVisible());
        f.Close();
    }
}

TEST(EditorWindow, TypedTimes) {
    EditorFixture f;
    f.list.Append(FileItem(PatternClip(4.0), kFour));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    const SourceItem& item = f.list.Get(0);
    struct Case {
        QLineEdit* edit;
        const char* text;
        bool red;
        std::int64_t start, end;  // the item's trim afterwards
    };
    const Case cases[] = {
        {w.Edit2, "00:00:04", false, 0, kFour},  // end = duration
        {w.Edit2, "00:00:05", true, 0, kFour},   // beyond: refused
        {w.Edit2, "00:00:03", false, 0, 3000000},
        {w.Edit1, "00:00:03", true, 0, 3000000},  // start = end
        {w.Edit1, "00:00:xx", true, 0, 3000000},
        {w.Edit1, "0:0:1", true, 0, 3000000},  // too short a text
        {w.Edit1, "00:00:01.5", false, 1500000, 3000000},
        {w.Edit2, "00:00:01", true, 1500000, 3000000},  // end before start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.edit->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(f.Red(c.edit), c.red);
        EXPECT_EQ(item.TrimStartUs, c.start);
        EXPECT_EQ(item.TrimEndUs, c.end);
        EXPECT_EQ(w.TarvButton_start->x(), MarkerLeft(c.start, kFour));
        EXPECT_EQ(w.TarvButoon_end->x(), MarkerLeft(c.end, kFour));
    }
    // The accepted start was sought: the first picture from 1.5 s shows.
    EXPECT_EQ(w.PreviewTimeUs(), 1520000);
    EXPECT_EQ(w.Label3->text(), QStringLiteral("00:00:01"));
}

TEST(EditorWindow, MarkerDragsStopAtEachOtherAndKeepTheirTime) {
    EditorFixture f;
    auto clip = FileItem(PatternClip(4.0), kFour);
    clip->TrimEndUs = 3000000;  // not on a strip pixel
    f.list.Append(std::move(clip));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    SourceItem& item = f.list.Get(0);

    // A drag by 0 pixels keeps the end time.
    w.EndMarkerDown(500);
    w.EndMarkerMove(500);
    w.MarkerUp(true);
    EXPECT_EQ(item.TrimEndUs, 3000000);
    EXPECT_EQ(w.TarvButoon_end->x(), MarkerLeft(3000000, kFour));

    // The start marker cannot pass the end marker.
    w.StartMarkerDown(100);
    w.StartMarkerMove(2000);
    EXPECT_EQ(w.TarvButton_start->x(), w.TarvButoon_end->x() - kMarkerOffset);
    w.MarkerUp(false);
    EXPECT_EQ(item.TrimStartUs, MarkerTime(w.TarvButton_start->x(), kFour));
    EXPECT_EQ(w.Edit1->text().toStdString(), ClockText(item.TrimStartUs));
    EXPECT_NEAR(static_cast<double>(w.PreviewTimeUs()), static_cast<double>(item.TrimStartUs),
                40000);

    // Back to the left end, then the end marker to the right end: the
    // duration, not beyond.
    DragBy(w, false, -1000);
    EXPECT_EQ(w.TarvButton_start->x(), kMarkerOffset);
    EXPECT_EQ(item.TrimStartUs, 0);
    DragBy(w, true, 1000);
    EXPECT_EQ(w.TarvButoon_end->x(), EndMarkerMax());
    EXPECT_EQ(item.TrimEndUs, kFour);
    EXPECT_LE(std::abs(item.TrimEndUs - item.TrimStartUs - kFour), Pixel());
}

TEST(EditorWindow, PlaybackAndTheStartAndEndButtons) {
    EditorFixture f;
    f.list.Append(FileItem(PatternClip(4.0), kFour));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    SourceItem& item = f.list.Get(0);
    EXPECT_FALSE(w.start_button->isEnabled());

    w.PlayClick();
    ASSERT_TRUE(w.Playing());
    EXPECT_TRUE(w.pause_button->isVisibleTo(&w));
    EXPECT_FALSE(w.Play_Button->isVisibleTo(&w));
    ASSERT_TRUE(clivora::testing::WaitFor([&] { return w.PreviewTimeUs() >= 900000; }));
    w.PauseClick();
    EXPECT_TRUE(w.start_button->isEnabled());
    const std::int64_t at = w.PreviewTimeUs();
    w.StartButtonClick();
    EXPECT_EQ(item.TrimStartUs, at);
    EXPECT_EQ(w.TarvButton_start->x(), MarkerLeft(at, kFour));
    EXPECT_FALSE(w.end_button->isEnabled());

    w.PlayClick();
    ASSERT_TRUE(clivora::testing::WaitFor([&] { return w.PreviewTimeUs() >= at + 800000; }));
    w.PauseClick();
    const std::int64_t later = w.PreviewTimeUs();
    w.EndButtonClick();
    EXPECT_EQ(item.TrimEndUs, later);
    EXPECT_EQ(w.Label3->text().toStdString(), ClockText(later - at));

    // Playing on stops at the end of the trim and goes back to its start.
    w.PlayClick();
    ASSERT_TRUE(clivora::testing::WaitFor([&] { return !w.Playing(); }, 8000));
    EXPECT_TRUE(w.Play_Button->isVisibleTo(&w));
    EXPECT_FALSE(w.stop_button->isEnabled());
    EXPECT_NEAR(static_cast<double>(w.PreviewTimeUs()), static_cast<double>(at), 20000);
}

TEST(EditorWindow, PlaybackFollowsTheClock) {
    EditorFixture f;
    f.list.Append(FileItem(PatternClip(4.0), kFour));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    QElapsedTimer clock;
    clock.start();
    w.PlayClick();
    ASSERT_TRUE(clivora::testing::WaitFor([&] { return w.PreviewTimeUs() >= 1200000; }));
    // One second of pictures (from 0.2 s) takes about one second: not half
    // of it, as two pictures per tick would.
    EXPECT_GE(clock.elapsed(), 700);
    w.StopClick();
}

TEST(EditorWindow, CropFieldsBoxAndStore) {
    EditorFixture f;
    f.list.Append(FileItem(PatternClip(4.0), kFour));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    SourceItem& item = f.list.Get(0);
    w.SetCropMode();
    EXPECT_TRUE(w.CropBox->isVisible());
    EXPECT_FALSE(w.EFFECT_PAGE->isVisible());
    EXPECT_EQ(w.NEdit2->value(), 160);
    EXPECT_EQ(w.nedit_y->value(), 120);
    EXPECT_FALSE(item.CropActive);

    w.NEdit2->setValue(105);
    w.NEdit1->setValue(100);
    EXPECT_EQ(w.NEdit1->value(), 85);
    EXPECT_EQ(w.NEdit2->value(), 105);
    EXPECT_TRUE(item.CropActive);
    EXPECT_EQ(item.CropRect, (CropEdges{85, 105, 0, 120}));
    EXPECT_EQ(item.CropState.CropPicture, w.Pipeline().LastCrop());
    EXPECT_EQ(w.nedit_x->value(), 20);
    // The right preview shows the cropped part.
    EXPECT_EQ(w.Pipeline().Preview().Width, 20);

    // The box moved with the mouse is stored too.
    const QRectF before = w.CropBox->Box();
    {
        const QPoint inside = before.center().toPoint();
        QMouseEvent press(QEvent::MouseButtonPress, inside, w.CropBox->mapToGlobal(inside),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.CropBox, &press);
        const QPoint to = inside - QPoint(20, 0);
        QMouseEvent move(QEvent::MouseMove, to, w.CropBox->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.CropBox, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, w.CropBox->mapToGlobal(to),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.CropBox, &release);
    }
    EXPECT_LT(item.CropRect.Left, 85);
    EXPECT_NEAR(item.CropRect.Right - item.CropRect.Left, 20, 1);

    // In effect mode the box is hidden and takes no mouse.
    w.SetEffectMode();
    EXPECT_FALSE(w.CropBox->isVisible());
    w.SetCropMode();
    w.bsSkinButton6->click();
    EXPECT_FALSE(item.CropActive);
    EXPECT_EQ(item.CropRect, (CropEdges{0, 160, 0, 120}));
    f.Close();
}

TEST(EditorWindow, EffectsAreStoredOnlyOnClosing) {
    EditorFixture f;
    f.list.Append(FileItem(PatternClip(4.0), kFour));
    f.list.Append(FileItem(PatternClip(3.0), 3000000));
    f.list.Get(1).Effects[kBlur] = 4;
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    QSlider* brightness = w.EFFECT_PAGE->Sliders[kBrightness];
    QSpinBox* oldFilmField = w.EFFECT_PAGE->Fields[kOldFilm];

    brightness->setValue(50);
    EXPECT_EQ(w.EFFECT_PAGE->Fields[kBrightness]->value(), 50);
    EXPECT_EQ(f.list.Get(0).Effects[kBrightness], 0);
    // Typing into the Old Film field moves its slider and makes new
    // scratch lines.
    oldFilmField->setValue(12);
    EXPECT_EQ(w.EFFECT_PAGE->Sliders[kOldFilm]->value(), 12);
    EXPECT_EQ(w.Pipeline().ScratchLevel(), 12);
    // A field beyond its slider's range leaves the slider at its end.
    w.EFFECT_PAGE->Fields[kMosaic]->setValue(100);
    EXPECT_EQ(w.EFFECT_PAGE->Sliders[kMosaic]->value(), 30);

    w.SelectStripItem(1);
    EXPECT_EQ(w.CurrentItem(), 1);
    EXPECT_EQ(f.list.Selected(), 1);
    EXPECT_EQ(brightness->value(), 0);
    EXPECT_EQ(w.EFFECT_PAGE->Sliders[kBlur]->value(), 4);
    EXPECT_EQ(w.WorkDuration(), 3000000);
    w.SelectStripItem(0);
    EXPECT_EQ(brightness->value(), 0);  // not kept: only closing stores
    EXPECT_EQ(f.list.Get(0).Effects[kBrightness], 0);

    brightness->setValue(-40);
    f.Close();
    EXPECT_EQ(f.list.Get(0).Effects[kBrightness], -40);
    EXPECT_EQ(f.list.Get(1).Effects[kBlur], 4);
}

TEST(EditorWindow, ShortItemInTheStripKeepsThePreviousItem) {
    EditorFixture f;
    f.list.Append(FileItem(PatternClip(4.0), kFour));
    f.list.Append(FileItem(PatternClip(4.0), 400000));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    f.form->SelectStripItem(1);
    EXPECT_EQ(f.messages.Texts(), QStringList{QString::fromLatin1(kTooShortText)});
    EXPECT_EQ(f.form->CurrentItem(), 0);
    EXPECT_EQ(f.list.Selected(), 0);
    EXPECT_EQ(f.form->WorkDuration(), kFour);
}

TEST(EditorWindow, ResetRestoresTrimCropAndEffects) {
    EditorFixture f;
    auto clip = FileItem(PatternClip(4.0), kFour);
    clip->TrimStartUs = 1000000;
    clip->TrimEndUs = 2000000;
    clip->Effects[kNoise] = 30;
    f.list.Append(std::move(clip));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    w.SetCropMode();
    w.NEdit1->setValue(40);
    SourceItem& item = f.list.Get(0);
    ASSERT_TRUE(item.CropActive);

    w.ResetClick();
    EXPECT_EQ(item.TrimStartUs, 0);
    EXPECT_EQ(item.TrimEndUs, kFour);
    EXPECT_FALSE(item.CropActive);
    EXPECT_EQ(item.Effects, (std::array<std::int32_t, kEffectCount>{}));
    EXPECT_EQ(w.EFFECT_PAGE->Sliders[kNoise]->value(), 0);
    EXPECT_EQ(w.TarvButton_start->x(), kMarkerOffset);
    EXPECT_EQ(w.TarvButoon_end->x(), EndMarkerMax());
    EXPECT_EQ(w.NEdit1->value(), 0);
    EXPECT_NEAR(static_cast<double>(w.PreviewTimeUs()), 200000, 20000);
}

TEST(EditorWindow, PictureAfterASeekIsTheDecodersPictureAtThatTime) {
    // Key pictures 3 s apart: a seek lands on 0 s and has to decode forward.
    const std::string clip = PatternClip(4.0, 75);
    EditorFixture f;
    f.list.Append(FileItem(clip, kFour));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    w.Edit1->setText(QStringLiteral("00:00:02.36"));
    ASSERT_EQ(f.list.Get(0).TrimStartUs, 2360000);

    media::FFDecoder reference;
    ASSERT_TRUE(reference.Open(clip));
    while (reference.DecodeNextPicture() && reference.PictureTimeUs() < 2360000) {
    }
    ASSERT_EQ(reference.PictureTimeUs(), 2360000);
    EXPECT_EQ(w.PreviewTimeUs(), 2360000);
    std::vector<std::uint8_t> bytes;
    int stride = 0;
    ASSERT_TRUE(reference.CopyPicture(24, bytes, stride));
    const effects::FastBMP& shown = w.PreviewFrame();
    ASSERT_EQ(shown.Width, reference.PictureWidth());
    bool same = true;
    for (int y = 0; y < shown.Height && same; ++y) {
        same = std::equal(shown.RowStart[y], shown.RowStart[y] + 3 * shown.Width,
                          bytes.begin() + static_cast<std::ptrdiff_t>(y) * stride);
    }
    EXPECT_TRUE(same);
}

TEST(EditorWindow, CreationFailsWithoutTheOldFilmClip) {
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("clivora-editor-" + std::to_string(getpid()));
    std::filesystem::create_directories(empty);
    SourceItemList list;
    ScriptedMessageService messages;
    EditorWindow broken(list, messages, empty.string());
    EXPECT_EQ(broken.CreationFailure(), QStringLiteral("005"));
    EditorWindow fine(list, messages, CLIVORA_PROGRAM_DIR);
    EXPECT_TRUE(fine.CreationFailure().isEmpty());
    std::filesystem::remove_all(empty);
}
