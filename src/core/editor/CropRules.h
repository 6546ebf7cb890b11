// The editor's crop rules: the four edge fields, the crop box they make, and
// what a crop change stores into the item.
#pragma once

#include "EffectPipeline.h"
#include "SourceItem.h"

namespace clivora::editor {

// The crop fields in picture pixels.
struct CropFields {
    int Left = 0, Right = 0, Top = 0, Bottom = 0;
    bool operator==(const CropFields&) const = default;
};

// A typed edge that comes within 10 pixels of its opposite edge is moved 20
// pixels away from it (Left = 100 with Right = 105 gives Left = 85).
CropFields FixLeft(CropFields f);
CropFields FixRight(CropFields f);
CropFields FixTop(CropFields f);
CropFields FixBottom(CropFields f);

// Where the picture stands inside a preview of `viewW` x `viewH`: centred
// and scaled to fit, keeping its aspect.
struct ViewRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
ViewRect FitPicture(int pictureW, int pictureH, int viewW, int viewH);

// The pipeline's crop frame for a picture in `view`, with the box covering
// the whole picture.
effects::CropFrame WholePictureFrame(const ViewRect& view, int pictureW, int pictureH);
// The box (view pixels) for crop fields (picture pixels).
void BoxFromFields(effects::CropFrame& frame, const CropFields& fields);
// Restores the box an item last stored, or the whole picture when it stored
// none (an empty CropPicture).
void BoxFromItem(effects::CropFrame& frame, const SourceItem& item);

// Writes the crop into the item: CropActive when the crop differs from the
// picture's size, the scales, CropPicture, CropRect (the fields) and CropView
// (the box, rounded). Returns CropActive.
bool StoreCrop(SourceItem& item, const effects::CropFrame& frame, const CropEdges& cropPicture,
               const CropFields& fields, int pictureW, int pictureH);

// Crop back to the whole picture in the item (what "Reset" stores).
void ClearCrop(SourceItem& item);

}  // namespace clivora::editor
