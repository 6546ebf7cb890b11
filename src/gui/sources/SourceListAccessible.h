// The source list as assistive tools see it: a list whose items are the
// cards, each named by its texts, selected and checked as the card shows.
#pragma once

namespace clivora {

// Installs, once, the interface of SourceListView. The view calls it when it
// is made.
void InstallSourceListAccessibility();

}  // namespace clivora
