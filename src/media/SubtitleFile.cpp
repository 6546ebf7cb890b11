/*
 * Reads a subtitle file into memory and checks it in two passes, first for size, zero bytes and
 * overlong lines, then for UTF-8. The first problem found ends the work, so the utf8 flag has a
 * meaning only while problem is empty. An empty file passes as UTF-8.
 */
#include "SubtitleFile.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace clivora::media {
namespace {

// Subtitle files of a whole film stay well under a megabyte; a cue is a
// few lines of text.
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
constexpr std::size_t kMaxLineBytes = 64u << 10;

// Whether `bytes` continue a valid UTF-8 sequence from `at` (the lead byte);
// advances `at` past it.
bool Utf8Sequence(const std::vector<char>& bytes, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // The lead byte's top bits tell how many bytes follow: 0xC3 >> 5 is 6, so one more is due. A
    // continuation byte in lead position matches no case and gives -1.
    int more = lead < 0x80           ? 0
               : (lead >> 5) == 0x6  ? 1
               : (lead >> 4) == 0xE  ? 2
               : (lead >> 3) == 0x1E ? 3
                                     : -1;
    if (more < 0) return false;
    ++at;
    for (; more > 0; --more, ++at) {
        // A sequence cut off by the end of the file fails like one with a wrong byte.
        if (at >= bytes.size() || (static_cast<unsigned char>(bytes[at]) >> 6) != 0x2) return false;
    }
    return true;
}

}  // namespace

SubtitleFileFacts ReadSubtitleFacts(const std::string& path) {
    SubtitleFileFacts facts;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        facts.problem = "Cannot read the subtitle file " + path;
        return facts;
    }
    std::vector<char> bytes;
    char block[65536];
    // The last, short block makes read fail but leaves a count above zero, so the tail is still
    // taken.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.insert(bytes.end(), block, block + in.gcount());
        // Checked after each block, so an oversized file is given up at most one block past the
        // limit.
        if (bytes.size() > kMaxFileBytes) {
            facts.problem = "The subtitle file " + path + " is too large (over 16 MB)";
            return facts;
        }
    }
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // UTF-16 text with plain Latin letters is refused here too, as half of their bytes are
        // zero.
        if (bytes[i] == '\0') {
            facts.problem = "The subtitle file " + path + " holds binary data, not text";
            return facts;
        }
        if (bytes[i] == '\n') {
            lineStart = i + 1;
        } else if (i - lineStart > kMaxLineBytes) {
            facts.problem = "The subtitle file " + path + " has a line longer than 64 KB";
            return facts;
        }
    }
    for (std::size_t i = 0; i < bytes.size() && facts.utf8;) facts.utf8 = Utf8Sequence(bytes, i);
    return facts;
}

}  // namespace clivora::media
