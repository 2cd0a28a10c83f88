#pragma once
// The desktop services the shell asks for: opening a location with the desktop's own handler, and
// the desktop's request to reduce motion.

#include <QUrl>

namespace nerul::Workspace {

/// Opens a location with the desktop's handler. A file that does not exist, or a link whose scheme no
/// installed application handles, is not opened (false).
bool open(const QUrl& url);

/// Whether the desktop asks applications to reduce motion (animations switched off in the desktop's
/// settings, read through the desktop portal). False when that cannot be read.
bool prefersReducedMotion();

} // namespace nerul::Workspace
