/*
 * Switches the whole application between two fixed palettes and Qt's default one. Each call builds
 * a fresh palette and installs it on QGuiApplication, so no state is kept here.
 */
#include "App/AppearanceController.h"

#include <QGuiApplication>
#include <QPalette>

namespace nerul {

namespace {

// setColor without a colour group sets the active, inactive and disabled groups alike, so disabled
// text looks the same as enabled text.
QPalette darkPalette() {
    QPalette p;
    const QColor window(0x1e, 0x1f, 0x24), base(0x17, 0x18, 0x1c), text(0xeb, 0xeb, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8c, 0x94));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7e, 0xe6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// Tooltip and placeholder colours are not set here, unlike in the dark palette, so Qt decides
// them.
QPalette lightPalette() {
    QPalette p;
    const QColor window(0xf3, 0xf3, 0xf5), text(0x14, 0x17, 0x1c);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x26, 0x80, 0xe6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

} // namespace

void AppearanceController::apply(const QString& mode) {
    // Palettes need a GUI application. With no application object, or a console-only one, the cast
    // gives null and the call does nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (mode == QLatin1String("dark"))
        QGuiApplication::setPalette(darkPalette());
    else if (mode == QLatin1String("light"))
        QGuiApplication::setPalette(lightPalette());
    else
        QGuiApplication::setPalette(QPalette()); // the platform's own palette
}

} // namespace nerul
