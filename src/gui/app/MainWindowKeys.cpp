// The main window's keyboard: the Tab order over the toolbar, the list, the
// profile bar, the output row, Convert and the expand bar; the list's keys; and the window's
// shortcuts (Ctrl+O adds files, Ctrl+Enter converts, Esc cancels a run or
// closes the profile picker).
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <vector>

#include "MainWindow.h"
#include "ParameterPanel.h"
#include "PictureButton.h"
#include "ProfilePicker.h"
#include "SourceListView.h"

namespace clivora {

void MainWindow::BuildKeyboard() {
    const std::vector<QWidget*> order{loadDvdButton,
                                      dvdSourceMenuButton,
                                      addVideoButton,
                                      clearButton,
                                      editButton,
                                      optionsButton,
                                      infoButton,
                                      sourceList,
                                      profileBar,
                                      outputFolderEdit,
                                      chooseOutputFolderButton,
                                      openOutputFolderButton,
                                      completionActionButton,
                                      convertButton,
                                      cancelButton,
                                      expandButton};
    // Picture controls are reached by Tab only, so a click leaves the focus
    // where it was; the list and the folder field take it on a click too.
    for (QWidget* control : order) {
        const bool clickable = control == sourceList || control == outputFolderEdit;
        control->setFocusPolicy(clickable ? Qt::StrongFocus : Qt::TabFocus);
    }
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    // The parameter panel (shown in the expanded window only, so it takes no
    // focus while out of sight) follows the expand bar.
    QWidget* previous = order.back();
    for (QWidget* control : parameterPanel->findChildren<QWidget*>()) {
        // The panel's own controls, not the parts inside them.
        const bool own = qobject_cast<QComboBox*>(control) != nullptr ||
                         qobject_cast<QAbstractButton*>(control) != nullptr ||
                         qobject_cast<QAbstractSpinBox*>(control) != nullptr ||
                         qobject_cast<QAbstractSlider*>(control) != nullptr;
        if (!own || control->isWindow() || control->focusPolicy() == Qt::NoFocus) continue;
        setTabOrder(previous, control);
        previous = control;
    }

    connect(sourceList, &SourceListView::deleteRequested, this, [this] {
        if (deleteAction->isEnabled()) onDeleteSelected();
    });
    connect(sourceList, &SourceListView::editRequested, this, [this] {
        if (editAction->isEnabled()) onEditClicked();
    });

    auto* addFiles = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(addFiles, &QShortcut::activated, this, [this] {
        if (addVideoButton->isEnabled()) onAddVideoClicked();
    });
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* convert = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(convert, &QShortcut::activated, this, [this] {
            if (convertButton->isVisible() && convertButton->isEnabled()) onConvertClicked();
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (cancelButton->isVisible() && cancelButton->isEnabled()) {
            onCancelClicked();
        } else if (profilePicker != nullptr && profilePicker->isVisible()) {
            CloseProfilePicker();
        }
    });
}

}  // namespace clivora
