/*
 * Runs one playing session at a time and the threads that open and close it. An opening builds a
 * Session from the current settings and, once a name opens, hands it to Play, which reports the
 * file and starts it. OpenAsync does the trying on opener_ and comes back through the dispatcher
 * to FinishOpening; Stop without waiting leaves the teardown to closer_. A new opening or stop
 * first drops a pending opening and joins the closer, so these threads do not pile up.
 */
#include "Player.h"

#include <algorithm>
#include <mutex>

#include "PictureConvert.h"
#include "PlayerSession.h"

namespace clivora::media {

FFPlayer::FFPlayer() : controls_(std::make_shared<PlayerControls>()) {}

// An opening under way: the names to try, and what came of them.
struct FFPlayer::PendingOpen {
    std::vector<std::string> names;
    std::function<void(Opened)> done;
    std::mutex mutex;
    bool dropped = false;              // under `mutex`
    Session* trying = nullptr;         // under `mutex`: the session being opened
    // Written by the opener under `mutex`; FinishOpening reads it without the lock, since the
    // opener posts its event after the last write.
    std::unique_ptr<Session> session;  // the one that opened
    std::string error;
};

FFPlayer::~FFPlayer() {
    // Expiring self_ first turns a FinishOpening event still in the queue into a no-op. The joins
    // must come before the members go, since destroying a joinable std::thread ends the program.
    self_.reset();
    DropOpening();
    JoinCloser();
    session_.reset();
}

void FFPlayer::SetEvents(Events events) { events_ = std::move(events); }
void FFPlayer::SetDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }
void FFPlayer::SetVideoSink(VideoSink sink) { sink_ = std::move(sink); }
void FFPlayer::SetAudioTap(AudioTap tap) { tap_ = std::move(tap); }

// Sessions share controls_, so a change also reaches the one playing; 200 becomes 128 and -5
// becomes 0.
void FFPlayer::SetAudioVolume(int volume) { controls_->volume = std::clamp(volume, 0, 128); }
int FFPlayer::AudioVolume() const { return controls_->volume; }
void FFPlayer::SetMute(bool mute) { controls_->mute = mute; }
bool FFPlayer::Mute() const { return controls_->mute; }

void FFPlayer::SetFrameBits(int bits) {
    if (bits == 24 || bits == 32) frameBits_ = bits;
}

std::function<void(std::function<void()>)> FFPlayer::Emitter() const {
    // The dispatcher is copied, so the function does not need the player to be alive. Without a
    // dispatcher the event runs on the calling thread.
    return [dispatcher = dispatcher_](std::function<void()> event) {
        if (dispatcher) {
            dispatcher(std::move(event));
        } else {
            event();
        }
    };
}

void FFPlayer::Emit(std::function<void()> event) const { Emitter()(std::move(event)); }

void FFPlayer::JoinCloser() {
    if (closer_.joinable()) closer_.join();
}

std::function<std::unique_ptr<FFPlayer::Session>()> FFPlayer::SessionMaker() const {
    // Apart from the shared controls_, later setter calls do not reach sessions from this maker.
    Session::Config config;
    config.events = events_;
    config.emit = Emitter();
    config.sink = sink_;
    config.tap = tap_;
    config.controls = controls_;
    config.audio = audioEnabled_;
    config.deinterlaceFile = deinterlaceFile_;
    return [config] { return std::make_unique<Session>(config); };
}

bool FFPlayer::Open(const std::string& name) {
    if (session_) Stop(true);
    DropOpening();
    JoinCloser();
    error_.clear();
    std::unique_ptr<Session> session = SessionMaker()();
    // The session stays local until it has opened; a failure destroys it and leaves session_
    // empty.
    if (!session->Open(name, error_)) return false;
    Play(std::move(session));
    return true;
}

void FFPlayer::Play(std::unique_ptr<Session> session) {
    session_ = std::move(session);
    const std::int64_t duration = session_->DurationUs();
    // Both events are posted before Start, so they come ahead of those the started threads send.
    Emit([report = events_.OnFileOpen, duration] {
        if (report) report(duration);
    });
    Emit([report = events_.OnState] {
        if (report) report(PlayerState::Play);
    });
    session_->Start(startPositionUs_);
}

void FFPlayer::OpenAsync(std::vector<std::string> names, std::function<void(Opened)> done) {
    if (session_) Stop(true);
    DropOpening();
    JoinCloser();
    error_.clear();
    if (!dispatcher_) {
        bool opened = false;
        for (const std::string& name : names) {
            // Open clears error_ on each try, so when every name fails it holds the last one's
            // reason.
            if ((opened = Open(name))) break;
        }
        if (done) done(opened ? Opened::Yes : Opened::No);
        return;
    }
    auto opening = std::make_shared<PendingOpen>();
    opening->names = std::move(names);
    opening->done = std::move(done);
    opening_ = opening;
    // The thread works on copies and the shared PendingOpen, not on the player; the weak_ptr is
    // resolved when the event runs.
    opener_ = std::thread(
        [opening, make = SessionMaker(), emit = Emitter(), self = std::weak_ptr<FFPlayer*>(self_)] {
            for (const std::string& name : opening->names) {
                std::unique_ptr<Session> session = make();
                {
                    std::lock_guard lock(opening->mutex);
                    if (opening->dropped) break;
                    opening->trying = session.get();
                }
                std::string error;
                const bool opened = session->Open(name, error);
                std::lock_guard lock(opening->mutex);
                // Cleared under the lock before the session can be destroyed, so that DropOpening
                // cannot abort one that is gone.
                opening->trying = nullptr;
                opening->error = error;
                if (opened) {
                    opening->session = std::move(session);
                    break;
                }
            }
            emit([self, opening] {
                if (auto player = self.lock()) (*player)->FinishOpening(opening);
            });
        });
}

void FFPlayer::FinishOpening(const std::shared_ptr<PendingOpen>& opening) {
    if (opening != opening_) return;  // dropped; its `done` heard so
    // Cleared before `done` runs, so that `done` sees Opening() as false and may start another
    // opening.
    opening_.reset();
    if (opener_.joinable()) opener_.join();
    error_ = opening->error;
    const bool opened = opening->session != nullptr;
    if (opened) Play(std::move(opening->session));
    if (opening->done) opening->done(opened ? Opened::Yes : Opened::No);
}

void FFPlayer::DropOpening() {
    if (!opening_) return;
    const std::shared_ptr<PendingOpen> opening = std::move(opening_);
    {
        std::lock_guard lock(opening->mutex);
        opening->dropped = true;
        if (opening->trying) opening->trying->Abort();  // its waiting reads give up
    }
    // Joined outside the lock, because the opener needs the mutex to finish its try.
    if (opener_.joinable()) opener_.join();
    if (opening->done) Emit([done = opening->done] { done(Opened::Dropped); });
}

void FFPlayer::Stop(bool wait) {
    DropOpening();
    JoinCloser();
    if (!session_) return;
    auto stopped = [report = events_.OnState] {
        if (report) report(PlayerState::Stop);
    };
    if (wait) {
        session_.reset();
        Emit(stopped);
        return;
    }
    session_->Abort();
    // Moving the session out makes IsOpen() false at once, while Stop is reported after the
    // session is destroyed. JoinCloser above is needed because assigning to a thread that is still
    // joinable would end the program.
    closer_ = std::thread([session = std::move(session_), emit = Emitter(), stopped]() mutable {
        session.reset();
        emit(stopped);
    });
}

void FFPlayer::Pause() {
    // The session decides whether the pause took effect; if not, no state is reported.
    if (session_ && session_->Pause()) {
        Emit([report = events_.OnState] {
            if (report) report(PlayerState::Pause);
        });
    }
}

void FFPlayer::Resume() {
    if (session_ && session_->Resume()) {
        Emit([report = events_.OnState] {
            if (report) report(PlayerState::Resume);
        });
    }
}

void FFPlayer::Step() {
    if (session_) session_->Step();
}

bool FFPlayer::IsOpen() const { return session_ != nullptr; }
bool FFPlayer::IsPaused() const { return session_ && session_->Paused(); }
bool FFPlayer::IsPausedOrIdle() const { return !session_ || session_->Paused(); }

bool FFPlayer::Seek(std::int64_t positionUs, int flags, bool wait) {
    if (!session_) return false;
    // Other flag bits are ignored: 5 contains the AnyFrame bit (4), 3 does not.
    return session_->Seek(positionUs, (flags & kSeekAnyFrame) != 0, wait);
}

std::int64_t FFPlayer::DurationUs() const { return session_ ? session_->DurationUs() : -1; }
std::int64_t FFPlayer::PositionUs() const { return session_ ? session_->PositionUs() : -1; }
std::int64_t FFPlayer::MasterClockUs() const { return session_ ? session_->MasterClockUs() : -1; }
std::int64_t FFPlayer::AudioClockUs() const { return session_ ? session_->AudioClockUs() : -1; }
int FFPlayer::DroppedPictures() const { return session_ ? session_->DroppedPictures() : 0; }
bool FFPlayer::HasSound() const { return session_ && session_->HasSound(); }

bool FFPlayer::CurrentFrame(std::vector<std::uint8_t>& pixels, int& width, int& height) const {
    const FramePtr frame = session_ ? session_->CurrentPicture() : nullptr;
    if (!frame) return false;
    const int bytes = frameBits_ / 8;
    // A 640 x 480 picture in 32 bits takes 640 * 480 * 4 = 1228800 bytes; casting first keeps the
    // product out of int.
    pixels.resize(static_cast<std::size_t>(frame->width) * frame->height * bytes);
    SwsPtr scaler;
    if (!ConvertPicture(frame.get(), scaler, frame->width, frame->height, frameBits_, SWS_BILINEAR,
                        nullptr, pixels.data(), frame->width * bytes)) {
        return false;
    }
    // The size is handed out on success only, though `pixels` may already have been resized by a
    // failed call.
    width = frame->width;
    height = frame->height;
    return true;
}

double FFPlayer::CurrentFrameAspect() const {
    const FramePtr frame = session_ ? session_->CurrentPicture() : nullptr;
    return PlayerPicture::FrameDisplayAspect(frame.get());
}

}  // namespace clivora::media
