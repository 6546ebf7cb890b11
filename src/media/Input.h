// Opening a media source by name, for the decoder, the encoder and the player.
// Names that start with "opendvd:" are handed to the DVD source hook, which
// the DVD plug-in binding installs; without it they fail to open.
#pragma once

#include <functional>
#include <string>

#include "media/FFmpegPtr.h"

namespace clivora::media {

// Opens a DVD address; returns an opened format context (streams not yet
// probed) or nullptr with `error` filled.
using DvdSourceHook = std::function<InputFormatPtr(const std::string& address, std::string& error)>;

void SetDvdSourceHook(DvdSourceHook hook);

bool IsDvdAddress(const std::string& name);

// Opens `name` (UTF-8 path or DVD address), no forced format, and reads the
// stream information. Returns nullptr with `error` filled on failure.
InputFormatPtr OpenInput(const std::string& name, std::string& error);

}  // namespace clivora::media
