// dvdtables: reads one answer from a disc's tables for the DVD plug-in and
// writes it to standard output. The plug-in starts it once per question and
// takes only a complete answer with exit status 0, so a disc whose tables
// make libdvdread crash or hang costs this process only.
//
//   dvdtables titles SOURCE                         title places, 2 x int32 each
//   dvdtables set SOURCE SET TITLE...               title records, 3960 bytes each
//   dvdtables stream SOURCE TITLE FROM TO AUDIO SUBTITLE    "1" when it opens
//   dvdtables label SOURCE                          the volume label's text
//
// Exit status: 0 answered, 1 no answer (the source or title set is
// unreadable), 2 wrong arguments.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "TableJobs.h"

// libdvdread leaves some of a damaged information file unfreed; that is its
// own leak, not a failure of the answer (read by the leak checker of
// sanitizer builds only).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdvdread.so\n"; }

namespace {

bool Number(const char* text, int& value) {
    const std::string_view view(text);
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
    return ec == std::errc() && end == view.data() + view.size();
}

int Answer(const void* bytes, std::size_t size) {
    if (size > 0 && std::fwrite(bytes, 1, size, stdout) != size) return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Titles(const char* source) {
    std::vector<std::int32_t> words;
    for (const dvddec::TitlePlace& place : dvddec::ReadTitlePlaces(source)) {
        words.push_back(place.titleSet);
        words.push_back(place.titleInSet);
    }
    return Answer(words.data(), words.size() * sizeof(std::int32_t));
}

int Set(const char* source, const char* setText, char** titleTexts, int titleCount) {
    int titleSet = 0;
    std::vector<int> titles(static_cast<std::size_t>(titleCount));
    if (!Number(setText, titleSet)) return 2;
    for (int i = 0; i < titleCount; ++i) {
        if (!Number(titleTexts[i], titles[static_cast<std::size_t>(i)])) return 2;
    }
    const auto records = dvddec::ReadTitleRecords(source, titleSet, titles);
    if (!records) return 1;
    return Answer(records->data(), records->size() * sizeof(DvdTitle));
}

int Stream(const char* source, char** numberTexts) {
    int n[5];
    for (int i = 0; i < 5; ++i) {
        if (!Number(numberTexts[i], n[i])) return 2;
    }
    if (!dvddec::CheckTitleStream(source, n[0], n[1], n[2], n[3], n[4])) return 1;
    return Answer("1", 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string_view job = argv[1];
    const char* source = argv[2];
    if (job == "titles" && argc == 3) return Titles(source);
    if (job == "set" && argc >= 4) return Set(source, argv[3], argv + 4, argc - 4);
    if (job == "stream" && argc == 8) return Stream(source, argv + 3);
    if (job == "label" && argc == 3) {
        const std::string label = dvddec::ReadVolumeLabel(source);
        return Answer(label.data(), label.size());
    }
    return 2;
}
