// The editor's picture source: one decoder on a thread of its own that opens
// the current item, seeks to the exact picture at a time and plays on, so
// that no caller ever waits on media.
//
// Requests return at once with a serial number; their results come back
// through the delivery function, called on the source's thread. Only the
// latest of a kind matters: a new seek drops the seeks and plays still
// waiting and stops a seek under way, a new open drops everything, a new
// play drops the plays waiting. A dropped or stopped request delivers
// nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Decoder.h"
#include "FastBMP.h"

namespace clivora::editor {

// How many pictures one play request may decode to catch up with its due
// time; beyond that it gives what it reached.
inline constexpr int kMaxPicturesPerPlay = 12;

struct PictureResult {
    enum class Kind { Opened, Sought, Played };
    std::uint64_t serial = 0;  // the request's
    Kind kind = Kind::Sought;
    bool opened = false;  // Opened: the source opened and has streams
    bool ok = false;      // a picture came
    effects::FastBMP picture;
    std::int64_t timeUs = -1;  // the picture's time stamp
    // Opened: what decides whether the source is long enough to play.
    std::string fileInfo;
    std::int64_t videoDurationUs = -1;
};

class PictureSource {
  public:
    using Delivery = std::function<void(PictureResult&&)>;

    explicit PictureSource(Delivery deliver);
    // Stops the request under way and waits for the thread.
    ~PictureSource();
    PictureSource(const PictureSource&) = delete;
    PictureSource& operator=(const PictureSource&) = delete;

    // Opens the first of `names` that opens with at least one stream (a file,
    // or a DVD title tried chapter by chapter), then shows the picture at
    // `firstUs`.
    std::uint64_t Open(std::vector<std::string> names, std::int64_t firstUs);
    // The picture at `targetUs`; with `durationUs` > 0, a picture that landed
    // far off (broken time stamps) gets one more seek.
    std::uint64_t Seek(std::int64_t targetUs, std::int64_t durationUs = 0);
    // The next picture stamped at or after `dueUs`, going on from the last
    // picture given; pictures before it are skipped. Fails at the end.
    std::uint64_t Play(std::int64_t dueUs);
    // Drops every waiting request and stops a seek under way.
    void Cancel();

    // Runs on the source's thread before each request (tests hold the
    // thread with it).
    void SetRequestHook(std::function<void()> hook);

  private:
    struct Request {
        PictureResult::Kind kind = PictureResult::Kind::Sought;
        std::uint64_t serial = 0;
        std::vector<std::string> names;
        std::int64_t timeUs = 0;
        std::int64_t durationUs = 0;
    };

    std::uint64_t Post(Request request);
    void Run();
    void Handle(const Request& request);
    void HandleOpen(const Request& request);
    void HandleSeek(const Request& request);
    void HandlePlay(const Request& request);
    bool ExactPicture(std::int64_t targetUs, std::int64_t durationUs);
    bool TakePicture(PictureResult& result);
    void DecodeAhead();
    bool Interrupted() const;

    Delivery deliver_;
    media::FFDecoder decoder_;  // only the source's thread touches it
    // The picture after the last one played, decoded while the window drew.
    std::optional<PictureResult> ahead_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> waiting_;
    std::uint64_t nextSerial_ = 1;
    std::optional<PictureResult::Kind> running_;
    bool interrupt_ = false;  // a newer request wants the running one to stop
    bool quitting_ = false;
    std::function<void()> hook_;
    std::thread thread_;  // last: starts once everything above is there
};

}  // namespace clivora::editor
