/*
 * Each Move widens the drawn rectangle by two pixels a side until its left edge reaches X; from
 * then on the rectangle is rebuilt on every call from the sprite's place and the Hover flag that
 * HitTest sets.
 */
#include "MySprites.h"

#include <utility>

namespace clivora {

ProfileIconSprite::ProfileIconSprite(effects::FastBMP image, int x, int y, int profileIndex,
                                     std::string name)
    : Sprite(std::move(image), x, y, profileIndex, std::move(name)) {}

void ProfileIconSprite::Move() {
    if (Opening && Delay == 0) {
        if (DrawRect.Left > X) DrawRect.Left -= kOpenStep;
        if (X + W > DrawRect.Right) DrawRect.Right += kOpenStep;
        if (DrawRect.Left <= X) {
            Opening = false;
            DrawRect.Left = X;
            DrawRect.Right = X + W;
        }
    }
    if (!Opening) {
        DrawRect = Hover ? SpriteRect{X - kHoverGrow, Y - kHoverGrow, X + W + kHoverGrow,
                                      Y + H + kHoverGrow}
                         : SpriteRect{X, Y, X + W, Y + H};
    }
    // A negative Delay holds the opening back: from -3, three calls only count up and the fourth
    // widens.
    if (Delay < 0) ++Delay;
}

void ProfileIconSprite::HitTest(int x, int y) { Hover = X < x && x < X + W && Y < y && y < Y + H; }

}  // namespace clivora
