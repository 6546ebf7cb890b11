/*
 * Decides whether a relative path may be written below a root by walking it name by name and
 * looking at what already stands on disk.
 */
#include "UpdatePaths.h"

#include <system_error>

namespace fs = std::filesystem;

namespace clivora {

bool IsSafeDestination(const fs::path& root, const fs::path& relative) {
    if (relative.empty() || relative.has_root_path()) return false;
    // Upgrade removes these when it is done; nothing may be installed there.
    const fs::path first = *relative.begin();
    if (first == kUpdateListName || first == kStagingName || first == kUpgradeJournalName) {
        return false;
    }
    fs::path at = root;
    auto part = relative.begin();
    while (part != relative.end()) {
        const fs::path& name = *part;
        ++part;
        const bool last = part == relative.end();
        // A trailing separator shows up as an empty last name and is refused here too.
        if (name.empty() || name == "." || name == "..") return false;
        at /= name;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(at, ec);
        // Tested before `ec`, which may be set for a missing path as well; a name that does not
        // exist yet is fine.
        if (status.type() == fs::file_type::not_found) continue;
        if (ec || fs::is_symlink(status)) return false;
        if (last ? !fs::is_regular_file(status) : !fs::is_directory(status)) return false;
    }
    return true;
}

}  // namespace clivora
