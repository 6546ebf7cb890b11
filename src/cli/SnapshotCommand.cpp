/*
 * Saves a single picture of a file or DVD title as an image. ParseFlags turns the words into
 * SnapshotFlags and throws a std::string on bad usage, which is caught in one place and becomes
 * status 2. For a title, the plug-in is loaded first and DvdTitleSource replaces the plain path
 * and aspect name with those of the title, so SnapshotAt is called the same way for both kinds of
 * source. Each later failure prints one line on stderr and returns 1.
 */
#include "SnapshotCommand.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cctype>
#include <iostream>

#include "DVDPlugIn.h"
#include "DvdTitleRules.h"
#include "HelpText.h"
#include "Settings.h"
#include "Snapshot.h"
#include "SourceItem.h"
#include "TextFormats.h"

namespace clivora::cli {
namespace {

struct SnapshotFlags {
    std::string source;
    // Negative means that --at has not been given; 0 cannot play that part because it is a valid
    // time.
    std::int64_t timeUs = -1;
    std::string output;
    int title = 0;  // 0: the source is a file
};

int Usage(const std::string& reason) { return ShowUsageError("snapshot", reason); }

// HH:MM:SS[.mmm] or a number of seconds; -1 when it is neither.
std::int64_t ParseTime(const std::string& text) {
    if (text.find(':') != std::string::npos) return ParseClock(text);
    // Text without a colon is read as seconds: "1.5" becomes 1.5 * 1e6 = 1500000 microseconds. The
    // -1.0 fallback sends unreadable text down the same path as a negative number.
    const double seconds = ParseDecimal(text, -1.0);
    return seconds >= 0 ? static_cast<std::int64_t>(RoundHalfEven(seconds * 1e6)) : -1;
}

bool HasPictureExtension(std::string name) {
    // The name is a copy, so the caller's spelling is kept. Taking each character as unsigned char
    // matters because tolower is undefined for negative values, which bytes of non-ASCII names can
    // have.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* ending : {".jpg", ".jpeg", ".bmp"}) {
        const std::string e = ending;
        // The size test comes first because the subtraction would wrap for a shorter name and
        // compare would then throw. Being strict, it also refuses a name that is nothing but
        // ".jpg".
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) {
            return true;
        }
    }
    return false;
}

// Reads the flags; the text of a usage error is thrown.
SnapshotFlags ParseFlags(const std::vector<std::string>& args) {
    SnapshotFlags flags;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--at" || arg == "--output" || arg == "--title") {
            if (i + 1 >= args.size()) throw arg + " needs a value";
            // Stepping i here keeps the loop from taking the value for SOURCE or for another flag.
            const std::string& value = args[++i];
            if (arg == "--at") {
                flags.timeUs = ParseTime(value);
                if (flags.timeUs < 0) throw "bad --at " + value;
            } else if (arg == "--output") {
                flags.output = value;
            } else {
                const double number = ParseDecimal(value, -1.0);
                // The cast drops a fraction, so "2.5" becomes 2, no longer equals the number and
                // is refused. Text that is no number falls below 1 through the fallback, so an
                // accepted title is at least 1 and cannot be mistaken for the 0 that means a file.
                if (number < 1 || number != static_cast<int>(number)) throw "bad --title " + value;
                flags.title = static_cast<int>(number);
            }
        } else if (flags.source.empty() && !arg.empty() && arg.rfind("--", 0) != 0) {
            // Only the first bare word is the source; a second one, or an empty argument, ends in
            // the error below.
            flags.source = arg;
        } else {
            throw "unexpected " + arg;
        }
    }
    // The literals are wrapped in std::string because the handler in RunSnapshotCommand catches
    // that type only; a bare literal would be thrown as const char* and pass it by.
    if (flags.source.empty()) throw std::string("SOURCE is required");
    if (flags.timeUs < 0) throw std::string("--at is required");
    if (flags.output.empty()) throw std::string("--output is required");
    if (!HasPictureExtension(flags.output)) throw std::string("--output must end in .jpg or .bmp");
    return flags;
}

// The address and aspect name of title N of a DVD source: the whole title
// with its first sound stream, as loading the DVD makes the item.
bool DvdTitleSource(DVDPlugIn& plugIn, const SnapshotFlags& flags, std::string& address,
                    std::string& aspectName, std::string& error) {
    // Titles count from 1 on the command line and from 0 in the plug-in: --title 3 asks for index
    // 2. The range tests come first, so GetTitle is not called with an index past the count.
    const int count = plugIn.EnumTitle(flags.source);
    DvdTitle title;
    if (count <= 0 || flags.title > count || !plugIn.GetTitle(flags.title - 1, title)) {
        error = "no title " + std::to_string(flags.title) + " in " + flags.source;
        return false;
    }
    SourceItem item;
    // The item is filled only to obtain its OpenParams, from which the address is built; it joins
    // no list.
    FillItemFromTitle(item, title, flags.title - 1, std::string(), title.Duration);
    address = OpenDvdAddress(flags.source, item.OpenParams);
    aspectName = TitleAspectName(title.Aspect);
    return true;
}

}  // namespace

int RunSnapshotCommand(const std::vector<std::string>& args) {
    SnapshotFlags flags;
    try {
        flags = ParseFlags(args);
    } catch (const std::string& reason) {
        return Usage(reason);
    }
    av_log_set_level(AV_LOG_QUIET);
    std::string source = flags.source;
    std::string aspectName = TitleAspectName(999);  // files keep their size
    std::string error;
    // Declared outside the branch so that a loaded plug-in lives until the picture has been saved.
    DVDPlugIn plugIn;
    if (flags.title > 0) {
        if (!plugIn.Load(ProgramLocation::ForRunningProgram().programDir)) {
            std::cerr << "Initialization failed, please reinstall! Code=001\n";
            return 1;
        }
        if (!DvdTitleSource(plugIn, flags, source, aspectName, error)) {
            std::cerr << error << "\n";
            return 1;
        }
    }
    SnapshotPicture picture;
    if (!SnapshotAt(source, aspectName, flags.timeUs, picture, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    if (!SaveSnapshot(picture, flags.output)) {
        std::cerr << "Error, picture has not been saved.\n";
        return 1;
    }
    std::cout << flags.output << " " << picture.width << "x" << picture.height << "\n";
    return 0;
}

}  // namespace clivora::cli
