/*
 * Runs three commands on a DVD source: listing its titles, listing the items that loading it
 * makes, and converting one title. Each command turns its words into flags, checks that the source
 * can be opened, loads the plug-in and counts the titles before it reads one. The load and convert
 * commands also read the profile catalogue, and do so before the plug-in is loaded. Usage errors
 * end with status 2 through ShowUsageError, while a source without titles prints a message and
 * gives 1. The commands share no state; each has its own plug-in object and hands it to the
 * helpers.
 */
#include "DvdCommand.h"

#include "HelpText.h"
#include "Inputs.h"
#include "Json.h"
#include "StopSignals.h"
#include "TaskProcess.h"
#include "TaskReport.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "Catalogue.h"
#include "CommandBuilder.h"
#include "ConversionRun.h"
#include "DVDPlugIn.h"
#include "Decoder.h"
#include "DvdLoader.h"
#include "DvdTitleRules.h"
#include "OutputName.h"
#include "PanelValues.h"
#include "RunInputs.h"
#include "Settings.h"
#include "TextFormats.h"

namespace clivora::cli {
namespace {

constexpr const char* kNoTitles = kNoDvdTitles;

// Thrown by the two flag parsers and caught in their command functions, which turn the text into a
// usage message. It does not derive from std::exception, so a handler for that type would miss it.
struct UsageError {
    std::string text;
};

std::string Hex(int id) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(id));
    return buffer;
}

// A whole number, decimal or with a 0x prefix hexadecimal.
bool ParseInt(std::string_view text, int& value) {
    int base = 10;
    // The length test keeps a bare "0x" in base 10, where it fails at the x. "0x80" loses its
    // prefix and is read in base 16 as 128.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    // from_chars accepts a minus sign but no plus sign or leading blanks, and stops at the first
    // character that does not fit. Comparing `end` with the end of the text therefore refuses
    // "12a", although `value` is already 12 by then, so callers must not use `value` after a false
    // result.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The plug-in beside the program; on failure the start-up's message.
bool LoadPlugIn(DVDPlugIn& plugIn) {
    if (plugIn.Load(ProgramLocation::ForRunningProgram().programDir)) return true;
    std::cerr << "Initialization failed, please reinstall! Code=001\n"
              << "  (" << plugIn.LoadError() << ")\n";
    return false;
}

// The readable titles of a source with their plug-in index; count <= 0 when
// the source holds no DVD.
struct Titles {
    // The number the plug-in reported, which can be larger than records.size() because unreadable
    // titles are skipped. Callers test this field, not the records, to decide whether there is a
    // DVD.
    int count = 0;
    // The index is stored because positions shift once a title is skipped: if index 1 of three
    // cannot be read, the records hold 0 and 2, shown as titles 1 and 3, the numbers that --title
    // of convert takes.
    std::vector<std::pair<int, DvdTitle>> records;
};

Titles ReadTitles(DVDPlugIn& plugIn, const std::string& source) {
    Titles titles;
    // The count bounds the indexes passed to GetTitle, so it has to be fetched first. Zero or a
    // negative count skips the loop and leaves the records empty.
    titles.count = plugIn.EnumTitle(source);
    for (int index = 0; index < titles.count; ++index) {
        DvdTitle title;
        // A title whose record cannot be read is left out.
        if (plugIn.GetTitle(index, title)) titles.records.emplace_back(index, title);
    }
    return titles;
}

// The separator goes before each record and depends on `first`, not on the index, because the
// first readable title need not have index 0. Without records the array closes as [].
void PrintTitlesJson(const std::string& label, const Titles& titles) {
    std::cout << "{\"label\": " << JsonString(label) << ", \"titles\": [";
    bool first = true;
    for (const auto& [index, t] : titles.records) {
        std::cout << (first ? "\n " : ",\n ") << "{\"index\": " << index
                  << ", \"titleNumber\": " << index + 1
                  << ", \"duration\": " << DecimalText(t.Duration) << ", \"width\": " << t.Width
                  << ", \"height\": " << t.Height << ", \"aspect\": " << t.Aspect
                  << ", \"chapterCount\": " << t.ChapterCount << ", \"audio\": [";
        // Stream ids are written in decimal because JSON has no hexadecimal numbers. The text form
        // shows the same ids in hexadecimal, and convert accepts either.
        for (int a = 0; a < AudioStreamCount(t); ++a) {
            const DvdAudioTrack& audio = t.Audio[a];
            std::cout << (a ? ", " : "") << "{\"id\": " << audio.Id
                      << ", \"channels\": " << audio.Channels
                      << ", \"language\": " << JsonString(audio.Language) << "}";
        }
        std::cout << "], \"subtitles\": [";
        for (int s = 0; s < SubtitleStreamCount(t); ++s) {
            const DvdSubtitleTrack& subtitle = t.Subtitle[s];
            std::cout << (s ? ", " : "") << "{\"id\": " << subtitle.Id
                      << ", \"language\": " << JsonString(subtitle.Language) << "}";
        }
        std::cout << "]}";
        first = false;
    }
    std::cout << (first ? "" : "\n") << "]}\n";
}

void PrintTitlesText(const std::string& label, const Titles& titles) {
    std::cout << "label: " << (label.empty() ? "(none)" : label) << "\n";
    for (const auto& [index, t] : titles.records) {
        std::cout << "title " << index + 1 << " (index " << index
                  << "): " << DecimalText(t.Duration) << " s, " << t.Width << "x" << t.Height
                  << ", aspect " << t.Aspect << " " << TitleAspectName(t.Aspect) << ", "
                  << t.ChapterCount << " chapter(s)\n";
        for (int a = 0; a < AudioStreamCount(t); ++a) {
            const DvdAudioTrack& audio = t.Audio[a];
            // The id can be passed to --audio as printed, since ParseInt understands the 0x
            // prefix; the same goes for the subtitle ids below.
            std::cout << "  audio    " << Hex(audio.Id) << " " << audio.Channels << " ch "
                      << audio.Language << "\n";
        }
        for (int s = 0; s < SubtitleStreamCount(t); ++s) {
            const DvdSubtitleTrack& subtitle = t.Subtitle[s];
            std::cout << "  subtitle " << Hex(subtitle.Id) << " " << subtitle.Language << "\n";
        }
    }
}

// ---------------------------------------------------------------- convert

struct ConvertFlags {
    // -1 means the option was not given, because 0 is a valid profile index. `title` can use 0 for
    // that purpose, as titles count from 1.
    int profile = -1;
    std::string source;
    int title = 0;
    // First and last chapter, both included. Without a value the whole title is taken.
    std::optional<std::pair<int, int>> chapters;
    std::optional<int> audioId;
    // An explicit 0 has the same effect as leaving the option out: no subtitle stream is chosen.
    std::optional<int> subtitleId;
    bool deinterlace = false;
    std::optional<std::string> outputDir;
};

// Apart from --deinterlace, each option takes the following word as its value, whatever that word
// looks like. A repeated option overwrites the earlier value, and the required ones are checked
// after the loop, so the options may come in any order.
ConvertFlags ParseConvertFlags(const std::vector<std::string>& args) {
    ConvertFlags flags;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--deinterlace") {
            flags.deinterlace = true;
            continue;
        }
        const bool takesValue = arg == "--profile" || arg == "--dvd" || arg == "--title" ||
                                arg == "--chapters" || arg == "--audio" || arg == "--subtitle" ||
                                arg == "--output";
        // The name is checked before the value, so a misspelt last word is reported as unknown and
        // not as lacking a value.
        if (!takesValue) throw UsageError{"unknown option " + arg};
        if (i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
        const std::string& value = args[++i];
        int number = 0;
        if (arg == "--dvd") {
            flags.source = value;
        } else if (arg == "--output") {
            flags.outputDir = value;
        } else if (arg == "--chapters") {
            // Splits at the first dash: "2-5" gives 2 and 5, while "3" and "-5" are refused for a
            // missing dash or an empty first half. Whether the range fits the title can only be
            // checked later, when the title has been read.
            const std::size_t dash = value.find('-');
            int from = 0, to = 0;
            if (dash == std::string::npos || !ParseInt(value.substr(0, dash), from) ||
                !ParseInt(value.substr(dash + 1), to)) {
                throw UsageError{"bad --chapters " + value + " (FIRST-LAST)"};
            }
            flags.chapters = std::make_pair(from, to);
        } else if (!ParseInt(value, number) || number < 0) {
            // The condition above also parses the number, so the branches after it can rely on a
            // valid value of 0 or more. An option that takes text must be handled before it.
            throw UsageError{"bad " + arg + " " + value};
        } else if (arg == "--profile") {
            flags.profile = number;
        } else if (arg == "--title") {
            flags.title = number;
        } else if (arg == "--audio") {
            flags.audioId = number;
        } else {
            // Only --subtitle is left here. An option added to `takesValue` without a branch of
            // its own would end up in this field.
            flags.subtitleId = number;
        }
    }
    if (flags.profile < 0) throw UsageError{"--profile is required"};
    if (flags.source.empty()) throw UsageError{"--dvd is required"};
    if (flags.title < 1) throw UsageError{"--title is required (from 1)"};
    return flags;
}

int ConvertUsage(const std::string& reason) { return ShowUsageError("convert", reason); }

// ---------------------------------------------------------------- dvd-load

struct LoadFlags {
    std::string source;
    bool mainMovie = false;
    bool json = false;
    int profile = -1;  // -1: the default profile of the settings
};

LoadFlags ParseLoadFlags(const std::vector<std::string>& args) {
    LoadFlags flags;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--main-movie") {
            flags.mainMovie = true;
        } else if (arg == "--json") {
            flags.json = true;
        } else if (arg == "--profile") {
            // ParseInt writes straight into the flag. A negative number is refused because -1 is
            // the mark for using the profile of the settings.
            if (i + 1 >= args.size() || !ParseInt(args[i + 1], flags.profile) ||
                flags.profile < 0) {
                throw UsageError{"--profile needs a profile index"};
            }
            ++i;
        } else if (flags.source.empty() && !arg.empty() && arg.rfind("--", 0) != 0) {
            // The source may stand before, between or after the options. Only a leading double
            // dash is refused, so a path that starts with a single dash is accepted; a second
            // source is an error.
            flags.source = arg;
        } else {
            throw UsageError{"unexpected " + arg};
        }
    }
    if (flags.source.empty()) throw UsageError{"SOURCE is required"};
    return flags;
}

void PrintItemsJson(const SourceItemList& list) {
    std::cout << "[";
    for (int position = 0; position < list.Count(); ++position) {
        const SourceItem& item = list.Get(position);
        const ItemOpenParams& open = item.OpenParams;
        // No item is skipped, so the position alone decides the separator. Positions count from 0
        // here but from 1 in the text form.
        std::cout << (position ? ",\n " : "\n ") << "{\"position\": " << position
                  << ", \"titleNumber\": " << open.TitleNumber
                  << ", \"checked\": " << (item.Checked ? "true" : "false")
                  << ", \"durationUs\": " << item.DurationUs
                  << ", \"outputName\": " << JsonString(item.OutputName)
                  << ", \"sourceBitRate\": " << item.SourceBitRate
                  << ", \"sourceAudioBitRate\": " << item.SourceAudioBitRate
                  << ", \"sourceFrameRate\": " << DecimalText(item.SourceFrameRate)
                  << ", \"sourceSampleRate\": " << item.SourceSampleRate
                  << ", \"sourceChannels\": " << item.SourceChannels
                  << ", \"sourceAspectText\": " << JsonString(item.SourceAspectText)
                  << ", \"sourceSizeText\": " << JsonString(item.SourceSizeText)
                  << ", \"outputSizeText\": " << JsonString(item.OutputSizeText)
                  << ", \"audioId\": " << open.AudioID
                  << ", \"audioChannels\": " << open.AudioChannels
                  << ", \"fromChapter\": " << open.FromChapter
                  << ", \"toChapter\": " << open.ToChapter << "}";
    }
    std::cout << (list.Empty() ? "" : "\n") << "]\n";
}

void PrintItemsText(const SourceItemList& list) {
    for (int position = 0; position < list.Count(); ++position) {
        const SourceItem& item = list.Get(position);
        const ItemOpenParams& open = item.OpenParams;
        std::cout << position + 1 << ". " << (item.Checked ? "[x] " : "[ ] ") << item.OutputName
                  << "  title " << open.TitleNumber << ", " << item.DurationText << ", chapters "
                  << open.FromChapter << "-" << open.ToChapter << "\n"
                  << "   source " << item.SourceBitRate << " bit/s, audio "
                  << item.SourceAudioBitRate << " bit/s, " << DecimalText(item.SourceFrameRate)
                  << " fps, " << item.SourceSampleRate << " Hz, " << item.SourceChannels
                  << " ch, aspect " << item.SourceAspectText << "\n"
                  << "   audio " << Hex(open.AudioID) << " (" << open.AudioChannels << " ch)  size "
                  << item.SourceSizeText << " -> " << item.OutputSizeText << "\n";
    }
}

int LoadUsage(const std::string& reason) { return ShowUsageError("dvd-load", reason); }

}  // namespace

int RunDvdLoadCommand(const std::vector<std::string>& args) {
    LoadFlags flags;
    try {
        flags = ParseLoadFlags(args);
    } catch (const UsageError& e) {
        return LoadUsage(e.text);
    }
    if (!InputsReadable("dvd-load", {flags.source})) return 1;
    const ProgramLocation location = ProgramLocation::ForRunningProgram();
    std::optional<ProfileCatalogue> catalogue;
    try {
        catalogue = ProfileCatalogue::Load(location.programDir / "format.dat");
    } catch (const CatalogueError& e) {
        // A catalogue that cannot be loaded is reported like a usage error and gives status 2.
        return LoadUsage(e.what());
    }
    // Has to come before the clamp below, because std::clamp requires an upper bound that is not
    // less than the lower one.
    if (catalogue->Count() == 0) return LoadUsage("the catalogue holds no profile");
    int profile = flags.profile;
    if (profile < 0) {
        // A saved index that no longer fits is moved into range: 40 with a highest index of 30
        // becomes 30. An index given on the command line is refused instead, so the user never
        // gets a profile other than the one asked for.
        profile = std::clamp(SettingsStore(location).Read(keys::kDefaultProfile), 0,
                             catalogue->HighestIndex());
    } else if (profile > catalogue->HighestIndex()) {
        return LoadUsage("no profile " + std::to_string(profile));
    }

    // Turns off FFmpeg's own log messages, which by default would mix with this command's output
    // on a terminal.
    av_log_set_level(AV_LOG_QUIET);
    DVDPlugIn plugIn;
    if (!LoadPlugIn(plugIn)) return 2;
    const int count = plugIn.EnumTitle(flags.source);
    if (count <= 0) {
        std::cout << kNoTitles << "\n";
        return 1;
    }
    SourceItemList list;
    LoadDvdTitles(plugIn, flags.source, count,
                  flags.mainMovie ? DvdLoadMode::MainMovie : DvdLoadMode::AllMovies,
                  catalogue->At(profile), profile, list);
    flags.json ? PrintItemsJson(list) : PrintItemsText(list);
    return 0;
}

int RunDvdTitlesCommand(const std::vector<std::string>& args) {
    bool json = false;
    std::string source;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (source.empty() && !arg.empty()) {
            // The first word other than --json is taken as the source, even one with leading
            // dashes. A second one, or an empty word, is a usage error.
            source = arg;
        } else {
            return ShowUsageError("dvd-titles", "unexpected " + arg);
        }
    }
    if (source.empty()) return ShowUsageError("dvd-titles", "SOURCE is required");
    if (!InputsReadable("dvd-titles", {source})) return 1;
    DVDPlugIn plugIn;
    if (!LoadPlugIn(plugIn)) return 2;
    const Titles titles = ReadTitles(plugIn, source);
    if (titles.count <= 0) {
        std::cout << kNoTitles << "\n";
        return 1;
    }
    // The label is printed as the plug-in gives it, whereas convert passes it through
    // CleanVolumeLabel before using it for the item.
    const std::string label = plugIn.VolumeLabel(source);
    json ? PrintTitlesJson(label, titles) : PrintTitlesText(label, titles);
    return 0;
}

int RunDvdConvertCommand(const std::vector<std::string>& args) {
    ConvertFlags flags;
    try {
        flags = ParseConvertFlags(args);
    } catch (const UsageError& e) {
        return ConvertUsage(e.text);
    }
    if (!InputsReadable("convert", {flags.source})) return 1;
    const ProgramLocation location = ProgramLocation::ForRunningProgram();
    std::optional<ProfileCatalogue> catalogue;
    try {
        catalogue = ProfileCatalogue::Load(location.programDir / "format.dat");
    } catch (const CatalogueError& e) {
        return ConvertUsage(e.what());
    }
    // The parser has already refused a negative index, so the upper bound is what remains to be
    // checked before the profile is fetched.
    if (flags.profile > catalogue->HighestIndex()) {
        return ConvertUsage("no profile " + std::to_string(flags.profile));
    }
    const OutputProfile profile = catalogue->At(flags.profile);
    // An empty text means the profile can be used. Asking now ends the command before a worker is
    // started or the disc is read.
    if (const std::string why = ProfileUnavailableReason(profile); !why.empty()) {
        std::cerr << "clivora-cli convert: profile " << flags.profile << " cannot be used: " << why
                  << "\n";
        return 2;
    }
    // The first task's worker loads while the disc is read.
    media::StartSpareWorker(media::DefaultWorkerProgram());

    av_log_set_level(AV_LOG_QUIET);
    DVDPlugIn plugIn;
    if (!LoadPlugIn(plugIn)) return 2;
    const int count = plugIn.EnumTitle(flags.source);
    if (count <= 0) {
        std::printf("%s\n", kNoTitles);
        return 1;
    }
    // The lower bound was checked by the parser, but this one needs the count from the disc. Title
    // 3 becomes plug-in index 2 below.
    if (flags.title > count) {
        return ConvertUsage("no title " + std::to_string(flags.title) + " (the DVD has " +
                            std::to_string(count) + ")");
    }
    auto item = std::make_unique<SourceItem>();
    const int index = flags.title - 1;
    if (!plugIn.GetTitle(index, item->Title)) {
        std::printf("Title %d cannot be read\n", flags.title);
        return 1;
    }
    // A reference into the item, not a copy, so it is valid only as long as the item exists.
    const DvdTitle& title = item->Title;
    // Fills the item before the flags are applied, so that a flag overrides whatever is set here.
    // The length passed is that of the whole title; the probe may replace it with that of the
    // chapter range.
    FillItemFromTitle(*item, title, index, CleanVolumeLabel(plugIn.VolumeLabel(flags.source)),
                      title.Duration);

    // The choices of the DVD panel: chapter range, audio and subtitle stream.
    ItemOpenParams& open = item->OpenParams;
    open.FromChapter = flags.chapters ? flags.chapters->first : 1;
    open.ToChapter = flags.chapters ? flags.chapters->second : title.ChapterCount;
    // For a title with 12 chapters, 2-5 passes, while 0-3, 5-2 and 10-13 are refused. The check
    // also covers the default range, so a title that reports no chapters stops here as well.
    if (open.FromChapter < 1 || open.ToChapter < open.FromChapter ||
        open.ToChapter > title.ChapterCount) {
        return ConvertUsage("title " + std::to_string(flags.title) + " has chapters 1-" +
                            std::to_string(title.ChapterCount));
    }
    if (flags.audioId) {
        // Translates the stream id into its entry in the title, which is what ChooseDvdAudio
        // expects. A negative entry means the title has no such stream, and the command stops
        // rather than falling back to another one.
        const int entry = DvdAudioEntryOfId(title, *flags.audioId);
        if (entry < 0) return ConvertUsage("the title has no audio stream " + Hex(*flags.audioId));
        ChooseDvdAudio(*item, entry);
    }
    if (flags.subtitleId && *flags.subtitleId != 0) {
        const int entry = DvdSubtitleEntryOfId(title, *flags.subtitleId);
        if (entry < 0) {
            return ConvertUsage("the title has no subtitle stream " + Hex(*flags.subtitleId));
        }
        ChooseDvdSubtitle(*item, entry);
    }
    // The address below is made from `open`, so the chapter, stream and deinterlace choices must
    // all be in it by this point.
    open.Deinterlace = flags.deinterlace;

    // The item as loading the DVD makes it, with the range's own length. A
    // range whose first chapter does not open is probed as loading probes
    // the title, from the first chapter that opens.
    item->SourceFile = OpenDvdAddress(flags.source, open);
    media::FFDecoder probe;
    // Remembered because the fallback may open at a different chapter, in which case the probe's
    // length is not that of the requested range.
    const bool rangeOpens = probe.Open(item->SourceFile);
    if (rangeOpens) {
        probe.DecodeNextPicture();
    } else {
        ProbeDvdTitle(probe, flags.source, index, title);
    }
    const std::int64_t rangeUs = ApplyDvdProbe(*item, probe);
    // The measured length is used only if the range itself opened and the length is not negative;
    // otherwise the item keeps the one it had. The three fields change together: a range of 600
    // seconds sets the duration and the trim end to 600000000 and the text to match.
    if (rangeOpens && rangeUs >= 0) {
        item->DurationUs = rangeUs;
        item->DurationText = ClockText(rangeUs);
        item->TrimEndUs = rangeUs;
    }
    probe.Close();
    // The profile is applied before the panel is filled, because FillPanel receives the item and
    // the inputs below compare its OutAudioEncoder with the panel's entries.
    item->ApplyProfile(profile, flags.profile);
    const PanelFill fill = FillPanel(*catalogue, flags.profile, item.get());
    item->Checked = true;

    // Supplies what the window would read from its controls. The first encoder counts as selected
    // when the item's encoder is found at entry 0, and the folder of the settings is used only
    // when --output was not given.
    const BuildInputs window = MakeBuildInputs(
        {.VbrLevel = std::nullopt,
         .NormIndex = fill.Norm.ItemIndex,
         .FirstAudioEncoderSelected =
             PickEntry(fill.AudioEncoder.Entries, item->OutAudioEncoder) == 0},
        {.OutputFolder = flags.outputDir ? *flags.outputDir : SettingsStore(location).OutputDir(),
         .Merge = false,
         .DVDMode = true});

    // The title is converted by the run the window runs: the opening chapter
    // of the title first, then the batch of one.
    SourceItemList list;
    list.SetDVDMode(true);
    // `item` is null after this move, so later code has to reach the item through the list, as the
    // `started` handler does.
    list.Append(std::move(item));
    ConversionRun run(list, (location.programDir / "Data" / "oldfilm.dat").string());
    RunEvents events;
    events.notice = [&](const BatchNotice& notice) {
        if (notice.kind == BatchNotice::NoOutput) {
            std::printf("Title %d: %s\n", flags.title, notice.text.c_str());
        } else {
            std::printf("%s\n", notice.text.c_str());
        }
        // Standard output is normally buffered in full when it goes to a file or pipe; flushing
        // makes the message appear while the conversion is still running.
        std::fflush(stdout);
    };
    events.started = [&](int, int) {
        const std::optional<media::TaskOutput> output = run.Encoder().OutputSettings(0);
        std::printf("Converting %s\n  to %s\n", list.Get(0).SourceFile.c_str(),
                    output ? output->name.c_str() : "");
        std::fflush(stdout);
    };
    // Written by the `taskEnded` handler through a reference and read after the run, so it must be
    // declared outside the handler.
    TaskResult result;
    events.taskEnded = [&](const TaskResult& ended) { result = ended; };
    run.SetEvents(events);
    CatchStopSignals();
    // A return of 0 ends the command with status 1 before `result` is looked at.
    if (run.RunToEnd(window, RunOptions{.DvdSource = flags.source}, StopRequested, nullptr) == 0) {
        return 1;
    }
    if (result.outcome == ItemOutcome::Failed) {
        std::printf("Title %s can not be convert: %s\n", result.outputFile.c_str(),
                    result.error.c_str());
        return 1;
    }
    // Failure was handled above with its error text, so every other outcome except Finished is
    // reported as a stop. Both give status 1.
    if (result.outcome != ItemOutcome::Finished) {
        std::printf("stopped\n");
        return 1;
    }
    std::printf("finished %s\n", result.outputFile.c_str());
    // Called after the success line; whatever it reports, the status stays 0.
    SayIfShorter(result.outputFile, result.end);
    return 0;
}

}  // namespace clivora::cli
