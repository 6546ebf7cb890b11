#include "Player.h"

#include <algorithm>

#include "PictureConvert.h"
#include "PlayerSession.h"

namespace clivora::media {

FFPlayer::FFPlayer() : controls_(std::make_shared<PlayerControls>()) {}

FFPlayer::~FFPlayer() {
    JoinCloser();
    session_.reset();
}

void FFPlayer::SetEvents(Events events) { events_ = std::move(events); }
void FFPlayer::SetDispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }
void FFPlayer::SetVideoSink(VideoSink sink) { sink_ = std::move(sink); }
void FFPlayer::SetAudioTap(AudioTap tap) { tap_ = std::move(tap); }

void FFPlayer::SetAudioVolume(int volume) { controls_->volume = std::clamp(volume, 0, 128); }
int FFPlayer::AudioVolume() const { return controls_->volume; }
void FFPlayer::SetMute(bool mute) { controls_->mute = mute; }
bool FFPlayer::Mute() const { return controls_->mute; }

void FFPlayer::SetFrameBits(int bits) {
    if (bits == 24 || bits == 32) frameBits_ = bits;
}

std::function<void(std::function<void()>)> FFPlayer::Emitter() const {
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

bool FFPlayer::Open(const std::string& name) {
    if (session_) Stop(true);
    JoinCloser();
    error_.clear();
    Session::Config config;
    config.events = events_;
    config.emit = Emitter();
    config.sink = sink_;
    config.tap = tap_;
    config.controls = controls_;
    config.audio = audioEnabled_;
    config.deinterlaceFile = deinterlaceFile_;
    auto session = std::make_unique<Session>(std::move(config));
    if (!session->Open(name, error_)) return false;
    session_ = std::move(session);
    const std::int64_t duration = session_->DurationUs();
    Emit([report = events_.OnFileOpen, duration] {
        if (report) report(duration);
    });
    Emit([report = events_.OnState] {
        if (report) report(PlayerState::Play);
    });
    session_->Start(startPositionUs_);
    return true;
}

void FFPlayer::Stop(bool wait) {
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
    closer_ = std::thread([session = std::move(session_), emit = Emitter(), stopped]() mutable {
        session.reset();
        emit(stopped);
    });
}

void FFPlayer::Pause() {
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
    pixels.resize(static_cast<std::size_t>(frame->width) * frame->height * bytes);
    SwsPtr scaler;
    if (!ConvertPicture(frame.get(), scaler, frame->width, frame->height, frameBits_, SWS_BILINEAR,
                        nullptr, pixels.data(), frame->width * bytes)) {
        return false;
    }
    width = frame->width;
    height = frame->height;
    return true;
}

double FFPlayer::CurrentFrameAspect() const {
    const FramePtr frame = session_ ? session_->CurrentPicture() : nullptr;
    return PlayerPicture::FrameDisplayAspect(frame.get());
}

}  // namespace clivora::media
