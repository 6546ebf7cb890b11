// "--effect NAME=VALUE": each name lands in its slot of the item's Effects,
// within the editor's slider ranges.
#include <gtest/gtest.h>

#include <string>

#include "EffectFlags.h"

using clivora::SourceItem;
using clivora::effects::ApplyEffectFlag;

// Works on a new SourceItem per case, so a value left by one flag cannot hide a miss in the next.
// The cases also fix the accepted spelling: a leading plus sign, as in contrast=+12, and a capital
// letter, as in Blue=7.
TEST(EffectFlags, StoresEachNameInItsSlot) {
    struct Case {
        const char* flag;
        int slot, value;
    };
    const Case cases[] = {
        {"brightness=-255", 0, -255}, {"mosaic=30", 1, 30},
        {"contrast=+12", 2, 12},      {"saturation=255", 3, 255},
        {"blur=10", 4, 10},           {"sharpen=0", 5, 0},
        {"emboss=1", 6, 1},           {"noise=255", 7, 255},
        {"oldfilm=30", 8, 30},        {"red=-1", 9, -1},
        {"green=200", 10, 200},       {"Blue=7", 11, 7},
    };
    for (const Case& c : cases) {
        SourceItem item;
        std::string error;
        ASSERT_TRUE(ApplyEffectFlag(item, c.flag, error)) << c.flag << ": " << error;
        // Looks at all twelve slots, not just the target, so a flag that also wrote a neighbour
        // fails. For mosaic=30, slot 1 must hold 30 and the other eleven their initial 0.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(item.Effects[i], i == c.slot ? c.value : 0) << c.flag;
    }
}

TEST(EffectFlags, RefusesUnknownNamesAndValuesOutsideTheRange) {
    struct Case {
        const char* flag;
        const char* errorPart;
    };
    const Case cases[] = {
        {"brightness", "NAME=VALUE"},
        {"gamma=3", "unknown effect 'gamma'"},
        {"mosaic=31", "mosaic takes a whole number from 0 to 30"},
        {"mosaic=-1", "from 0 to 30"},
        {"blur=11", "from 0 to 10"},
        {"noise=256", "from 0 to 255"},
        {"oldfilm=31", "from 0 to 30"},
        {"red=256", "from -255 to 255"},
        {"brightness=1.5", "whole number"},
        {"brightness=", "whole number"},
        {"brightness=+-3", "whole number"},
        {"brightness=99999999999999999999", "whole number"},
    };
    for (const Case& c : cases) {
        SourceItem item;
        // Starts slot 0 at a nonzero value, so a refused brightness flag that stored 0 or a partly
        // read number, such as the 1 of 1.5, would be noticed.
        item.Effects[0] = 5;
        std::string error;
        EXPECT_FALSE(ApplyEffectFlag(item, c.flag, error)) << c.flag;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.flag << ": " << error;
        EXPECT_EQ(item.Effects[0], 5) << c.flag;  // a refused flag changes nothing
    }
}
