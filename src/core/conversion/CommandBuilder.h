// The command builder: one source item, with the output parameters stored in
// it and a few choices of the main window, becomes the input and output
// settings of one encoder task, in the option syntax of the FFmpeg tools.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "SourceItem.h"
#include "Transcoder.h"

namespace clivora {

struct InputOptions {
    std::string FileName;  // SourceFile
    std::string Options;   // e.g. " -vn -ss 0"
};

// What building an item's settings resolves in the item: a -1 size becomes
// the source's, the encoder choices their normalised names ("" for none,
// lower case), and whether any effect is set. The caller writes it back with
// ApplyWriteBack.
struct ItemWriteBack {
    std::int32_t OutWidth = -1;
    std::int32_t OutHeight = -1;
    std::string OutVideoEncoder;
    std::string OutAudioEncoder;
    bool HasEffects = false;
};

struct OutputOptions {
    std::string FileName;  // UTF-8
    std::string Options;
    bool VideoInputHook = false;
    bool VideoOutputHook = false;
    bool Join = false;
    ItemWriteBack WriteBack;
};

// The engine's output settings of a task from the builder's record.
inline media::TaskOutput TaskOutputOf(const OutputOptions& output) {
    return {output.FileName, output.Options, output.VideoInputHook, output.VideoOutputHook,
            output.Join};
}

// What the builder reads from the main window at build time.
struct BuildInputs {
    bool Vbr = false;   // the "VBR" check box
    int VbrLevel = 0;   // VBR quality: 0 "Highest", 1 "Medium", 2 "Lowest"
    int NormIndex = 0;  // Norm: 0 "Auto", 1 "PAL", 2 "NTSC"
    std::string NormText = "Auto";
    bool FirstAudioEncoderSelected = true;  // the audio encoder list shows its first entry
    std::string OutputFolder;
    // Output file names given to earlier tasks of the same run: a name is
    // taken by them as much as by a file on disk.
    std::set<std::string> NamesInRun;
    bool Merge = false;  // join the tasks into one file
    bool DVDMode = false;
    int ProcessorCount = 1;  // processors of the machine
};

enum class EncoderKind { Video, Audio };

// The short name of the encoder FFmpeg picks for a file name (or ".ext"), or
// empty when it knows none.
std::string DefaultEncoder(const std::string& fileName, EncoderKind kind);
// "libfaac" when FFmpeg has an encoder of that name, else "aac".
std::string AacEncoderName();

InputOptions BuildInputOptions(const SourceItem& item);

// Builds the output settings of an item and adds the task's thread demand to
// `threadDemand`. Nothing for an item whose profile name is "---". What the
// build resolves in the item comes back in WriteBack. Throws OutputNameError
// (OutputName.h) when no free output file name is left.
std::optional<OutputOptions> BuildOutputOptions(const SourceItem& item, const BuildInputs& window,
                                                int& threadDemand);

// Writes a build's resolved values into its item.
void ApplyWriteBack(SourceItem& item, const ItemWriteBack& writeBack);

}  // namespace clivora
