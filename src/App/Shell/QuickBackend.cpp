/*
 * Decides whether Qt Quick should draw with its software backend, and applies that choice. A
 * backend named in the environment settles the matter first; otherwise the OpenGL renderer string
 * is looked up in a cache file under a digest of the graphics setup, and a miss starts this
 * program again as a child that prints the string. The child passes through the same entry
 * function, where a marker variable makes it answer and exit. An empty string means OpenGL gave no
 * name, while no value means the probe itself failed, and the two lead to different choices.
 */
#include "App/Shell/QuickBackend.h"

#include "Core/FileIO.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace nerul {

bool isSoftwareRasterizer(const QString& glRenderer) {
    // Matches anywhere in the string, because drivers add details around the name: "llvmpipe
    // (LLVM, 256 bits)" counts.
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
    return false;
}

QuickBackendChoice chooseQuickBackend(const QString& userBackend, const std::optional<QString>& glRenderer) {
    if (!userBackend.isEmpty()) return QuickBackendChoice::userChoice;
    // No value must be tested before the string is read. An empty string passes this test, matches
    // no rasterizer name and so ends as platformDefault.
    if (!glRenderer) return QuickBackendChoice::software;
    // No OpenGL at all: Qt falls back by itself; a software rasterizer: draw with the software backend.
    if (isSoftwareRasterizer(*glRenderer)) return QuickBackendChoice::software;
    return QuickBackendChoice::platformDefault;
}

QString probeOpenGLRenderer() {
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    // The surface takes the format the context really got, which can differ from the one
    // requested; makeCurrent needs the two to be compatible.
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    // The text belongs to the OpenGL implementation, so it is copied while the context is still
    // current.
    QString renderer = name ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QString();
    context.doneCurrent();
    return renderer;
}

namespace {

/// "path inode size ctime" of a file or folder; "path -" when it is missing.
QString identity(const QString& path) {
    struct stat st {};
    // stat follows symbolic links, so a library link such as libGL.so.1 is identified by the file
    // it leads to. A missing path still yields a line, so the key changes when the file appears.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return path + QStringLiteral(" -");
    return QStringLiteral("%1 %2 %3 %4.%5")
        .arg(path)
        .arg(qulonglong(st.st_ino))
        .arg(qlonglong(st.st_size))
        .arg(qlonglong(st.st_ctim.tv_sec))
        .arg(qlonglong(st.st_ctim.tv_nsec));
}

/// The X server's socket for a local display name (":0", ":99.0"); empty for a remote one.
QString x11Socket(const QString& display) {
    if (!display.startsWith(u':')) return {};
    // ":99.0" loses its colon, then its screen number, and gives /tmp/.X11-unix/X99.
    const QString number = display.mid(1).section(u'.', 0, 0);
    return QStringLiteral("/tmp/.X11-unix/X") + number;
}

QString waylandSocket(const QString& name) {
    // An absolute name is already the socket's path; a relative one such as "wayland-0" is looked
    // up in the runtime folder.
    if (name.isEmpty() || name.startsWith(u'/')) return name;
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + name;
}

} // namespace

QString rendererProbeKey(const QString& root) {
    // The key is plain text with one fact per line. The order of the lines is fixed, since the
    // same setup must produce the same text at each start.
    QStringList lines{QStringLiteral("qt ") + QString::fromLatin1(qVersion())};
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "QT_XCB_GL_INTEGRATION",
          "QT_OPENGL", "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE",
          "__GLX_VENDOR_LIBRARY_NAME", "__EGL_VENDOR_LIBRARY_FILENAMES", "LD_LIBRARY_PATH"})
        lines << QString::fromLatin1(name) + u'=' + qEnvironmentVariable(name);
    if (const QString x = x11Socket(qEnvironmentVariable("DISPLAY")); !x.isEmpty())
        lines << identity(root + x);
    if (const QString w = waylandSocket(qEnvironmentVariable("WAYLAND_DISPLAY")); !w.isEmpty())
        lines << identity(root + w);
    // A graphics device that comes or goes (a driver loaded, an external card) changes this list.
    const QDir dri(root + QStringLiteral("/dev/dri"));
    // QDir::System is what makes device nodes appear in the list, and sorting by name keeps the
    // order of the folder from altering the key.
    lines << QStringLiteral("dri ") +
                 dri.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name).join(u' ');
    // Driver packages replace their files by renaming new ones in: the folders' change times move too.
    QStringList folders;
    for (const char* arch : {"x86_64-linux-gnu", "aarch64-linux-gnu", "i386-linux-gnu", "arm-linux-gnueabihf",
                             "riscv64-linux-gnu", "powerpc64le-linux-gnu"})
        folders << QStringLiteral("/usr/lib/") + QString::fromLatin1(arch);
    folders << QStringLiteral("/usr/lib64") << QStringLiteral("/usr/lib");
    for (const QString& folder : std::as_const(folders)) {
        // An absent folder adds no lines, so unused architectures cost one check each. A folder
        // that appears later adds its lines and thereby changes the key.
        if (!QFileInfo::exists(root + folder)) continue;
        for (const char* file : {"dri", "libGL.so.1", "libGLX.so.0", "libGLX_mesa.so.0", "libGLX_nvidia.so.0",
                                 "libEGL.so.1", "libEGL_mesa.so.0", "libEGL_nvidia.so.0"})
            lines << identity(root + folder + u'/' + QString::fromLatin1(file));
    }
    for (const char* folder : {"/usr/share/glvnd/egl_vendor.d", "/etc/glvnd/egl_vendor.d"})
        lines << identity(root + QString::fromLatin1(folder));
    return lines.join(u'\n');
}

std::optional<QString> cachedRendererProbe(const QString& cacheFile, const QString& key,
                                           const std::function<std::optional<QString>()>& probe) {
    // The key spans many lines; its digest is a single line of 64 hexadecimal digits, which the
    // file's line format can hold.
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The file holds the key's digest on its first line and the renderer string on the second.
    if (const auto kept = readSmallFile(QFile::encodeName(cacheFile).toStdString(), 4096)) {
        const QByteArray text = QByteArray::fromStdString(*kept);
        const auto lines = text.split('\n');
        // "digest\nname\n" splits into three parts. An empty renderer is stored as an empty second
        // line and still counts as a hit, so a machine without OpenGL is not probed at each start.
        if (lines.size() >= 2 && lines[0] == digest) return QString::fromUtf8(lines[1]);
    }
    auto renderer = probe();
    if (renderer) {
        QString line = *renderer;
        // A line break inside the name would cut it short when the file is read back.
        line.replace(u'\n', u' ');
        // A cache that cannot be written only means the next start probes again.
        (void)writeFileAtomically(QFile::encodeName(cacheFile).toStdString(),
                                  (digest + '\n' + line.toUtf8() + '\n').toStdString());
    }
    return renderer;
}

namespace {

/// $XDG_CACHE_HOME/Nerul/renderer-probe.
QString rendererCacheFile() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // An unset, empty or relative value falls back to .cache in the home folder, so the result
    // does not depend on the working directory.
    if (!cache.startsWith(u'/')) cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/Nerul/renderer-probe");
}

constexpr const char* probeVariable = "DOVREK_PROBE_GL_RENDERER";

/// The child's answer; none when it did not answer in time or failed.
std::optional<QString> probeInChildProcess() {
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is passed on unchanged, so the child meets the same display and
    // driver settings that went into the key.
    env.insert(QString::fromLatin1(probeVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {});
    // This blocks start-up for at most about three seconds, plus one more to collect a child that
    // had to be killed.
    if (!child.waitForFinished(3000)) {
        child.kill();
        child.waitForFinished(1000);
        return std::nullopt;
    }
    // A crash inside the driver ends the child rather than this process, and is treated like a
    // missing answer.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

} // namespace

QuickBackendChoice selectQuickBackend() {
    // This check has to come first: a child that went on to the cache lookup could start a child
    // of its own.
    if (qEnvironmentVariableIsSet(probeVariable)) {
        // The child of `probeInChildProcess`: answer and end.
        std::fputs(probeOpenGLRenderer().toUtf8().constData(), stdout);
        // _Exit does not flush the standard streams, so without this the answer could be lost in
        // the buffer.
        std::fflush(stdout);
        std::_Exit(0);
    }
    QString user = qEnvironmentVariable("QT_QUICK_BACKEND");
    if (user.isEmpty()) user = qEnvironmentVariable("QSG_RHI_BACKEND");
    // Returning here skips both the cache and the child process when either variable names a
    // backend.
    if (!user.isEmpty()) return QuickBackendChoice::userChoice;
    const auto choice = chooseQuickBackend(
        user, cachedRendererProbe(rendererCacheFile(), rendererProbeKey(), probeInChildProcess));
    // The other choice changes nothing and leaves the graphics interface to Qt.
    if (choice == QuickBackendChoice::software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}

} // namespace nerul
