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
#include "Json.h"
#include "OptionsCommand.h"
#include "ProbeCommand.h"
#include "Settings.h"
#include "SnapshotCommand.h"
#include "TextFormats.h"
#include "TranscodeCommand.h"

namespace {

using namespace clivora;
using cli::JsonString;

constexpr const char* kPageCaptions[] = {"Recent", "Lumia",   "Nseries", "Xseries", "Eseries",
                                         "Asha",   "5series", "Other",   "Video",   "Audio",
                                         "HD",     "Web",     "Modern"};

std::string PageCaption(int category) {
    return category >= 0 && category < 13 ? kPageCaptions[category] : std::string();
}

void PrintJson(const ProfileCatalogue& catalogue) {
    std::cout << "[";
    for (int i = 0; i < catalogue.Count(); ++i) {
        const OutputProfile& f = catalogue.At(i);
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
        std::printf("%3d  %-8s %-7s %s\n", i, PageCaption(f.Category).c_str(), f.Extension.c_str(),
                    f.DisplayName.c_str());
    }
}

int Usage() {
    std::cerr
        << "usage: clivora-cli profiles [--json] [--catalogue FILE]\n"
           "       clivora-cli probe FILE... [--json]\n"
           "       clivora-cli options --profile INDEX FILE [flags] [--json]\n"
           "       clivora-cli convert --profile INDEX FILE... [flags]\n"
           "       clivora-cli convert --profile INDEX --dvd SOURCE --title N [--chapters A-B]\n"
           "                           [--audio ID] [--subtitle ID] [--deinterlace]\n"
           "       clivora-cli dvd-titles SOURCE [--json]\n"
           "       clivora-cli dvd-load SOURCE [--main-movie] [--profile INDEX] [--json]\n"
           "       clivora-cli transcode --input FILE [--input-options \"...\"] --output FILE "
           "[--output-options \"...\"]\n"
           "       clivora-cli snapshot SOURCE --at TIME --output FILE.jpg|FILE.bmp "
           "[--title N]\n";
    return 2;
}

int Profiles(const std::vector<std::string>& args) {
    bool json = false;
    std::string file = (ProgramLocation::ForRunningProgram().programDir / "format.dat").string();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--catalogue" && i + 1 < args.size()) {
            file = args[++i];
        } else {
            return Usage();
        }
    }
    try {
        const ProfileCatalogue catalogue = ProfileCatalogue::Load(file);
        json ? PrintJson(catalogue) : PrintTable(catalogue);
        return 0;
    } catch (const CatalogueError& e) {
        std::cerr << "clivora-cli: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) return Usage();
    av_log_set_level(AV_LOG_ERROR);
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "profiles") return Profiles(args);
    if (command == "probe") return cli::RunProbeCommand(args);
    if (command == "options") return cli::RunOptionsCommand(args);
    if (command == "convert") {
        const bool dvd = std::find(args.begin(), args.end(), "--dvd") != args.end();
        return dvd ? cli::RunDvdConvertCommand(args) : cli::RunConvertCommand(args);
    }
    if (command == "dvd-titles") return cli::RunDvdTitlesCommand(args);
    if (command == "dvd-load") return cli::RunDvdLoadCommand(args);
    if (command == "transcode") return cli::RunTranscodeCommand(args);
    if (command == "snapshot") return cli::RunSnapshotCommand(args);
    return Usage();
}
