// Seeking the probing decoder to the picture at a time, not only to the key
// picture before it.
#pragma once

#include <cstdint>
#include <functional>

#include "Decoder.h"

namespace clivora::editor {

// At most this many pictures are decoded forward from the key picture; a
// source with key pictures further apart shows the last one reached.
inline constexpr int kMaxSeekPictures = 1500;

// Seeks to the key picture at or before `targetUs` and decodes forward to the
// first picture stamped at or after that time (or the last picture of a
// shorter source). True when a picture is ready. A `stop` that turns true
// ends the forward decoding early with false: the picture is no longer wanted.
bool SeekToPicture(media::FFDecoder& decoder, std::int64_t targetUs,
                   int maxPictures = kMaxSeekPictures, const std::function<bool()>& stop = {});

}  // namespace clivora::editor
