// What the command builder reads at the start of a run, made in one place
// from the parameter panel's values and the run's options: the main window
// and clivora-cli both build their tasks from this.
#pragma once

#include <optional>
#include <string>

#include "CommandBuilder.h"

namespace clivora {

// The panel's values a run reads.
struct PanelRunValues {
    std::optional<int> VbrLevel;            // set when VBR is ticked: 0 "Highest" .. 2 "Lowest"
    int NormIndex = 0;                      // the norm entry; anything outside 0..2 reads "Auto"
    bool FirstAudioEncoderSelected = true;  // the audio encoder shows its first entry
};

// The run's options outside the panel.
struct RunChoices {
    std::string OutputFolder;
    bool Merge = false;    // "Merge into one file"
    bool DVDMode = false;  // the list holds DVD titles
};

// The builder's inputs; the processor count is this machine's.
BuildInputs MakeBuildInputs(const PanelRunValues& panel, const RunChoices& run);

}  // namespace clivora
