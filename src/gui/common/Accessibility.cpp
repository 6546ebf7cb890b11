/*
 * Gives painted widgets a name, a role and a press action for assistive tools. A factory
 * registered with QAccessible builds a PaintedControlAccessible for a widget, taking the role from
 * a dynamic property first and from the class name second. That interface turns the object name
 * into words when no accessible name was set, and carries out a press by sending the widget a key
 * event.
 */
#include "Accessibility.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace clivora {

QString NameFromObjectName(const QString& objectName) {
    static const QStringList kinds{"Button", "Image", "Edit", "Check", "Combo", "Label"};
    QString name = objectName;
    // The first kind that matches is cut and the loop ends, so at most one ending goes. A name
    // that is nothing but a kind, such as "Edit", stays whole, since cutting it would leave no
    // name.
    for (const QString& kind : kinds) {
        if (name.size() > kind.size() && name.endsWith(kind)) {
            name.chop(kind.size());
            break;
        }
    }
    // Matches the gap between a small letter or digit and a capital without consuming either:
    // "loadDVDButton", already cut to "loadDVD", splits into "load" and "DVD" and ends as "Load
    // DVD".
    static const QRegularExpression wordStart(QStringLiteral("(?<=[a-z0-9])(?=[A-Z])"));
    QStringList words = name.split(wordStart, Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        QString& word = words[i];
        // "DVD" stays as it is; other words are lower case after the first.
        if (word.size() > 1 && word == word.toUpper()) continue;
        word = i == 0 ? word.left(1).toUpper() + word.mid(1) : word.toLower();
    }
    return words.join(QLatin1Char(' '));
}

PaintedControlAccessible::PaintedControlAccessible(QWidget* widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role) {}

QString PaintedControlAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    // The tool tip, which says more, is the description (QAccessibleWidget's).
    if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
    return NameFromObjectName(widget()->objectName());
}

QStringList PaintedControlAccessible::actionNames() const {
    if (role() != QAccessible::Button) return QAccessibleWidget::actionNames();
    return {pressAction()};
}

void PaintedControlAccessible::doAction(const QString& actionName) {
    if (actionName != pressAction() || role() != QAccessible::Button) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // sendEvent delivers the key before it returns, so the event can live on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(widget(), &press);
}

namespace {

constexpr const char* kRoleProperty = "clivoraAccessibleRole";

QAccessibleInterface* PictureControlFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    // Tested before the class names, so a role set by SetAccessibleRole also wins on a
    // PictureButton or HoverImage.
    if (const QVariant role = widget->property(kRoleProperty); role.isValid())
        return new PaintedControlAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
    if (className == QLatin1String("clivora::PictureButton"))
        return new PaintedControlAccessible(widget, QAccessible::Button);
    if (className == QLatin1String("clivora::HoverImage")) {
        const bool pressable = widget->focusPolicy() != Qt::NoFocus;
        return new PaintedControlAccessible(widget,
                                            pressable ? QAccessible::Button : QAccessible::Graphic);
    }
    // Null makes Qt go on to other factories, so ordinary widgets keep their usual interfaces.
    return nullptr;
}

}  // namespace

void InstallPictureControlAccessibility() {
    // The initialiser of a local static runs once, so repeated calls do not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(PictureControlFactory);
        return true;
    }();
    (void)installed;
}

void SetAccessibleRole(QWidget& widget, QAccessible::Role role) {
    // Call this before Qt first asks for the widget's interface: Qt caches the one it gets, with
    // the role it was built with.
    InstallPictureControlAccessibility();
    widget.setProperty(kRoleProperty, static_cast<int>(role));
}

}  // namespace clivora
