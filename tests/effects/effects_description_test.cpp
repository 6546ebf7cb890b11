// A task's effects as the text a worker process gets: every setting comes
// back as it was, and a text that is no description is refused.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ConversionEffects.h"

using namespace clivora;
using namespace clivora::effects;

TEST(EffectsDescription, EverySettingComesBack) {
    EffectLevels ranged{};
    for (std::size_t i = 0; i < ranged.size(); ++i) {
        ranged[i] = i % 2 ? kEffectRanges[i].Low : kEffectRanges[i].High;
    }
    EffectLevels one{};
    one[kOldFilm] = 7;
    const TaskEffectSettings cases[] = {
        {{ranged, false, false}, "/opt/Clivora/Data/oldfilm.dat", std::nullopt},
        {{one, true, false}, "", 0u},
        {{EffectLevels{}, false, true}, "a path:with\nodd bytes", 4294967295u},
    };
    for (const TaskEffectSettings& effects : cases) {
        EXPECT_EQ(ReadEffectsDescription(DescribeEffects(effects)), effects)
            << DescribeEffects(effects);
    }
}

TEST(EffectsDescription, ATaskWithoutEffectsHasNone) {
    ConversionEffects effects("/clip");
    EffectLevels zero{}, brighter{};
    brighter[kBrightness] = 20;
    effects.SetTaskEffects(0, zero);
    effects.SetTaskEffects(1, brighter);
    EXPECT_EQ(effects.DescribeTask(0), "");
    EXPECT_EQ(effects.DescribeTask(2), "");  // no levels set
    const TaskEffectSettings one = ReadEffectsDescription(effects.DescribeTask(1));
    EXPECT_EQ(one.settings.Levels, brighter);
    EXPECT_EQ(one.overlayPath, "/clip");
    // The flips alone are effects.
    effects.SetFlips(true, false);
    EXPECT_TRUE(ReadEffectsDescription(effects.DescribeTask(0)).settings.Flip);
    EXPECT_FALSE(HooksFromDescription(0, "").input);
}

TEST(EffectsDescription, TextThatIsNoDescriptionIsRefused) {
    const std::string whole = DescribeEffects({{EffectLevels{}, true, false}, "/clip", 3u});
    const std::string refused[] = {
        whole.substr(0, whole.size() - 1),  // cut short
        "flip:1:1\n",                       // no levels
        "levels:5:1 2 3\n",                 // too few levels
        whole + "colour:1:1\n",             // a setting nobody knows
        "levels:3:x y\n",
    };
    for (const std::string& text : refused) {
        EXPECT_THROW(ReadEffectsDescription(text), std::runtime_error) << text;
    }
}
