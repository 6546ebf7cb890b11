// clivora-cli: the command-line front end to Clivora's core.
extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "Catalogue.h"
#include "DvdCommand.h"
#include "HelpText.h"
#include "Json.h"
#include "OptionsCommand.h"
#include "ProbeCommand.h"
#include "Settings.h"
#include "SnapshotCommand.h"
#include "StopSignals.h"
#include "TextFormats.h"
#include "TranscodeCommand.h"

namespace {

using namespace clivora;
using cli::JsonString;
using cli::ShowUsageError;

// The position is the category number, so the order matters: category 8 is "Video". The bound in
// PageCaption has to match the number of entries.
constexpr const char* kPageCaptions[] = {"Recent", "Lumia",   "Nseries", "Xseries", "Eseries",
                                         "Asha",   "5series", "Other",   "Video",   "Audio",
                                         "HD",     "Web",     "Modern"};

// Categories come from the catalogue file, so one outside the table gets an empty caption instead
// of reading past the array.
std::string PageCaption(int category) {
    return category >= 0 && category < 13 ? kPageCaptions[category] : std::string();
}

void PrintJson(const ProfileCatalogue& catalogue) {
    std::cout << "[";
    for (int i = 0; i < catalogue.Count(); ++i) {
        const OutputProfile& f = catalogue.At(i);
        // As the index is the position after sorting by category, it can differ from the order in
        // the file. PageCaption's empty text for an unknown category still prints as a quoted
        // string.
        std::cout << (i ? ",\n " : "\n ") << "{\"index\": " << i << ", \"category\": " << f.Category
                  << ", \"page\": " << JsonString(PageCaption(f.Category))
                  << ", \"name\": " << JsonString(f.DisplayName)
                  << ", \"extension\": " << JsonString(f.Extension) << ", \"width\": " << f.Width
                  << ", \"height\": " << f.Height << ", \"videoBitRate\": " << f.VideoBitRate
                  << ", \"frameRate\": " << DecimalText(f.FrameRate)
                  << ", \"sampleRate\": " << f.SampleRate
                  << ", \"audioBitRate\": " << f.AudioBitRate << ", \"channels\": " << f.Channels
                  << ", \"audioEncoder\": " << JsonString(f.AudioEncoder)
                  << ", \"videoEncoder\": " << JsonString(f.VideoEncoder)
                  << ", \"norm\": " << f.Norm << "}";
    }
    std::cout << "\n]\n";
}

void PrintTable(const ProfileCatalogue& catalogue) {
    for (int i = 0; i < catalogue.Count(); ++i) {
        const OutputProfile& f = catalogue.At(i);
        // The widths pad short texts but do not cut long ones. The temporary string from
        // PageCaption lives until printf returns, so its c_str stays valid for the call.
        std::printf("%3d  %-8s %-7s %s\n", i, PageCaption(f.Category).c_str(), f.Extension.c_str(),
                    f.DisplayName.c_str());
    }
}

int Profiles(const std::vector<std::string>& args) {
    bool json = false;
    // The default path is beside the program, not in the working directory; --catalogue replaces
    // it, and the last one given wins.
    std::string file = (ProgramLocation::ForRunningProgram().programDir / "format.dat").string();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--catalogue" && i + 1 < args.size()) {
            file = args[++i];
        } else {
            // A --catalogue with no word after it also lands here and is reported as an unknown
            // option.
            return ShowUsageError("profiles", "unknown option " + args[i]);
        }
    }
    try {
        // Loading finishes before anything is printed, so a catalogue that cannot be read leaves
        // standard output empty.
        const ProfileCatalogue catalogue = ProfileCatalogue::Load(file);
        json ? PrintJson(catalogue) : PrintTable(catalogue);
        return 0;
    } catch (const CatalogueError& e) {
        std::cerr << "clivora-cli profiles: " << e.what() << "\n";
        return 1;
    }
}

// "--help" or "-h" among a command's arguments (before a "--" that ends the options).
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (arg == "--help" || arg == "-h") return true;
    }
    return false;
}

int RunCommand(const std::string& command, const std::vector<std::string>& args) {
    if (command == "profiles") return Profiles(args);
    if (command == "probe") return cli::RunProbeCommand(args);
    if (command == "options") return cli::RunOptionsCommand(args);
    if (command == "convert") {
        // The flag is looked for anywhere among the words and only picks the handler; args go on
        // unchanged, with --dvd still in them.
        const bool dvd = std::find(args.begin(), args.end(), "--dvd") != args.end();
        return dvd ? cli::RunDvdConvertCommand(args) : cli::RunConvertCommand(args);
    }
    if (command == "dvd-titles") return cli::RunDvdTitlesCommand(args);
    if (command == "dvd-load") return cli::RunDvdLoadCommand(args);
    if (command == "transcode") return cli::RunTranscodeCommand(args);
    if (command == "snapshot") return cli::RunSnapshotCommand(args);
    // The empty command name makes the message start with "clivora-cli: " and no command word.
    return ShowUsageError("", "unknown command '" + command + "'");
}

}  // namespace

int main(int argc, char* argv[]) {
    // This check has to come first: argv[1] and the range from argv + 2 need at least two entries.
    // With exactly two, args is empty.
    if (argc < 2) return ShowUsageError("", "no command given");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h") {
        std::cout << cli::GeneralHelp();
        return 0;
    }
    if (command == "--version") {
        std::cout << cli::VersionText();
        return 0;
    }
    // A command without a help text is not answered here even with --help; it goes on to
    // RunCommand, which reports a name it does not know.
    if (const auto help = cli::CommandHelp(command); help && AsksForHelp(args)) {
        std::cout << *help;
        return 0;
    }
    // Set before the command runs, so that a command can still choose its own level, as probe and
    // snapshot do with AV_LOG_QUIET.
    av_log_set_level(AV_LOG_ERROR);
    const int status = RunCommand(command, args);
    std::cout.flush();
    // A conversion a signal stopped has cleaned up; report the signal as a
    // shell does (130 for SIGINT, 143 for SIGTERM).
    if (const int signal = cli::StopSignal()) return 128 + signal;
    // Reached only when StopSignal gave 0, so the command's own status stands, for example 2 after
    // a usage error.
    return status;
}
