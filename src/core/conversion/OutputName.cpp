/*
 * Finds a name that is free both on disk and in `taken`: each candidate is cut to the byte limit,
 * tested and, while taken, rebuilt with the next number. The result is looked up, not reserved, so
 * a caller naming several outputs has to add each one to `taken` itself.
 */
#include "OutputName.h"

#include <filesystem>
#include <regex>

namespace clivora {
namespace {

// UTF-8 bytes after a character's first have the form 10xxxxxx.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The ending a default name gets from its item: "_Output_<n>" for a file,
// "_Title<n>" for a DVD title.
std::size_t DefaultEndingLength(const std::string& base) {
    static const std::regex ending("_(Output_[0-9]+|Title[0-9]+)$");
    std::smatch match;
    return std::regex_search(base, match, ending) ? static_cast<std::size_t>(match.length(0)) : 0;
}

bool IsTaken(const std::string& name, const std::set<std::string>& taken) {
    std::error_code ec;
    // A name the file system cannot even check (too long, a folder that
    // cannot be searched) counts as free: creating the file reports why.
    return taken.count(name) > 0 || std::filesystem::exists(std::filesystem::path(name), ec);
}

}  // namespace

std::string FitBaseName(const std::string& base, const std::string& tail, std::size_t limit) {
    if (base.size() + tail.size() <= limit) return base;
    // Also keeps the unsigned subtraction below from wrapping round.
    if (tail.size() >= limit) return std::string();
    const std::size_t room = limit - tail.size();
    std::size_t ending = DefaultEndingLength(base);
    if (ending >= room) ending = 0;
    // A 260-byte base ending in "_Output_3" with the tail ".mp4" has room for 251 bytes: 242 from
    // the front and the 9 of the ending. base[cut] is the first byte dropped, so stepping back
    // from a continuation byte drops a split character whole.
    std::size_t cut = room - ending;
    while (cut > 0 && IsContinuationByte(base[cut])) --cut;
    return base.substr(0, cut) + base.substr(base.size() - ending);
}

std::string UniqueOutputName(const std::string& folderText, const std::string& base,
                             const std::string& ext, const std::set<std::string>& taken) {
    if (ext.size() >= kMaxFileNameBytes) {
        throw OutputNameError("The file extension " + ext + " is too long");
    }
    std::string folder = folderText;
    // An empty folder gets no slash, which would move a relative name to the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string name = folder + FitBaseName(base, ext) + ext;
    // The base is fitted anew each round because the tail grows with the number's digits.
    for (int n = 1; IsTaken(name, taken); ++n) {
        if (n > kMaxNewNumber) {
            throw OutputNameError("No free output name for " + folder + base + ext);
        }
        const std::string tail = "_(new_" + std::to_string(n) + ")" + ext;
        name = folder + FitBaseName(base, tail) + tail;
    }
    return name;
}

std::string NextFreeOutputName(const std::string& wanted, const std::set<std::string>& taken) {
    const std::filesystem::path path(wanted);
    std::string base = path.stem().string();
    static const std::regex numbered("_\\(new_[0-9]+\\)$");
    // Without this "clip_(new_1)" would become "clip_(new_1)_(new_1)". The search restarts at the
    // plain name, so a lower number that is free again gets used.
    base = std::regex_replace(base, numbered, "");
    std::string folder = path.parent_path().string();
    if (!folder.empty()) folder += '/';
    return UniqueOutputName(folder, base, path.extension().string(), taken);
}

bool MakeOutputFolder(const std::string& folder, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return true;
    if (fs::exists(folder, ec)) {
        error = "The output folder " + folder + " is not a folder";
        return false;
    }
    fs::create_directories(folder, ec);
    // When the call reports no error but the folder is still absent, ec has no message to give.
    if (ec || !fs::is_directory(folder)) {
        error = "Cannot create the output folder " + folder + ": " +
                (ec ? ec.message() : std::string("unknown error"));
        return false;
    }
    return true;
}

}  // namespace clivora
