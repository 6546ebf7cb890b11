// The update check behind "Check Now" and the automatic check: fetch the
// manifest, tell the user what it offers, open its page or show the update
// window with its files.
#pragma once

#include <QString>

namespace clivora {

class HttpService;
class MessageService;
class SettingsStore;
class ShellService;
class UpdateWindow;

class UpdateCheck {
  public:
    UpdateCheck(const SettingsStore& settings, MessageService& messages, ShellService& shell,
                HttpService& http, UpdateWindow& window, QString localVersion);

    // Runs the check with the hourglass showing. The messages about no update
    // and no connection appear only when `optionsShowing` (the check was asked
    // for); the automatic check stays quiet about them.
    void Check(bool optionsShowing);

  private:
    void Tip(const QString& text);

    const SettingsStore& settings_;
    MessageService& messages_;
    ShellService& shell_;
    HttpService& http_;
    UpdateWindow& window_;
    QString localVersion_;  // the version shown in the About window
};

}  // namespace clivora
