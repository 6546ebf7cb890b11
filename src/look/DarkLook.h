// The program's one dark look: its colours, and the application palette and
// style built from them. Header only, so that Zapwell, which links nothing of
// Clivora, wears the same look.
#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleFactory>

namespace clivora::look {

inline const QColor kTitleBar{0x11, 0x16, 0x1f};
inline const QColor kToolbar{0x19, 0x20, 0x2c};
inline const QColor kBody{0x15, 0x1a, 0x23};
inline const QColor kPanel{0x1d, 0x24, 0x31};
inline const QColor kPanelEdge{0x2c, 0x36, 0x48};
inline const QColor kField{0x12, 0x17, 0x1f};
inline const QColor kButton{0x2c, 0x36, 0x48};
inline const QColor kText{0xe6, 0xeb, 0xf2};
inline const QColor kMutedText{0x8a, 0x96, 0xa8};
inline const QColor kDisabledText{0x4c, 0x55, 0x63};
inline const QColor kAccent{0x2f, 0x8f, 0xf0};
inline const QColor kAccentDark{0x1c, 0x5f, 0xc4};
inline const QColor kDanger{0xe0, 0x4a, 0x4a};

// Every role of a Qt palette in the dark look: the windows' body, dark
// fields, light text and the blue accent for selections and links.
inline QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, kPanel);
    p.setColor(QPalette::WindowText, kText);
    p.setColor(QPalette::Base, kField);
    p.setColor(QPalette::AlternateBase, kBody);
    p.setColor(QPalette::ToolTipBase, kPanel);
    p.setColor(QPalette::ToolTipText, kText);
    p.setColor(QPalette::PlaceholderText, kMutedText);
    p.setColor(QPalette::Text, kText);
    p.setColor(QPalette::Button, kButton);
    p.setColor(QPalette::ButtonText, kText);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, kPanelEdge.lighter(130));
    p.setColor(QPalette::Midlight, kPanelEdge);
    p.setColor(QPalette::Mid, kToolbar);
    p.setColor(QPalette::Dark, kTitleBar);
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, kAccent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, kAccent.lighter(125));
    p.setColor(QPalette::LinkVisited, kAccent);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, kDisabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, kPanelEdge);
    return p;
}

// A round badge with a white sign, drawn for each size asked of it, so that
// it is sharp at every screen density.
inline QIcon MessageBadge(const QColor& colour, const QString& sign) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 96, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(size * 0.04, size * 0.04, size * 0.92, size * 0.92));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(qMax(8, size * 5 / 8));
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, sign);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Fusion with the look's own message-box badges in place of Qt's small
// bitmaps, and dialog buttons without icons (those are bitmaps too).
class DarkStyle : public QProxyStyle {
  public:
    DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override {
        switch (icon) {
            case SP_MessageBoxInformation:
                return MessageBadge(kAccent, QStringLiteral("i"));
            case SP_MessageBoxQuestion:
                return MessageBadge(kAccent, QStringLiteral("?"));
            case SP_MessageBoxWarning:
                return MessageBadge(QColor(0xe0, 0x9a, 0x2a), QStringLiteral("!"));
            case SP_MessageBoxCritical:
                return MessageBadge(kDanger, QStringLiteral("\u00d7"));
            default:
                return QProxyStyle::standardIcon(icon, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Puts the whole application in the dark look, whatever the desktop's theme:
// the Fusion style with the dark palette, and Qt's own file dialogs and
// message boxes (the desktop's native ones would follow a light theme).
// Call after the QApplication is made and before any window is.
inline void ApplyDarkLook() {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The application owns the style from here on.
    QApplication::setStyle(new DarkStyle);
    QApplication::setPalette(DarkPalette());
}

}  // namespace clivora::look
