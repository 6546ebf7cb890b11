/*
 * Probes each named file against a growing source list and collects one Row per argument, then
 * prints all rows as JSON or as text. Accepted items are owned by the SourceItemList and a row
 * only points at its item, so the list has to outlive the rows and keep its items in place as it
 * grows. The same list serves the duplicate test, so only files accepted earlier count there.
 * Nothing is printed until the last file is done, and the exit status comes from the readability
 * check made before probing.
 */
#include "ProbeCommand.h"

#include "HelpText.h"
#include "Inputs.h"
#include "Json.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <iostream>
#include <memory>
#include <string_view>

#include "Catalogue.h"
#include "Decoder.h"
#include "FileProbe.h"
#include "Settings.h"
#include "TextFormats.h"

namespace clivora::cli {
namespace {

constexpr const char* kSkipDuplicate = "already in the list";

// One probed file: the item's facts, or the reason it was left out.
struct Row {
    std::string file;
    // Null marks a skipped file; both printers branch on this pointer, not on the text in skipped.
    const SourceItem* item = nullptr;  // owned by the list
    std::string skipped;
};

void PrintJson(const std::vector<Row>& rows) {
    std::cout << "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // The separator is written before each object, a bare newline for the first and a comma
        // for the others, so no comma follows the last one.
        std::cout << (i ? ",\n " : "\n ");
        if (!row.item) {
            std::cout << "{\"file\": " << JsonString(row.file)
                      << ", \"skipped\": " << JsonString(row.skipped) << "}";
            continue;
        }
        const SourceItem& t = *row.item;
        // Texts go through JsonString, which also supplies their quotes, while numbers are written
        // bare. SourceInterlaced is spelled out because a bool would stream as 1 or 0.
        std::cout << "{\"SourceFile\": " << JsonString(t.SourceFile)
                  << ", \"DurationUs\": " << t.DurationUs
                  << ", \"DurationText\": " << JsonString(t.DurationText)
                  << ", \"SourceSizeText\": " << JsonString(t.SourceSizeText)
                  << ", \"SourceWidth\": " << t.SourceWidth
                  << ", \"SourceHeight\": " << t.SourceHeight
                  << ", \"SourceBitRate\": " << t.SourceBitRate
                  << ", \"SourceVideoCodec\": " << JsonString(t.SourceVideoCodec)
                  << ", \"SourceAudioCodec\": " << JsonString(t.SourceAudioCodec)
                  << ", \"SourceFrameRate\": " << DecimalText(t.SourceFrameRate)
                  << ", \"SourceSampleRate\": " << t.SourceSampleRate
                  << ", \"SourceAudioBitRate\": " << t.SourceAudioBitRate
                  << ", \"SourceChannels\": " << t.SourceChannels
                  << ", \"SourceAspectText\": " << JsonString(t.SourceAspectText)
                  << ", \"SourceFormat\": " << JsonString(t.SourceFormat)
                  << ", \"SourcePixelFormat\": " << JsonString(t.SourcePixelFormat)
                  << ", \"SourceRotation\": " << t.SourceRotation
                  << ", \"SourceInterlaced\": " << (t.SourceInterlaced ? "true" : "false")
                  << ", \"SourceHdr\": " << t.SourceHdr
                  << ", \"OutputName\": " << JsonString(t.OutputName) << "}";
    }
    std::cout << "\n]\n";
}

void PrintText(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        if (!row.item) {
            std::cout << row.file << ": skipped (" << row.skipped << ")\n";
            continue;
        }
        const SourceItem& t = *row.item;
        // An empty SourceAudioCodec prints "none" and leaves out the sample rate, channels and bit
        // rate.
        std::cout << t.SourceFile << "\n"
                  << "  duration     " << t.DurationText << " (" << t.DurationUs << " us)\n"
                  << "  size         " << t.SourceSizeText << "\n"
                  << "  picture      " << t.SourceWidth << "x" << t.SourceHeight << ", aspect "
                  << t.SourceAspectText << ", " << DecimalText(t.SourceFrameRate) << " fps\n"
                  << "  video        " << t.SourceVideoCodec << ", " << t.SourceBitRate
                  << " bit/s\n"
                  << "  audio        "
                  << (t.SourceAudioCodec.empty()
                          ? std::string("none")
                          : t.SourceAudioCodec + ", " + std::to_string(t.SourceSampleRate) +
                                " Hz, " + std::to_string(t.SourceChannels) + " ch, " +
                                std::to_string(t.SourceAudioBitRate) + " bit/s")
                  << "\n"
                  << "  format       " << t.SourceFormat << "\n"
                  << "  output       " << t.OutputName << ", about " << t.OutputSizeText << "\n";
    }
}

// Profile 0 of the catalogue beside the program, or an empty profile when
// the catalogue cannot be read.
OutputProfile CurrentProfile() {
    const auto file = ProgramLocation::ForRunningProgram().programDir / "format.dat";
    try {
        const ProfileCatalogue catalogue = ProfileCatalogue::Load(file);
        // An empty catalogue falls through to the default profile as well, since At(0) needs at
        // least one entry.
        if (catalogue.Count() > 0) return catalogue.At(0);
    } catch (const CatalogueError&) {
    }
    return OutputProfile{};
}

}  // namespace

int RunProbeCommand(const std::vector<std::string>& args) {
    bool json = false;
    bool optionsDone = false;
    std::vector<std::string> files;
    for (const std::string& arg : args) {
        if (!optionsDone && arg == "--json") {
            json = true;
        } else if (!optionsDone && arg == "--") {
            // Everything after the first "--" is a file name, even when it starts with a dash: "--
            // --json" probes a file called --json.
            optionsDone = true;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short for this branch and counts as a file name. Returning here
            // means a mistyped option stops the command before any file is probed.
            return ShowUsageError("probe", "unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) return ShowUsageError("probe", "no file given");
    // Kept for the exit status alone: a false result does not end the command, and each file still
    // goes through the loop and gets its own row.
    const bool allReadable = InputsReadable("probe", files);

    // The skip reasons say what is wrong with a file; FFmpeg's own messages
    // about damaged input would only repeat it.
    av_log_set_level(AV_LOG_QUIET);

    const OutputProfile profile = CurrentProfile();
    SourceItemList list;
    std::vector<Row> rows;
    media::FFDecoder decoder;
    for (const std::string& file : files) {
        Row row;
        row.file = file;
        // The list holds accepted items only, so a file that was skipped and is named again is
        // probed again, not reported as a duplicate.
        if (ContainsSourceFile(list, file)) {
            row.skipped = kSkipDuplicate;
        } else {
            // The count is read before the append, so it is 0 until the first file is accepted,
            // and a skipped file does not advance it.
            ProbeResult result = ProbeFile(decoder, file, profile, 0, list.Count());
            // Closed whether or not the file was accepted, because the next pass uses the same
            // decoder.
            decoder.Close();
            if (result.Accepted()) {
                // The row has to point at the list's item; result ends with this pass, and its
                // Item has been moved from.
                row.item = &list.Append(std::move(result.Item));
            } else {
                row.skipped = result.SkipReason;
            }
        }
        rows.push_back(std::move(row));
    }
    json ? PrintJson(rows) : PrintText(rows);
    // A skipped file does not by itself make the command fail; 1 is returned only when
    // InputsReadable gave false.
    return allReadable ? 0 : 1;
}

}  // namespace clivora::cli
