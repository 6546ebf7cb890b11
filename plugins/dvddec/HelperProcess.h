// Runs a short-lived helper program with a time limit and collects what it
// writes to its standard output. Used to read a disc's tables outside the
// calling process, where a crash or a hang of the reader costs nothing but
// that one answer.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace dvddec {

struct HelperResult {
    // True only when the program ran and ended on its own with status 0
    // within the limit; `output` is meaningful only then.
    bool succeeded = false;
    std::string output;
};

// Starts `program` with `arguments` (no shell, standard input and error on
// /dev/null), reads its output until it ends, and kills it when it is still
// running after `limit`. Output beyond `maxOutput` bytes counts as a failure.
HelperResult RunHelper(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds limit, std::size_t maxOutput);

}  // namespace dvddec
