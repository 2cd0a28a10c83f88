#pragma once
// The images of process icons for the tables of the status pages.

#include "Monitor/ProcessIconCache.h"

#include <QIcon>
#include <QString>

namespace nerul {

/// An icon file, or a name of the desktop's icon theme; a file that cannot be read as an image shows the
/// generic application icon. A null icon when nothing can be found.
QIcon processIconImage(const ProcessIcon& icon);
/// The icon of a process (from the shared icon cache); a null icon when it has none.
QIcon processIcon(std::int32_t pid, const QString& path = {});

} // namespace nerul
