/*
 * Decides how Qt Quick draws: a backend named in the environment wins, a software rasterizer or a
 * failed probe selects software drawing, and otherwise Qt's default stays. The renderer's name
 * comes from a second run of the same executable, marked by a variable, which prints the name and
 * ends, so a driver that crashes or hangs takes down only that child. `selectQuickBackend`
 * therefore has to run after the application object exists, but before the first Quick window and
 * before anything else writes to standard output.
 */
#include "App/QuickBackend.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <cstdlib>

namespace nerul {

bool isSoftwareRasterizer(const QString& glRenderer) {
    // A substring is enough: "llvmpipe (LLVM, 256 bits)" matches.
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

QuickBackendChoice chooseQuickBackend(const QString& userBackend, const std::optional<QString>& glRenderer) {
    if (!userBackend.isEmpty()) return QuickBackendChoice::userChoice;
    // No answer is not an empty answer: an empty name passes the next test and ends as
    // `platformDefault`.
    if (!glRenderer) return QuickBackendChoice::software;
    // No OpenGL at all: Qt falls back by itself; a software rasterizer: draw with the software backend.
    if (isSoftwareRasterizer(*glRenderer)) return QuickBackendChoice::software;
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

namespace {

constexpr const char* probeVariable = "DOVREK_PROBE_GL_RENDERER";

/// The child's answer; none when it did not answer in time or failed.
std::optional<QString> probeInChildProcess() {
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(probeVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Driver messages must not mix with the answer.
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {});
    // Also false when the child could not start.
    if (!child.waitForFinished(3000)) {
        child.kill();
        child.waitForFinished(1000);
        return std::nullopt;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

} // namespace

QuickBackendChoice selectQuickBackend() {
    if (qEnvironmentVariableIsSet(probeVariable)) {
        // The child of `probeInChildProcess`: answer and end.
        std::fputs(probeOpenGLRenderer().toUtf8().constData(), stdout);
        std::fflush(stdout);
        // Skips exit handlers and static destructors, and may not flush, hence the `fflush` before
        // it.
        std::_Exit(0);
    }
    QString user = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (user.isEmpty()) user = qEnvironmentVariable("QSG_RHI_BACKEND");
    if (!user.isEmpty()) return QuickBackendChoice::userChoice;
    const auto choice = chooseQuickBackend(user, probeInChildProcess());
    if (choice == QuickBackendChoice::software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}

} // namespace nerul
