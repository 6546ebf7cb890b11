/*
 * Writes through a mkstemp file in the target's own folder, because rename can't replace a file
 * across file systems, and reports failure as false with errno kept.
 */
#include "FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace clivora {

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    const std::filesystem::path folder = file.parent_path();
    std::string hidden = ".";
    hidden.append(file.filename().string()).append(".XXXXXX");
    std::string tempName = (folder / hidden).string();
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted before any byte was written: try again.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // mkstemp gives access to the owner alone, so the mode is set here, before the file appears
    // under its final name.
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tempName.c_str(), file.c_str()) != 0) {
        // unlink may change errno, so it is saved for the caller.
        const int error = errno;
        ::unlink(tempName.c_str());
        errno = error;
        return false;
    }
    return true;
}

}  // namespace clivora
