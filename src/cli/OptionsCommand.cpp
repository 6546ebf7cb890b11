/*
 * Turns command-line words into encoder settings and then either prints those settings or runs the
 * conversion. Both commands take the same path: the words become a Flags value, the catalogue
 * gives the profile, a probe of the file yields a SourceItem, and the flags are applied to that
 * item before anything is built from it. A problem with the arguments travels as a thrown
 * UsageError, which the two public functions turn into an exit status. The convert path puts its
 * items in a list, hands that list to a ConversionRun and learns what happened through event
 * callbacks. Those callbacks share one table of entries, from which the final count and exit
 * status are taken.
 */
#include "OptionsCommand.h"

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
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <type_traits>

#include "BatchRule.h"
#include "BatchRunner.h"
#include "Catalogue.h"
#include "CommandBuilder.h"
#include "ConversionRun.h"
#include "EffectFlags.h"
#include "Encoder.h"
#include "EngineWorker.h"
#include "FileProbe.h"
#include "OutputName.h"
#include "PanelValues.h"
#include "Progress.h"
#include "RunInputs.h"
#include "Settings.h"
#include "TextFormats.h"
#include "ThreadPriority.h"

namespace clivora::cli {
namespace {

// ---------------------------------------------------------------- fields

bool ParseField(const std::string& text, std::string& out) {
    // Any text is a valid string, the empty one included, so this overload cannot fail; it exists
    // so that the setter templates below can treat text fields like all others.
    out = text;
    return true;
}

// Only these four spellings count, in lower case; "True" or "yes" is refused and leaves the field
// as it was. Because bool is also an integral type, this plain overload must exist beside the
// integer template: overload resolution prefers it, and std::from_chars has no form for bool.
bool ParseField(const std::string& text, bool& out) {
    if (text == "1" || text == "true") {
        out = true;
    } else if (text == "0" || text == "false") {
        out = false;
    } else {
        return false;
    }
    return true;
}

bool ParseField(const std::string& text, double& out) {
    // NaN is passed as the fallback because no usable number equals it, so 0 and negative values
    // stay valid input. The field is written only after this test.
    const double value = ParseDecimal(text, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(value)) return false;
    out = value;
    return true;
}

template <typename T>
requires std::is_integral_v<T>
bool ParseField(const std::string& text, T& out) {
    // Parsing goes into a local, so a refused text leaves the field unchanged. std::from_chars
    // skips no spaces and takes no plus sign, and it reports a number that does not fit T, so
    // "3000000000" fails for a 32-bit signed field.
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both halves are needed: "12x" converts without an error but stops at the x, so the end
    // pointer must also have reached the end of the text. Empty text fails through the error code.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

// Comma-separated integers into a fixed number of fields.
template <std::size_t N>
bool ParseIntegers(const std::string& text, std::array<std::int32_t*, N> fields) {
    // The numbers are collected here first and copied to the fields only after the last one has
    // parsed, so a bad list never leaves some fields changed and others not.
    std::array<std::int32_t, N> values{};
    std::size_t start = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t comma = text.find(',', start);
        // A comma must follow each number but the last, and none may follow the last. With four
        // fields, "1,2,3" fails at the third number because its comma is missing, and "1,2,3,4,5"
        // fails at the fourth because one is present.
        if ((i + 1 < N) == (comma == std::string::npos)) return false;
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!ParseField(part, values[i])) return false;
        // After the last number comma is npos and this wraps to 0, which does no harm because the
        // loop ends there.
        start = comma + 1;
    }
    for (std::size_t i = 0; i < N; ++i) *fields[i] = values[i];
    return true;
}

// Writes a field from its text; returns why it cannot, empty when written.
using FieldSetter = std::function<std::string(SourceItem&, const std::string&)>;

// Shared by the setter templates below as the reason for a failed parse; a range failure gives its
// own text instead.
constexpr const char* kUnreadable = "not a value of the field's type";

// Builds a setter for a direct member. It captures the pointer to member, not an item, so one
// setter serves every SourceItem it is called with. ParseField is chosen by the member's type and
// can write straight into the item, since it changes nothing on failure.
template <typename T>
FieldSetter Member(T SourceItem::*member) {
    return [member](SourceItem& item, const std::string& text) {
        return ParseField(text, item.*member) ? std::string() : kUnreadable;
    };
}

// A member whose value must also keep the catalogue's range for it.
template <typename T, typename Check>
FieldSetter InRange(T SourceItem::*member, Check problem) {
    return [member, problem](SourceItem& item, const std::string& text) {
        T value{};
        // The explicit std::string gives both return statements of the lambda the same type, which
        // return type deduction requires.
        if (!ParseField(text, value)) return std::string(kUnreadable);
        std::string why = problem(value);
        // The value reaches the item only when the check returned an empty reason; otherwise the
        // item keeps its old value and the reason goes back to the caller.
        if (why.empty()) item.*member = value;
        return why;
    };
}

// The same as Member for a field one level down: the outer pointer selects the struct inside the
// item and the inner one the field in that struct, so Title.Width is reached as
// (item.*Title).*Width.
template <typename S, typename T>
FieldSetter Nested(S SourceItem::*outer, T S::*inner) {
    return [outer, inner](SourceItem& item, const std::string& text) {
        return ParseField(text, (item.*outer).*inner) ? std::string() : kUnreadable;
    };
}

// Every scalar field of an item that --set can write, by its own name.
const std::vector<std::pair<std::string, FieldSetter>>& Fields() {
    // Built once, on the first call, and never changed afterwards, so the pointers that FindField
    // hands out stay valid until the program ends. A field missing from this table is refused by
    // --set as unknown.
    static const std::vector<std::pair<std::string, FieldSetter>> fields = {
        {"Title.Duration", Nested(&SourceItem::Title, &DvdTitle::Duration)},
        {"Title.Width", Nested(&SourceItem::Title, &DvdTitle::Width)},
        {"Title.Height", Nested(&SourceItem::Title, &DvdTitle::Height)},
        {"Title.Aspect", Nested(&SourceItem::Title, &DvdTitle::Aspect)},
        {"Title.AudioCount", Nested(&SourceItem::Title, &DvdTitle::AudioCount)},
        {"Title.SubtitleCount", Nested(&SourceItem::Title, &DvdTitle::SubtitleCount)},
        {"Title.ChapterCount", Nested(&SourceItem::Title, &DvdTitle::ChapterCount)},
        {"OpenParams.TitleNumber", Nested(&SourceItem::OpenParams, &ItemOpenParams::TitleNumber)},
        {"OpenParams.FromChapter", Nested(&SourceItem::OpenParams, &ItemOpenParams::FromChapter)},
        {"OpenParams.ToChapter", Nested(&SourceItem::OpenParams, &ItemOpenParams::ToChapter)},
        {"OpenParams.AudioID", Nested(&SourceItem::OpenParams, &ItemOpenParams::AudioID)},
        {"OpenParams.SubtitleID", Nested(&SourceItem::OpenParams, &ItemOpenParams::SubtitleID)},
        {"OpenParams.AudioChannels",
         Nested(&SourceItem::OpenParams, &ItemOpenParams::AudioChannels)},
        {"OpenParams.Deinterlace", Nested(&SourceItem::OpenParams, &ItemOpenParams::Deinterlace)},
        {"DurationText", Member(&SourceItem::DurationText)},
        {"OutputName", Member(&SourceItem::OutputName)},
        {"Checked", Member(&SourceItem::Checked)},
        {"AudioIndex", Member(&SourceItem::AudioIndex)},
        {"SubtitleIndex", Member(&SourceItem::SubtitleIndex)},
        {"SourceFile", Member(&SourceItem::SourceFile)},
        {"SourceSizeText", Member(&SourceItem::SourceSizeText)},
        {"ProfileName", Member(&SourceItem::ProfileName)},
        {"OutputSizeText", Member(&SourceItem::OutputSizeText)},
        {"StateText", Member(&SourceItem::StateText)},
        {"DurationUs", Member(&SourceItem::DurationUs)},
        {"ProfileIndex", Member(&SourceItem::ProfileIndex)},
        {"SourceWidth", Member(&SourceItem::SourceWidth)},
        {"SourceHeight", Member(&SourceItem::SourceHeight)},
        {"OutExtension", InRange(&SourceItem::OutExtension, ExtensionProblem)},
        {"OutWidth", InRange(&SourceItem::OutWidth,
                             [](std::int32_t v) { return PictureSizeProblem("width", v); })},
        {"OutHeight", InRange(&SourceItem::OutHeight,
                              [](std::int32_t v) { return PictureSizeProblem("height", v); })},
        {"OutAspect", Member(&SourceItem::OutAspect)},
        {"Progress", Member(&SourceItem::Progress)},
        {"PositionUs", Member(&SourceItem::PositionUs)},
        {"TotalUs", Member(&SourceItem::TotalUs)},
        {"ElapsedUs", Member(&SourceItem::ElapsedUs)},
        {"StatusLine", Member(&SourceItem::StatusLine)},
        {"SourceFormat", Member(&SourceItem::SourceFormat)},
        {"SourceBitRate", Member(&SourceItem::SourceBitRate)},
        {"SourceFrameRate", Member(&SourceItem::SourceFrameRate)},
        {"SourceSampleRate", Member(&SourceItem::SourceSampleRate)},
        {"SourceAudioBitRate", Member(&SourceItem::SourceAudioBitRate)},
        {"SourceChannels", Member(&SourceItem::SourceChannels)},
        {"SourceAspectText", Member(&SourceItem::SourceAspectText)},
        {"SourceAudioCodec", Member(&SourceItem::SourceAudioCodec)},
        {"SourceVideoCodec", Member(&SourceItem::SourceVideoCodec)},
        {"OutVideoBitRate",
         InRange(&SourceItem::OutVideoBitRate,
                 [](std::int64_t v) { return BitRateProblem("video bit rate", v); })},
        {"OutFrameRate", InRange(&SourceItem::OutFrameRate, FrameRateProblem)},
        {"OutSampleRate", Member(&SourceItem::OutSampleRate)},
        {"OutAudioBitRate",
         InRange(&SourceItem::OutAudioBitRate,
                 [](std::int64_t v) { return BitRateProblem("audio bit rate", v); })},
        {"OutChannels", Member(&SourceItem::OutChannels)},
        {"OutAudioEncoder", Member(&SourceItem::OutAudioEncoder)},
        {"OutVideoEncoder", Member(&SourceItem::OutVideoEncoder)},
        {"OutNorm", Member(&SourceItem::OutNorm)},
        {"Volume", Member(&SourceItem::Volume)},
        {"HasEffects", Member(&SourceItem::HasEffects)},
        {"Effects",
         [](SourceItem& item, const std::string& text) {
             // Collects the address of every effect slot so that ParseIntegers can fill them all
             // or none. The text must therefore hold exactly kEffectCount numbers; a shorter list
             // is refused rather than padded.
             std::array<std::int32_t*, kEffectCount> fields{};
             for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = &item.Effects[i];
             return ParseIntegers(text, fields) ? std::string()
                                                : "not " + std::to_string(kEffectCount) +
                                                      " whole numbers separated by commas";
         }},
        {"TrimStartUs", Member(&SourceItem::TrimStartUs)},
        {"TrimEndUs", Member(&SourceItem::TrimEndUs)},
        {"CropActive", Member(&SourceItem::CropActive)},
        {"CropRect",
         [](SourceItem& item, const std::string& text) {
             // The order is left, right, top, bottom, the same as for --crop. Unlike --crop, this
             // does not switch CropActive on; that takes its own --set.
             CropEdges& r = item.CropRect;
             return ParseIntegers<4>(text, {&r.Left, &r.Right, &r.Top, &r.Bottom})
                        ? std::string()
                        : "not 4 whole numbers separated by commas";
         }},
        {"CropRect.Left", Nested(&SourceItem::CropRect, &CropEdges::Left)},
        {"CropRect.Right", Nested(&SourceItem::CropRect, &CropEdges::Right)},
        {"CropRect.Top", Nested(&SourceItem::CropRect, &CropEdges::Top)},
        {"CropRect.Bottom", Nested(&SourceItem::CropRect, &CropEdges::Bottom)},
        {"CropState.CropScaleX", Nested(&SourceItem::CropState, &CropSettings::CropScaleX)},
        {"CropState.CropScaleY", Nested(&SourceItem::CropState, &CropSettings::CropScaleY)},
    };
    return fields;
}

// Compares whole names with case, so "outwidth" is not found. Null means there is no such field;
// ParseFlags relies on that to refuse a name early.
const FieldSetter* FindField(std::string_view name) {
    for (const auto& [fieldName, setter] : Fields()) {
        if (fieldName == name) return &setter;
    }
    return nullptr;
}

// ---------------------------------------------------------------- flags

struct Flags {
    // Negative means not given. ParseFlags accepts no negative index from the user, so the value
    // cannot be confused with a real choice.
    int profile = -1;
    std::vector<std::string> files;
    // Position in the list Highest, Medium, Lowest, so 0 is Highest; empty when the flag was not
    // given.
    std::optional<int> vbrLevel;
    std::optional<int> normIndex;  // the profile's norm when not given
    std::optional<std::string> outputDir;
    bool dvdMode = false;
    bool merge = false;
    bool json = false;
    int batchIndex = 0;                       // 0 "Auto", n: n tasks at once
    int priority = media::FFEncoder::Normal;  // 0 idle .. 5 highest
    // Start and end in microseconds, with 0 <= start <= end as checked by ParseTrim.
    std::optional<std::pair<std::int64_t, std::int64_t>> trimUs;
    std::optional<CropEdges> crop;
    // Kept in the order given and applied in that order, so when a field is named twice the later
    // value wins.
    std::vector<std::pair<std::string, std::string>> sets;  // field, value
    std::vector<std::string> effects;                       // NAME=VALUE
    std::optional<int> audioTrack;                          // 1-based among the audio streams
    std::optional<int> subtitleTrack;         // 1-based among the subtitle streams, burned in
    std::optional<std::string> subtitleFile;  // a subtitle file burned in
};

// A usage error; the text says which argument.
struct UsageError {
    std::string text;
};

// Returns the position of the word in the list, or -1. Some callers only ask whether the word is
// there, but others store the position as the setting itself, so reordering their names would
// change what a flag means.
int IndexOf(std::string_view word, std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* name : names) {
        if (word == name) return i;
        ++i;
    }
    return -1;
}

std::int64_t SecondsToUs(double seconds) {
    // Rounds instead of cutting off, because a decimal fraction times a million can land just
    // below the whole number it stands for. 1.5 seconds gives 1500000.
    return static_cast<std::int64_t>(RoundHalfEven(seconds * 1000000.0));
}

std::optional<std::pair<std::int64_t, std::int64_t>> ParseTrim(const std::string& text) {
    // The search starts at the second character so that a leading minus belongs to the number and
    // is not taken for the separator. "-5-10" thus splits into -5 and 10 and is refused below as a
    // negative start, while "90-120.5" gives 90000000 and 120500000.
    const std::size_t dash = text.find('-', 1);
    if (dash == std::string::npos) return std::nullopt;
    double start = 0, end = 0;
    // Both halves must be numbers, so an open range such as "90-" is refused. Equal start and end
    // are accepted.
    if (!ParseField(text.substr(0, dash), start) || !ParseField(text.substr(dash + 1), end) ||
        start < 0 || end < start) {
        return std::nullopt;
    }
    return std::make_pair(SecondsToUs(start), SecondsToUs(end));
}

// Selects the flags that differ: --json is accepted only for Options, while --batch and --priority
// take their value only for Convert.
enum class Command { Options, Convert };

// Reads the flags of "options" or "convert"; throws UsageError.
Flags ParseFlags(const std::vector<std::string>& args, Command command) {
    const bool convert = command == Command::Convert;
    Flags flags;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty word and a single "-" count as files, as does everything after "--". A file
        // whose name starts with a dash has to come after "--", or it is read as an option.
        if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
            flags.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        // Decides whether the next word is consumed as a value. A flag that takes one must be
        // listed here as well as handled in the chain below; without this entry its branch would
        // see an empty value and the real one would be read as a file.
        const bool takesValue = IndexOf(arg, {"--profile", "--vbr", "--norm", "--output", "--trim",
                                              "--crop", "--set", "--effect", "--audio-track",
                                              "--subtitle-track", "--subtitle-file"}) >= 0 ||
                                (convert && IndexOf(arg, {"--batch", "--priority"}) >= 0);
        if (takesValue && i + 1 >= args.size()) throw UsageError{arg + " needs a value"};
        // Moves past the value whatever it looks like, so in "--output --merge" the folder is
        // "--merge" and no merging is switched on.
        const std::string value = takesValue ? args[++i] : std::string();
        if (arg == "--profile") {
            int index = -1;
            if (!ParseField(value, index) || index < 0) throw UsageError{"bad profile " + value};
            flags.profile = index;
        } else if (arg == "--vbr") {
            const int level = IndexOf(value, {"Highest", "Medium", "Lowest"});
            if (level < 0) throw UsageError{"bad --vbr " + value};
            flags.vbrLevel = level;
        } else if (arg == "--norm") {
            const int norm = IndexOf(value, {"Auto", "PAL", "NTSC"});
            if (norm < 0) throw UsageError{"bad --norm " + value};
            flags.normIndex = norm;
        } else if (arg == "--output") {
            flags.outputDir = value;
        } else if (arg == "--trim") {
            flags.trimUs = ParseTrim(value);
            if (!flags.trimUs) throw UsageError{"bad --trim " + value + " (START-END in seconds)"};
        } else if (arg == "--crop") {
            CropEdges edges;
            // The count is spelled out because it cannot be deduced from a braced list.
            if (!ParseIntegers<4>(value, {&edges.Left, &edges.Right, &edges.Top, &edges.Bottom})) {
                throw UsageError{"bad --crop " + value + " (LEFT,RIGHT,TOP,BOTTOM)"};
            }
            flags.crop = edges;
        } else if (arg == "--set") {
            // Splits at the first equals sign, so the value may hold more of them:
            // "OutputName=a=b" sets OutputName to "a=b". An empty value is passed on too, and the
            // field's type decides whether it is acceptable.
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos) throw UsageError{"bad --set " + value};
            const std::string field = value.substr(0, equals);
            // Only the name is checked at this point. The value is tested when PrepareItem writes
            // it to an item.
            if (FindField(field) == nullptr) throw UsageError{"unknown field " + field};
            flags.sets.emplace_back(field, value.substr(equals + 1));
        } else if (arg == "--effect") {
            SourceItem probe;  // checks name and range now, so a typo stops before any work
            std::string error;
            if (!effects::ApplyEffectFlag(probe, value, error)) throw UsageError{error};
            flags.effects.push_back(value);
        } else if (arg == "--audio-track" || arg == "--subtitle-track") {
            int number = 0;
            // The number stays 1-based in the flags. Whether the file has such a track can only be
            // known after probing, so ChooseTracks checks the upper end.
            if (!ParseField(value, number) || number < 1) {
                throw UsageError{"bad " + arg + " " + value + " (1 for the first track)"};
            }
            (arg == "--audio-track" ? flags.audioTrack : flags.subtitleTrack) = number;
        } else if (arg == "--subtitle-file") {
            // The overload with an error code does not throw, so a path that cannot be examined is
            // reported like one that is no file.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(value, ec)) {
                throw UsageError{"no subtitle file " + value};
            }
            // The option text holds the filter chain in double quotes.
            if (value.find('"') != std::string::npos) {
                throw UsageError{"a subtitle file name cannot hold a double quote: " + value};
            }
            flags.subtitleFile = value;
        } else if (arg == "--dvd-mode") {
            flags.dvdMode = true;
        } else if (arg == "--batch") {
            int count = -1;
            if (value == "auto" || value == "Auto") {
                count = 0;
            } else if (!ParseField(value, count) || count < 0 || count > kAutoBatchTasks) {
                // A failed parse leaves count at -1, but the parse result itself already leads
                // here. Both "auto" and 0 end up as 0.
                throw UsageError{"bad --batch " + value + " (auto or 0..10, 0 = auto)"};
            }
            flags.batchIndex = count;
        } else if (arg == "--priority") {
            int priority = -1;
            if (!ParseField(value, priority) || priority < media::FFEncoder::Idle ||
                priority > media::FFEncoder::Highest) {
                throw UsageError{"bad --priority " + value + " (0 idle .. 5 highest)"};
            }
            flags.priority = priority;
        } else if (arg == "--merge") {
            flags.merge = true;
        } else if (arg == "--json" && !convert) {
            flags.json = true;
        } else {
            throw UsageError{"unknown option " + arg};
        }
    }
    // Tested after the loop because flags and files may come in any order.
    if (flags.profile < 0) throw UsageError{"--profile is required"};
    if (flags.files.empty()) throw UsageError{"no file given"};
    return flags;
}

int Usage(const char* command, const std::string& reason) {
    return ShowUsageError(command, reason);
}

// ---------------------------------------------------------------- setting up items

// The catalogue beside the program, with the profile index checked.
std::optional<ProfileCatalogue> LoadCatalogue(int profile, std::string& error) {
    // The catalogue is looked up in the program's own folder, so the working directory does not
    // matter.
    const auto file = ProgramLocation::ForRunningProgram().programDir / "format.dat";
    try {
        ProfileCatalogue catalogue = ProfileCatalogue::Load(file);
        // Only the upper end needs a test, since ParseFlags has refused negative indexes. This
        // failure and an unreadable catalogue both return nothing with error filled in, and the
        // callers report either as a usage error.
        if (profile > catalogue.HighestIndex()) {
            error = "no profile " + std::to_string(profile) + " (the catalogue has " +
                    std::to_string(catalogue.Count()) + ")";
            return std::nullopt;
        }
        return catalogue;
    } catch (const CatalogueError& e) {
        error = e.what();
        return std::nullopt;
    }
}

// Everything the window would hold for a build: the item after the panel was
// filled for it and the user's changes, and the window's choices.
BuildInputs WindowInputs(const Flags& flags, const OutputProfile& profile, bool firstAudioEncoder) {
    // Flags that were given win. Otherwise the norm comes from the profile and the folder from the
    // stored settings, which are consulted only when --output is absent.
    return MakeBuildInputs(
        {.VbrLevel = flags.vbrLevel,
         .NormIndex = flags.normIndex.value_or(profile.Norm),
         .FirstAudioEncoderSelected = firstAudioEncoder},
        {.OutputFolder = flags.outputDir
                             ? *flags.outputDir
                             : SettingsStore(ProgramLocation::ForRunningProgram()).OutputDir(),
         .Merge = flags.merge,
         .DVDMode = flags.dvdMode});
}

// The audio track converted and the subtitles burned in, as the panel's
// Language and Subtitle selectors would choose them.
void ChooseTracks(SourceItem& item, const Flags& flags) {
    const std::string file = std::filesystem::path(item.SourceFile).filename().string();
    if (flags.audioTrack) {
        const auto count = static_cast<int>(item.AudioTracks.size());
        if (*flags.audioTrack > count) {
            throw UsageError{file + " has no audio track " + std::to_string(*flags.audioTrack) +
                             " (it has " + std::to_string(count) + ")"};
        }
        // From the 1-based number of the flag to the 0-based position in AudioTracks: track 1
        // becomes index 0.
        item.AudioIndex = *flags.audioTrack - 1;
    }
    if (flags.subtitleTrack) {
        const auto& tracks = item.SubtitleTracks;
        // Matches on the track's own number and skips entries that carry a file name, because the
        // flag counts only streams inside the source. The position found can therefore differ from
        // the number asked for.
        const auto found = std::find_if(tracks.begin(), tracks.end(), [&](const FileTrack& t) {
            return t.File.empty() && t.Number == *flags.subtitleTrack;
        });
        if (found == tracks.end()) {
            throw UsageError{file + " has no subtitle track " +
                             std::to_string(*flags.subtitleTrack)};
        }
        // Selector values are list positions plus 2, so the first entry of SubtitleTracks is 2 and
        // the third is 4.
        item.SubtitleIndex = 2 + static_cast<std::int32_t>(found - tracks.begin());
    }
    if (flags.subtitleFile) {
        FileTrack track;
        track.File = *flags.subtitleFile;
        // The extension includes its dot, so "film.srt" gives ".srt".
        track.Codec = std::filesystem::path(track.File).extension().string();
        item.SubtitleTracks.push_back(track);
        // The same numbering as above, seen from the end: the new entry is the last, at size - 1,
        // and adding 2 gives size + 1. With two tracks already there the size is now 3 and the
        // index 4. Coming after --subtitle-track, this choice wins when both flags are given.
        item.SubtitleIndex = 1 + static_cast<std::int32_t>(item.SubtitleTracks.size());
    }
}

// Fills the panel for the item as adding a file does, then applies the
// flags' changes. Returns whether the audio encoder selector shows its first
// entry for the item's choice.
bool PrepareItem(SourceItem& item, ProfileCatalogue& catalogue, int profile, const Flags& flags) {
    // Has to come first, because the flags below are meant to override what the fill put into the
    // item.
    const PanelFill fill = FillPanel(catalogue, profile, &item);
    if (flags.trimUs) {
        item.TrimStartUs = flags.trimUs->first;
        item.TrimEndUs = flags.trimUs->second;
    }
    if (flags.crop) {
        item.CropRect = *flags.crop;
        item.CropActive = true;
    }
    for (const std::string& effect : flags.effects) {
        std::string error;
        if (!effects::ApplyEffectFlag(item, effect, error)) throw UsageError{error};
    }
    ChooseTracks(item, flags);
    // Applied last, so --set overrides every other flag: "--crop 8,8,0,0 --set CropActive=0" keeps
    // the rectangle but leaves cropping off.
    for (const auto& [field, value] : flags.sets) {
        // FindField cannot return null here, because ParseFlags accepted only names it had found.
        if (const std::string why = (*FindField(field))(item, value); !why.empty()) {
            throw UsageError{"bad value for " + field + ": " + value + " (" + why + ")"};
        }
    }
    // Asked after the --set changes because they may replace OutAudioEncoder; asking earlier would
    // describe the fill's choice instead of the final one.
    return PickEntry(fill.AudioEncoder.Entries, item.OutAudioEncoder) == 0;
}

// ---------------------------------------------------------------- options

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// A missing output is written as null, so the "output" key is present in either case. Names and
// option strings go through JsonString because they may hold quotes or backslashes.
void PrintJson(const InputOptions& input, const std::optional<OutputOptions>& output,
               int threadDemand) {
    std::cout << "{\"input\": {\"file\": " << JsonString(input.FileName)
              << ", \"options\": " << JsonString(input.Options) << "},\n \"output\": ";
    if (output) {
        std::cout << "{\"file\": " << JsonString(output->FileName)
                  << ", \"options\": " << JsonString(output->Options)
                  << ", \"videoInputHook\": " << (output->VideoInputHook ? "true" : "false")
                  << ", \"videoOutputHook\": " << (output->VideoOutputHook ? "true" : "false")
                  << ", \"join\": " << (output->Join ? "true" : "false") << "}";
    } else {
        std::cout << "null";
    }
    std::cout << ",\n \"threadDemand\": " << threadDemand << "}\n";
}

void PrintText(const InputOptions& input, const std::optional<OutputOptions>& output,
               int threadDemand) {
    std::cout << "input         " << input.FileName << "\n"
              << "  options     \"" << input.Options << "\"\n";
    if (!output) {
        std::cout << "output        none (the profile produces no output)\n";
    } else {
        std::cout << "output        " << output->FileName << "\n"
                  << "  options     \"" << output->Options << "\"\n"
                  << "  hooks       video input " << YesNo(output->VideoInputHook)
                  << ", video output " << YesNo(output->VideoOutputHook) << "\n"
                  << "  join        " << YesNo(output->Join) << "\n";
    }
    std::cout << "thread demand " << threadDemand << "\n";
}

// ---------------------------------------------------------------- convert

enum class Outcome { Pending, Finished, Failed };

// One for each file on the command line, skipped ones included, so the final count covers all that
// was asked for. An entry that is Failed stays Failed.
struct Entry {
    std::string file;
    std::string outputFile;
    Outcome outcome = Outcome::Pending;
};

// The engine's output record for the builder's settings.
void Say(const std::string& text) {
    // The text is passed as an argument, not as the format, so a percent sign in a file name is
    // printed as it is. The flush lets progress appear at once even when the output goes to a
    // pipe.
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace

int RunOptionsCommand(const std::vector<std::string>& args) {
    Flags flags;
    try {
        flags = ParseFlags(args, Command::Options);
    } catch (const UsageError& e) {
        return Usage("options", e.text);
    }
    // ParseFlags allows any number of files from one up, so the limit for this command is set
    // here.
    if (flags.files.size() != 1) return Usage("options", "give exactly one file");
    if (!InputsReadable("options", flags.files)) return 1;

    std::string error;
    std::optional<ProfileCatalogue> catalogue = LoadCatalogue(flags.profile, error);
    if (!catalogue) return Usage("options", error);
    // An own copy, independent of the catalogue, which PrepareItem later receives as a non-const
    // reference.
    const OutputProfile profile = catalogue->At(flags.profile);

    // Keeps FFmpeg's own log messages out of the command's output; it is set before the probe
    // opens the file.
    av_log_set_level(AV_LOG_QUIET);
    const std::string& file = flags.files.front();
    ProbeResult probe = ProbeFile(file, profile, flags.profile, 0);
    if (!probe.Accepted()) {
        std::cerr << file << ": skipped (" << probe.SkipReason << ")\n";
        return 1;
    }
    // Refers to the item held by probe, so probe must live as long as item is used. The item may
    // be dereferenced only because Accepted was tested above.
    SourceItem& item = *probe.Item;
    bool firstAudioEncoder = true;
    try {
        firstAudioEncoder = PrepareItem(item, *catalogue, flags.profile, flags);
    } catch (const UsageError& e) {
        return Usage("options", e.text);
    }

    const BuildInputs window = WindowInputs(flags, profile, firstAudioEncoder);
    int threadDemand = 0;
    std::optional<OutputOptions> output;
    try {
        output = BuildOutputOptions(item, window, threadDemand);
    } catch (const OutputNameError& e) {
        std::cerr << "clivora-cli options: " << e.what() << "\n";
        return 1;
    }
    // The output is built first and its write-back applied to the item before the input options
    // are built from that same item. Swapping the two would compute the input options from values
    // not yet updated.
    if (output) ApplyWriteBack(item, output->WriteBack);
    const InputOptions input = BuildInputOptions(item);
    flags.json ? PrintJson(input, output, threadDemand) : PrintText(input, output, threadDemand);
    return 0;
}

int RunConvertCommand(const std::vector<std::string>& args) {
    Flags flags;
    try {
        flags = ParseFlags(args, Command::Convert);
    } catch (const UsageError& e) {
        return Usage("convert", e.text);
    }
    if (!InputsReadable("convert", flags.files)) return 1;
    std::string error;
    std::optional<ProfileCatalogue> catalogue = LoadCatalogue(flags.profile, error);
    if (!catalogue) return Usage("convert", error);
    const OutputProfile profile = catalogue->At(flags.profile);
    // Stops before the process priority is changed or a worker is started.
    if (const std::string why = ProfileUnavailableReason(profile); !why.empty()) {
        std::cerr << "clivora-cli convert: profile " << flags.profile << " cannot be used: " << why
                  << "\n";
        return 2;
    }
    // The command does nothing but the conversion: all of it, from probing
    // the files on, runs at the chosen priority.
    media::ApplyProcessPriority(flags.priority);
    av_log_set_level(AV_LOG_QUIET);
    // The first task's worker is ready while the files are probed, and is
    // already opening the first of them.
    media::ForkSpareWorker(media::DefaultWorkerProgram(),
                           EngineWorkerSetUp(ProgramLocation::ForRunningProgram().programDir),
                           flags.files.empty() ? std::string() : flags.files.front());

    // Adding the files: each accepted file becomes the next item of the list.
    SourceItemList list;
    list.SetDVDMode(flags.dvdMode);
    std::vector<Entry> entries;
    // Needed because a skipped file gets an entry but no item, so the two numberings drift apart.
    // If the first of two files is skipped, list position 0 belongs to entry 1.
    std::vector<std::size_t> entryOfItem;  // list position -> entry
    std::set<std::string> probed;          // the files just opened to probe them
    bool firstAudioEncoder = true;
    for (const std::string& file : flags.files) {
        Entry entry;
        entry.file = file;
        // The current count is the position this file will take if it is accepted; skipped files
        // leave no gap.
        ProbeResult probe = ProbeFile(file, profile, flags.profile, list.Count());
        if (!probe.Accepted()) {
            Say(file + ": skipped (" + probe.SkipReason + ")");
            entry.outcome = Outcome::Failed;
        } else {
            try {
                // Overwritten for each accepted file, so the value used for the whole run is that
                // of the last one.
                firstAudioEncoder = PrepareItem(*probe.Item, *catalogue, flags.profile, flags);
            } catch (const UsageError& e) {
                // A flag that does not suit one file, such as a track it lacks, ends the command
                // before any conversion starts, even if earlier files were accepted.
                return Usage("convert", e.text);
            }
            // The size before the entry is pushed is the index it will get below. This line and
            // the Append must stay paired, or entryOf would point to the wrong file.
            entryOfItem.push_back(entries.size());
            probed.insert(file);
            list.Append(std::move(probe.Item));
        }
        entries.push_back(std::move(entry));
    }
    // The references it returns stay valid because entries no longer grows after the loop above.
    auto entryOf = [&](int position) -> Entry& {
        return entries[entryOfItem[static_cast<std::size_t>(position)]];
    };

    // The run, as the window runs it: one task per item in list order, or
    // with --merge one task that joins every item into one output.
    ConversionRun run(
        list, (ProgramLocation::ForRunningProgram().programDir / "Data" / "oldfilm.dat").string());
    // The files were opened a moment ago to probe them; opening them again
    // before the start would only delay it. Their option strings are still read.
    run.SetInputCheck([&probed](const media::TaskInput& input, const std::atomic<bool>* stop) {
        return probed.contains(input.name) ? media::CheckInputOptions(input.options)
                                           : media::CheckInput(input, stop);
    });
    RunEvents events;
    events.notice = [&](const BatchNotice& notice) {
        // A negative position marks a notice about the run as a whole, which has no entry to name
        // or to mark as failed.
        Say(notice.position < 0 ? notice.text : entryOf(notice.position).file + ": " + notice.text);
        if (notice.position >= 0) entryOf(notice.position).outcome = Outcome::Failed;
    };
    events.started = [&](int tasks, int atOnce) {
        // The entries each task converts: one, or every merged one.
        for (int task = 0; task < tasks; ++task) {
            // This is the planned name. With --merge every entry of the task gets the same one; it
            // is shown if the task fails and replaced if it finishes.
            const std::string outputFile = run.Encoder().OutputSettings(task)->name;
            for (const int position : run.Plan().itemsOfTask[static_cast<std::size_t>(task)]) {
                entryOf(position).outputFile = outputFile;
            }
        }
        Say("Running " + std::to_string(tasks) + " task(s), " + std::to_string(atOnce) +
            " at once");
    };
    events.taskEnded = [&](const TaskResult& result) {
        for (const int position : result.positions) {
            Entry& entry = entryOf(position);
            // A notice has already reported this entry, so it is neither printed again nor turned
            // back into a success.
            if (entry.outcome == Outcome::Failed) continue;
            if (result.outcome == ItemOutcome::Finished) {
                entry.outcome = Outcome::Finished;
                // Another run may have taken the planned name meanwhile.
                entry.outputFile = result.outputFile;
                Say(entry.file + ": finished " + entry.outputFile);
                SayIfShorter(entry.outputFile, result.end);
            } else {
                entry.outcome = Outcome::Failed;
                // A stopped task is recorded as Failed too, so it counts against the exit status;
                // only the message tells the two apart.
                Say(entry.file + ": " +
                    (result.outcome == ItemOutcome::Failed
                         ? "Title " + entry.outputFile + " can not be convert: " + result.error
                         : std::string("stopped")));
            }
        }
    };
    std::string shorterOutputs;
    // Kept until the run is over so that the warning can be printed after the final count.
    events.runEnded = [&](const RunSummary& summary) { shorterOutputs = summary.shorterOutputs; };
    run.SetEvents(events);

    // Installed before the run starts, since RunToEnd is given StopRequested to learn of a stop.
    CatchStopSignals();
    RunOptions options;
    options.BatchIndex = flags.batchIndex;
    options.Priority = flags.priority;
    const BuildInputs window = WindowInputs(flags, profile, firstAudioEncoder);
    const auto everySecond = [&] {
        for (int position = 0; position < list.Count(); ++position) {
            const SourceItem& item = list.Get(position);
            // A task that failed keeps counting in the list; it is reported already.
            if (!item.Checked || item.Progress >= 100 || item.StatusLine.empty() ||
                item.StatusLine == kWaitingText || entryOf(position).outcome != Outcome::Pending) {
                continue;
            }
            // Large enough for any 32-bit number: at most 11 characters, the percent sign and the
            // terminator. Padding to three digits keeps the column steady, so 7 is shown as "
            // 7%".
            char percent[16];
            std::snprintf(percent, sizeof percent, "%3d%%", item.Progress);
            // These numbers count accepted items, not files on the command line: with one of three
            // files skipped, the lines read [1/2] and [2/2].
            Say("[" + std::to_string(position + 1) + "/" + std::to_string(list.Count()) + "] " +
                item.OutputName + " " + percent + "  " + item.StatusLine);
        }
    };
    // A result of 0 ends the command with status 1 and without the count line.
    if (run.RunToEnd(window, options, StopRequested, everySecond) == 0) return 1;

    int finished = 0;
    // Only Finished counts, so an entry still Pending after a stop is treated as not converted.
    // With one of three files skipped and the others done, this prints "Converted 2 of 3 files"
    // and the status is 1.
    for (const Entry& entry : entries) finished += entry.outcome == Outcome::Finished ? 1 : 0;
    const int total = static_cast<int>(entries.size());
    Say("Converted " + std::to_string(finished) + " of " + std::to_string(total) + " files");
    // The warning does not affect the exit status; shorter outputs still count as converted.
    if (!shorterOutputs.empty()) Say("warning: " + shorterOutputs);
    return finished == total ? 0 : 1;
}

}  // namespace clivora::cli
