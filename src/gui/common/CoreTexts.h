// The window's wording of the texts the core makes (marked with
// CLIVORA_WINDOW_TEXT in the core): the core keeps them in English, for the
// command line and the logs, and the windows show them translated.
#pragma once

#include <QString>
#include <string>

namespace clivora {

// A whole text the core made, in the user's language.
QString CoreText(const char* text);

// `text` with its leading `prefix` (a marked core text) translated and the rest
// (a file name, an engine's error) kept as it is; other texts unchanged.
QString CoreTextWithPrefix(const std::string& text, const char* prefix);

}  // namespace clivora
