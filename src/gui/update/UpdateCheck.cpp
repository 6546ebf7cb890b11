/*
 * Runs one update check and acts on the offer it yields: a tip, a question, a link opened or the
 * update window. Results without an update stay silent or become a tip, depending on their kind
 * and on whether the options are showing. The fetch and the messages happen under the wait cursor,
 * while the update window runs after it is gone.
 */
#include "UpdateCheck.h"

#include <QApplication>
#include <QCursor>

#include "MessageService.h"
#include "ShellService.h"
#include "UpdateOffer.h"
#include "UpdateWindow.h"
#include "WindowShape.h"

namespace clivora {

namespace {

// The hourglass for as long as the check runs.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so each set needs exactly one restore; a copy would restore
    // twice.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

UpdateCheck::UpdateCheck(const SettingsStore& settings, MessageService& messages,
                         ShellService& shell, HttpService& http, UpdateWindow& window,
                         QString localVersion)
    : settings_(settings),
      messages_(messages),
      shell_(shell),
      http_(http),
      window_(window),
      localVersion_(std::move(localVersion)) {}

void UpdateCheck::Check(bool optionsShowing) {
    // Carries the decision out of the block below, whose end restores the cursor before the window
    // opens.
    bool showWindow = false;
    {
        WaitCursor hourglass;
        const UpdateOffer offer = CheckForUpdate(http_, settings_, localVersion_);
        switch (offer.kind) {
            case UpdateOffer::Kind::Unavailable:
                // With the options closed, a failed check goes unmentioned, as does the lack of a
                // newer version.
                if (optionsShowing) {
                    Tip(QCoreApplication::translate(
                        "UpdateCheck", "Can not updating, please check your network connection!"));
                }
                break;
            case UpdateOffer::Kind::NotNewer:
                if (optionsShowing)
                    Tip(QCoreApplication::translate("UpdateCheck", "No updates available now!"));
                break;
            case UpdateOffer::Kind::NoDownload:
                break;
            case UpdateOffer::Kind::Unreadable:
                // Told whether or not the options are showing, unlike the two tips above.
                Tip(QCoreApplication::translate("UpdateCheck",
                                                "Server is unavailable, please try again later!"));
                break;
            case UpdateOffer::Kind::Link:
            case UpdateOffer::Kind::Files:
                if (messages_.Show(QCoreApplication::translate("UpdateCheck", "Tips"),
                                   offer.message, MessageIcon::Question,
                                   MessageButtons::OkCancel) != MessageAnswer::Ok) {
                    // Any answer but Ok leaves showWindow false, so nothing is opened.
                    break;
                }
                if (offer.kind == UpdateOffer::Kind::Link) {
                    shell_.Open(offer.link.toString());
                } else {
                    // The window gets its downloads before exec() below, which returns only when
                    // the window is closed.
                    window_.SetDownloads(offer.files, offer.manifestAddress);
                    showWindow = true;
                }
                break;
        }
    }
    if (showWindow) {
        CentreOnScreen(window_);
        window_.exec();
    }
}

void UpdateCheck::Tip(const QString& text) {
    messages_.Show(QCoreApplication::translate("UpdateCheck", "Tips"), text,
                   MessageIcon::Information, MessageButtons::Ok);
}

}  // namespace clivora
