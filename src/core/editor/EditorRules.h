// The editor's time rules: the time strip with its two trim markers, the
// start and end time fields, the items' editable durations.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "SourceItem.h"
#include "WindowText.h"

namespace clivora::editor {

// The strip is this many pixels wide and stands for the whole duration.
inline constexpr int kStripWidth = 703;
// A marker's left edge is its strip position plus this offset (both markers,
// both directions).
inline constexpr int kMarkerOffset = 11;
// Markers keep at least this distance; a drag that would come closer stops
// at kMarkerOffset.
inline constexpr int kMarkerGap = 10;
// The start marker's left edge never goes below this.
inline constexpr int kStartMarkerMin = 10;
// The strip's left edge relative to a marker left at position 0.
inline constexpr int kClipOffset = 10;
// A start time of 0 shows the picture at this time instead.
inline constexpr std::int64_t kFirstPictureUs = 200000;
// Width of one item in the thumbnail strip.
inline constexpr int kStripItemWidth = 74;

// Microseconds per strip pixel.
double StripPixelUs(std::int64_t durationUs);
// Round(t / (duration / 703)); 0 for a duration of 0 or less.
int StripPosition(std::int64_t timeUs, std::int64_t durationUs);
// Left edge of a marker standing for `timeUs`.
int MarkerLeft(std::int64_t timeUs, std::int64_t durationUs);
// The time a marker at `left` stands for, within 0..duration.
std::int64_t MarkerTime(int left, std::int64_t durationUs);
// The right-most left edge of the end marker: the duration itself.
int EndMarkerMax();

// A drag of the start marker by `delta` pixels: the new left edge, held
// within kStartMarkerMin + 1 .. endLeft - 11.
int DragStartMarker(int left, int delta, int endLeft);
// A drag of the end marker by `delta` pixels: the new left edge, held within
// startLeft + 11 .. EndMarkerMax().
int DragEndMarker(int left, int delta, int startLeft);

struct StripSpan {
    int Left = 0;
    int Width = 0;
};
// The visible part of the time strip: the trimmed range between the markers.
StripSpan ClipSpan(int startLeft, int endLeft);
// The progress bar inside the trimmed range up to `positionUs`.
StripSpan PlaySpan(int startLeft, std::int64_t workStartUs, std::int64_t positionUs,
                   std::int64_t durationUs);

// A typed start time: accepted when it is a valid time, not negative and
// below the end. Nothing otherwise.
std::optional<std::int64_t> AcceptStartText(std::string_view text, std::int64_t workEndUs);
// A typed end time: accepted when it is a valid time, after the start and at
// most the duration.
std::optional<std::int64_t> AcceptEndText(std::string_view text, std::int64_t workStartUs,
                                          std::int64_t durationUs);

// The time the picture of a start is shown at: 0 shows 0.2 s.
std::int64_t ShownStart(std::int64_t workStartUs);

// The duration the editor works with: a DVD title's own duration, a file's
// probed duration.
std::int64_t EditableDurationUs(const SourceItem& item, bool dvdMode);
// Whether a duration rounds to 0 whole seconds, which the editor refuses.
bool TooShortToEdit(std::int64_t durationUs);
inline constexpr const char* kTooShortText =
    CLIVORA_WINDOW_TEXT("CoreText", "The title less than 1 second, can not be edit and play.");
inline constexpr const char* kLoadFailedText =
    CLIVORA_WINDOW_TEXT("CoreText", "Title loading failed.");

// Whether playing makes sense: the "Duration:" of the decoder's file
// information, or the video stream's own duration, is at least one second.
bool PlayableDuration(std::string_view fileInfo, std::int64_t videoDurationUs);

// Whether a picture at `pictureUs` is close enough to a seek target: within
// 5 strip pixels.
bool SeekLanded(std::int64_t pictureUs, std::int64_t targetUs, std::int64_t durationUs);

// The thumbnail strip: the item under x (clamped into the list).
int StripItemAt(int x, int count);

// Reset: trim over the whole duration, all effects off.
void ResetTrimAndEffects(SourceItem& item, std::int64_t durationUs);

}  // namespace clivora::editor
