// One opened media of the player with its four threads: the reader (demuxes
// into bounded packet queues and makes the seeks), the picture decoder, the
// sound decoder (into a bounded sample queue that SDL's audio thread plays)
// and the presenter (hands each picture to the sink when it is due).
//
// Every seek starts a new generation ("serial"): data of older generations is
// dropped wherever it is met, so nothing of the old place shows after a seek.
//
// One file per stage: PlayerSession.cpp (opening, the front end's requests),
// PlayerReader.cpp, PlayerVideoDecoder.cpp, PlayerSound.cpp,
// PlayerPresenter.cpp and PlayerClock.cpp.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FFmpegPtr.h"
#include "Player.h"
#include "PlayerAudio.h"
#include "SourceLook.h"
#include "SubpictureBurner.h"

namespace clivora::media {

// Volume and mute, read by SDL's audio thread while the front end sets them.
struct PlayerControls {
    std::atomic<int> volume{128};
    std::atomic<bool> mute{false};
};

class FFPlayer::Session {
  public:
    struct Config {
        FFPlayer::Events events;
        std::function<void(std::function<void()>)> emit;
        FFPlayer::VideoSink sink;
        FFPlayer::AudioTap tap;
        std::shared_ptr<PlayerControls> controls;
        bool audio = true;
        bool deinterlaceFile = false;
    };

    explicit Session(Config config);
    ~Session();  // aborts and joins
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool Open(const std::string& name, std::string& error);
    // Starts the threads, at `startUs` (exact picture) when above 0.
    void Start(std::int64_t startUs);
    void Abort();

    bool Pause();
    bool Resume();
    void Step();
    bool Paused() const;
    bool Seek(std::int64_t positionUs, bool anyFrame, bool wait);

    std::int64_t DurationUs() const;
    std::int64_t PositionUs() const;
    std::int64_t MasterClockUs() const;
    std::int64_t AudioClockUs() const;
    int DroppedPictures() const;
    bool HasSound() const { return audioDevice_.IsOpen(); }
    // A new reference to the picture on show, or null.
    FramePtr CurrentPicture() const;

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t kNoLimit = INT64_MAX;
    // A clock that runs on from where it was last set, unless paused. A
    // limit stops it for a while (the end of the sound the device holds).
    struct MediaClock {
        std::int64_t ptsUs = -1;
        Clock::time_point at;
        int serial = -1;
        bool paused = false;
        std::int64_t limitUs = kNoLimit;
        bool standing = false;  // set but not started yet
        std::int64_t Get(Clock::time_point now) const;
        // Stopped at its limit, waiting to be set again.
        bool Stalled(Clock::time_point now) const;
        void Set(std::int64_t pts, Clock::time_point now, int newSerial,
                 std::int64_t limit = kNoLimit);
        void Freeze(Clock::time_point now);
        // Runs on from now when it was standing.
        void Start(Clock::time_point now);
        void Thaw(Clock::time_point now);
    };
    struct Packet {
        PacketPtr packet;  // null: the end of the stream, drain the decoder
        int serial = 0;
    };
    struct PacketQueue {
        std::deque<Packet> packets;
        std::size_t bytes = 0;
        void Clear() {
            packets.clear();
            bytes = 0;
        }
    };
    struct Picture {
        FramePtr frame;
        std::int64_t timeUs = 0;
        int serial = 0;
    };
    struct SoundChunk {
        std::vector<std::uint8_t> bytes;
        std::size_t offset = 0;
        std::int64_t timeUs = 0;  // of bytes[0]
        int serial = 0;
    };
    // Where a seek goes: pictures land at or before it (and after an exact
    // seek nothing before it shows), sound of an exact seek starts there.
    struct Target {
        bool active = false;
        std::int64_t timeUs = 0;
        std::int64_t backOffUs = 0;  // how far before it the demuxer was sent
        bool exact = false;          // an any-frame seek: decode on to the target
        bool abandoned = false;      // landed after it: seeking again from further back
    };

    bool OpenVideo(std::string& error);
    bool OpenAudio(std::string& error);

    // Reading and seeking.
    void Reader();
    // Puts a packet just read into its decoder's queue (under the lock).
    void QueuePacket(PacketPtr& packet);
    void DoSeek(std::unique_lock<std::mutex>& lock);
    void SeekDemuxer(std::int64_t ts);
    bool SeekFurtherBack(const Target& target, int serial);
    bool QueuesFull() const;
    // Waits for the next packet of `queue` that belongs to the current
    // opening; false once the session ends. `restart` is set for the first
    // packet of a new opening, with `target` then taken from `queueTarget`.
    // The decoder's next frame for `packet`, sending the packet again while
    // the decoder was full (`sent` holds the last send's result): 0, or
    // AVERROR(EAGAIN) when it needs the next packet, or an error or the end.
    static int ReceiveFrame(AVCodecContext* codec, const AVPacket* packet, int& sent,
                            AVFrame* frame);
    bool TakePacket(PacketQueue& queue, const Target& queueTarget, int& decoderSerial,
                    Target& target, Packet& item, bool& restart);
    // The decoder thread that takes from `queue`.
    std::condition_variable& DecoderWake(const PacketQueue& queue) {
        return &queue == &videoPackets_ ? videoWake_ : audioWake_;
    }

    // Pictures.
    void VideoDecoder();
    bool SkippedOnTheWay(const AVPacket* packet, const Target& target) const;
    void DecodeVideoPacket(const AVPacket* packet, int serial, Target& target, FramePtr& held,
                           PictureFilter& looks);
    // The decoder is drained: the end of this generation's pictures, or of
    // what was decoded from where the demuxer landed.
    void FinishVideo(int serial, Target& target, FramePtr& held, PictureFilter& looks);
    void HandVideoFrame(FramePtr frame, int serial, Target& target, FramePtr& held);
    bool PushPicture(FramePtr frame, int serial);
    // The presenter took a picture off the queue (under the lock).
    void PictureTaken();

    // Sound.
    void AudioDecoder();
    void DecodeAudioPacket(const AVPacket* packet, int serial, Target& target);
    bool MakeResampler(AVFrame* frame);
    // The frame's samples in the device's format.
    std::vector<std::uint8_t> Resample(const AVFrame* frame);
    // Cuts off what lies before `target`; false when all of it does.
    bool CutToTarget(std::vector<std::uint8_t>& bytes, std::int64_t& timeUs, Target& target) const;
    void PushSound(std::vector<std::uint8_t> bytes, std::int64_t timeUs, int serial);
    // The bytes of sound the queue holds at most.
    std::size_t SoundQueueLimit() const;
    void FillAudio(std::uint8_t* stream, int length);
    // Moves the next `mix.size()` bytes of sound into `mix` and sets the
    // sound clock.
    void TakeSound(std::vector<std::uint8_t>& mix);
    // Whether the held sound of this opening or seek may start now.
    bool ReleaseSound(Clock::time_point now);

    // Presenting.
    void Presenter();
    // No picture waits: the end, the position of sound without pictures.
    void WithoutPictures(std::unique_lock<std::mutex>& lock, Clock::time_point now);
    void ShowFirstPicture(std::unique_lock<std::mutex>& lock, Clock::time_point now);
    void WhilePaused(std::unique_lock<std::mutex>& lock, Clock::time_point now);
    void PresentWhenDue(std::unique_lock<std::mutex>& lock, Clock::time_point now);
    // Hands the first picture to the sink and puts it on show; false when a
    // seek came meanwhile (the picture is from the old place).
    bool Present(std::unique_lock<std::mutex>& lock, bool forceReport);
    void EmitState(std::unique_lock<std::mutex>& lock, PlayerState state);
    bool EndReached() const;

    std::int64_t MasterClock(Clock::time_point now) const;
    bool MasterStalled(Clock::time_point now) const;
    // Microseconds from the start of the media of a time stamp in `stream`'s
    // time base.
    std::int64_t StreamTimeUs(std::int64_t pts, const AVStream* stream) const;
    // The same for a picture or sound frame (-1: it has none).
    std::int64_t FrameTimeUs(const AVFrame* frame, const AVStream* stream) const;
    void ReportPosition(std::int64_t positionUs);
    // Marks seek request `request` (and those before it) done.
    void SeekDone(std::uint64_t request, bool ok);

    Config config_;
    // Set with abort_: the input's waiting reads give up. Declared before
    // the input, which reads it until it is closed.
    std::atomic<bool> interrupted_{false};
    InputFormatPtr format_;
    std::int64_t startTimeUs_ = 0;  // the container's first time stamp
    int videoStream_ = -1;
    int audioStream_ = -1;
    CodecContextPtr videoCodec_, audioCodec_;
    std::unique_ptr<SubpictureBurner> burner_;
    std::mutex burnerMutex_;  // fed by the reader, used by the picture decoder
    bool deinterlace_ = false;
    // What the pictures need to show as they were seen (SourceLook.h);
    // the first decoded picture completes it.
    SourceLook look_;
    bool lookKnown_ = false;
    SwrPtr resampler_;
    int outChannels_ = 2;
    int outRate_ = 48000;
    AudioDevice audioDevice_;
    SwsPtr sinkScaler_;                     // for the sink's conversions, on the presenter thread
    std::int64_t lastVideoTimeUs_ = 0;      // on the picture decoder's thread
    std::int64_t videoIntervalUs_ = 40000;  // between two pictures

    mutable std::mutex mutex_;
    // Each thread waits on a condition of its own, so that a change wakes
    // only the threads it concerns: the reader for room in the packet
    // queues, a decoder for packets and for room for what it decoded, the
    // presenter for pictures and the sound clock, the front end for a pause
    // or a seek to be done. Rare changes (a seek, a pause, the end) wake all.
    std::condition_variable readerWake_, videoWake_, audioWake_, presenterWake_, frontWake_;
    void WakeAll();
    bool abort_ = false;
    bool paused_ = false;
    bool stepRequested_ = false;
    bool presenting_ = false;  // the presenter is in the sink
    int serial_ = 0;
    // Seeks: requested by the front end, made by the reader, done when the
    // presenter shows the first picture from the target.
    bool seekPending_ = false;
    std::int64_t seekTargetUs_ = 0;
    bool seekAnyFrame_ = false;
    std::int64_t seekBackOffUs_ = 0;
    std::uint64_t seekRequested_ = 0;
    std::uint64_t seekServing_ = 0;  // the request of the current serial
    std::uint64_t seekDone_ = 0;
    bool seekOk_ = true;
    bool firstPicturePending_ = true;
    Clock::time_point serialStart_;     // when the current opening or seek began
    bool soundHeld_ = false;            // its sound waits for the first pictures
    Target videoTarget_, audioTarget_;  // for the current serial

    PacketQueue videoPackets_, audioPackets_;
    std::deque<Picture> pictures_;
    std::deque<SoundChunk> sound_;
    std::size_t soundBytes_ = 0;
    bool readerEof_ = false;
    int videoDoneSerial_ = -1;
    int audioDoneSerial_ = -1;
    bool endReported_ = false;

    MediaClock audioClock_, systemClock_;
    int droppedPictures_ = 0;  // left out for being late
    FramePtr current_;
    std::int64_t currentTimeUs_ = -1;
    std::int64_t lastPositionUs_ = -1;
    Clock::time_point lastReport_;

    std::vector<std::thread> threads_;
};

}  // namespace clivora::media
