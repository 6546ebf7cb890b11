// The small sprite engine behind the profile picker: every profile icon is a
// sprite that draws itself on the picker's off-screen bitmap, and each picker
// page owns an engine with its icons. Plain pixel buffers only, no display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FastBMP.h"

namespace clivora {

class SpriteEngine;

// A rectangle with exclusive right and bottom edges.
struct SpriteRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const SpriteRect&) const = default;
};

class Sprite {
  public:
    // `image` is the icon picture (it may be 0 x 0: an invisible icon that
    // still takes its place); (x, y) its top-left corner on the surface.
    Sprite(effects::FastBMP image, int x, int y, int profileIndex, std::string name);
    virtual ~Sprite() = default;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Puts the picture on the surface at DrawRect: resampled smoothly while
    // hovered, else stretched pixel by pixel (an opening icon is squeezed).
    virtual void Draw();
    virtual void Move() {}
    virtual void Kill() {}
    virtual void HitTest(int /*x*/, int /*y*/) {}

    SpriteEngine* Engine = nullptr;
    SpriteRect DrawRect;
    bool Dead = false;
    bool Opening = true;
    int Delay = 0;  // ticks still to wait, counted up from a negative value
    int ProfileIndex = 0;
    bool Hover = false;
    std::string Name;
    SpriteRect SourceRect;
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    effects::FastRGB* Surface = nullptr;
    effects::FastBMP Image;

    // The collapsed rectangle an icon starts its open animation from: a
    // vertical line through the middle of its place.
    SpriteRect ClosedRect() const { return {X + W / 2, Y, X + W / 2, Y + H}; }

  private:
    effects::FastBMP scaled_;  // reused between draws
};

// Owns the sprites of one page, in the order they were added.
class SpriteEngine {
  public:
    explicit SpriteEngine(effects::FastRGB* surface) : surface_(surface) {}

    // Gives the sprite the engine's surface and the engine, and appends it.
    Sprite& Add(std::unique_ptr<Sprite> sprite);
    // Starts the open animation of every sprite: the icons open one after
    // another, two ticks apart.
    void Reset();
    // Moves every sprite, then drops the dead ones.
    void Tick();
    // Runs every sprite's hit test in list order; when `wantAnswer` is set,
    // returns the profile of the first sprite that is now hovered at once.
    // -1 when none answered.
    int HitTest(int x, int y, bool wantAnswer);
    void DrawAll();
    void SetSurface(effects::FastRGB* surface);
    void Clear() { sprites_.clear(); }

    effects::FastRGB* Surface() const { return surface_; }
    const std::vector<std::unique_ptr<Sprite>>& Sprites() const { return sprites_; }
    int Count() const { return static_cast<int>(sprites_.size()); }
    Sprite& At(int i) { return *sprites_.at(static_cast<std::size_t>(i)); }

  private:
    effects::FastRGB* surface_;
    std::vector<std::unique_ptr<Sprite>> sprites_;
};

}  // namespace clivora
