// The preview player: opens a file or an "opendvd:" address, demuxes and
// decodes on its own threads, plays the sound through SDL and hands every
// picture to a sink at its presentation time, kept in step with the sound
// (with the system clock when there is no sound).
//
// Calls come from one thread (the front end's); events go through the
// dispatcher to that thread. Stopping or destroying the player never waits
// for more than the threads' own short steps and leaves no thread behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PlayerPicture.h"

namespace clivora::media {

enum class PlayerState { Play, Pause, Resume, Step, Stop, End };

// Seek flags: 0 lands on the key picture at or before the target; AnyFrame
// decodes on to the picture on show at the target itself.
inline constexpr int kSeekAnyFrame = 4;

struct PlayerControls;

class FFPlayer {
  public:
    struct Events {
        std::function<void(std::int64_t durationUs)> OnFileOpen;
        // Position of the picture on show (of the sound without pictures),
        // microseconds from the start of the media.
        std::function<void(std::int64_t positionUs)> OnPosition;
        std::function<void(PlayerState state)> OnState;
    };
    // Runs an event on the front end's thread; without one, events run on
    // the player's threads.
    using Dispatcher = std::function<void(std::function<void()>)>;
    // Receives each picture when it is due, on the player's presentation
    // thread. The picture is valid during the call only.
    using VideoSink = std::function<void(const PlayerPicture& picture)>;
    // Sees the sound as it goes to the device (16-bit interleaved samples,
    // volume and mute applied); on SDL's audio thread.
    using AudioTap = std::function<void(const std::int16_t* samples, int count, int channels)>;

    FFPlayer();
    ~FFPlayer();
    FFPlayer(const FFPlayer&) = delete;
    FFPlayer& operator=(const FFPlayer&) = delete;

    void SetEvents(Events events);
    void SetDispatcher(Dispatcher dispatcher);
    void SetVideoSink(VideoSink sink);
    void SetAudioTap(AudioTap tap);

    // 0..128 (128 = the sound as it is); applies at once.
    void SetAudioVolume(int volume);
    int AudioVolume() const;
    void SetMute(bool mute);
    bool Mute() const;
    // Whether the next opening plays the sound (false: pictures only, on the
    // system clock).
    void SetAudioEnabled(bool enabled) { audioEnabled_ = enabled; }
    // Whether the next opening of a file deinterlaces its pictures, as its
    // conversion will (a DVD title follows its own address instead).
    void SetDeinterlaceFile(bool deinterlace) { deinterlaceFile_ = deinterlace; }
    // Where the next opening starts, microseconds from the media's start.
    void SetStartPosition(std::int64_t positionUs) { startPositionUs_ = positionUs; }
    std::int64_t StartPosition() const { return startPositionUs_; }
    // Bit depth of the pictures CurrentFrame() hands out: 24 or 32.
    void SetFrameBits(int bits);
    int FrameBits() const { return frameBits_; }

    // Stops whatever plays, opens `name` and starts playing it. False with
    // ErrorText() when it cannot be opened; then no state is reported.
    bool Open(const std::string& name);
    const std::string& ErrorText() const { return error_; }
    // How an opening on its own thread ended.
    enum class Opened { Yes, No, Dropped };
    // Opens the first of `names` that opens on a thread of its own, so that a
    // slow disc or mount never holds up the caller, then starts playing it as
    // Open does. `done` runs once through the dispatcher: Yes, No (ErrorText()
    // tells why) or Dropped when a Stop, Open or OpenAsync came first.
    // Without a dispatcher it opens at once on the caller's thread.
    void OpenAsync(std::vector<std::string> names, std::function<void(Opened)> done);
    bool Opening() const { return opening_ != nullptr; }
    // Stops and closes; with `wait`, returns when the threads have ended,
    // else they end on their own. Reports Stop once the media is closed.
    void Stop(bool wait);
    void Pause();   // only while playing
    void Resume();  // only while paused
    // Shows the next picture while paused.
    void Step();
    bool IsOpen() const;
    bool IsPaused() const;
    bool IsPausedOrIdle() const;
    // Seeks to `positionUs` with the flags above. With `wait`, returns once
    // the first picture from the target is on show (or the seek failed);
    // true when it is. While paused the picture is shown and it stays paused.
    bool Seek(std::int64_t positionUs, int flags, bool wait);

    std::int64_t DurationUs() const;
    std::int64_t PositionUs() const;
    // The clock the pictures follow and the sound's clock, microseconds;
    // -1 when there is none.
    std::int64_t MasterClockUs() const;
    std::int64_t AudioClockUs() const;
    // Pictures left out so far because they would have shown late.
    int DroppedPictures() const;
    // Whether the open media plays sound through a device.
    bool HasSound() const;

    // The picture on show in FrameBits() bits (BGR or BGRA), top row first,
    // tightly packed rows; false when there is none.
    bool CurrentFrame(std::vector<std::uint8_t>& pixels, int& width, int& height) const;
    // Its display aspect (width / height with the pixel shape), 0 without one.
    double CurrentFrameAspect() const;

  private:
    class Session;
    struct PendingOpen;
    void JoinCloser();
    void Play(std::unique_ptr<Session> session);
    // Ends an opening under way; its `done` hears Dropped.
    void DropOpening();
    void FinishOpening(const std::shared_ptr<PendingOpen>& opening);
    // Makes sessions with what they need of this player as it is set now;
    // the maker may be called on another thread.
    std::function<std::unique_ptr<Session>()> SessionMaker() const;
    void Emit(std::function<void()> event) const;
    // The dispatcher as the session and the closing thread use it.
    std::function<void(std::function<void()>)> Emitter() const;

    Events events_;
    Dispatcher dispatcher_;
    VideoSink sink_;
    AudioTap tap_;
    std::shared_ptr<PlayerControls> controls_;
    bool audioEnabled_ = true;
    bool deinterlaceFile_ = false;
    std::int64_t startPositionUs_ = 0;
    int frameBits_ = 32;
    std::string error_;
    std::unique_ptr<Session> session_;
    // A session stopped without waiting ends on this thread.
    std::thread closer_;
    // The opening under way, on its own thread; the events it posts reach
    // this player only while `self_` lives.
    std::shared_ptr<PendingOpen> opening_;
    std::thread opener_;
    std::shared_ptr<FFPlayer*> self_ = std::make_shared<FFPlayer*>(this);
};

}  // namespace clivora::media
