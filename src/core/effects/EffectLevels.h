// The twelve effect levels as an item stores them (brightness, mosaic,
// contrast, saturation, blur, sharpen, emboss, noise, old film, red, green,
// blue), their names and ranges, and the settings record the pipeline reads.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "SourceItem.h"

namespace clivora::effects {

using EffectLevels = std::array<std::int32_t, kEffectCount>;

struct EffectRange {
    std::int32_t Low;
    std::int32_t High;
};

// The editor's slider range of each level, in the order of EffectIndex.
inline constexpr std::array<EffectRange, kEffectCount> kEffectRanges{{
    {-255, 255},  // brightness
    {0, 30},      // mosaic
    {-255, 255},  // contrast
    {-255, 255},  // saturation
    {0, 10},      // blur
    {0, 10},      // sharpen
    {0, 10},      // emboss
    {0, 255},     // noise
    {0, 30},      // old film
    {-255, 255},  // red
    {-255, 255},  // green
    {-255, 255},  // blue
}};

// Lower-case names, as the command line takes them.
inline constexpr std::array<std::string_view, kEffectCount> kEffectNames{
    "brightness", "mosaic", "contrast", "saturation", "blur",  "sharpen",
    "emboss",     "noise",  "oldfilm",  "red",        "green", "blue"};

// What the pipeline applies: the twelve levels and the two flip toggles
// (upside down, left-right), which items do not store.
struct EffectSettings {
    EffectLevels Levels{};
    bool Flip = false;
    bool Mirror = false;

    std::int32_t Level(EffectIndex index) const { return Levels[static_cast<std::size_t>(index)]; }
    // Whether anything at all would change a frame.
    bool AnyOn() const {
        if (Flip || Mirror) return true;
        for (const std::int32_t v : Levels) {
            if (v != 0) return true;
        }
        return false;
    }
};

}  // namespace clivora::effects
