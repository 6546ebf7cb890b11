// One encoder task: inputs with their option strings, one output with its
// option string, run from the first packet to the trailer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace clivora::media {

class TranscodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TaskInput {
    std::string name;     // UTF-8 path or "opendvd:" address
    std::string options;  // input option string
};

struct TaskOutput {
    std::string name;              // UTF-8 path
    std::string options;           // output option string
    bool videoInputHook = false;   // hand decoded pictures to the input hook
    bool videoOutputHook = false;  // hand filtered pictures to the output hook
    bool join = false;             // convert the inputs one after another into the output
};

// A picture for a frame hook: 24-bit BGR, rows top first, each row padded to a
// multiple of 4 bytes. The hook may change it in place. An exception it
// throws fails the task with the exception's text.
using FrameHook =
    std::function<void(int task, std::uint8_t* bgr, int width, int height, int stride)>;

// The frame hooks of one task; both are called on the thread that runs it.
struct TaskHooks {
    FrameHook input;   // before the -vf chain and the scaling
    FrameHook output;  // after them
    int task = 0;
};

// Converted and total length, both in microseconds.
using ProgressCallback = std::function<void(std::int64_t positionUs, std::int64_t totalUs)>;

class Transcoder {
  public:
    // Opens the inputs, reads the options and sets up decoders, filters and
    // encoders. Throws TranscodeError with the reason; creates no file.
    // `interrupt`, when given, outlives the transcoder: once it is true, a
    // read or write that waits (a stalled pipe, a slow disc or mount) gives
    // up, from the opening on.
    Transcoder(const std::vector<TaskInput>& inputs, const TaskOutput& output, TaskHooks hooks = {},
               const std::atomic<bool>* interrupt = nullptr);
    ~Transcoder();
    Transcoder(const Transcoder&) = delete;
    Transcoder& operator=(const Transcoder&) = delete;

    // The length the progress reports count towards.
    std::int64_t TotalUs() const;

    // Writes the output on the calling thread. Returns normally when every
    // stream is done, or when `stop` became true (check Stopped()); throws
    // TranscodeError on failure, or whatever a frame hook threw. Whichever
    // way it fails, the output is removed. `progress` is called every
    // `progressIntervalMs`, and once at the end, on the calling thread.
    void Run(const std::atomic<bool>& stop, const ProgressCallback& progress,
             int progressIntervalMs = 500);
    bool Stopped() const;
    // After a run that was not stopped: the length written, and whether the
    // input ran out well before the length it announced.
    std::int64_t WrittenUs() const;
    bool EndedEarly() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Checks an input's name and option string without keeping anything open;
// returns an empty text when the input can be used, else the reason. Once
// `interrupt` (which may be null) is true, an open that waits gives up.
std::string CheckInput(const TaskInput& input, const std::atomic<bool>* interrupt = nullptr);
// The part of CheckInput that reads the option string only.
std::string CheckInputOptions(const std::string& options);

}  // namespace clivora::media
