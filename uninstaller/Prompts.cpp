#include "Prompts.h"

namespace zapwell {

QMessageBox::StandardButton DialogPrompts::Show(const QString& caption, const QString& text,
                                                QMessageBox::Icon icon,
                                                QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons);
    const int answer = box.exec();
    // Closing the box with its title bar button counts as its last choice (No).
    if (answer == QMessageBox::Yes || answer == QMessageBox::No || answer == QMessageBox::Ok) {
        return static_cast<QMessageBox::StandardButton>(answer);
    }
    return buttons.testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
}

}  // namespace zapwell
