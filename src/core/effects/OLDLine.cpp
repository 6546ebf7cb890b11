#include "OLDLine.h"

#include <cmath>

namespace clivora::effects {

ScratchLine::ScratchLine(int x, int frames, double speed, ScratchLineColor color)
    : FramesLeft(frames), X(x), Speed(speed), Color(color) {}

void ScratchLine::Draw(FastRGB& bmp) {
    Surface = &bmp;
    const double column = std::nearbyint(X);  // halves to even
    // A line that has drifted out of the picture draws nothing.
    if (column >= 0 && column < bmp.Width) {
        const int x = static_cast<int>(column);
        for (int y = 0; y < bmp.Height; ++y) {
            std::uint8_t* p = bmp.Pixel(x, y);
            p[0] = Color.Blue;
            p[1] = Color.Green;
            p[2] = Color.Red;
        }
    }
    X += Speed;
    FramesLeft -= 1;
    if (FramesLeft <= 0) Expired = true;
}

}  // namespace clivora::effects
