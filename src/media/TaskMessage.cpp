/*
 * Turns tasks, progress and outcomes into text fields and back, and sends such bytes over a
 * socket. EncodeRequest, EncodeProgress and EncodeOutcome build their text with EncodeField. On
 * the receiving side bytes go into a FieldReader, whose Next cuts off one complete field per call;
 * DecodeRequest gathers those into a TaskRequest, and DecodeReport reads a single field as a
 * report. The two directions share their keys only as string literals, so a key has to change on
 * both sides together: DecodeRequest rejects the whole request over a key it does not know.
 */
#include "TaskMessage.h"

#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <system_error>

namespace clivora::media {

bool SendOnChannel(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from `sent`. Without
        // MSG_NOSIGNAL, a closed peer would raise SIGPIPE, which by default ends the process,
        // instead of returning an error.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    // from_chars stops at the first character that does not fit, so "12x" parses as 12; comparing
    // `end` with the end of the text rejects it. A number too large for the type fails through
    // `ec`.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "a b": two numbers separated by one blank.
bool ParsePair(std::string_view text, std::int64_t& a, std::int64_t& b) {
    const std::size_t blank = text.find(' ');
    // A second blank stays in the second part, where ParseNumber refuses it. `a` may already be
    // set when `b` fails.
    return blank != std::string_view::npos && ParseNumber(text.substr(0, blank), a) &&
           ParseNumber(text.substr(blank + 1), b);
}

std::string Pair(std::int64_t a, std::int64_t b) {
    return std::to_string(a) + ' ' + std::to_string(b);
}

const char* Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

std::string EncodeField(std::string_view key, std::string_view value) {
    std::string field;
    // 24 covers the two colons, the line break and the 20 digits of the largest 64-bit size.
    field.reserve(key.size() + value.size() + 24);
    field.append(key).append(1, ':').append(std::to_string(value.size())).append(1, ':');
    field.append(value).append(1, '\n');
    return field;
}

std::optional<MessageField> FieldReader::Next() {
    if (broken_) return std::nullopt;
    // Keys are lower-case words joined by '-'.
    const std::size_t keyEnd = buffer_.find_first_not_of("abcdefghijklmnopqrstuvwxyz-");
    // Nothing but key characters so far, or an empty buffer: wait for more bytes.
    if (keyEnd == std::string::npos) return std::nullopt;
    if (buffer_[keyEnd] != ':' || keyEnd == 0) {
        broken_ = true;
        return std::nullopt;
    }
    const std::size_t lengthEnd = buffer_.find(':', keyEnd + 1);
    // The count includes the colon after the key: 1 + 20 = 21 bytes may still be waiting for the
    // second colon.
    if (lengthEnd == std::string::npos) {
        // A length has at most 20 digits; anything longer is no field.
        broken_ = buffer_.size() - keyEnd > 21;
        return std::nullopt;
    }
    std::size_t length = 0;
    // The limit on `length` keeps the sums below from wrapping around.
    if (!ParseNumber(std::string_view(buffer_).substr(keyEnd + 1, lengthEnd - keyEnd - 1),
                     length) ||
        length > buffer_.max_size() / 2) {
        broken_ = true;
        return std::nullopt;
    }
    const std::size_t valueStart = lengthEnd + 1;
    // The extra byte is the closing line break. For "join:1:1\n", valueStart is 7 and the size 9,
    // so the 2 bytes needed are there. Until then the buffer stays untouched and the next call
    // parses it from the start.
    if (buffer_.size() - valueStart < length + 1) return std::nullopt;
    // The value is never searched for its end, so it may hold line breaks itself; a wrong length
    // shows up here.
    if (buffer_[valueStart + length] != '\n') {
        broken_ = true;
        return std::nullopt;
    }
    MessageField field{buffer_.substr(0, keyEnd), buffer_.substr(valueStart, length)};
    buffer_.erase(0, valueStart + length + 1);
    return field;
}

std::string EncodeRequest(const TaskRequest& request) {
    std::string text = EncodeField("task", std::to_string(request.task));
    for (const TaskInput& input : request.inputs) {
        text += EncodeField("input", input.name);
        // Has to follow its own "input" field, since the decoder gives options to the input read
        // last.
        text += EncodeField("input-options", input.options);
    }
    text += EncodeField("output", request.output.name);
    text += EncodeField("output-options", request.output.options);
    text += EncodeField("input-hook", Flag(request.output.videoInputHook));
    text += EncodeField("output-hook", Flag(request.output.videoOutputHook));
    text += EncodeField("join", Flag(request.output.join));
    text += EncodeField("priority", std::to_string(request.priority));
    text += EncodeField("log-level", std::to_string(request.logLevel));
    text += EncodeField("hooks", request.hooks);
    text += EncodeField("progress-interval", std::to_string(request.progressIntervalMs));
    // Lets the decoder tell a complete request from one cut off between two fields.
    text += EncodeField("end", "");
    return text;
}

bool DecodeRequest(std::string_view text, TaskRequest& request) {
    FieldReader reader;
    reader.Feed(text);
    // Drops whatever the caller had in it; after a false return it may be partly filled.
    request = TaskRequest{};
    bool ended = false;
    while (auto field = reader.Next()) {
        const std::string& key = field->key;
        std::string& value = field->value;
        bool valid = true;
        if (ended) {
            valid = false;
        } else if (key == "task") {
            valid = ParseNumber(value, request.task);
        } else if (key == "input") {
            request.inputs.push_back({std::move(value), {}});
        } else if (key == "input-options") {
            valid = !request.inputs.empty();
            if (valid) request.inputs.back().options = std::move(value);
        } else if (key == "output") {
            request.output.name = std::move(value);
        } else if (key == "output-options") {
            request.output.options = std::move(value);
        } else if (key == "input-hook") {
            // Any value but "1" reads as false and is not an error.
            request.output.videoInputHook = value == "1";
        } else if (key == "output-hook") {
            request.output.videoOutputHook = value == "1";
        } else if (key == "join") {
            request.output.join = value == "1";
        } else if (key == "priority") {
            valid = ParseNumber(value, request.priority);
        } else if (key == "log-level") {
            valid = ParseNumber(value, request.logLevel);
        } else if (key == "hooks") {
            request.hooks = std::move(value);
        } else if (key == "progress-interval") {
            valid = ParseNumber(value, request.progressIntervalMs);
        } else if (key == "end") {
            ended = true;
        } else {
            valid = false;
        }
        if (!valid) return false;
    }
    return ended && !reader.Broken() && !request.inputs.empty() && !request.output.name.empty();
}

std::string EncodeProgress(std::int64_t positionUs, std::int64_t totalUs) {
    // Positions 500 and 1000 give "progress:8:500 1000\n".
    return EncodeField("progress", Pair(positionUs, totalUs));
}

std::string EncodeOutcome(const TaskOutcome& outcome) {
    // An error wins over `finished` when both are set.
    if (outcome.error) return EncodeField("error", outcome.errorText);
    if (outcome.finished) {
        return EncodeField("finished", Pair(outcome.writtenUs, outcome.announcedUs));
    }
    return EncodeField("stopped", "");
}

std::optional<WorkerReport> DecodeReport(const MessageField& field) {
    WorkerReport report;
    if (field.key == "progress") {
        if (!ParsePair(field.value, report.positionUs, report.totalUs)) return std::nullopt;
        return report;
    }
    report.kind = WorkerReport::End;
    TaskOutcome& outcome = report.outcome;
    if (field.key == "finished") {
        if (!ParsePair(field.value, outcome.writtenUs, outcome.announcedUs)) return std::nullopt;
        outcome.finished = true;
    } else if (field.key == "error") {
        outcome.error = true;
        outcome.errorText = field.value;
    } else if (field.key != "stopped") {
        // "stopped" passes with both flags left false, which is how a stopped task is told apart.
        return std::nullopt;
    }
    return report;
}

}  // namespace clivora::media
