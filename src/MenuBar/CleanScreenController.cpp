/*
 * Keeps the open overlay windows and closes them together when the mode ends.
 */
#include "MenuBar/CleanScreenController.h"

#include "App/AppServices.h"
namespace nerul {

CleanScreenController::CleanScreenController(QObject* parent) : QObject(parent) {}

CleanScreenController& CleanScreenController::shared() {
    return SharedObject<CleanScreenController>::get([] { return new CleanScreenController(); });
}

void CleanScreenController::exit(bool) {
    // The list is emptied before any window closes, so code run by `close()` already finds the
    // mode off.
    const auto windows = std::move(overlayWindows_);
    overlayWindows_.clear();
    for (const auto& w : windows)
        if (w) w->close();
}

void CleanScreenController::addOverlayWindow(QWindow* window) {
    if (window) overlayWindows_.append(window);
}

} // namespace nerul
