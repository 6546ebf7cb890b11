// The program's one dark look: its colours, and the application palette and
// style built from them. Header only, so that Zapwell, which links nothing of
// Clivora, wears the same look.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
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

// Puts the whole application in the dark look, whatever the desktop's theme:
// the Fusion style with the dark palette, and Qt's own file dialogs and
// message boxes (the desktop's native ones would follow a light theme).
// Call after the QApplication is made and before any window is.
inline void ApplyDarkLook() {
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(DarkPalette());
}

}  // namespace clivora::look
