// The presenter: hands each picture to the sink when the clock reaches it,
// leaves out pictures that would only show late, and reports the position,
// the end and the steps.
#include <algorithm>

#include "PlayerSession.h"

namespace clivora::media {
namespace {

using namespace std::chrono_literals;

// Position reports while playing, at most this often.
constexpr auto kPositionInterval = 100ms;

}  // namespace

bool FFPlayer::Session::EndReached() const {
    if (!readerEof_) return false;
    const bool videoDone = videoStream_ < 0 || (videoDoneSerial_ == serial_ && pictures_.empty());
    const bool audioDone = audioStream_ < 0 || (audioDoneSerial_ == serial_ && sound_.empty());
    return videoDone && audioDone;
}

void FFPlayer::Session::Presenter() {
    std::unique_lock lock(mutex_);
    while (!abort_) {
        const auto now = Clock::now();
        if (pictures_.empty()) {
            WithoutPictures(lock, now);
        } else if (pictures_.front().serial != serial_) {
            pictures_.pop_front();
            PictureTaken();
        } else if (firstPicturePending_) {
            ShowFirstPicture(lock, now);
        } else if (paused_) {
            WhilePaused(lock, now);
        } else {
            PresentWhenDue(lock, now);
        }
    }
}

void FFPlayer::Session::WithoutPictures(std::unique_lock<std::mutex>& lock, Clock::time_point now) {
    if (firstPicturePending_ && videoDoneSerial_ == serial_) {
        firstPicturePending_ = false;  // nothing at or after the target
        SeekDone(seekServing_, false);
    }
    if (!endReported_ && EndReached()) {
        endReported_ = true;
        EmitState(lock, PlayerState::End);
        return;
    }
    if (videoStream_ < 0 && !paused_ && audioClock_.serial == serial_ &&
        now - lastReport_ >= kPositionInterval) {
        lastReport_ = now;
        const std::int64_t position = audioClock_.Get(now);
        lock.unlock();
        ReportPosition(position);
        lock.lock();
    }
    presenterWake_.wait_for(lock, 20ms);
}

void FFPlayer::Session::ShowFirstPicture(std::unique_lock<std::mutex>& lock,
                                         Clock::time_point now) {
    // The first picture after an opening or a seek shows at once, also while
    // paused, and sets the clock; held sound starts it later.
    firstPicturePending_ = false;
    systemClock_.Set(pictures_.front().timeUs, now, serial_);
    systemClock_.standing = soundHeld_;
    // The seek this picture answers: another one may start while the lock is
    // let go in Present, and it has its own first picture.
    const std::uint64_t request = seekServing_;
    if (Present(lock, true)) SeekDone(request, true);
}

void FFPlayer::Session::WhilePaused(std::unique_lock<std::mutex>& lock, Clock::time_point now) {
    if (!stepRequested_) {
        presenterWake_.wait_for(lock, 100ms);
        return;
    }
    stepRequested_ = false;
    systemClock_.Set(pictures_.front().timeUs, now, serial_);
    Present(lock, true);
    EmitState(lock, PlayerState::Step);
}

void FFPlayer::Session::PresentWhenDue(std::unique_lock<std::mutex>& lock, Clock::time_point now) {
    const std::int64_t dueUs = pictures_.front().timeUs;
    const std::int64_t master = MasterClock(now);
    if (master < dueUs) {
        // A sound clock stopped at the end of its sound moves on with the
        // next buffer, which wakes this thread: no timed wake-ups till then.
        const std::chrono::microseconds wait =
            MasterStalled(now)
                ? 50ms
                : std::chrono::microseconds(dueUs - std::max<std::int64_t>(master, 0));
        presenterWake_.wait_for(lock, std::min<std::chrono::microseconds>(wait, 50ms));
        return;
    }
    // Late: when the following picture is due as well, skip this one.
    if (pictures_.size() >= 2 && master >= pictures_[1].timeUs) {
        ++droppedPictures_;
        pictures_.pop_front();
        PictureTaken();
        return;
    }
    if (audioStream_ >= 0 && audioClock_.serial == serial_) {
        systemClock_.Set(master, now, serial_);
    }
    Present(lock, false);
}

void FFPlayer::Session::EmitState(std::unique_lock<std::mutex>& lock, PlayerState state) {
    lock.unlock();
    config_.emit([report = config_.events.OnState, state] {
        if (report) report(state);
    });
    lock.lock();
}

bool FFPlayer::Session::Present(std::unique_lock<std::mutex>& lock, bool forceReport) {
    Picture picture = std::move(pictures_.front());
    pictures_.pop_front();
    PictureTaken();
    presenting_ = true;
    lock.unlock();
    if (config_.sink) config_.sink(PlayerPicture(picture.frame.get(), picture.timeUs, sinkScaler_));
    lock.lock();
    presenting_ = false;
    frontWake_.notify_all();
    if (picture.serial != serial_) return false;
    current_ = std::move(picture.frame);
    currentTimeUs_ = picture.timeUs;
    const auto now = Clock::now();
    if (!forceReport && now - lastReport_ < kPositionInterval) return true;
    lastReport_ = now;
    lock.unlock();
    ReportPosition(picture.timeUs);
    lock.lock();
    return true;
}

}  // namespace clivora::media
