// The editor window: trim, crop and picture effects of one source item.
// For now the empty window of its final size; the editing controls follow.
#pragma once

#include "PictureWindow.h"

namespace clivora {

class TForm_EDIT : public TPictureWindow {
  public:
    static constexpr QSize kSize{750, 608};
    explicit TForm_EDIT(QWidget* parent = nullptr)
        : TPictureWindow(QStringLiteral("TForm_EDIT"), QStringLiteral("Edit"), kSize, parent) {}
};

}  // namespace clivora
