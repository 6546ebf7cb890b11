// The session's clocks: the sound clock, set by every sound buffer, and the
// system clock, set by the first picture, which the pictures follow when
// there is no sound.
#include "PlayerSession.h"

namespace clivora::media {
namespace {

// The sound clock stops at the end of the sound given to the device until the
// next buffer; a stop longer than this is a gap in the sound, and the clock
// then runs on so that the pictures do not wait for it.
constexpr std::int64_t kSoundStallUs = 500000;

}  // namespace

std::int64_t FFPlayer::Session::MediaClock::Get(Clock::time_point now) const {
    if (ptsUs < 0 && serial < 0) return -1;
    if (paused || standing) return ptsUs;
    const std::int64_t running =
        ptsUs + std::chrono::duration_cast<std::chrono::microseconds>(now - at).count();
    if (running <= limitUs) return running;
    const std::int64_t stalledUs = running - limitUs;
    return stalledUs < kSoundStallUs ? limitUs : running - kSoundStallUs;
}

bool FFPlayer::Session::MediaClock::Stalled(Clock::time_point now) const {
    if (paused || standing || limitUs == kNoLimit) return false;
    const std::int64_t stalledUs =
        ptsUs + std::chrono::duration_cast<std::chrono::microseconds>(now - at).count() - limitUs;
    return stalledUs >= 0 && stalledUs < kSoundStallUs;
}

void FFPlayer::Session::MediaClock::Set(std::int64_t pts, Clock::time_point now, int newSerial,
                                        std::int64_t limit) {
    ptsUs = pts;
    at = now;
    serial = newSerial;
    limitUs = limit;
}

void FFPlayer::Session::MediaClock::Freeze(Clock::time_point now) {
    if (paused) return;
    if (serial >= 0) ptsUs = Get(now);
    if (ptsUs > limitUs) limitUs = kNoLimit;  // already running on past a stall
    paused = true;
}

void FFPlayer::Session::MediaClock::Start(Clock::time_point now) {
    if (!standing) return;
    standing = false;
    at = now;
}

void FFPlayer::Session::MediaClock::Thaw(Clock::time_point now) {
    at = now;
    paused = false;
}

std::int64_t FFPlayer::Session::MasterClock(Clock::time_point now) const {
    if (audioStream_ >= 0 && audioClock_.serial == serial_) return audioClock_.Get(now);
    if (systemClock_.serial == serial_) return systemClock_.Get(now);
    return -1;
}

bool FFPlayer::Session::MasterStalled(Clock::time_point now) const {
    return audioStream_ >= 0 && audioClock_.serial == serial_ && audioClock_.Stalled(now);
}

}  // namespace clivora::media
