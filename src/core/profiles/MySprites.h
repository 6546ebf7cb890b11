// The picker's icon sprite: opens from a vertical line to its full width,
// swells by five pixels on every side while the pointer rests on it.
#pragma once

#include "Sprites.h"

namespace clivora {

class ProfileIconSprite : public Sprite {
  public:
    static constexpr int kOpenStep = 2;
    static constexpr int kHoverGrow = 5;

    ProfileIconSprite(effects::FastBMP image, int x, int y, int profileIndex, std::string name);

    void Move() override;
    void Kill() override { Dead = true; }
    // Hovered when the point lies strictly inside the picture's place.
    void HitTest(int x, int y) override;
};

}  // namespace clivora
