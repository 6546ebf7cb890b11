// The two windows of DVD loading: the load-mode question and the progress of
// reading the titles. For now the empty windows of their final size.
#pragma once

#include "PictureWindow.h"

namespace clivora {

class TForm_loaddvd : public TPictureWindow {
  public:
    static constexpr QSize kSize{353, 152};
    explicit TForm_loaddvd(QWidget* parent = nullptr)
        : TPictureWindow(QStringLiteral("TForm_loaddvd"), QStringLiteral("Load DVD"), kSize,
                         parent) {}
};

class TForm_loaddvdprogress : public TPictureWindow {
  public:
    static constexpr QSize kSize{353, 152};
    explicit TForm_loaddvdprogress(QWidget* parent = nullptr)
        : TPictureWindow(QStringLiteral("TForm_loaddvdprogress"), QStringLiteral("Loading DVD"),
                         kSize, parent) {
        setWindowFlag(Qt::WindowStaysOnTopHint);
    }
};

}  // namespace clivora
