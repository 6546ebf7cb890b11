// Writing a snapshot picture as a file: an uncompressed 24-bit BMP, or a
// JPEG of the highest quality (FFmpeg's JPEG encoder, full colour detail).
#pragma once

#include <string>

#include "Snapshot.h"

namespace clivora {

bool WriteBmp(const SnapshotPicture& picture, const std::string& file);
bool WriteJpeg(const SnapshotPicture& picture, const std::string& file);

}  // namespace clivora
