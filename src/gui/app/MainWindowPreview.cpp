// The main window's preview: the player's controls, what they borrow from the
// window (busy mode, the DVD source), and the parameter panel's request to
// open a DVD title again after its audio or subtitle choice changed.
#include <QCoreApplication>

#include "MainWindow.h"
#include "ParameterPanel.h"
#include "PreviewPanel.h"

namespace clivora {

void TForm1::BuildPreview() {
    TPreviewPanel::Hooks hooks;
    hooks.enterBusy = [this] { busy_->Enter(); };
    hooks.leaveBusy = [this] { busy_->Leave(); };
    hooks.dvdSource = [this] { return dvdSource; };
    preview_ = std::make_unique<TPreviewPanel>(this, sources_, settings_, messages_, shell_,
                                               std::move(hooks));
    connect(ParameterPanel, &TParameterPanel::reopenPreview, preview_.get(),
            &TPreviewPanel::ReopenDvdPreview);
}

}  // namespace clivora
