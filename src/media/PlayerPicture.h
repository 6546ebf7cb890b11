// A picture the player hands to its sink: its size, time and pixel shape,
// and conversion into a BGR/BGRA buffer of any size.
#pragma once

#include <cstdint>

#include "FFmpegPtr.h"

namespace clivora::media {

class PlayerPicture {
  public:
    PlayerPicture(const AVFrame* frame, std::int64_t timeUs, SwsPtr& scaler)
        : frame_(frame), timeUs_(timeUs), scaler_(scaler) {}

    int Width() const { return frame_->width; }
    int Height() const { return frame_->height; }
    // Microseconds from the start of the media.
    std::int64_t TimeUs() const { return timeUs_; }
    // Width / height of the picture as it is meant to be seen.
    double DisplayAspect() const { return FrameDisplayAspect(frame_); }

    // Scales the picture to `width` x `height` into `destination` (24: BGR,
    // 32: BGRA), rows `stride` bytes apart.
    bool CopyTo(int bitsPerPixel, int width, int height, std::uint8_t* destination,
                int stride) const;

    static double FrameDisplayAspect(const AVFrame* frame);

  private:
    const AVFrame* frame_;
    std::int64_t timeUs_;
    SwsPtr& scaler_;
};

}  // namespace clivora::media
