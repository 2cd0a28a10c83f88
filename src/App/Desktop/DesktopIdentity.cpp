/*
 * Assembles the window icon from the icon theme, with built-in pictures as its fallback.
 */
#include "App/Desktop/DesktopIdentity.h"

#include <QGuiApplication>

namespace nerul {

QIcon applicationIcon() {
    QIcon builtIn;
    builtIn.addFile(QStringLiteral(":/desktop/scalable/apps/io.dovrek.Dovrek.svg"));
    // Both %1 marks take the same number, so 32 reads from the folder "32x32".
    for (int size : {16, 32, 64, 256})
        builtIn.addFile(QStringLiteral(":/desktop/%1x%1/apps/io.dovrek.Dovrek.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("io.dovrek.Dovrek"), builtIn);
}

void applyApplicationIcon() {
    QGuiApplication::setWindowIcon(applicationIcon());
}

} // namespace nerul
