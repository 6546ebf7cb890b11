// "--effect NAME=VALUE" of the command line: one effect level stored into an
// item, range-checked against the editor's sliders.
#pragma once

#include <string>
#include <string_view>

#include "SourceItem.h"

namespace clivora::effects {

// Stores the level into item.Effects; false with `error` saying why when the
// name is unknown or the value is not a whole number within the range.
// Names: brightness, mosaic, contrast, saturation, blur, sharpen, emboss,
// noise, oldfilm, red, green, blue (any letter case).
bool ApplyEffectFlag(SourceItem& item, std::string_view nameEqualsValue, std::string& error);

// One line per effect with its range, for usage texts.
std::string EffectFlagHelp();

}  // namespace clivora::effects
