// A recorder of what the player reports, for the player's tests: the events
// come through a dispatcher that the test's thread pumps, as a window's event
// loop would, and a sink records the pictures. Sound plays on SDL's dummy
// driver.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Player.h"

namespace clivora::media::test {

using namespace std::chrono_literals;

// Collects a player's events and pictures so that a test can wait for them and then inspect them.
// Events are queued under the mutex by whichever thread dispatches them, and run later on the
// thread that calls PumpUntil or PumpFor. The video sink bypasses that queue and records directly
// under the same mutex, so picture data is read through locking getters. The public fields are
// filled by the events and have no lock, so read them from the pumping thread.
class Recorder {
  public:
    // The player's threads end before the recorder they report to.
    ~Recorder() { player_.Stop(true); }
    // The callbacks given to the player capture this, so a copy would leave them reporting to the
    // first object.
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    explicit Recorder(FFPlayer& player) : player_(player) {
        // Set before the player is used for playback; it replaces an existing value and holds for
        // the whole process.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        player.SetDispatcher([this](std::function<void()> event) {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
            changed_.notify_all();
        });
        FFPlayer::Events events;
        events.OnFileOpen = [this](std::int64_t duration) {
            CheckThread();
            durationUs = duration;
        };
        events.OnPosition = [this](std::int64_t position) {
            CheckThread();
            positions.push_back(position);
        };
        events.OnState = [this](PlayerState state) {
            CheckThread();
            states.push_back(state);
        };
        player.SetEvents(events);
        player.SetVideoSink([this](const PlayerPicture& picture) {
            // Tested before locking, since converting a whole picture would otherwise hold up the
            // pump and the getters.
            const bool white = IsWhiteAt(picture, 150, 240);
            std::lock_guard lock(mutex_);
            if (white) whiteTimes_.push_back(picture.TimeUs());
            pictureTimes_.push_back(picture.TimeUs());
            sizes_.emplace_back(picture.Width(), picture.Height());
            changed_.notify_all();
        });
    }

    // Runs the queued events until `done` holds or the time is up.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            std::deque<std::function<void()>> ready;
            {
                std::unique_lock lock(mutex_);
                // A new picture also notifies, but the predicate looks at events alone. The 5 ms
                // cap is what gets `done` checked again when it depends on pictures or on the
                // clock.
                changed_.wait_for(lock, 5ms, [&] { return !events_.empty(); });
                // Taking the whole queue lets the events run unlocked. An event that makes the
                // player dispatch another on this thread would otherwise deadlock on the mutex.
                ready.swap(events_);
            }
            for (auto& event : ready) event();
            // Checked before the deadline, so a condition met by the last batch still counts.
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
        }
    }
    bool PumpFor(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        // The extra second keeps the limit behind `until`, so the wait normally ends with true.
        return PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, time + 1s);
    }
    bool Saw(PlayerState state) const {
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    std::vector<std::int64_t> PictureTimes() const {
        std::lock_guard lock(mutex_);
        return pictureTimes_;
    }
    // Times of the pictures white at (150, 240).
    std::vector<std::int64_t> WhiteTimes() const {
        std::lock_guard lock(mutex_);
        return whiteTimes_;
    }
    // Gives 0 x 0 until the first picture arrives.
    std::pair<int, int> LastSize() const {
        std::lock_guard lock(mutex_);
        return sizes_.empty() ? std::pair{0, 0} : sizes_.back();
    }

    std::int64_t durationUs = -1;
    std::vector<std::int64_t> positions;
    std::vector<PlayerState> states;
    // Stays true once any event has run on a thread other than the one that built the recorder.
    bool offThread = false;

  private:
    static bool IsWhiteAt(const PlayerPicture& picture, int x, int y) {
        if (x >= picture.Width() || y >= picture.Height()) return false;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(picture.Width()) *
                                         picture.Height() * 3);
        picture.CopyTo(24, picture.Width(), picture.Height(), pixels.data(), picture.Width() * 3);
        // Rows are packed without padding: in a 640 wide picture, (150, 240) starts at byte (240 *
        // 640 + 150) * 3 = 461250.
        const std::size_t at = (static_cast<std::size_t>(y) * picture.Width() + x) * 3;
        return pixels[at] > 200 && pixels[at + 1] > 200 && pixels[at + 2] > 200;
    }
    void CheckThread() { offThread |= std::this_thread::get_id() != testThread_; }

    // Not owned; the player must outlive the recorder, whose destructor stops it.
    FFPlayer& player_;
    // Taken at construction, so build the recorder on the thread that will pump.
    const std::thread::id testThread_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> events_;
    std::vector<std::int64_t> pictureTimes_;
    std::vector<std::int64_t> whiteTimes_;
    std::vector<std::pair<int, int>> sizes_;
};

}  // namespace clivora::media::test
