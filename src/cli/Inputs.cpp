/*
 * Tests paths by actually opening them for reading, so the reason shown is the system's own
 * answer, and closes them again at once.
 */
#include "Inputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace clivora::cli {

std::string UnreadableReason(const std::string& path) {
    if (path.empty()) return std::strerror(ENOENT);
    // Non-blocking, so a drive without a disc or a FIFO answers at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

bool InputsReadable(std::string_view command, const std::vector<std::string>& paths) {
    bool all = true;
    for (const std::string& path : paths) {
        // Goes on after a failure, so one call reports every unreadable path; an empty list counts
        // as readable.
        if (const std::string reason = UnreadableReason(path); !reason.empty()) {
            std::cerr << "clivora-cli " << command << ": " << path << ": " << reason << "\n";
            all = false;
        }
    }
    return all;
}

}  // namespace clivora::cli
