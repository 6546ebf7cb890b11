// One vertical scratch line of the Old Film effect: drawn once per frame,
// drifting sideways, until its frames run out.
#pragma once

#include <cstdint>

#include "FastBMP.h"

namespace clivora::effects {

struct ScratchLineColor {
    std::uint8_t Blue = 0, Green = 0, Red = 0;
};

class ScratchLine {
  public:
    ScratchLine(int x, int frames, double speed, ScratchLineColor color);
    virtual ~ScratchLine() = default;

    // Draws the line one pixel wide over the whole height at Round(X), then
    // moves it by Speed and counts the frame; Expired once no frames are left.
    virtual void Draw(FastRGB& bmp);

    bool Expired = false;
    std::int32_t FramesLeft = 0;
    double X = 0;
    double Speed = 0;
    ScratchLineColor Color;
    const FastRGB* Surface = nullptr;  // the buffer drawn on last; not owned
};

}  // namespace clivora::effects
