// Converting a decoded picture into a BGR (24 bits) or BGRA (32 bits, alpha
// 255) buffer of any size, top row first, with the source's colour space
// and range honoured. Shared by the probing decoder and the player.
#pragma once

#include <cstdint>

#include "FFmpegPtr.h"

namespace clivora::media {

// Converts `picture` to `width` x `height` pixels of `bitsPerPixel` (24 or 32)
// into `destination`, rows `destinationStride` bytes apart. `scaler` caches
// the swscale context between calls. `swsFlags` picks the filter; `swsParams`
// (may be null) are its two parameters. False for a missing picture, a
// hardware picture, a bad size or depth, or a failed conversion.
bool ConvertPicture(const AVFrame* picture, SwsPtr& scaler, int width, int height, int bitsPerPixel,
                    int swsFlags, const double* swsParams, std::uint8_t* destination,
                    int destinationStride);

}  // namespace clivora::media

namespace clivora::media {

// Resamples a 24-bit BGR picture (`sourceStride` bytes a row) to `width` x
// `height` into `destination` (`destinationStride` bytes a row) with the
// swscale filter `swsFlags` and its parameters (may be null).
bool ScaleBgr24(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
                std::uint8_t* destination, int width, int height, int destinationStride,
                int swsFlags, const double* swsParams);

}  // namespace clivora::media
