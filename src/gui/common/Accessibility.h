// Names, roles and actions of the program's painted controls for screen
// readers and other assistive tools. Qt sees a painted widget as a plain
// "client" area; these interfaces say what it is.
#pragma once

#include <QAccessibleWidget>
#include <QString>

namespace clivora {

// A control's name in words when nobody gave it one: its object name with
// the kind at its end left out ("chooseOutputFolderButton" -> "Choose output
// folder", "profilePicker" -> "Profile picker").
QString NameFromObjectName(const QString& objectName);

// A painted widget with a role: its name is its accessible name, else its
// tool tip, else NameFromObjectName(); "press" sends it the Space key, which
// every picture control takes as a click.
class PaintedControlAccessible : public QAccessibleWidget {
  public:
    PaintedControlAccessible(QWidget* widget, QAccessible::Role role);
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
};

// Installs, once, the interfaces of PictureButton (a button) and HoverImage
// (a button when it takes the focus, else a picture). The controls call it
// when they are made.
void InstallPictureControlAccessibility();

// Gives a painted widget of any class a role (a picture, a list ...) with the
// naming rule of PaintedControlAccessible.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);

}  // namespace clivora
