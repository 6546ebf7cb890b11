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
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

#include "CropRules.h"
#include "EditorFixture.h"
#include "EditorPictures.h"
#include "EditorRules.h"
#include "EffectPage.h"
#include "ExactSeek.h"
#include "FileProbe.h"
#include "PictureButton.h"
#include "PreviewView.h"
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
    endMarker ? w.onEndMarkerPressed(x) : w.onStartMarkerPressed(x);
    const int step = distance < 0 ? -5 : 5;
    for (int moved = 0; std::abs(moved) < std::abs(distance); moved += step) {
        x += step;
        endMarker ? w.onEndMarkerMoved(x) : w.onStartMarkerMoved(x);
    }
    w.onMarkerReleased(endMarker);
}

std::int64_t Pixel() { return static_cast<std::int64_t>(StripPixelUs(kFour)) + 1; }

// Holds the editor's picture source at its next request until opened (or
// for 10 s at most, so that a broken test cannot hang). Declared before the
// fixture, it is opened before the window goes.
class Gate {
  public:
    ~Gate() { Open(); }
    void HoldSource(EditorWindow& w) {
        w.Pictures().SetRequestHook([this] {
            std::unique_lock lock(mutex_);
            held_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
        });
    }
    bool Held() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false, open_ = false;
};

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
        EXPECT_EQ(w.startTimeEdit->text().toStdString(), PreciseClockText(c.start));
        EXPECT_EQ(w.endTimeEdit->text().toStdString(), PreciseClockText(c.end));
        EXPECT_EQ(w.trimmedLengthLabel->text().toStdString(), PreciseClockText(c.end - c.start));
        EXPECT_EQ(w.durationLabel->text(), QStringLiteral("00:00:04.000"));
        EXPECT_EQ(w.startMarkerButton->x(), MarkerLeft(c.start, kFour));
        EXPECT_EQ(w.endMarkerButton->x(), MarkerLeft(c.end, kFour));
        EXPECT_EQ(w.clipBar->x(), w.startMarkerButton->x() + kClipOffset);
        EXPECT_NEAR(static_cast<double>(w.PreviewTimeUs()), static_cast<double>(c.shownNear),
                    20000);
        // The 0.2 s rule shows a later picture without storing it.
        EXPECT_EQ(f.list.Get(0).TrimStartUs, c.start);
        EXPECT_FALSE(w.CropMode());
        EXPECT_TRUE(w.effectPage->isVisible());
        EXPECT_FALSE(w.cropBox->isVisible());
        f.Close();
    }
}

TEST(EditorWindow, TypedTimes) {
    EditorFixture f;
    auto clip = FileItem(PatternClip(4.0), kFour);
    clip->OutVideoBitRate = 1000000;
    clip->OutAudioBitRate = 128000;
    f.list.Append(std::move(clip));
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
        {w.endTimeEdit, "00:00:04", false, 0, kFour},  // end = duration
        {w.endTimeEdit, "00:00:05", true, 0, kFour},   // beyond: refused
        {w.endTimeEdit, "00:00:03", false, 0, 3000000},
        {w.startTimeEdit, "00:00:03", true, 0, 3000000},  // start = end
        {w.startTimeEdit, "00:00:xx", true, 0, 3000000},
        {w.startTimeEdit, "0:0:1", true, 0, 3000000},  // too short a text
        {w.startTimeEdit, "00:00:01.5", false, 1500000, 3000000},
        {w.endTimeEdit, "00:00:01", true, 1500000, 3000000},  // end before start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.edit->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(f.Red(c.edit), c.red);
        EXPECT_EQ(item.TrimStartUs, c.start);
        EXPECT_EQ(item.TrimEndUs, c.end);
        EXPECT_EQ(w.startMarkerButton->x(), MarkerLeft(c.start, kFour));
        EXPECT_EQ(w.endMarkerButton->x(), MarkerLeft(c.end, kFour));
    }
    // The accepted start was sought: the first picture from 1.5 s shows.
    ASSERT_TRUE(f.Settled());
    EXPECT_EQ(w.PreviewTimeUs(), 1520000);
    // Times show to the millisecond: 1.5 s, not 1 s.
    EXPECT_EQ(w.trimmedLengthLabel->text(), QStringLiteral("00:00:01.500"));
    // The card's size estimate is for the 1.5 s kept, not the whole 4 s.
    SourceItem whole;
    whole.SourceBitRate = item.SourceBitRate;
    whole.SourceAudioBitRate = item.SourceAudioBitRate;
    whole.OutVideoBitRate = item.OutVideoBitRate;
    whole.OutAudioBitRate = item.OutAudioBitRate;
    whole.DurationUs = 1500000;
    EXPECT_EQ(item.OutputSizeText, OutputSizeEstimate(whole, false));
    whole.DurationUs = kFour;
    EXPECT_NE(item.OutputSizeText, OutputSizeEstimate(whole, false));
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
    w.onEndMarkerPressed(500);
    w.onEndMarkerMoved(500);
    w.onMarkerReleased(true);
    EXPECT_EQ(item.TrimEndUs, 3000000);
    EXPECT_EQ(w.endMarkerButton->x(), MarkerLeft(3000000, kFour));

    // The start marker cannot pass the end marker.
    w.onStartMarkerPressed(100);
    w.onStartMarkerMoved(2000);
    EXPECT_EQ(w.startMarkerButton->x(), w.endMarkerButton->x() - kMarkerOffset);
    w.onMarkerReleased(false);
    EXPECT_EQ(item.TrimStartUs, MarkerTime(w.startMarkerButton->x(), kFour));
    EXPECT_EQ(w.startTimeEdit->text().toStdString(), PreciseClockText(item.TrimStartUs));
    ASSERT_TRUE(f.Settled());
    EXPECT_NEAR(static_cast<double>(w.PreviewTimeUs()), static_cast<double>(item.TrimStartUs),
                40000);

    // Back to the left end, then the end marker to the right end: the
    // duration, not beyond.
    DragBy(w, false, -1000);
    EXPECT_EQ(w.startMarkerButton->x(), kMarkerOffset);
    EXPECT_EQ(item.TrimStartUs, 0);
    DragBy(w, true, 1000);
    EXPECT_EQ(w.endMarkerButton->x(), EndMarkerMax());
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
    EXPECT_FALSE(w.setStartButton->isEnabled());

    w.onPlayClicked();
    ASSERT_TRUE(w.Playing());
    EXPECT_TRUE(w.pauseButton->isVisibleTo(&w));
    EXPECT_FALSE(w.playButton->isVisibleTo(&w));
    ASSERT_TRUE(clivora::testing::WaitFor([&] { return w.PreviewTimeUs() >= 900000; }));
    w.onPauseClicked();
    EXPECT_TRUE(w.setStartButton->isEnabled());
    const std::int64_t at = w.PreviewTimeUs();
    w.onSetStartClicked();
    EXPECT_EQ(item.TrimStartUs, at);
    EXPECT_EQ(w.startMarkerButton->x(), MarkerLeft(at, kFour));
    EXPECT_FALSE(w.setEndButton->isEnabled());

    w.onPlayClicked();
    ASSERT_TRUE(clivora::testing::WaitFor([&] { return w.PreviewTimeUs() >= at + 800000; }));
    w.onPauseClicked();
    const std::int64_t later = w.PreviewTimeUs();
    w.onSetEndClicked();
    EXPECT_EQ(item.TrimEndUs, later);
    EXPECT_EQ(w.trimmedLengthLabel->text().toStdString(), PreciseClockText(later - at));

    // Playing on stops at the end of the trim and goes back to its start.
    w.onPlayClicked();
    ASSERT_TRUE(clivora::testing::WaitFor([&] { return !w.Playing(); }, 8000));
    EXPECT_TRUE(w.playButton->isVisibleTo(&w));
    EXPECT_FALSE(w.stopButton->isEnabled());
    ASSERT_TRUE(f.Settled());
    EXPECT_NEAR(static_cast<double>(w.PreviewTimeUs()), static_cast<double>(at), 20000);
}

TEST(EditorWindow, PlaybackFollowsTheClock) {
    EditorFixture f;
    f.list.Append(FileItem(PatternClip(4.0), kFour));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    // From the first tick on, the pictures shown move on about as far as
    // playback's own clock does: not twice as far, as two pictures a tick would.
    std::optional<std::pair<std::int64_t, std::int64_t>> first, last;  // clock, picture
    QObject::connect(&w.playbackTimer, &QTimer::timeout, &w, [&] {
        if (!w.Playing()) return;
        const std::pair<std::int64_t, std::int64_t> now{w.PlaybackClockUs(), w.PreviewTimeUs()};
        (first ? last : first) = now;
    });
    w.onPlayClicked();
    ASSERT_TRUE(clivora::testing::WaitFor([&] { return w.PreviewTimeUs() >= 1200000; }));
    ASSERT_TRUE(first && last);
    const std::int64_t clockMoved = last->first - first->first;
    const std::int64_t picturesMoved = last->second - first->second;
    // Two pictures a tick would show 80 ms of pictures every 33 ms tick.
    EXPECT_LE(picturesMoved, clockMoved * 3 / 2);
    w.onStopClicked();
}

TEST(EditorWindow, CropFieldsBoxAndStore) {
    EditorFixture f;
    f.list.Append(FileItem(PatternClip(4.0), kFour));
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    SourceItem& item = f.list.Get(0);
    w.SetCropMode();
    EXPECT_TRUE(w.cropBox->isVisible());
    EXPECT_FALSE(w.effectPage->isVisible());
    EXPECT_EQ(w.cropRightField->value(), 160);
    EXPECT_EQ(w.cropHeightField->value(), 120);
    EXPECT_FALSE(item.CropActive);

    w.cropRightField->setValue(105);
    w.cropLeftField->setValue(100);
    EXPECT_EQ(w.cropLeftField->value(), 85);
    EXPECT_EQ(w.cropRightField->value(), 105);
    EXPECT_TRUE(item.CropActive);
    EXPECT_EQ(item.CropRect, (CropEdges{85, 105, 0, 120}));
    EXPECT_EQ(item.CropState.CropPicture, w.Pipeline().LastCrop());
    EXPECT_EQ(w.cropWidthField->value(), 20);
    // The right preview shows the cropped part.
    EXPECT_EQ(w.Pipeline().Preview().Width, 20);

    // The box moved with the mouse is stored too.
    const QRectF before = w.cropBox->Box();
    {
        const QPoint inside = before.center().toPoint();
        QMouseEvent press(QEvent::MouseButtonPress, inside, w.cropBox->mapToGlobal(inside),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.cropBox, &press);
        const QPoint to = inside - QPoint(20, 0);
        QMouseEvent move(QEvent::MouseMove, to, w.cropBox->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.cropBox, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, w.cropBox->mapToGlobal(to),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.cropBox, &release);
    }
    EXPECT_LT(item.CropRect.Left, 85);
    EXPECT_NEAR(item.CropRect.Right - item.CropRect.Left, 20, 1);

    // In effect mode the box is hidden and takes no mouse.
    w.SetEffectMode();
    EXPECT_FALSE(w.cropBox->isVisible());
    w.SetCropMode();
    w.restoreCropButton->click();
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
    QSlider* brightness = w.effectPage->sliders[kBrightness];
    QSpinBox* oldFilmField = w.effectPage->fields[kOldFilm];

    brightness->setValue(50);
    EXPECT_EQ(w.effectPage->fields[kBrightness]->value(), 50);
    EXPECT_EQ(f.list.Get(0).Effects[kBrightness], 0);
    // Typing into the Old Film field moves its slider and makes new
    // scratch lines.
    oldFilmField->setValue(12);
    EXPECT_EQ(w.effectPage->sliders[kOldFilm]->value(), 12);
    EXPECT_EQ(w.Pipeline().ScratchLevel(), 12);
    // A field beyond its slider's range leaves the slider at its end.
    w.effectPage->fields[kMosaic]->setValue(100);
    EXPECT_EQ(w.effectPage->sliders[kMosaic]->value(), 30);

    w.onStripItemPressed(1);
    EXPECT_EQ(w.CurrentItem(), 1);
    EXPECT_EQ(f.list.Selected(), 1);
    EXPECT_EQ(brightness->value(), 0);
    EXPECT_EQ(w.effectPage->sliders[kBlur]->value(), 4);
    EXPECT_EQ(w.WorkDuration(), 3000000);
    w.onStripItemPressed(0);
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
    f.form->onStripItemPressed(1);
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
    w.cropLeftField->setValue(40);
    SourceItem& item = f.list.Get(0);
    ASSERT_TRUE(item.CropActive);

    w.onResetClicked();
    ASSERT_TRUE(f.Settled());
    EXPECT_EQ(item.TrimStartUs, 0);
    EXPECT_EQ(item.TrimEndUs, kFour);
    EXPECT_FALSE(item.CropActive);
    EXPECT_EQ(item.Effects, (std::array<std::int32_t, kEffectCount>{}));
    EXPECT_EQ(w.effectPage->sliders[kNoise]->value(), 0);
    EXPECT_EQ(w.startMarkerButton->x(), kMarkerOffset);
    EXPECT_EQ(w.endMarkerButton->x(), EndMarkerMax());
    EXPECT_EQ(w.cropLeftField->value(), 0);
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
    w.startTimeEdit->setText(QStringLiteral("00:00:02.36"));
    ASSERT_EQ(f.list.Get(0).TrimStartUs, 2360000);
    ASSERT_TRUE(f.Settled());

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

// The 4 s clip with a key picture only every 75 pictures (3 s): a seek to
// 2.36 s decodes from the start, long enough for the gate to hold it.
namespace {
std::unique_ptr<SourceItem> SlowSeekClip() { return FileItem(PatternClip(4.0, 75), kFour); }
}  // namespace

TEST(EditorWindow, ASeekRunsOffTheWindowsThread) {
    Gate gate;
    EditorFixture f;
    f.list.Append(SlowSeekClip());
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    const std::int64_t before = w.PreviewTimeUs();
    gate.HoldSource(w);

    // The typed start asks for its picture and returns while the source is
    // held; the window keeps running its events meanwhile.
    w.startTimeEdit->setText(QStringLiteral("00:00:02.36"));
    EXPECT_TRUE(w.AwaitingPicture());
    bool ticked = false;
    QTimer::singleShot(0, &w, [&ticked] { ticked = true; });
    ASSERT_TRUE(clivora::testing::WaitFor([&] { return ticked && gate.Held(); }));
    EXPECT_EQ(w.PreviewTimeUs(), before);
    EXPECT_EQ(w.sourcePreview->Message(), QStringLiteral("Seeking please wait..."));
    EXPECT_EQ(w.effectPreview->Message(), QStringLiteral("Seeking please wait..."));

    gate.Open();
    ASSERT_TRUE(f.Settled());
    EXPECT_EQ(w.PreviewTimeUs(), 2360000);
    EXPECT_EQ(w.positionLabel->text(), QStringLiteral("00:00:02.360"));
    EXPECT_TRUE(w.sourcePreview->Message().isEmpty());
    EXPECT_TRUE(w.effectPreview->Message().isEmpty());
}

TEST(EditorWindow, DraggingThroughManyPositionsEndsOnTheLast) {
    Gate gate;
    EditorFixture f;
    f.list.Append(SlowSeekClip());
    f.list.SetSelected(0);
    ASSERT_TRUE(f.Open());
    EditorWindow& w = *f.form;
    int sought = 0;
    QObject::connect(&w.Pictures(), &EditorPictures::arrived, &w,
                     [&sought](const PictureResult& r) {
                         if (r.kind == PictureResult::Kind::Sought) ++sought;
                     });
    gate.HoldSource(w);
    // Twenty short drags, each released: twenty seeks asked for while the
    // source is still busy with the first.
    for (int n = 0; n < 20; ++n) DragBy(w, false, 10);
    ASSERT_TRUE(clivora::testing::WaitFor([&] { return gate.Held(); }));
    gate.Open();
    ASSERT_TRUE(f.Settled());
    const std::int64_t start = f.list.Get(0).TrimStartUs;
    ASSERT_GT(start, 1000000);
    EXPECT_NEAR(static_cast<double>(w.PreviewTimeUs()), static_cast<double>(start), 40000);
    EXPECT_EQ(w.positionLabel->text().toStdString(), PreciseClockText(w.PreviewTimeUs()));
    // The seeks overtaken while waiting were dropped, not decoded one by one.
    EXPECT_LE(sought, 2);
}

TEST(EditorWindow, WhatComesAfterASeekUnderWayDropsIt) {
    // The seek of a typed end time is under way when the user stops, switches
    // to another item, or closes the window and opens it again.
    enum class Then { Stop, SwitchItem, CloseAndReopen };
    struct Case {
        Then then;
        std::int64_t shown;  // the picture in the end
    };
    const Case cases[] = {
        {Then::Stop, 200000}, {Then::SwitchItem, 200000}, {Then::CloseAndReopen, 1000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.then));
        Gate gate;
        EditorFixture f;
        f.list.Append(SlowSeekClip());
        f.list.Append(FileItem(PatternClip(3.0), 3000000));
        f.list.SetSelected(0);
        ASSERT_TRUE(f.Open());
        EditorWindow& w = *f.form;
        // Every picture the window took, after it took it.
        std::vector<std::int64_t> shown;
        QObject::connect(&w.Pictures(), &EditorPictures::arrived, &w,
                         [&] { shown.push_back(w.PreviewTimeUs()); });
        gate.HoldSource(w);
        w.endTimeEdit->setText(QStringLiteral("00:00:02.36"));
        ASSERT_TRUE(clivora::testing::WaitFor([&] { return gate.Held(); }));
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        switch (c.then) {
            case Then::Stop:
                w.onStopClicked();
                break;
            case Then::SwitchItem:
                w.onStripItemPressed(1);
                break;
            case Then::CloseAndReopen:
                f.Close();
                EXPECT_FALSE(w.AwaitingPicture());
                f.list.Get(0).TrimStartUs = 1000000;
                break;
        }
        gate.Open();
        w.Pictures().SetRequestHook({});
        if (c.then == Then::CloseAndReopen) {
            ASSERT_TRUE(f.Open());
        }
        ASSERT_TRUE(f.Settled());
        EXPECT_EQ(w.PreviewTimeUs(), c.shown);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), 2360000), 0);
        // The seek's wait ended with it.
        EXPECT_TRUE(w.sourcePreview->Message().isEmpty());
        EXPECT_TRUE(w.effectPreview->Message().isEmpty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}
