// The picker's rules without its window: the pages and their captions, where
// each icon goes, which profiles a page shows, the recent list of section
// "ProFiles" and what a pick writes to the settings file.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "FastBMP.h"
#include "Settings.h"

namespace clivora {

class ProfileCatalogue;
class SpriteEngine;

inline constexpr int kPageCount = 13;
// Page 0 holds the recent profiles, page i the profiles of category i.
inline constexpr std::array<const char*, kPageCount> kPageCaptions = {
    "Recent", "Lumia", "Nseries", "Xseries", "Eseries", "Asha",  "5series",
    "Other",  "Video", "Audio",   "HD",      "Web",     "Modern"};

// Icons are laid out in rows of eight, 95 pixels apart, rows 120 pixels
// apart, from (16, 40). Rows from Y 280 on are cut by the drawing area.
struct IconPlace {
    int X = 0;
    int Y = 0;
};
IconPlace IconPlaceAt(int position);

// The sixteen slots "Recent_1" .. "Recent_16", most recent first; -1 marks
// an empty slot.
std::vector<int> ReadRecentProfiles(const SettingsStore& settings);
// Puts `profile` in slot 1 and moves every other slot down by one; an older
// occurrence of `profile` becomes a gap and the value in slot 16 falls off.
void PushRecentProfile(const SettingsStore& settings, int profile);

// The recent slots that name a profile of the catalogue, in slot order: the
// "Recent" page as a pick rebuilds it.
std::vector<int> RecentPageProfiles(const ProfileCatalogue& catalogue,
                                    const std::vector<int>& recentSlots);

// The catalogue indices a page shows at start-up, in order: page 0 the recent slots
// (gaps and indices outside the catalogue skipped) followed by any profile of
// category 0; page i the profiles of category i in catalogue order.
std::vector<int> PageProfiles(const ProfileCatalogue& catalogue, int page,
                              const std::vector<int>& recentSlots);

// The picture of a profile's icon; 0 x 0 when it has none.
using ProfileIconSource = std::function<effects::FastBMP(int profileIndex)>;
// Adds one icon sprite per profile to `engine`, laid out as above.
void FillPage(SpriteEngine& engine, const ProfileCatalogue& catalogue,
              const std::vector<int>& profiles, const ProfileIconSource& icons);

// Writes what a pick of `picked` on the page `pageCaption` leaves in the
// settings: always "LastClick"; when it differs from `currentProfile`, also
// "Default" and the recent list, and `currentProfile` becomes `picked`.
// Returns whether the current profile changed.
bool RecordProfilePick(const SettingsStore& settings, int& currentProfile, int picked,
                       std::string_view pageCaption);

}  // namespace clivora
