// The reader: demuxes into the bounded packet queues of the picture and sound
// decoders, and makes the seeks, each of which starts a new generation.
#include <algorithm>

#include "PlayerSession.h"

namespace clivora::media {
namespace {

using namespace std::chrono_literals;

// Bounds of what is read ahead: the packet queues stop the reader at this
// many bytes, or when every stream holds this many packets. A stopped reader
// goes on once a queue is down to half of that: it reads in bursts instead
// of waking for every packet taken.
constexpr std::size_t kMaxQueuedBytes = 15 * 1024 * 1024;
constexpr std::size_t kEnoughPackets = 50;
constexpr std::size_t kRefillPackets = kEnoughPackets / 2;
constexpr std::int64_t kSeekBackOffStepUs = 1000000;

}  // namespace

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
            readerWake_.wait(lock);
            continue;
        }
        lock.unlock();
        const int rc = av_read_frame(format_.get(), packet.get());
        lock.lock();
        if (rc == AVERROR(EAGAIN)) {
            readerWake_.wait_for(lock, 10ms);
            continue;
        }
        if (rc < 0) {
            // The end (or an unreadable rest): drain the decoders.
            readerEof_ = true;
            if (videoStream_ >= 0) videoPackets_.packets.push_back({nullptr, serial_});
            if (audioStream_ >= 0) audioPackets_.packets.push_back({nullptr, serial_});
            videoWake_.notify_all();
            audioWake_.notify_all();
            continue;
        }
        QueuePacket(packet);
    }
}

void FFPlayer::Session::QueuePacket(PacketPtr& packet) {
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
        return;
    }
    Packet item{MakePacket(), serial_};
    av_packet_move_ref(item.packet.get(), packet.get());
    queue->bytes += static_cast<std::size_t>(item.packet->size);
    queue->packets.push_back(std::move(item));
    DecoderWake(*queue).notify_all();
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
    WakeAll();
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
    readerWake_.notify_all();
    return true;
}

// ---- the decoders' side ----

bool FFPlayer::Session::TakePacket(PacketQueue& queue, const Target& queueTarget,
                                   int& decoderSerial, Target& target, Packet& item,
                                   bool& restart) {
    std::unique_lock lock(mutex_);
    while (true) {
        DecoderWake(queue).wait(lock, [&] { return abort_ || !queue.packets.empty(); });
        if (abort_) return false;
        item = std::move(queue.packets.front());
        queue.packets.pop_front();
        if (item.packet) queue.bytes -= static_cast<std::size_t>(item.packet->size);
        if (queue.packets.size() <= kRefillPackets) readerWake_.notify_all();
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

}  // namespace clivora::media
