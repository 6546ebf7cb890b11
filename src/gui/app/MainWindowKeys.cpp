// The main window's keyboard: the Tab order over the toolbar, the list, the
// profile bar, the output row and Convert; the list's keys; and the window's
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
#include "ProfilePicker.h"
#include "SourceListView.h"
#include "PictureButton.h"

namespace clivora {

void MainWindow::BuildKeyboard() {
    const std::vector<QWidget*> order{DVD_Button,  select_Button, ADD_video,    Clear_button,
                                      Edit_button, Option_button, TarvButton4,  PaintBox1,
                                      profile_bar, EDIT1,         TarvButton1,  TarvButton2,
                                      TarvButton3, RUN_Button,    cancel_Button};
    // Picture controls are reached by Tab only, so a click leaves the focus
    // where it was; the list and the folder field take it on a click too.
    for (QWidget* control : order) {
        const bool clickable = control == PaintBox1 || control == EDIT1;
        control->setFocusPolicy(clickable ? Qt::StrongFocus : Qt::TabFocus);
    }
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    // The parameter panel (shown in the expanded window) follows Convert.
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

    connect(PaintBox1, &SourceListView::deleteRequested, this, [this] {
        if (Delete1->isEnabled()) Delete1Click();
    });
    connect(PaintBox1, &SourceListView::editRequested, this, [this] {
        if (Edit2->isEnabled()) Edit_buttonClick();
    });

    auto* addFiles = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    connect(addFiles, &QShortcut::activated, this, [this] {
        if (ADD_video->isEnabled()) ADD_videoClick();
    });
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* convert = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(convert, &QShortcut::activated, this, [this] {
            if (RUN_Button->isVisible() && RUN_Button->isEnabled()) RUN_ButtonClick();
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (cancel_Button->isVisible() && cancel_Button->isEnabled()) {
            cancel_ButtonClick();
        } else if (PRO_MENU != nullptr && PRO_MENU->isVisible()) {
            CloseProfilePicker();
        }
    });
}

}  // namespace clivora
