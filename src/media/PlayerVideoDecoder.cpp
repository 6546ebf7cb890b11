// The picture decoder: decodes the picture packets, lands each seek on its
// target and queues the pictures for the presenter.
#include "Input.h"
#include "PlayerSession.h"

namespace clivora::media {
namespace {

// At most this many decoded pictures wait: a few hundred milliseconds, so
// that a busy machine does not make pictures late at once. A full queue is
// topped up once half of it has been shown: the decoder works in bursts
// instead of waking for every picture.
constexpr std::size_t kMaxPictures = 8;
constexpr std::size_t kRefillPictures = kMaxPictures / 2;
// How many picture intervals before an exact seek's target all pictures are
// decoded again.
constexpr std::int64_t kSkipMarginIntervals = 4;

}  // namespace

void FFPlayer::Session::VideoDecoder() {
    int decoderSerial = -1;
    Target target;
    FramePtr held;
    PictureFilter looks;
    while (true) {
        Packet item;
        bool restart = false;
        if (!TakePacket(videoPackets_, videoTarget_, decoderSerial, target, item, restart)) return;
        if (restart) {
            avcodec_flush_buffers(videoCodec_.get());
            looks.Reset();
            held.reset();
        }
        videoCodec_->skip_frame =
            SkippedOnTheWay(item.packet.get(), target) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        DecodeVideoPacket(item.packet.get(), decoderSerial, target, held, looks);
    }
}

// On the way to an exact seek's target, a picture no other picture is
// decoded from and that shows well before the target is never shown: the
// decoder leaves it out (for the deinterlacer, its neighbours near the target
// are kept).
bool FFPlayer::Session::SkippedOnTheWay(const AVPacket* packet, const Target& target) const {
    if (!packet || !target.active || !target.exact || packet->pts == AV_NOPTS_VALUE) return false;
    return StreamTimeUs(packet->pts, format_->streams[videoStream_]) <
           target.timeUs - kSkipMarginIntervals * videoIntervalUs_;
}

void FFPlayer::Session::DecodeVideoPacket(const AVPacket* packet, int serial, Target& target,
                                          FramePtr& held, PictureFilter& looks) {
    const AVRational timeBase = format_->streams[videoStream_]->time_base;
    std::vector<FramePtr> filtered;
    AVCodecContext* codec = videoCodec_.get();
    int sent = avcodec_send_packet(codec, packet);
    while (true) {
        FramePtr frame = MakeFrame();
        const int rc = ReceiveFrame(codec, packet, sent, frame.get());
        if (rc == AVERROR(EAGAIN)) return;
        if (rc < 0) {
            if (rc == AVERROR_EOF) FinishVideo(serial, target, held, looks);
            return;
        }
        frame->pts = frame->best_effort_timestamp;
        if (!lookKnown_) {
            // Deinterlaced when the title's address or the file's item asks.
            AddPictureFacts(look_, frame.get());
            looks.SetChain(LookFilters(look_, deinterlace_));
            lookKnown_ = true;
        }
        if (looks.Empty()) {
            HandVideoFrame(std::move(frame), serial, target, held);
            continue;
        }
        filtered.clear();
        looks.Push(frame.get(), timeBase, filtered);
        for (auto& picture : filtered) HandVideoFrame(std::move(picture), serial, target, held);
    }
}

void FFPlayer::Session::FinishVideo(int serial, Target& target, FramePtr& held,
                                    PictureFilter& looks) {
    AVCodecContext* codec = videoCodec_.get();
    if (target.abandoned || (target.active && !held && SeekFurtherBack(target, serial))) {
        // Nothing decoded from where the demuxer landed: a seek from
        // further back follows.
        target.abandoned = true;
        avcodec_flush_buffers(codec);
        return;
    }
    if (!looks.Empty()) {
        std::vector<FramePtr> filtered;
        looks.Push(nullptr, format_->streams[videoStream_]->time_base, filtered);
        for (auto& picture : filtered) HandVideoFrame(std::move(picture), serial, target, held);
    }
    // Drained: the held picture is the last one before the target.
    if (held) PushPicture(std::move(held), serial);
    target.active = false;
    avcodec_flush_buffers(codec);
    std::lock_guard lock(mutex_);
    if (serial == serial_) videoDoneSerial_ = serial;
    presenterWake_.notify_all();
}

void FFPlayer::Session::HandVideoFrame(FramePtr frame, int serial, Target& target, FramePtr& held) {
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
    if (pictures_.size() >= kMaxPictures) {
        videoWake_.wait(lock, [&] {
            return abort_ || serial != serial_ || pictures_.size() <= kRefillPictures;
        });
    }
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
    // The presenter waits for a picture only when it had none; otherwise it
    // sleeps until the first one is due.
    if (pictures_.size() == 1) presenterWake_.notify_all();
    return true;
}

void FFPlayer::Session::PictureTaken() {
    if (pictures_.size() <= kRefillPictures) videoWake_.notify_all();
}

}  // namespace clivora::media
