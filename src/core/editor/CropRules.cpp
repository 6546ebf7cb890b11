/*
 * Translates a crop between picture pixels, used by the fields, and view pixels, used by the box
 * drawn over the preview. FitPicture places the picture in the view, WholePictureFrame derives the
 * scales from that placement, and BoxFromFields needs a frame prepared that way. StoreCrop saves
 * both forms in the item; BoxFromItem rebuilds the box from the picture edges.
 */
#include "CropRules.h"

#include <algorithm>
#include <cmath>

namespace clivora::editor {

namespace {

int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

CropFields FixLeft(CropFields f) {
    // A gap of exactly 10 is corrected too: Left = 90 with Right = 100 becomes 80. The opposite
    // edge stays where it is.
    if (!(f.Right - 10 > f.Left)) f.Left = f.Right - 20;
    return f;
}

CropFields FixRight(CropFields f) {
    if (f.Left + 10 >= f.Right) f.Right = f.Left + 20;
    return f;
}

CropFields FixTop(CropFields f) {
    if (!(f.Bottom - 10 > f.Top)) f.Top = f.Bottom - 20;
    return f;
}

CropFields FixBottom(CropFields f) {
    if (f.Top + 10 >= f.Bottom) f.Bottom = f.Top + 20;
    return f;
}

ViewRect FitPicture(int pictureW, int pictureH, int viewW, int viewH) {
    if (pictureW <= 0 || pictureH <= 0 || viewW <= 0 || viewH <= 0) return {0, 0, viewW, viewH};
    // The smaller ratio makes both sides fit: 1920 x 1080 in 400 x 300 compares 0.208 with 0.278,
    // giving 400 x 225 with Top = 37 after integer division.
    const double scale =
        std::min(static_cast<double>(viewW) / pictureW, static_cast<double>(viewH) / pictureH);
    // At least one pixel, since a very flat picture would otherwise round to nothing: 4000 x 2 in
    // 400 x 300 has a scaled height of 0.2.
    const int w = std::max(1, Round(pictureW * scale));
    const int h = std::max(1, Round(pictureH * scale));
    const int left = (viewW - w) / 2, top = (viewH - h) / 2;
    return {left, top, left + w, top + h};
}

effects::CropFrame WholePictureFrame(const ViewRect& view, int pictureW, int pictureH) {
    effects::CropFrame f;
    f.ViewLeft = view.Left;
    f.ViewTop = view.Top;
    f.ViewRight = view.Right;
    f.ViewBottom = view.Bottom;
    // Picture pixels per view pixel, 4.8 for 1920 shown 400 wide. The 1.0 avoids a division by
    // zero when the view has no width.
    f.ScaleX = view.Width() > 0 ? static_cast<double>(pictureW) / view.Width() : 1.0;
    f.ScaleY = view.Height() > 0 ? static_cast<double>(pictureH) / view.Height() : 1.0;
    f.BoxLeft = view.Left;
    f.BoxTop = view.Top;
    f.BoxRight = view.Right;
    f.BoxBottom = view.Bottom;
    return f;
}

void BoxFromFields(effects::CropFrame& frame, const CropFields& fields) {
    // The scale is undone first and the view's offset added after it: a top field of 216 at scale
    // 4.8 with ViewTop = 37 lands at 45 + 37 = 82.
    frame.BoxLeft = fields.Left / frame.ScaleX + frame.ViewLeft;
    frame.BoxTop = fields.Top / frame.ScaleY + frame.ViewTop;
    frame.BoxRight = fields.Right / frame.ScaleX + frame.ViewLeft;
    frame.BoxBottom = fields.Bottom / frame.ScaleY + frame.ViewTop;
}

void BoxFromItem(effects::CropFrame& frame, const SourceItem& item) {
    const CropEdges& picture = item.CropState.CropPicture;
    // One pair of equal edges is enough to count as no stored crop, because such a box would have
    // no area.
    if (picture.Left == picture.Right || picture.Top == picture.Bottom) {
        frame.BoxLeft = frame.ViewLeft;
        frame.BoxTop = frame.ViewTop;
        frame.BoxRight = frame.ViewRight;
        frame.BoxBottom = frame.ViewBottom;
        return;
    }
    // The stored box is in view pixels of the same preview; rebuilding it
    // from the picture edges keeps it right should the view differ.
    BoxFromFields(frame, {picture.Left, picture.Right, picture.Top, picture.Bottom});
}

bool StoreCrop(SourceItem& item, const effects::CropFrame& frame, const CropEdges& cropPicture,
               const CropFields& fields, int pictureW, int pictureH) {
    const int width = fields.Right - fields.Left, height = fields.Bottom - fields.Top;
    // Sizes are compared, not positions: fields 0..1920 by 0..800 on a 1920 x 1080 picture are
    // active because 800 differs from 1080.
    item.CropActive = pictureW != width || pictureH != height;
    item.CropState.CropScaleX = frame.ScaleX;
    item.CropState.CropScaleY = frame.ScaleY;
    item.CropState.CropPicture = cropPicture;
    // The order is left, right, top, bottom, unlike ViewRect, which has Top second.
    item.CropRect = {fields.Left, fields.Right, fields.Top, fields.Bottom};
    item.CropState.CropView = {Round(frame.BoxLeft), Round(frame.BoxRight), Round(frame.BoxTop),
                               Round(frame.BoxBottom)};
    return item.CropActive;
}

void ClearCrop(SourceItem& item) {
    item.CropActive = false;
    item.CropState = {};
    item.CropRect = {};
}

}  // namespace clivora::editor
