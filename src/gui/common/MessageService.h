// Every message box of the program goes through a MessageService, so that
// tests can read the texts and script the answers.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace clivora {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class MessageService {
  public:
    virtual ~MessageService() = default;
    // Shows a modal message and returns the button the user chose.
    virtual MessageAnswer Show(const QString& caption, const QString& text, MessageIcon icon,
                               MessageButtons buttons) = 0;
};

// The real message boxes.
class DialogMessageService : public MessageService {
  public:
    explicit DialogMessageService(QWidget* parent = nullptr) : parent_(parent) {}
    MessageAnswer Show(const QString& caption, const QString& text, MessageIcon icon,
                       MessageButtons buttons) override;

  private:
    QWidget* parent_;
};

// Records every message and answers from a script; with the script used up it
// answers with the first button of the box (Ok or Yes).
class ScriptedMessageService : public MessageService {
  public:
    struct Shown {
        QString caption;
        QString text;
        MessageIcon icon;
        MessageButtons buttons;
    };

    MessageAnswer Show(const QString& caption, const QString& text, MessageIcon icon,
                       MessageButtons buttons) override;

    void Script(MessageAnswer answer) { answers_.push_back(answer); }
    // Runs while a box is "open", before it answers (a test can let events
    // run there, as a real modal box does).
    std::function<void(const Shown&)> whileShown;
    const std::vector<Shown>& Messages() const { return shown_; }
    QStringList Texts() const;

  private:
    std::deque<MessageAnswer> answers_;
    std::vector<Shown> shown_;
};

}  // namespace clivora
