// Texts the core makes for the windows to show. They are written here in
// English, the language clivora-cli and the logs keep; a window shows them in
// the user's language by looking them up in the "CoreText" context of the
// program's translations (gui/common/CoreTexts.h). The translation tools
// collect every text marked with CLIVORA_WINDOW_TEXT.
#pragma once

#define CLIVORA_WINDOW_TEXT(context, text) text
