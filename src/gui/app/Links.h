// The web addresses the program opens. They are settings ("Links" section of
// Se001.ini) so that a build for another site needs no code change.
#pragma once

#include "Settings.h"

namespace clivora::links {

inline constexpr StringKey kHomePage{"Links", "Home", "https://www.clivora.app/"};
inline constexpr StringKey kProductPage{"Links", "Product", "https://www.clivora.app/converter/"};
inline constexpr StringKey kSupportMail{"Links", "Support", "mailto:support@clivora.app"};
inline constexpr StringKey kLatestVersion{"Links", "Latest", "https://www.clivora.app/latest/"};

}  // namespace clivora::links
