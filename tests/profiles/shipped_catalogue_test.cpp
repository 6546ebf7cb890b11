// Checks the format.dat that ships in the program folder.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <set>

#include "Catalogue.h"

using namespace clivora;

namespace {

// Loads the catalogue on first use and hands the same const object to the tests that ask later, so
// the file is parsed once per run of the program and no test can alter it for another.
const ProfileCatalogue& Shipped() {
    static const ProfileCatalogue catalogue =
        ProfileCatalogue::Load(std::string(CLIVORA_PROGRAM_DIR) + "/format.dat");
    return catalogue;
}

// Tells list entries that are choices from entries that name an encoder. The empty text counts as
// a choice too, so a profile without an audio or video encoder passes the encoder lookup.
bool IsChoice(const std::string& entry) {
    return entry == "Smart Fit" || entry == "-1" || entry == "Default" || entry.empty();
}

template <typename T>
std::string EntryText(const char* suffix, T value) {
    // Rebuilds a list entry from a stored number: 44100 with " Hz" gives "44100 Hz".
    return std::to_string(value) + suffix;
}

}  // namespace

TEST(ShippedCatalogue, EveryPageHoldsProfiles) {
    const auto& c = Shipped();
    EXPECT_GE(c.Count(), 80);
    std::map<int, int> perPage;
    for (const auto& f : c.All()) ++perPage[f.Category];
    for (int page = 1; page <= 12; ++page) EXPECT_GT(perPage[page], 0) << "page " << page;
    // Indexing perPage in the loop above inserts a zero for a missing page, so pages 1 to 12 are
    // present by now and a size beyond 12 means that a profile sits on a page outside that range.
    EXPECT_EQ(perPage.size(), 12u);
}

// The page of today's targets comes last, so the profiles of the pages before
// it keep the catalogue positions that settings files store.
TEST(ShippedCatalogue, TodaysTargetsComeLastAndAreUsableHere) {
    const auto& c = Shipped();
    int modern = 0;
    for (int i = 0; i < c.Count(); ++i) {
        if (c.At(i).Category == 12) {
            ++modern;
            EXPECT_EQ(ProfileUnavailableReason(c.At(i)), "") << c.At(i).DisplayName;
        } else {
            // Once a page 12 profile has been counted, a later profile of another page fails here.
            EXPECT_EQ(modern, 0) << c.At(i).DisplayName << " after the last page's profiles";
        }
    }
    EXPECT_EQ(modern, 7);
}

TEST(ShippedCatalogue, EveryEncoderExistsInThisFFmpeg) {
    for (const auto& f : Shipped().All()) {
        std::vector<std::string> names = SplitValueList(f.AudioEncoderList);
        for (auto& n : SplitValueList(f.VideoEncoderList)) names.push_back(n);
        names.push_back(f.AudioEncoder);
        names.push_back(f.VideoEncoder);
        for (const auto& name : names) {
            if (IsChoice(name)) continue;
            // The lookup gives null for an encoder that the linked libavcodec was built without.
            EXPECT_NE(avcodec_find_encoder_by_name(name.c_str()), nullptr)
                << f.DisplayName << ": " << name;
        }
    }
}

TEST(ShippedCatalogue, DefaultsAreEntriesOfTheirLists) {
    for (const auto& f : Shipped().All()) {
        const auto has = [](const std::string& list, const std::string& entry) {
            for (const auto& e : SplitValueList(list)) {
                if (e == entry) return true;
            }
            return false;
        };
        SCOPED_TRACE(f.DisplayName);
        EXPECT_FALSE(f.DisplayName.empty());
        EXPECT_FALSE(f.IconName.empty());
        EXPECT_EQ(f.Extension.front(), '.');
        const bool audioOnly = f.Width == 0 && f.Height == 0;
        // A positive width is looked up as text, so 800 by 480 must stand in the list as
        // "800*480".
        if (!audioOnly && f.Width > 0) {
            EXPECT_TRUE(
                has(f.ResolutionList, std::to_string(f.Width) + "*" + std::to_string(f.Height)));
        }
        if (!audioOnly && f.VideoBitRate > 0) {
            // 1200000 is looked up as "1200 kbps"; the integer division drops a remainder below
            // 1000.
            EXPECT_TRUE(has(f.VideoBitRateList, EntryText(" kbps", f.VideoBitRate / 1000)));
        }
        if (f.SampleRate > 0) {
            EXPECT_TRUE(has(f.SampleRateList, EntryText(" Hz", f.SampleRate)));
        }
        if (!f.AudioEncoder.empty()) {
            EXPECT_TRUE(has(f.AudioEncoderList, f.AudioEncoder));
        }
        if (!f.VideoEncoder.empty()) {
            EXPECT_TRUE(has(f.VideoEncoderList, f.VideoEncoder));
        }
        EXPECT_GE(f.Norm, 0);
        EXPECT_LE(f.Norm, 2);
    }
}

TEST(ShippedCatalogue, HasTheSpecialTargets) {
    std::set<std::string> extensions;
    for (const auto& f : Shipped().All()) extensions.insert(f.Extension);
    for (const char* e : {".psp", ".ipod", ".rm10", ".vcd", ".svcd", ".dvd", ".mp4", ".3gp"}) {
        EXPECT_TRUE(extensions.count(e)) << e;
    }
    for (const auto& f : Shipped().All()) {
        // Profiles of page 9 are sound only, which the catalogue marks with a zero width and
        // height.
        if (f.Category == 9) {
            EXPECT_TRUE(f.Width == 0 && f.Height == 0) << f.DisplayName;
        }
    }
}
