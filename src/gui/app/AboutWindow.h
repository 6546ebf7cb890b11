// The About window: name, version and the two web addresses of the product.
#pragma once

#include <QDialog>

class QLabel;

namespace clivora {

class ShellService;
class SettingsStore;
class DragBackground;
class PictureButton;

// The program's version number, also read by the update check.
inline constexpr const char* kProgramVersion = "6.0";

class AboutWindow : public QDialog {
    Q_OBJECT

  public:
    AboutWindow(ShellService& shell, const SettingsStore& settings, QWidget* parent = nullptr);

    DragBackground* background = nullptr;
    QLabel* versionLabel = nullptr;  // hidden; holds the version number
    QLabel* homePageLink = nullptr;
    QLabel* productPageLink = nullptr;
    PictureButton* closeButton = nullptr;

  public slots:
    void onHomePageClicked();
    void onProductPageClicked();
    void onCloseClicked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ShellService& shell_;
};

}  // namespace clivora
