#pragma once
// What ties the running windows to the installed desktop entry: the application's icon.

#include <QIcon>

namespace nerul {

/// The brand mark: the icon theme's "io.dovrek.Dovrek" when installed, else the copy built in (the SVG
/// and PNG renderings of 16 to 256 pixels).
QIcon applicationIcon();

/// Makes `applicationIcon()` the icon of every window.
void applyApplicationIcon();

} // namespace nerul
