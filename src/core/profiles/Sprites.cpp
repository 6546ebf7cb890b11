/*
 * Keeps a page's icons in one list and moves, hit-tests and draws them in the order they were
 * added. Move and HitTest do nothing in the base sprite, so a derived class has to supply the
 * animation and the hover state, starting from the DrawRect, Opening and Delay that Reset
 * prepares. The surface is borrowed, and without one Draw returns at once.
 */
#include "Sprites.h"

#include <utility>

namespace clivora {

Sprite::Sprite(effects::FastBMP image, int x, int y, int profileIndex, std::string name)
    : ProfileIndex(profileIndex), Name(std::move(name)), X(x), Y(y), Image(std::move(image)) {
    W = Image.Width;
    H = Image.Height;
    SourceRect = {0, 0, W, H};
    DrawRect = ClosedRect();
}

void Sprite::Draw() {
    if (Surface == nullptr || W <= 0 || H <= 0) return;
    const int width = DrawRect.Width();
    const int height = DrawRect.Height();
    if (width <= 0 || height <= 0) return;
    scaled_.SetSize(width, height);
    if (Hover) {
        effects::ScaleSmooth(Image, scaled_);
    } else {
        effects::ScaleNearest(Image, scaled_);
    }
    scaled_.DrawTo(*Surface, DrawRect.Left, DrawRect.Top);
}

Sprite& SpriteEngine::Add(std::unique_ptr<Sprite> sprite) {
    sprite->Surface = surface_;
    sprite->Engine = this;
    sprites_.push_back(std::move(sprite));
    return *sprites_.back();
}

void SpriteEngine::Reset() {
    for (std::size_t i = 0; i < sprites_.size(); ++i) {
        Sprite& s = *sprites_[i];
        s.DrawRect = s.ClosedRect();
        s.Opening = true;
        // Index 2 starts at -4, so the third icon waits four ticks.
        s.Delay = -2 * static_cast<int>(i);
    }
}

void SpriteEngine::Tick() {
    for (const auto& sprite : sprites_) sprite->Move();
    // Erasing inside the loop above would invalidate its iterators.
    std::erase_if(sprites_, [](const std::unique_ptr<Sprite>& s) { return s->Dead; });
}

int SpriteEngine::HitTest(int x, int y, bool wantAnswer) {
    // An early return leaves the later sprites' hover state as it was.
    for (const auto& sprite : sprites_) {
        sprite->HitTest(x, y);
        if (wantAnswer && sprite->Hover) return sprite->ProfileIndex;
    }
    return -1;
}

void SpriteEngine::DrawAll() {
    for (const auto& sprite : sprites_) sprite->Draw();
}

void SpriteEngine::SetSurface(effects::FastRGB* surface) {
    surface_ = surface;
    for (const auto& sprite : sprites_) sprite->Surface = surface;
}

}  // namespace clivora
