#include "App/QuickBackend.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace nerul {

bool isSoftwareRasterizer(const QString& glRenderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

QuickBackendChoice chooseQuickBackend(const QString& userBackend, const QString& glRenderer) {
    if (!userBackend.isEmpty()) return QuickBackendChoice::userChoice;
    // No OpenGL at all: Qt falls back by itself; a software rasterizer: draw with the software backend.
    if (isSoftwareRasterizer(glRenderer)) return QuickBackendChoice::software;
    return QuickBackendChoice::platformDefault;
}

QString probeOpenGLRenderer() {
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    QString renderer = name ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QString();
    context.doneCurrent();
    return renderer;
}

QuickBackendChoice selectQuickBackend() {
    QString user = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (user.isEmpty()) user = qEnvironmentVariable("QSG_RHI_BACKEND");
    if (!user.isEmpty()) return QuickBackendChoice::userChoice;
    const auto choice = chooseQuickBackend(user, probeOpenGLRenderer());
    if (choice == QuickBackendChoice::software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}

} // namespace nerul
