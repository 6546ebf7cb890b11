// Opening and closing a session, the front end's requests and what it
// asks about. The stages live beside it: PlayerReader.cpp (reading and
// seeking), PlayerVideoDecoder.cpp (pictures), PlayerSound.cpp (sound),
// PlayerPresenter.cpp (handing pictures over) and PlayerClock.cpp (clocks).
#include "PlayerSession.h"

#include <algorithm>

#include "Input.h"

namespace clivora::media {
namespace {

using namespace std::chrono_literals;

// A waiting seek gives up after this long (a stream that never yields).
constexpr auto kSeekWaitLimit = 10s;

// Pictures a single decoding thread keeps up with easily: up to full HD at
// 30 a second. One thread costs the least per picture shown; frame threads
// hand every picture between threads and keep copies of the decoder's state.
// 0: as many threads as the machine has.
int PictureDecoderThreads(const AVCodecParameters* par, std::int64_t intervalUs) {
    constexpr double kSingleThreadPixelsPerSecond = 1920.0 * 1088 * 30;
    // 1920x1080 with an interval of 33333 us is about 62.2 million pixels a second, below the
    // limit of 62.7 million, so one thread; at 20000 us it is 103.7 million, so 0.
    const double pixelsPerSecond = 1e6 / static_cast<double>(intervalUs) * par->width * par->height;
    return pixelsPerSecond <= kSingleThreadPixelsPerSecond ? 1 : 0;
}

// 0: as many threads as the machine has.
CodecContextPtr OpenDecoder(const AVStream* stream, int threads, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = "no decoder for " + std::string(avcodec_get_name(stream->codecpar->codec_id));
        return nullptr;
    }
    CodecContextPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) {
        error = "cannot set up the decoder";
        return nullptr;
    }
    // Gives the decoder the unit of the packets' timestamps, which the codec parameters do not
    // carry.
    ctx->pkt_timebase = stream->time_base;
    // Has to be set before avcodec_open2, which creates the threads.
    ctx->thread_count = threads;
    if (const int rc = avcodec_open2(ctx.get(), codec, nullptr); rc < 0) {
        error = "cannot open the decoder: " + ErrorText(rc);
        return nullptr;
    }
    return ctx;
}

}  // namespace

// ---- opening and closing ----

FFPlayer::Session::Session(Config config) : config_(std::move(config)) {}

// The threads run on this object's members, so they are told to stop and joined before any member
// goes. The device's callback calls into the session as well, so it is closed while the members
// still exist.
FFPlayer::Session::~Session() {
    Abort();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    audioDevice_.Close();
}

// Only asks for the stop; the destructor does the joining. abort_ ends the loops of the stages,
// while interrupted_ is the flag that OpenInput was given.
void FFPlayer::Session::Abort() {
    std::lock_guard lock(mutex_);
    abort_ = true;
    interrupted_ = true;
    WakeAll();
}

// The stages sleep on separate condition variables, and each tests its own condition again after
// waking, so a needless wake-up does no harm.
void FFPlayer::Session::WakeAll() {
    for (auto* wake : {&readerWake_, &videoWake_, &audioWake_, &presenterWake_, &frontWake_}) {
        wake->notify_all();
    }
}

// Runs before Start, while no stage thread exists, and so takes no lock. A picture stream that
// cannot be decoded fails the opening; sound that fails does so only when there are no pictures.
bool FFPlayer::Session::Open(const std::string& name, std::string& error) {
    format_ = OpenInput(name, error, &interrupted_);
    if (!format_) return false;
    // Subtracted from every stream time and added back when seeking, so positions count from 0
    // even if the file's timestamps do not.
    startTimeUs_ = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
    deinterlace_ = config_.deinterlaceFile;
    if (const DvdOptions* dvd = DvdOptionsOf(format_.get())) {
        if (dvd->burnSubtitles) burner_ = std::make_unique<SubpictureBurner>(*dvd);
        deinterlace_ = dvd->deinterlace;
    }
    videoStream_ = FindVideoStream(format_.get());
    if (videoStream_ >= 0) look_ = LookOfStream(format_->streams[videoStream_]);
    if (videoStream_ >= 0 && !OpenVideo(error)) return false;
    if (config_.audio) {
        // Passing the picture stream as the related one prefers sound from the same program.
        audioStream_ =
            av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
        std::string audioError;
        // Media whose sound cannot play still shows its pictures.
        if (audioStream_ >= 0 && !OpenAudio(audioError)) {
            // From here on the session counts as having no sound: no sound packets are queued, the
            // end does not wait for sound, and the pictures follow the system clock.
            audioStream_ = -1;
            audioCodec_.reset();
            if (videoStream_ < 0) {
                error = audioError;
                return false;
            }
        }
    }
    if (videoStream_ < 0 && audioStream_ < 0) {
        error = name + ": no picture or sound to play";
        return false;
    }
    // The demuxer may drop packets of unused streams itself. Subpictures are kept only when there
    // is a burner to feed.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream* stream = format_->streams[i];
        const bool used = static_cast<int>(i) == videoStream_ ||
                          static_cast<int>(i) == audioStream_ ||
                          (burner_ && SubpictureBurner::IsSubpictureStream(stream));
        if (!used) format_->streams[i]->discard = AVDISCARD_ALL;
    }
    return true;
}

bool FFPlayer::Session::OpenVideo(std::string& error) {
    const AVRational rate =
        av_guess_frame_rate(format_.get(), format_->streams[videoStream_], nullptr);
    // 25/1 gives 40000 us and 30000/1001 gives 33367. With no usable rate the interval keeps the
    // value it had.
    if (rate.num > 0 && rate.den > 0) videoIntervalUs_ = av_rescale(1000000, rate.den, rate.num);
    const AVStream* stream = format_->streams[videoStream_];
    videoCodec_ =
        OpenDecoder(stream, PictureDecoderThreads(stream->codecpar, videoIntervalUs_), error);
    return videoCodec_ != nullptr;
}

bool FFPlayer::Session::OpenAudio(std::string& error) {
    audioCodec_ = OpenDecoder(format_->streams[audioStream_], 0, error);
    if (!audioCodec_) return false;
    const DvdOptions* dvd = DvdOptionsOf(format_.get());
    const int sourceChannels = audioCodec_->ch_layout.nb_channels;
    // A channel count in the DVD options goes before the stream's own; the clamp then turns 6
    // channels into 2 and leaves mono at 1.
    outChannels_ = dvd && dvd->audioChannels > 0 ? dvd->audioChannels : sourceChannels;
    outChannels_ = std::clamp(outChannels_, 1, 2);
    outRate_ = audioCodec_->sample_rate > 0 ? audioCodec_->sample_rate : 48000;
    return audioDevice_.Open(
        outRate_, outChannels_,
        [this](std::uint8_t* stream, int length) { FillAudio(stream, length); }, error);
}

void FFPlayer::Session::Start(std::int64_t startUs) {
    // A start position is an exact seek that the reader makes before its first read. The fields
    // are set before the threads start, so no lock is needed.
    if (startUs > 0) {
        seekPending_ = true;
        seekTargetUs_ = startUs;
        seekAnyFrame_ = true;
        ++seekRequested_;
    }
    serialStart_ = Clock::now();
    // With both pictures and sound, the sound is held back at first, so that it does not run ahead
    // of the first picture.
    soundHeld_ = videoStream_ >= 0 && audioStream_ >= 0;
    threads_.emplace_back([this] { Reader(); });
    if (videoStream_ >= 0) {
        threads_.emplace_back([this] { VideoDecoder(); });
    } else {
        firstPicturePending_ = false;
    }
    if (audioStream_ >= 0) {
        threads_.emplace_back([this] { AudioDecoder(); });
        audioDevice_.Pause(false);
    }
    threads_.emplace_back([this] { Presenter(); });
}

// ---- front end requests ----

bool FFPlayer::Session::Pause() {
    {
        // A unique_lock, because the wait below must let the mutex go for the presenter to finish
        // its picture. Calling this from inside the sink would wait for itself.
        std::unique_lock lock(mutex_);
        if (paused_) return false;
        paused_ = true;
        const auto now = Clock::now();
        // Both clocks stop at the same instant, so the time between two readings does not set them
        // apart.
        audioClock_.Freeze(now);
        systemClock_.Freeze(now);
        WakeAll();
        // A picture being handed over finishes first: after a pause nothing
        // more reaches the sink.
        frontWake_.wait(lock, [&] { return !presenting_; });
    }
    audioDevice_.Pause(true);  // outside the lock: SDL waits for a running callback
    return true;
}

bool FFPlayer::Session::Resume() {
    {
        std::lock_guard lock(mutex_);
        if (!paused_) return false;
        paused_ = false;
        const auto now = Clock::now();
        // Each clock goes on from its frozen time, so the length of the pause is not counted.
        audioClock_.Thaw(now);
        systemClock_.Thaw(now);
        WakeAll();
    }
    audioDevice_.Pause(false);
    return true;
}

// Sets a flag that the presenter clears when it shows the next picture; requests made before then
// count as one step.
void FFPlayer::Session::Step() {
    std::lock_guard lock(mutex_);
    if (!paused_) return;
    stepRequested_ = true;
    presenterWake_.notify_all();
}

bool FFPlayer::Session::Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

bool FFPlayer::Session::Seek(std::int64_t positionUs, bool anyFrame, bool wait) {
    std::unique_lock lock(mutex_);
    seekPending_ = true;
    seekTargetUs_ = std::max<std::int64_t>(positionUs, 0);
    seekAnyFrame_ = anyFrame;
    // Clears the distance an earlier exact seek may have built up in SeekFurtherBack.
    seekBackOffUs_ = 0;
    // Requests are numbered upwards and a newer one replaces the target of one not yet begun. If 4
    // and 5 come before the reader looks, only 5 is made, and its completion releases both
    // waiters.
    const std::uint64_t request = ++seekRequested_;
    readerWake_.notify_all();
    // Without waiting, true means only that the seek was asked for, not that it succeeded.
    if (!wait) return true;
    frontWake_.wait_for(lock, kSeekWaitLimit, [&] { return abort_ || seekDone_ >= request; });
    return !abort_ && seekDone_ >= request && seekOk_;
}

std::int64_t FFPlayer::Session::DurationUs() const {
    return format_ && format_->duration != AV_NOPTS_VALUE ? format_->duration : -1;
}

std::int64_t FFPlayer::Session::PositionUs() const {
    std::lock_guard lock(mutex_);
    // With pictures this is the time of the last one shown. Sound alone uses its clock, which
    // gives -1 after a seek until it is set for the new serial.
    if (videoStream_ >= 0) return currentTimeUs_;
    return audioClock_.serial == serial_ ? audioClock_.Get(Clock::now()) : -1;
}

std::int64_t FFPlayer::Session::MasterClockUs() const {
    std::lock_guard lock(mutex_);
    return MasterClock(Clock::now());
}

// Takes the next frame, sending the packet only when the decoder wants input. `sent` holds
// AVERROR(EAGAIN) while the packet is still to be accepted, and then the result of sending it. A
// packet with one frame goes receive EAGAIN, send 0, receive 0; the next call returns EAGAIN,
// which asks for another packet.
int FFPlayer::Session::ReceiveFrame(AVCodecContext* codec, const AVPacket* packet, int& sent,
                                    AVFrame* frame) {
    while (true) {
        const int rc = avcodec_receive_frame(codec, frame);
        if (rc != AVERROR(EAGAIN) || sent != AVERROR(EAGAIN)) return rc;
        sent = avcodec_send_packet(codec, packet);
    }
}

int FFPlayer::Session::DroppedPictures() const {
    std::lock_guard lock(mutex_);
    return droppedPictures_;
}

std::int64_t FFPlayer::Session::AudioClockUs() const {
    std::lock_guard lock(mutex_);
    return audioClock_.serial == serial_ ? audioClock_.Get(Clock::now()) : -1;
}

FramePtr FFPlayer::Session::CurrentPicture() const {
    std::lock_guard lock(mutex_);
    if (!current_) return nullptr;
    // A new reference to the same pixel data: it stays valid when the presenter moves on, but the
    // pixels are shared and must not be written to.
    return FramePtr(av_frame_clone(current_.get()));
}

std::int64_t FFPlayer::Session::FrameTimeUs(const AVFrame* frame, const AVStream* stream) const {
    std::int64_t pts = frame->pts;
    if (pts == AV_NOPTS_VALUE) pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return -1;
    return StreamTimeUs(pts, stream);
}

std::int64_t FFPlayer::Session::StreamTimeUs(std::int64_t pts, const AVStream* stream) const {
    // With a time base of 1/90000, pts 180000 is 2000000 us; a start time of 500000 makes it
    // 1500000.
    return av_rescale_q(pts, stream->time_base, AV_TIME_BASE_Q) - startTimeUs_;
}

void FFPlayer::Session::ReportPosition(std::int64_t positionUs) {
    // The handler is copied into the job, which therefore does not need the session when it runs.
    config_.emit([report = config_.events.OnPosition, positionUs] {
        if (report) report(positionUs);
    });
}

void FFPlayer::Session::SeekDone(std::uint64_t request, bool ok) {
    // Called with the mutex held. The first answer to a request stands: once 5 is done, a late
    // answer for 4 or a second one for 5 changes nothing, and seekDone_ never goes back.
    if (request <= seekDone_) return;
    seekDone_ = request;
    seekOk_ = ok;
    frontWake_.notify_all();
}

}  // namespace clivora::media
