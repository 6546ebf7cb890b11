/*
 * Asks a separate helper program about a disc and turns its raw output into title places, title
 * records, a yes or no, or a label. FindTableHelper must have succeeded once before, as it stores
 * the path that every question reads; until then each one gets the same answer as a failed run.
 * The Ask functions build the argument list, Ask runs the helper, and the caller checks the size
 * of the reply before copying bytes out of it.
 */
#include "TableClient.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "HelperProcess.h"

namespace dvddec {
namespace {

// Reading a disc's tables takes milliseconds from an image or folder and a
// few seconds from a drive that has to spin up; a helper still busy after
// this is stuck in a damaged table.
constexpr std::chrono::seconds kTimeLimit(30);

struct Helper {
    std::mutex mutex;
    std::string path;
};

Helper& TheHelper() {
    static Helper helper;
    return helper;
}

// Returns a copy, so the lock is not held while a helper runs, which can take up to the whole time
// limit.
std::string HelperPath() {
    Helper& helper = TheHelper();
    const std::lock_guard lock(helper.mutex);
    return helper.path;
}

std::optional<std::string> Ask(const std::vector<std::string>& arguments, std::size_t maxOutput) {
    const std::string path = HelperPath();
    if (path.empty()) return std::nullopt;
    HelperResult result = RunHelper(path, arguments, kTimeLimit, maxOutput);
    if (!result.succeeded) return std::nullopt;
    return std::move(result.output);
}

// Building a std::string from a null pointer is undefined, so null becomes an empty argument.
std::string Text(const char* source) { return source ? source : ""; }

}  // namespace

// Looks up the file that holds this very function and expects the helper in the same folder. The
// path is made absolute so that a later change of working directory does not matter. On failure a
// path stored earlier stays in use.
bool FindTableHelper() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&FindTableHelper), &info) == 0 || !info.dli_fname) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path library = std::filesystem::absolute(info.dli_fname, error);
    if (error) return false;
    const std::string path = (library.parent_path() / kTableHelper).string();
    if (access(path.c_str(), X_OK) != 0) return false;
    Helper& helper = TheHelper();
    const std::lock_guard lock(helper.mutex);
    helper.path = path;
    return true;
}

// The reply is pairs of 32-bit integers in the machine's own byte order: 16 bytes give two places.
// An empty reply is a valid empty list, unlike nullopt.
std::optional<std::vector<TitlePlace>> AskTitlePlaces(const char* source) {
    // A title table holds at most 65535 titles.
    constexpr std::size_t kPlaceBytes = 2 * sizeof(std::int32_t);
    const auto answer = Ask({"titles", Text(source)}, 65535 * kPlaceBytes);
    if (!answer || answer->size() % kPlaceBytes != 0) return std::nullopt;
    std::vector<TitlePlace> places(answer->size() / kPlaceBytes);
    for (std::size_t i = 0; i < places.size(); ++i) {
        std::int32_t words[2];
        std::memcpy(words, answer->data() + i * kPlaceBytes, kPlaceBytes);
        places[i].titleSet = words[0];
        places[i].titleInSet = words[1];
    }
    return places;
}

// Records arrive as plain memory images in the order of titlesInSet, so helper and library must
// agree on the layout of DvdTitle. Any other total size rejects the whole reply.
std::optional<std::vector<DvdTitle>> AskTitleRecords(const char* source, int titleSet,
                                                     const std::vector<int>& titlesInSet) {
    std::vector<std::string> arguments = {"set", Text(source), std::to_string(titleSet)};
    for (const int title : titlesInSet) arguments.push_back(std::to_string(title));
    const std::size_t expected = titlesInSet.size() * sizeof(DvdTitle);
    const auto answer = Ask(arguments, expected);
    if (!answer || answer->size() != expected) return std::nullopt;
    std::vector<DvdTitle> records(titlesInSet.size());
    if (expected > 0) std::memcpy(records.data(), answer->data(), expected);
    return records;
}

bool AskTitleStream(const char* source, int titleNumber, int fromChapter, int toChapter,
                    int audioId, int subtitleId) {
    const auto answer =
        Ask({"stream", Text(source), std::to_string(titleNumber), std::to_string(fromChapter),
             std::to_string(toChapter), std::to_string(audioId), std::to_string(subtitleId)},
            1);
    return answer && *answer == "1";
}

std::string AskVolumeLabel(const char* source) {
    const auto answer = Ask({"label", Text(source)}, 64);
    // A failed run and an empty label look the same to the caller.
    if (!answer) return {};
    // The label ends at its first zero, as the disc would have it.
    return answer->substr(0, answer->find('\0'));
}

}  // namespace dvddec
