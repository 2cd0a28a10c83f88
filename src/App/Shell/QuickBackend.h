#pragma once
// Which Qt Quick backend draws the windows. Where OpenGL is only a software rasterizer (no graphics
// processor, or no driver for it), the OpenGL path redraws every frame in full on the processor, while
// Qt Quick's own software backend redraws only what changed: the software backend is chosen there,
// unless the user named a backend.

#include <QString>

#include <functional>
#include <optional>

namespace nerul {

/// Whether an OpenGL renderer string names a software rasterizer (llvmpipe, softpipe, swrast).
bool isSoftwareRasterizer(const QString& glRenderer);

enum class QuickBackendChoice { userChoice, software, platformDefault };

/// The choice for a user setting (`QT_QUICK_BACKEND` or `QSG_RHI_BACKEND`, empty when unset) and the
/// OpenGL renderer string (empty when no OpenGL context could be made; none when the probe gave no
/// answer, for instance on a busy machine: then the software backend, since OpenGL on a software
/// rasterizer costs a processor core while the software backend on a graphics processor costs little).
QuickBackendChoice chooseQuickBackend(const QString& userBackend, const std::optional<QString>& glRenderer);

/// The renderer string of an OpenGL context made on an offscreen surface; empty when OpenGL is absent.
/// Needs the application object.
QString probeOpenGLRenderer();

/// What decides the renderer a probe finds: the display server (its socket's identity, so a new server
/// on the same display name probes again), the variables that steer OpenGL and Qt's platform, the
/// graphics devices and the identity (inode, size, change time) of the OpenGL driver files and folders.
/// `root` prefixes every path (tests).
QString rendererProbeKey(const QString& root = {});

/// The renderer string for `key`: the answer kept in `cacheFile` when it was found under the same key,
/// else `probe`'s answer, kept for the next start when it is one (a probe without answer is not kept).
std::optional<QString> cachedRendererProbe(const QString& cacheFile, const QString& key,
                                           const std::function<std::optional<QString>()>& probe);

/// Applies the choice before the first Qt Quick window is made; returns what was chosen. The renderer is
/// probed in a child process (this program again, which prints the string and ends here), so that the
/// OpenGL driver's libraries, tens of megabytes with a software rasterizer, are never loaded into a
/// process that then draws without them. The answer is kept in the user's cache folder under
/// `rendererProbeKey()`, so later starts need no probe.
QuickBackendChoice selectQuickBackend();

} // namespace nerul
