#include "Logging.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace clivora::media {

bool Debugging() {
    const char* value = std::getenv("CLIVORA_DEBUG");
    return value && std::strcmp(value, "1") == 0;
}

void SetUpLogging() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (Debugging()) {
            av_log_set_level(AV_LOG_INFO);
        } else if (av_log_get_level() > AV_LOG_WARNING) {
            av_log_set_level(AV_LOG_WARNING);
        }
    });
}

void AddQuietOptions(const char* encoder,
                     std::vector<std::pair<std::string, std::string>>& entries) {
    if (Debugging() || std::strcmp(encoder, "libx265") != 0) return;
    // x264 reports through the libraries' log, which the level above already
    // quiets; x265 has a log level of its own.
    for (auto& [key, value] : entries) {
        if (key == "x265-params") {
            if (!value.empty()) value += ':';
            value += "log-level=warning";
            return;
        }
    }
    entries.emplace_back("x265-params", "log-level=warning");
}

}  // namespace clivora::media
