// Every message box of Zapwell goes through Prompts, so that tests can read
// the texts and script the answers.
#pragma once

#include <QMessageBox>
#include <QString>

namespace zapwell {

class Prompts {
  public:
    virtual ~Prompts() = default;
    // Shows a modal message and returns the button the user chose.
    virtual QMessageBox::StandardButton Show(const QString& caption, const QString& text,
                                             QMessageBox::Icon icon,
                                             QMessageBox::StandardButtons buttons) = 0;
};

// The real message boxes.
class DialogPrompts : public Prompts {
  public:
    QMessageBox::StandardButton Show(const QString& caption, const QString& text,
                                     QMessageBox::Icon icon,
                                     QMessageBox::StandardButtons buttons) override;
};

}  // namespace zapwell
