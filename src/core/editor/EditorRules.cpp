/*
 * Maps times in microseconds to pixels on the time strip and back, and keeps dragged markers and
 * typed times within their limits. StripPixelUs is the common scale: MarkerLeft and MarkerTime
 * apply it in opposite directions, so a time that goes through both comes back rounded to a pixel.
 * The functions keep no state; the caller passes in marker edges and durations.
 */
#include "EditorRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "TextFormats.h"

namespace clivora::editor {

namespace {

std::int64_t RoundUs(double v) { return static_cast<std::int64_t>(RoundHalfEven(v)); }

}  // namespace

double StripPixelUs(std::int64_t durationUs) {
    return static_cast<double>(durationUs) / kStripWidth;
}

int StripPosition(std::int64_t timeUs, std::int64_t durationUs) {
    if (durationUs <= 0) return 0;
    const double pos = RoundHalfEven(static_cast<double>(timeUs) / StripPixelUs(durationUs));
    // Clamped while still a double, because converting a value outside the range of int is
    // undefined.
    return static_cast<int>(std::clamp(pos, -1e6, 1e6));
}

int MarkerLeft(std::int64_t timeUs, std::int64_t durationUs) {
    return StripPosition(timeUs, durationUs) + kMarkerOffset;
}

std::int64_t MarkerTime(int left, std::int64_t durationUs) {
    if (durationUs <= 0) return 0;
    // With a duration of 70.3 s a pixel is 100000 us, so a left edge of 361 means 350 pixels, or
    // 35 s. Edges left of the offset give a negative time, which the clamp turns into 0.
    const std::int64_t t = RoundUs((left - kMarkerOffset) * StripPixelUs(durationUs));
    return std::clamp<std::int64_t>(t, 0, durationUs);
}

int EndMarkerMax() { return kStripWidth + kMarkerOffset; }

int DragStartMarker(int left, int delta, int endLeft) {
    // A fast drag past either end stops at that end instead of being refused.
    const int high = endLeft - kMarkerOffset;
    // The lower limit gives way when the end marker stands far left: endLeft = 20 makes both
    // limits 9, so the distance of 11 is kept.
    return std::max(std::min(left + delta, high), std::min(kStartMarkerMin + 1, high));
}

int DragEndMarker(int left, int delta, int startLeft) {
    const int low = startLeft + kMarkerOffset;
    // Here too the distance wins over the strip's end: startLeft = 710 gives 721 although
    // EndMarkerMax() is 714.
    return std::min(std::max(left + delta, low), std::max(EndMarkerMax(), low));
}

StripSpan ClipSpan(int startLeft, int endLeft) {
    return {startLeft + kClipOffset, std::max(0, endLeft - startLeft)};
}

StripSpan PlaySpan(int startLeft, std::int64_t workStartUs, std::int64_t positionUs,
                   std::int64_t durationUs) {
    // Subtracting two rounded positions keeps the bar on the strip's pixel grid; a position before
    // the start gives a negative width, shown as 0.
    const int width =
        StripPosition(positionUs, durationUs) - StripPosition(workStartUs, durationUs);
    return {startLeft + kClipOffset, std::max(0, width)};
}

std::optional<std::int64_t> AcceptStartText(std::string_view text, std::int64_t workEndUs) {
    const std::int64_t t = ParseClock(text);
    if (t < 0 || t >= workEndUs) return std::nullopt;
    return t;
}

std::optional<std::int64_t> AcceptEndText(std::string_view text, std::int64_t workStartUs,
                                          std::int64_t durationUs) {
    const std::int64_t t = ParseClock(text);
    if (t < 0 || t <= workStartUs || t > durationUs) return std::nullopt;
    return t;
}

std::int64_t ShownStart(std::int64_t workStartUs) {
    return workStartUs == 0 ? kFirstPictureUs : workStartUs;
}

std::int64_t EditableDurationUs(const SourceItem& item, bool dvdMode) {
    // The title's duration is in seconds, hence the factor.
    if (dvdMode) return RoundUs(item.Title.Duration * 1000000.0);
    return item.DurationUs;
}

bool TooShortToEdit(std::int64_t durationUs) {
    return RoundHalfEven(static_cast<double>(durationUs) / 1000000.0) == 0;
}

bool PlayableDuration(std::string_view fileInfo, std::int64_t videoDurationUs) {
    const std::size_t at = fileInfo.find("Duration:");
    if (at != std::string_view::npos && at + 10 < fileInfo.size()) {
        // Skips the nine characters of "Duration:" and one separator, then reads eight, enough for
        // "00:01:23" without a fraction. The size check above keeps substr from throwing.
        const std::int64_t t = ParseClock(fileInfo.substr(at + 10, 8));
        if (t >= 0 && t / 1000000 >= 1) return true;
    }
    return videoDurationUs > 0 && RoundHalfEven(videoDurationUs / 1000000.0) >= 1;
}

bool SeekLanded(std::int64_t pictureUs, std::int64_t targetUs, std::int64_t durationUs) {
    // Measured in pixels, so the tolerance grows with the duration: 0.5 s for 70.3 s, about 51 s
    // for two hours. Without a duration both positions are 0 and the seek counts as landed.
    return std::abs(StripPosition(pictureUs, durationUs) - StripPosition(targetUs, durationUs)) <=
           5;
}

int StripItemAt(int x, int count) {
    // Must come before the clamp, whose upper bound would otherwise lie below its lower one.
    if (count <= 0) return -1;
    return std::clamp(x / kStripItemWidth, 0, count - 1);
}

void ResetTrimAndEffects(SourceItem& item, std::int64_t durationUs) {
    item.Effects.fill(0);
    item.TrimStartUs = 0;
    item.TrimEndUs = durationUs;
}

}  // namespace clivora::editor
