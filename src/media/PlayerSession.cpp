#include "PlayerSession.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>

#include "Input.h"
#include "PlayerDeinterlacer.h"

namespace clivora::media {
namespace {

using namespace std::chrono_literals;

// Bounds of what is read ahead: the packet queues stop the reader at this
// many bytes, or when every stream holds this many packets; at most this many
// decoded pictures wait (a few hundred milliseconds, so that a busy machine
// does not make pictures late at once); the sound queue holds about a fifth of a second.
constexpr std::size_t kMaxQueuedBytes = 15 * 1024 * 1024;
constexpr std::size_t kEnoughPackets = 50;
constexpr std::size_t kMaxPictures = 8;
constexpr int kSoundQueueDivisor = 5;
// Position reports while playing, at most this often.
constexpr auto kPositionInterval = 100ms;
// A waiting seek gives up after this long (a stream that never yields).
constexpr auto kSeekWaitLimit = 10s;
constexpr std::int64_t kSeekBackOffStepUs = 1000000;
// The sound of an opening or a seek waits until the first picture is on show
// and this many more are decoded behind it, so that pictures and sound start
// together with the pictures a little ahead; pictures that do not come hold
// the sound back this long at most.
constexpr std::size_t kLeadPictures = 3;
constexpr auto kSoundHoldLimit = 2s;
// The sound clock stops at the end of the sound given to the device until the
// next buffer; a stop longer than this is a gap in the sound, and the clock
// then runs on so that the pictures do not wait for it.
constexpr std::int64_t kSoundStallUs = 500000;

int FindVideoStream(AVFormatContext* format) {
    for (int pass = 0; pass < 2; ++pass) {
        const int best =
            pass == 0 ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
        if (best >= 0 && !(format->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            return best;
        }
    }
    // Cover pictures of sound files hold no moving picture.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

CodecContextPtr OpenDecoder(const AVStream* stream, std::string& error) {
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
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = 0;  // as many as the machine has
    if (const int rc = avcodec_open2(ctx.get(), codec, nullptr); rc < 0) {
        error = "cannot open the decoder: " + ErrorText(rc);
        return nullptr;
    }
    return ctx;
}

}  // namespace

// ---- clocks ----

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

// ---- opening and closing ----

FFPlayer::Session::Session(Config config) : config_(std::move(config)) {}

FFPlayer::Session::~Session() {
    Abort();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    audioDevice_.Close();
}

void FFPlayer::Session::Abort() {
    std::lock_guard lock(mutex_);
    abort_ = true;
    changed_.notify_all();
}

bool FFPlayer::Session::Open(const std::string& name, std::string& error) {
    format_ = OpenInput(name, error);
    if (!format_) return false;
    startTimeUs_ = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
    if (const DvdOptions* dvd = DvdOptionsOf(format_.get())) {
        if (dvd->burnSubtitles) burner_ = std::make_unique<SubpictureBurner>(*dvd);
        deinterlace_ = dvd->deinterlace;
    }
    videoStream_ = FindVideoStream(format_.get());
    if (videoStream_ >= 0 && !OpenVideo(error)) return false;
    if (config_.audio) {
        audioStream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, videoStream_,
                                           nullptr, 0);
        std::string audioError;
        // Media whose sound cannot play still shows its pictures.
        if (audioStream_ >= 0 && !OpenAudio(audioError)) {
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
    if (rate.num > 0 && rate.den > 0) videoIntervalUs_ = av_rescale(1000000, rate.den, rate.num);
    videoCodec_ = OpenDecoder(format_->streams[videoStream_], error);
    return videoCodec_ != nullptr;
}

bool FFPlayer::Session::OpenAudio(std::string& error) {
    audioCodec_ = OpenDecoder(format_->streams[audioStream_], error);
    if (!audioCodec_) return false;
    const DvdOptions* dvd = DvdOptionsOf(format_.get());
    const int sourceChannels = audioCodec_->ch_layout.nb_channels;
    outChannels_ = dvd && dvd->audioChannels > 0 ? dvd->audioChannels : sourceChannels;
    outChannels_ = std::clamp(outChannels_, 1, 2);
    outRate_ = audioCodec_->sample_rate > 0 ? audioCodec_->sample_rate : 48000;
    return audioDevice_.Open(
        outRate_, outChannels_,
        [this](std::uint8_t* stream, int length) { FillAudio(stream, length); }, error);
}

void FFPlayer::Session::Start(std::int64_t startUs) {
    if (startUs > 0) {
        seekPending_ = true;
        seekTargetUs_ = startUs;
        seekAnyFrame_ = true;
        ++seekRequested_;
    }
    serialStart_ = Clock::now();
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
        std::unique_lock lock(mutex_);
        if (paused_) return false;
        paused_ = true;
        const auto now = Clock::now();
        audioClock_.Freeze(now);
        systemClock_.Freeze(now);
        changed_.notify_all();
        // A picture being handed over finishes first: after a pause nothing
        // more reaches the sink.
        changed_.wait(lock, [&] { return !presenting_; });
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
        audioClock_.Thaw(now);
        systemClock_.Thaw(now);
        changed_.notify_all();
    }
    audioDevice_.Pause(false);
    return true;
}

void FFPlayer::Session::Step() {
    std::lock_guard lock(mutex_);
    if (!paused_) return;
    stepRequested_ = true;
    changed_.notify_all();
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
    seekBackOffUs_ = 0;
    const std::uint64_t request = ++seekRequested_;
    changed_.notify_all();
    if (!wait) return true;
    changed_.wait_for(lock, kSeekWaitLimit, [&] { return abort_ || seekDone_ >= request; });
    return !abort_ && seekDone_ >= request && seekOk_;
}

std::int64_t FFPlayer::Session::DurationUs() const {
    return format_ && format_->duration != AV_NOPTS_VALUE ? format_->duration : -1;
}

std::int64_t FFPlayer::Session::PositionUs() const {
    std::lock_guard lock(mutex_);
    if (videoStream_ >= 0) return currentTimeUs_;
    return audioClock_.serial == serial_ ? audioClock_.Get(Clock::now()) : -1;
}

std::int64_t FFPlayer::Session::MasterClockUs() const {
    std::lock_guard lock(mutex_);
    return MasterClock(Clock::now());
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
    return FramePtr(av_frame_clone(current_.get()));
}

bool FFPlayer::Session::MasterStalled(Clock::time_point now) const {
    return audioStream_ >= 0 && audioClock_.serial == serial_ && audioClock_.Stalled(now);
}

std::int64_t FFPlayer::Session::MasterClock(Clock::time_point now) const {
    if (audioStream_ >= 0 && audioClock_.serial == serial_) return audioClock_.Get(now);
    if (systemClock_.serial == serial_) return systemClock_.Get(now);
    return -1;
}

std::int64_t FFPlayer::Session::FrameTimeUs(const AVFrame* frame, const AVStream* stream) const {
    std::int64_t pts = frame->pts;
    if (pts == AV_NOPTS_VALUE) pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return -1;
    return av_rescale_q(pts, stream->time_base, AV_TIME_BASE_Q) - startTimeUs_;
}

void FFPlayer::Session::ReportPosition(std::int64_t positionUs) {
    config_.emit([report = config_.events.OnPosition, positionUs] {
        if (report) report(positionUs);
    });
}

void FFPlayer::Session::SeekDone(std::uint64_t request, bool ok) {
    if (request <= seekDone_) return;
    seekDone_ = request;
    seekOk_ = ok;
    changed_.notify_all();
}

// ---- reader ----

bool FFPlayer::Session::QueuesFull() const {
    if (videoPackets_.bytes + audioPackets_.bytes > kMaxQueuedBytes) return true;
    const bool videoEnough = videoStream_ < 0 || videoPackets_.packets.size() > kEnoughPackets;
    const bool audioEnough = audioStream_ < 0 || audioPackets_.packets.size() > kEnoughPackets;
    return videoEnough && audioEnough;
}

void FFPlayer::Session::Reader() {
    PacketPtr packet = MakePacket();
    std::unique_lock lock(mutex_);
    while (!abort_) {
        if (seekPending_) {
            DoSeek(lock);
            continue;
        }
        if (readerEof_ || QueuesFull()) {
            changed_.wait_for(lock, 20ms);
            continue;
        }
        lock.unlock();
        const int rc = av_read_frame(format_.get(), packet.get());
        lock.lock();
        if (rc == AVERROR(EAGAIN)) {
            changed_.wait_for(lock, 10ms);
            continue;
        }
        if (rc < 0) {
            // The end (or an unreadable rest): drain the decoders.
            readerEof_ = true;
            if (videoStream_ >= 0) videoPackets_.packets.push_back({nullptr, serial_});
            if (audioStream_ >= 0) audioPackets_.packets.push_back({nullptr, serial_});
            changed_.notify_all();
            continue;
        }
        const int index = packet->stream_index;
        PacketQueue* queue = nullptr;
        if (seekPending_) {
            queue = nullptr;  // read from the old place
        } else if (burner_ && SubpictureBurner::IsSubpictureStream(format_->streams[index])) {
            // Subpictures are muxed behind the pictures they belong to, so
            // they are decoded as soon as they are read.
            std::lock_guard burnerLock(burnerMutex_);
            burner_->Feed(format_->streams[index], packet.get());
        } else if (index == videoStream_) {
            queue = &videoPackets_;
        } else if (index == audioStream_) {
            queue = &audioPackets_;
        }
        if (!queue) {
            av_packet_unref(packet.get());
            continue;
        }
        Packet item{MakePacket(), serial_};
        av_packet_move_ref(item.packet.get(), packet.get());
        queue->bytes += static_cast<std::size_t>(item.packet->size);
        queue->packets.push_back(std::move(item));
        changed_.notify_all();
    }
}

void FFPlayer::Session::DoSeek(std::unique_lock<std::mutex>& lock) {
    const std::int64_t target = seekTargetUs_;
    const bool anyFrame = seekAnyFrame_;
    const std::uint64_t request = seekRequested_;
    const std::int64_t backOff = seekBackOffUs_;
    seekPending_ = false;
    lock.unlock();
    SeekDemuxer(std::max<std::int64_t>(target - backOff, 0) + startTimeUs_);
    lock.lock();
    ++serial_;
    serialStart_ = Clock::now();
    videoPackets_.Clear();
    audioPackets_.Clear();
    pictures_.clear();
    sound_.clear();
    soundBytes_ = 0;
    readerEof_ = false;
    endReported_ = false;
    seekServing_ = request;
    // Pictures always check where they land; sound is cut only for an exact seek.
    videoTarget_ = Target{true, target, backOff, anyFrame};
    audioTarget_ = Target{anyFrame, target, backOff, anyFrame};
    firstPicturePending_ = videoStream_ >= 0;
    soundHeld_ = videoStream_ >= 0 && audioStream_ >= 0;
    if (videoStream_ < 0) {
        audioClock_.Set(target, Clock::now(), -1);
        SeekDone(request, true);
        lock.unlock();
        ReportPosition(target);
        lock.lock();
    }
    changed_.notify_all();
}

void FFPlayer::Session::SeekDemuxer(std::int64_t ts) {
    AVFormatContext* format = format_.get();
    // The key picture at or before the target on the picture stream; failing
    // that (a target before the first indexed key picture) the nearest one.
    if (videoStream_ >= 0) {
        const std::int64_t streamTs =
            av_rescale_q(ts, AV_TIME_BASE_Q, format->streams[videoStream_]->time_base);
        if (avformat_seek_file(format, videoStream_, INT64_MIN, streamTs, streamTs, 0) >= 0 ||
            avformat_seek_file(format, videoStream_, INT64_MIN, streamTs, INT64_MAX, 0) >= 0) {
            return;
        }
    }
    if (avformat_seek_file(format, -1, INT64_MIN, ts, ts, 0) < 0) {
        avformat_seek_file(format, -1, INT64_MIN, ts, INT64_MAX, 0);
    }
}

// Formats without an index of key pictures (MPEG program streams, DVD
// titles) may land after the target; an exact seek then starts again from
// further back, a second more each time, until it lands before it.
bool FFPlayer::Session::SeekFurtherBack(const Target& target, int serial) {
    if (target.timeUs - target.backOffUs <= 0) return false;
    std::lock_guard lock(mutex_);
    if (serial != serial_ || seekPending_) return false;
    seekPending_ = true;
    seekTargetUs_ = target.timeUs;
    seekAnyFrame_ = target.exact;
    seekBackOffUs_ = target.backOffUs + kSeekBackOffStepUs;
    changed_.notify_all();
    return true;
}

// ---- pictures ----

bool FFPlayer::Session::TakePacket(PacketQueue& queue, const Target& queueTarget,
                                   int& decoderSerial, Target& target, Packet& item,
                                   bool& restart) {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return abort_ || !queue.packets.empty(); });
        if (abort_) return false;
        item = std::move(queue.packets.front());
        queue.packets.pop_front();
        if (item.packet) queue.bytes -= static_cast<std::size_t>(item.packet->size);
        changed_.notify_all();
        // Packets of an earlier opening (before a seek) are dropped.
        if (item.serial != serial_) continue;
        restart = item.serial != decoderSerial;
        if (restart) {
            decoderSerial = item.serial;
            target = queueTarget;
        }
        return true;
    }
}

void FFPlayer::Session::VideoDecoder() {
    int decoderSerial = -1;
    Target target;
    FramePtr held;
    PlayerDeinterlacer deinterlacer;
    while (true) {
        Packet item;
        bool restart = false;
        if (!TakePacket(videoPackets_, videoTarget_, decoderSerial, target, item, restart)) return;
        if (restart) {
            avcodec_flush_buffers(videoCodec_.get());
            deinterlacer.Reset();
            held.reset();
        }
        DecodeVideoPacket(item.packet.get(), decoderSerial, target, held, deinterlacer);
    }
}

void FFPlayer::Session::DecodeVideoPacket(const AVPacket* packet, int serial, Target& target,
                                          FramePtr& held, PlayerDeinterlacer& deinterlacer) {
    const AVRational timeBase = format_->streams[videoStream_]->time_base;
    std::vector<FramePtr> filtered;
    AVCodecContext* codec = videoCodec_.get();
    int sent = avcodec_send_packet(codec, packet);
    while (true) {
        FramePtr frame = MakeFrame();
        const int rc = avcodec_receive_frame(codec, frame.get());
        if (rc == AVERROR(EAGAIN)) {
            if (sent == AVERROR(EAGAIN)) {
                sent = avcodec_send_packet(codec, packet);
                continue;
            }
            return;
        }
        if (rc < 0) {
            if (rc == AVERROR_EOF &&
                (target.abandoned ||
                 (target.active && !held && SeekFurtherBack(target, serial)))) {
                // Nothing decoded from where the demuxer landed: a seek from
                // further back follows.
                target.abandoned = true;
                avcodec_flush_buffers(codec);
                return;
            }
            if (rc == AVERROR_EOF) {
                if (deinterlace_) {
                    filtered.clear();
                    deinterlacer.Push(nullptr, timeBase, filtered);
                    for (auto& picture : filtered) HandVideoFrame(std::move(picture), serial, target, held);
                }
                // Drained: the held picture is the last one before the target.
                if (held) PushPicture(std::move(held), serial);
                target.active = false;
                avcodec_flush_buffers(codec);
                std::lock_guard lock(mutex_);
                if (serial == serial_) videoDoneSerial_ = serial;
                changed_.notify_all();
            }
            return;
        }
        frame->pts = frame->best_effort_timestamp;
        if (!deinterlace_) {
            HandVideoFrame(std::move(frame), serial, target, held);
            continue;
        }
        filtered.clear();
        deinterlacer.Push(frame.get(), timeBase, filtered);
        for (auto& picture : filtered) HandVideoFrame(std::move(picture), serial, target, held);
    }
}

void FFPlayer::Session::HandVideoFrame(FramePtr frame, int serial, Target& target,
                                       FramePtr& held) {
    const AVStream* stream = format_->streams[videoStream_];
    if (target.abandoned) return;
    std::int64_t timeUs = FrameTimeUs(frame.get(), stream);
    // No time stamp: one picture interval after the previous picture.
    if (timeUs == -1) timeUs = lastVideoTimeUs_ + videoIntervalUs_;
    lastVideoTimeUs_ = timeUs;
    frame->pts = av_rescale_q(timeUs + startTimeUs_, AV_TIME_BASE_Q, stream->time_base);
    if (burner_) {
        std::lock_guard burnerLock(burnerMutex_);
        burner_->Burn(frame.get(), timeUs + startTimeUs_);
    }
    if (target.active) {
        if (timeUs > target.timeUs && !held && SeekFurtherBack(target, serial)) {
            target.abandoned = true;  // the rest of this serial is from the wrong place
            return;
        }
        // Keep the last picture at or before the target: the one on show there.
        if (target.exact && timeUs <= target.timeUs) {
            held = std::move(frame);
            return;
        }
        target.active = false;
        if (held && !PushPicture(std::move(held), serial)) return;
    }
    PushPicture(std::move(frame), serial);
}

bool FFPlayer::Session::PushPicture(FramePtr frame, int serial) {
    const AVStream* stream = format_->streams[videoStream_];
    const std::int64_t timeUs = FrameTimeUs(frame.get(), stream);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return abort_ || serial != serial_ || pictures_.size() < kMaxPictures;
    });
    if (abort_ || serial != serial_) return false;
    // A picture that is already a whole interval behind the clock would only
    // show late: leave it out while playing (a machine too busy to keep up).
    const std::int64_t master = MasterClock(Clock::now());
    if (!paused_ && !firstPicturePending_ && pictures_.empty() && master >= 0 &&
        master - timeUs > videoIntervalUs_) {
        ++droppedPictures_;
        return true;
    }
    pictures_.push_back({std::move(frame), timeUs, serial});
    changed_.notify_all();
    return true;
}

// ---- sound ----

void FFPlayer::Session::AudioDecoder() {
    int decoderSerial = -1;
    Target target;
    while (true) {
        Packet item;
        bool restart = false;
        if (!TakePacket(audioPackets_, audioTarget_, decoderSerial, target, item, restart)) return;
        if (restart) avcodec_flush_buffers(audioCodec_.get());
        DecodeAudioPacket(item.packet.get(), decoderSerial, target);
    }
}

void FFPlayer::Session::DecodeAudioPacket(const AVPacket* packet, int serial, Target& target) {
    AVCodecContext* codec = audioCodec_.get();
    const AVStream* stream = format_->streams[audioStream_];
    int sent = avcodec_send_packet(codec, packet);
    FramePtr frame = MakeFrame();
    while (true) {
        const int rc = avcodec_receive_frame(codec, frame.get());
        if (rc == AVERROR(EAGAIN)) {
            if (sent == AVERROR(EAGAIN)) {
                sent = avcodec_send_packet(codec, packet);
                continue;
            }
            return;
        }
        if (rc < 0) {
            if (rc == AVERROR_EOF) {
                avcodec_flush_buffers(codec);
                std::lock_guard lock(mutex_);
                if (serial == serial_) audioDoneSerial_ = serial;
                changed_.notify_all();
            }
            return;
        }
        if (!resampler_) {
            AVChannelLayout out{};
            av_channel_layout_default(&out, outChannels_);
            SwrContext* raw = nullptr;
            if (swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, outRate_, &frame->ch_layout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate,
                                    0, nullptr) < 0 ||
                swr_init(raw) < 0) {
                swr_free(&raw);
                return;  // sound that cannot be converted stays silent
            }
            resampler_.reset(raw);
        }
        const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(room, 0)) *
                                        static_cast<std::size_t>(outChannels_) * 2);
        std::uint8_t* out[1] = {bytes.data()};
        const int made = swr_convert(resampler_.get(), out, room,
                                     const_cast<const std::uint8_t**>(frame->extended_data),
                                     frame->nb_samples);
        std::int64_t timeUs = FrameTimeUs(frame.get(), stream);
        av_frame_unref(frame.get());
        if (made <= 0) continue;
        bytes.resize(static_cast<std::size_t>(made) * static_cast<std::size_t>(outChannels_) * 2);
        if (timeUs == -1) timeUs = 0;
        if (target.active) {
            // Sound before an exact seek's target is skipped, to the sample.
            const std::int64_t endUs = timeUs + std::int64_t{made} * 1000000 / outRate_;
            if (endUs <= target.timeUs) continue;
            const std::int64_t skip = (target.timeUs - timeUs) * outRate_ / 1000000;
            if (skip > 0) {
                const std::size_t cut = static_cast<std::size_t>(skip) *
                                        static_cast<std::size_t>(outChannels_) * 2;
                bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
                timeUs += skip * 1000000 / outRate_;
            }
            target.active = false;
        }
        PushSound(std::move(bytes), timeUs, serial);
    }
}

void FFPlayer::Session::PushSound(std::vector<std::uint8_t> bytes, std::int64_t timeUs,
                                  int serial) {
    const std::size_t limit =
        static_cast<std::size_t>(audioDevice_.BytesPerSecond() / kSoundQueueDivisor);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return abort_ || serial != serial_ || soundBytes_ < limit; });
    if (abort_ || serial != serial_) return;
    soundBytes_ += bytes.size();
    sound_.push_back({std::move(bytes), 0, timeUs, serial});
    changed_.notify_all();
}

bool FFPlayer::Session::ReleaseSound(Clock::time_point now) {
    const bool ready = !firstPicturePending_ &&
                       (pictures_.size() >= kLeadPictures || videoDoneSerial_ == serial_);
    if (!ready && now - serialStart_ < kSoundHoldLimit) return false;
    soundHeld_ = false;
    systemClock_.Start(now);
    return true;
}

void FFPlayer::Session::FillAudio(std::uint8_t* stream, int length) {
    thread_local std::vector<std::uint8_t> mix;
    mix.assign(static_cast<std::size_t>(length), 0);
    const int bytesPerSecond = audioDevice_.BytesPerSecond();
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        const bool play = !abort_ && !paused_ && !(soundHeld_ && !ReleaseSound(now));
        std::size_t filled = 0;
        std::int64_t endUs = -1;
        while (play && filled < mix.size() && !sound_.empty()) {
            SoundChunk& chunk = sound_.front();
            const std::size_t left = chunk.bytes.size() - chunk.offset;
            if (chunk.serial != serial_) {
                soundBytes_ -= left;
                sound_.pop_front();
                continue;
            }
            const std::size_t n = std::min(left, mix.size() - filled);
            std::memcpy(mix.data() + filled, chunk.bytes.data() + chunk.offset, n);
            chunk.offset += n;
            filled += n;
            soundBytes_ -= n;
            endUs = chunk.timeUs +
                    static_cast<std::int64_t>(chunk.offset) * 1000000 / bytesPerSecond;
            if (chunk.offset == chunk.bytes.size()) sound_.pop_front();
        }
        if (endUs >= 0) {
            // What is heard now is the start of this buffer, behind whatever
            // the driver still holds; once all of that has played, the clock
            // waits for the next buffer.
            const std::int64_t behind =
                static_cast<std::int64_t>(filled + audioDevice_.ExtraLatencyBytes()) * 1000000 /
                bytesPerSecond;
            audioClock_.Set(endUs - behind, now, serial_, endUs);
        } else if (sound_.empty() && audioDoneSerial_ == serial_) {
            audioClock_.limitUs = kNoLimit;  // the sound has ended: the pictures play on
        }
        changed_.notify_all();
    }
    std::memset(stream, 0, static_cast<std::size_t>(length));
    if (!config_.controls->mute.load()) {
        SDL_MixAudioFormat(stream, mix.data(), AUDIO_S16SYS, static_cast<Uint32>(length),
                           std::clamp(config_.controls->volume.load(), 0, SDL_MIX_MAXVOLUME));
    }
    if (config_.tap) {
        config_.tap(reinterpret_cast<const std::int16_t*>(stream), length / 2, outChannels_);
    }
}

// ---- presentation ----

bool FFPlayer::Session::EndReached() const {
    if (!readerEof_) return false;
    const bool videoDone =
        videoStream_ < 0 || (videoDoneSerial_ == serial_ && pictures_.empty());
    const bool audioDone = audioStream_ < 0 || (audioDoneSerial_ == serial_ && sound_.empty());
    return videoDone && audioDone;
}

void FFPlayer::Session::Presenter() {
    std::unique_lock lock(mutex_);
    auto emitState = [&](PlayerState state) {
        lock.unlock();
        config_.emit([report = config_.events.OnState, state] {
            if (report) report(state);
        });
        lock.lock();
    };
    while (!abort_) {
        const auto now = Clock::now();
        if (pictures_.empty()) {
            if (firstPicturePending_ && videoDoneSerial_ == serial_) {
                firstPicturePending_ = false;  // nothing at or after the target
                SeekDone(seekServing_, false);
            }
            if (!endReported_ && EndReached()) {
                endReported_ = true;
                emitState(PlayerState::End);
                continue;
            }
            if (videoStream_ < 0 && !paused_ && audioClock_.serial == serial_ &&
                now - lastReport_ >= kPositionInterval) {
                lastReport_ = now;
                const std::int64_t position = audioClock_.Get(now);
                lock.unlock();
                ReportPosition(position);
                lock.lock();
            }
            changed_.wait_for(lock, 20ms);
            continue;
        }
        Picture& next = pictures_.front();
        if (next.serial != serial_) {
            pictures_.pop_front();
            changed_.notify_all();
            continue;
        }
        if (firstPicturePending_) {
            // The first picture after an opening or a seek shows at once, also
            // while paused, and sets the clock; held sound starts it later.
            firstPicturePending_ = false;
            systemClock_.Set(next.timeUs, now, serial_);
            systemClock_.standing = soundHeld_;
            // The seek this picture answers: another one may start while the
            // lock is let go in Present, and it has its own first picture.
            const std::uint64_t request = seekServing_;
            if (Present(lock, true)) SeekDone(request, true);
            continue;
        }
        if (paused_) {
            if (stepRequested_) {
                stepRequested_ = false;
                systemClock_.Set(next.timeUs, now, serial_);
                Present(lock, true);
                emitState(PlayerState::Step);
            } else {
                changed_.wait_for(lock, 100ms);
            }
            continue;
        }
        const std::int64_t master = MasterClock(now);
        if (master < next.timeUs) {
            // A sound clock stopped at the end of its sound moves on with the
            // next buffer, which wakes this thread: no timed wake-ups till then.
            const std::chrono::microseconds wait =
                MasterStalled(now) ? 50ms : std::chrono::microseconds(next.timeUs - std::max<std::int64_t>(master, 0));
            changed_.wait_for(lock, std::min<std::chrono::microseconds>(wait, 50ms));
            continue;
        }
        // Late: when the following picture is due as well, skip this one.
        if (pictures_.size() >= 2 && master >= pictures_[1].timeUs) {
            ++droppedPictures_;
            pictures_.pop_front();
            changed_.notify_all();
            continue;
        }
        if (audioStream_ >= 0 && audioClock_.serial == serial_) {
            systemClock_.Set(master, now, serial_);
        }
        Present(lock, false);
    }
}

bool FFPlayer::Session::Present(std::unique_lock<std::mutex>& lock, bool forceReport) {
    Picture picture = std::move(pictures_.front());
    pictures_.pop_front();
    changed_.notify_all();
    presenting_ = true;
    lock.unlock();
    if (config_.sink) config_.sink(PlayerPicture(picture.frame.get(), picture.timeUs, sinkScaler_));
    lock.lock();
    presenting_ = false;
    changed_.notify_all();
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
