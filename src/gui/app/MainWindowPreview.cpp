// The main window's preview: the player's controls, what they borrow from the
// window (busy mode, the DVD source), and the parameter panel's request to
// open a DVD title again after its audio or subtitle choice changed.
#include <QCoreApplication>

#include "MainWindow.h"
#include "ParameterPanel.h"
#include "PreviewPanel.h"

namespace clivora {

void MainWindow::BuildPreview() {
    PreviewPanel::Hooks hooks;
    hooks.enterBusy = [this] { busy_->Enter(); };
    hooks.leaveBusy = [this] { busy_->Leave(); };
    hooks.dvdSource = [this] { return dvdSource; };
    preview_ = std::make_unique<PreviewPanel>(this, sources_, settings_, messages_, shell_,
                                              std::move(hooks));
    connect(parameterPanel, &ParameterPanel::reopenPreview, preview_.get(),
            &PreviewPanel::ReopenDvdPreview);
}

}  // namespace clivora
