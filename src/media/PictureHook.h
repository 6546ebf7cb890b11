// Hands decoded or filtered pictures to a frame hook of the front end as
// 24-bit BGR and takes the changed picture back in the frame's own format.
#pragma once

#include <cstdint>
#include <vector>

#include "FFmpegPtr.h"
#include "Transcoder.h"

namespace clivora::media {

class PictureHook {
  public:
    PictureHook() = default;
    PictureHook(FrameHook hook, int task);

    explicit operator bool() const { return static_cast<bool>(hook_); }

    // Runs the hook on `frame`; returns the changed picture, which this object
    // owns until the next call.
    AVFrame* Apply(const AVFrame* frame);

  private:
    FrameHook hook_;
    int task_ = 0;
    SwsPtr toHook_, fromHook_;
    std::vector<std::uint8_t> picture_;
    FramePtr hooked_;
};

}  // namespace clivora::media
