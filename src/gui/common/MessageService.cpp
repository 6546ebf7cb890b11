/*
 * Shows message boxes, either for real or from a script. DialogMessageService turns the program's
 * icon and button values into Qt's, then builds a QMessageBox and waits for it to close.
 * ScriptedMessageService opens no window: it records the message, calls whileShown and takes the
 * next answer from a queue filled by Script.
 */
#include "MessageService.h"

#include <QMessageBox>
#include <QStringList>

namespace clivora {

namespace {

QMessageBox::Icon ToBoxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    // None gets here through its break, and so would a value outside the enum.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToBoxButtons(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MessageButtons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

MessageAnswer FirstAnswer(MessageButtons buttons) {
    return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel
               ? MessageAnswer::Ok
               : MessageAnswer::Yes;
}

}  // namespace

MessageAnswer DialogMessageService::Show(const QString& caption, const QString& text,
                                         MessageIcon icon, MessageButtons buttons) {
    // The box lives on the stack and is gone when Show returns; parent_ may be null, which gives a
    // box without an owner window.
    QMessageBox box(ToBoxIcon(icon), caption, text, ToBoxButtons(buttons), parent_);
    // The program's dark look, as on its own windows.
    box.setStyleSheet(QStringLiteral(
        "QMessageBox { background: #1d2431; }"
        "QMessageBox QLabel { color: #e6ebf2; font: 12px 'DejaVu Sans'; }"
        "QPushButton { background: #2c3648; color: #e6ebf2; border: 1px solid #3a475c;"
        " border-radius: 4px; padding: 5px 16px; min-width: 64px; font: 12px 'DejaVu Sans'; }"
        "QPushButton:hover { background: #35425a; }"
        "QPushButton:default { border-color: #2f8ff0; }"
        "QPushButton:pressed { background: #2f8ff0; }"));
    // exec runs its own event loop, so timers and other events are still handled before Show
    // returns.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        default:
            break;
    }
    // Closing a box that has a Cancel button means Cancel; otherwise Ok.
    return buttons == MessageButtons::Ok      ? MessageAnswer::Ok
           : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                              : MessageAnswer::Cancel;
}

MessageAnswer ScriptedMessageService::Show(const QString& caption, const QString& text,
                                           MessageIcon icon, MessageButtons buttons) {
    shown_.push_back({caption, text, icon, buttons});
    // The answer is chosen only after this call, so the callback can still script it. Its
    // reference points into shown_ and holds until the next message is recorded.
    if (whileShown) whileShown(shown_.back());
    // With a single scripted No, for example, a first YesNo box answers No and a second one Yes.
    if (answers_.empty()) return FirstAnswer(buttons);
    const MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

QStringList ScriptedMessageService::Texts() const {
    QStringList texts;
    for (const Shown& s : shown_) texts << s.text;
    return texts;
}

}  // namespace clivora
