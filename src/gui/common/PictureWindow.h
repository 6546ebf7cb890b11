// A borderless picture window of the program: fixed size, rounded corners,
// dragged by its background, closed by the button in its title band.
#pragma once

#include <QDialog>

namespace clivora {

class DragBackground;
class PictureButton;

class PictureWindow : public QDialog {
  public:
    PictureWindow(const QString& objectName, const QString& title, QSize size,
                  QWidget* parent = nullptr);

    DragBackground* background = nullptr;
    PictureButton* closeButton = nullptr;
};

}  // namespace clivora
