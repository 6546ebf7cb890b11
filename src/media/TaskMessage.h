// What a conversion task's worker process and the program that started it
// say to each other over their channel: the task, once, from the program;
// progress lines and the task's end from the worker. Every message is a
// field "key:length:value\n", so file names and error texts may hold any
// byte, line breaks included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Transcoder.h"

namespace clivora::media {

struct MessageField {
    std::string key;
    std::string value;
};

std::string EncodeField(std::string_view key, std::string_view value);

// Writes all of `bytes` to the channel's socket `fd`; false when the other
// side is gone.
bool SendOnChannel(int fd, const std::string& bytes);

// Splits a byte stream into fields as it arrives.
class FieldReader {
  public:
    void Feed(std::string_view bytes) { buffer_.append(bytes); }
    // The next complete field, if one has arrived. Once the stream holds
    // something that is no field, Broken() is true and nothing more comes.
    std::optional<MessageField> Next();
    bool Broken() const { return broken_; }
    // Whether bytes of a field that is not complete yet are waiting.
    bool Pending() const { return !buffer_.empty(); }

  private:
    std::string buffer_;
    bool broken_ = false;
};

// Everything a worker needs to run one task.
struct TaskRequest {
    int task = 0;
    std::vector<TaskInput> inputs;
    // The output as it is written: its name is the file the worker writes
    // (the partial file, which the program publishes when the task finished).
    TaskOutput output;
    int priority = 3;   // 0 idle .. 5 highest
    int logLevel = 24;  // the libraries' log level (AV_LOG_WARNING)
    std::string hooks;  // the frame hooks, described as the hook maker's text
    int progressIntervalMs = 500;
};

std::string EncodeRequest(const TaskRequest& request);
// False when `text` is no complete request.
bool DecodeRequest(std::string_view text, TaskRequest& request);

// How running a task went, in a worker thread or a worker process.
struct TaskOutcome {
    bool finished = false;
    bool error = false;  // with errorText
    std::string errorText;
    // A finished task whose input ran out well before the length it
    // announced: the length written and the length announced (both 0 else).
    std::int64_t writtenUs = 0;
    std::int64_t announcedUs = 0;
};

// The worker's reports.
std::string EncodeProgress(std::int64_t positionUs, std::int64_t totalUs);
std::string EncodeOutcome(const TaskOutcome& outcome);

// One report read back.
struct WorkerReport {
    enum Kind { Progress, End } kind = Progress;
    std::int64_t positionUs = 0, totalUs = 0;  // Progress
    TaskOutcome outcome;                       // End
};
// Nothing for a field that is no report.
std::optional<WorkerReport> DecodeReport(const MessageField& field);

}  // namespace clivora::media
