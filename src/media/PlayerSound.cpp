// The sound: the sound decoder converts to the device's format into a
// bounded queue, which SDL's audio thread plays and which sets the sound clock.
#include "PlayerSession.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstring>

namespace clivora::media {
namespace {

using namespace std::chrono_literals;

// The sound queue holds about a fifth of a second.
constexpr int kSoundQueueDivisor = 5;
// The sound of an opening or a seek waits until the first picture is on show
// and this many more are decoded behind it, so that pictures and sound start
// together with the pictures a little ahead; pictures that do not come hold
// the sound back this long at most.
constexpr std::size_t kLeadPictures = 3;
constexpr auto kSoundHoldLimit = 2s;

}  // namespace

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
        const int rc = ReceiveFrame(codec, packet, sent, frame.get());
        if (rc == AVERROR(EAGAIN)) return;
        if (rc < 0) {
            if (rc == AVERROR_EOF) {
                avcodec_flush_buffers(codec);
                std::lock_guard lock(mutex_);
                if (serial == serial_) audioDoneSerial_ = serial;
                presenterWake_.notify_all();
            }
            return;
        }
        // Sound that cannot be converted stays silent.
        if (!resampler_ && !MakeResampler(frame.get())) return;
        std::vector<std::uint8_t> bytes = Resample(frame.get());
        std::int64_t timeUs = FrameTimeUs(frame.get(), stream);
        av_frame_unref(frame.get());
        if (bytes.empty()) continue;
        if (timeUs == -1) timeUs = 0;
        if (target.active && !CutToTarget(bytes, timeUs, target)) continue;
        PushSound(std::move(bytes), timeUs, serial);
    }
}

bool FFPlayer::Session::MakeResampler(AVFrame* frame) {
    AVChannelLayout out{};
    av_channel_layout_default(&out, outChannels_);
    SwrContext* raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, outRate_, &frame->ch_layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(raw) < 0) {
        swr_free(&raw);
        return false;
    }
    resampler_.reset(raw);
    return true;
}

std::vector<std::uint8_t> FFPlayer::Session::Resample(const AVFrame* frame) {
    const std::size_t sampleBytes = static_cast<std::size_t>(outChannels_) * 2;
    const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(room, 0)) * sampleBytes);
    std::uint8_t* out[1] = {bytes.data()};
    const int made =
        swr_convert(resampler_.get(), out, room,
                    const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    bytes.resize(static_cast<std::size_t>(std::max(made, 0)) * sampleBytes);
    return bytes;
}

// Sound before an exact seek's target is skipped, to the sample.
bool FFPlayer::Session::CutToTarget(std::vector<std::uint8_t>& bytes, std::int64_t& timeUs,
                                    Target& target) const {
    const std::size_t sampleBytes = static_cast<std::size_t>(outChannels_) * 2;
    const auto samples = static_cast<std::int64_t>(bytes.size() / sampleBytes);
    const std::int64_t endUs = timeUs + samples * 1000000 / outRate_;
    if (endUs <= target.timeUs) return false;
    const std::int64_t skip = (target.timeUs - timeUs) * outRate_ / 1000000;
    if (skip > 0) {
        const std::size_t cut = static_cast<std::size_t>(skip) * sampleBytes;
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        timeUs += skip * 1000000 / outRate_;
    }
    target.active = false;
    return true;
}

void FFPlayer::Session::PushSound(std::vector<std::uint8_t> bytes, std::int64_t timeUs,
                                  int serial) {
    const std::size_t limit = SoundQueueLimit();
    std::unique_lock lock(mutex_);
    // A full queue is topped up once half of it has played.
    if (soundBytes_ >= limit) {
        audioWake_.wait(lock,
                        [&] { return abort_ || serial != serial_ || soundBytes_ <= limit / 2; });
    }
    if (abort_ || serial != serial_) return;
    soundBytes_ += bytes.size();
    sound_.push_back({std::move(bytes), 0, timeUs, serial});
}

std::size_t FFPlayer::Session::SoundQueueLimit() const {
    return static_cast<std::size_t>(audioDevice_.BytesPerSecond() / kSoundQueueDivisor);
}

bool FFPlayer::Session::ReleaseSound(Clock::time_point now) {
    const bool ready =
        !firstPicturePending_ && (pictures_.size() >= kLeadPictures || videoDoneSerial_ == serial_);
    if (!ready && now - serialStart_ < kSoundHoldLimit) return false;
    soundHeld_ = false;
    systemClock_.Start(now);
    return true;
}

void FFPlayer::Session::FillAudio(std::uint8_t* stream, int length) {
    thread_local std::vector<std::uint8_t> mix;
    mix.assign(static_cast<std::size_t>(length), 0);
    TakeSound(mix);
    std::memset(stream, 0, static_cast<std::size_t>(length));
    if (!config_.controls->mute.load()) {
        SDL_MixAudioFormat(stream, mix.data(), AUDIO_S16SYS, static_cast<Uint32>(length),
                           std::clamp(config_.controls->volume.load(), 0, SDL_MIX_MAXVOLUME));
    }
    if (config_.tap) {
        config_.tap(reinterpret_cast<const std::int16_t*>(stream), length / 2, outChannels_);
    }
}

void FFPlayer::Session::TakeSound(std::vector<std::uint8_t>& mix) {
    const int bytesPerSecond = audioDevice_.BytesPerSecond();
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    // The presenter sleeps through a held sound or a stopped clock until
    // this wakes it; otherwise it sleeps until its next picture is due.
    const bool clockWaits = soundHeld_ || MasterStalled(now);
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
        endUs = chunk.timeUs + static_cast<std::int64_t>(chunk.offset) * 1000000 / bytesPerSecond;
        if (chunk.offset == chunk.bytes.size()) sound_.pop_front();
    }
    if (endUs >= 0) {
        // What is heard now is the start of this buffer, behind whatever the
        // driver still holds; once all of that has played, the clock waits
        // for the next buffer.
        const std::int64_t behind =
            static_cast<std::int64_t>(filled + audioDevice_.ExtraLatencyBytes()) * 1000000 /
            bytesPerSecond;
        audioClock_.Set(endUs - behind, now, serial_, endUs);
    } else if (sound_.empty() && audioDoneSerial_ == serial_) {
        audioClock_.limitUs = kNoLimit;  // the sound has ended: the pictures play on
    }
    if (soundBytes_ <= SoundQueueLimit() / 2) audioWake_.notify_all();
    if (clockWaits) presenterWake_.notify_all();
}

}  // namespace clivora::media
