// The two windows of DVD loading: the load-mode question (main movie or all
// movies) and the progress of reading the titles with its cancel buttons;
// and the thumbnail card a DVD title shows in the list.
#pragma once

#include <QImage>

#include "PictureWindow.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QRadioButton;

namespace clivora {

class SettingsStore;
class PictureButton;

// The 64×49 card of a DVD title: "Title N" and its length on a dark green
// field with a light grey frame, on black.
inline constexpr int kDvdCardWidth = 64;
inline constexpr int kDvdCardHeight = 49;
QImage DvdTitleCard(int titleNumber, const QString& duration);

class DvdLoadDialog : public PictureWindow {
    Q_OBJECT

  public:
    static constexpr QSize kSize{353, 152};
    // allMoviesRadio starts with the stored LoadDVDMode.
    explicit DvdLoadDialog(const SettingsStore& settings, QWidget* parent = nullptr);

    QRadioButton* mainMovieRadio = nullptr;   // "Main Movie"
    QRadioButton* allMoviesRadio = nullptr;   // "All Movies"
    QCheckBox* dontShowAgainCheck = nullptr;  // "Don't Show it Again"
    PictureButton* okButton = nullptr;

  public slots:
    // Stores the mode and the "don't show" choice, then closes.
    void onOkClicked();

  private:
    const SettingsStore& settings_;
};

class DvdLoadProgressWindow : public PictureWindow {
    Q_OBJECT

  public:
    static constexpr QSize kSize{353, 152};
    explicit DvdLoadProgressWindow(QWidget* parent = nullptr);

    QLabel* countLabel = nullptr;  // "Add: 3 / 12"
    QProgressBar* progressBar = nullptr;
    PictureButton* cancelButton = nullptr;

    // Set by the two buttons; cleared when the window is activated and
    // before a loading starts.
    bool cancelRequested = false;

  public slots:
    void onCancelClicked();

  protected:
    bool event(QEvent* event) override;
};

}  // namespace clivora
