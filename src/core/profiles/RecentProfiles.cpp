/*
 * Keeps the list of recently picked profiles in the settings and lays out the icons of a picker
 * page. A pick shifts the stored slots, which may leave -1 gaps; those gaps stay in the settings
 * and are filtered out when page 0 is built. A page is first worked out as a list of catalogue
 * positions and then turned into sprites.
 */
#include "RecentProfiles.h"

#include <string>

#include "Catalogue.h"
#include "MySprites.h"

namespace clivora {

namespace {
constexpr int kIconsPerRow = 8;
constexpr int kFirstX = 16;
constexpr int kFirstY = 40;
constexpr int kStepX = 95;
constexpr int kStepY = 120;
}  // namespace

// Positions count from 0, row by row: position 9 is column 1 of row 1, at (111, 160).
IconPlace IconPlaceAt(int position) {
    return {kFirstX + kStepX * (position % kIconsPerRow),
            kFirstY + kStepY * (position / kIconsPerRow)};
}

std::vector<int> ReadRecentProfiles(const SettingsStore& settings) {
    const SettingsView view = settings.Open();
    std::vector<int> slots;
    for (int slot = 1; slot <= keys::kRecentCount; ++slot)
        slots.push_back(view.Read(keys::Recent(slot)));
    return slots;
}

void PushRecentProfile(const SettingsStore& settings, int profile) {
    const std::vector<int> slots = ReadRecentProfiles(settings);
    for (int slot = keys::kRecentCount - 1; slot >= 1; --slot) {
        // Works from the slots read before any write. With three slots holding 4, 7, 9, picking 7
        // stores 7, 4, -1: the old 7 becomes a gap and the 9 drops off the end.
        const int value = slots[static_cast<std::size_t>(slot - 1)];
        settings.Write(keys::Recent(slot + 1), value == profile ? -1 : value);
    }
    settings.Write(keys::Recent(1), profile);
}

std::vector<int> RecentPageProfiles(const ProfileCatalogue& catalogue,
                                    const std::vector<int>& recentSlots) {
    std::vector<int> profiles;
    for (const int index : recentSlots) {
        // Skips the -1 gaps and positions that the catalogue no longer reaches, which At would
        // otherwise be asked for.
        if (index >= 0 && index < catalogue.Count()) profiles.push_back(index);
    }
    return profiles;
}

std::vector<int> PageProfiles(const ProfileCatalogue& catalogue, int page,
                              const std::vector<int>& recentSlots) {
    std::vector<int> profiles;
    if (page == 0) profiles = RecentPageProfiles(catalogue, recentSlots);
    for (int i = 0; i < catalogue.Count(); ++i) {
        if (catalogue.At(i).Category == page) profiles.push_back(i);
    }
    return profiles;
}

void FillPage(SpriteEngine& engine, const ProfileCatalogue& catalogue,
              const std::vector<int>& profiles, const ProfileIconSource& icons) {
    for (const int index : profiles) {
        // The engine's count serves as the next free position, so icons follow on from sprites
        // already there.
        const IconPlace place = IconPlaceAt(engine.Count());
        engine.Add(std::make_unique<ProfileIconSprite>(icons ? icons(index) : effects::FastBMP(),
                                                       place.X, place.Y, index,
                                                       catalogue.At(index).DisplayName));
    }
    engine.SetSurface(engine.Surface());
}

bool RecordProfilePick(const SettingsStore& settings, int& currentProfile, int picked,
                       std::string_view pageCaption) {
    settings.Write(keys::kLastClickRoot, pageCaption);
    settings.Write(keys::kLastClickSubitem, picked);
    // Picking the current profile again saves the click above but leaves the recent slots
    // unshifted.
    if (picked == currentProfile) return false;
    currentProfile = picked;
    settings.Write(keys::kDefaultProfile, picked);
    PushRecentProfile(settings, picked);
    return true;
}

}  // namespace clivora
