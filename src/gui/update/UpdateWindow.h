// The update download window. For now the empty window of its final size;
// the download follows with the update check.
#pragma once

#include <QDialog>

namespace clivora {

class Tform_updata : public QDialog {
  public:
    static constexpr QSize kSize{436, 131};
    explicit Tform_updata(QWidget* parent = nullptr)
        : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                              Qt::WindowTitleHint) {
        setObjectName(QStringLiteral("Tform_updata"));
        setWindowTitle(QStringLiteral("Update"));
        setFixedSize(kSize);
    }
};

}  // namespace clivora
