/*
 * Builds the command builder's inputs from the panel's values and the run's options, and forces
 * both table indices into range, so the norm text lookup can't leave its table.
 */
#include "RunInputs.h"

#include <algorithm>

#include "BatchRule.h"
#include "PanelValues.h"

namespace clivora {

BuildInputs MakeBuildInputs(const PanelRunValues& panel, const RunChoices& run) {
    BuildInputs inputs;
    inputs.Vbr = panel.VbrLevel.has_value();
    inputs.VbrLevel =
        std::clamp(panel.VbrLevel.value_or(0), 0, static_cast<int>(kVbrValueEntries.size()) - 1);
    const bool knownNorm =
        panel.NormIndex >= 0 && panel.NormIndex < static_cast<int>(kNormEntries.size());
    // An index outside the table falls back to entry 0, not to the nearest one: 7 becomes 0.
    inputs.NormIndex = knownNorm ? panel.NormIndex : 0;
    inputs.NormText = kNormEntries[static_cast<std::size_t>(inputs.NormIndex)];
    inputs.FirstAudioEncoderSelected = panel.FirstAudioEncoderSelected;
    inputs.OutputFolder = run.OutputFolder;
    inputs.Merge = run.Merge;
    inputs.DVDMode = run.DVDMode;
    inputs.ProcessorCount = ProcessorCount();
    return inputs;
}

}  // namespace clivora
