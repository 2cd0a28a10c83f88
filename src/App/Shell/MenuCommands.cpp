/*
 * Carries out the commands QML calls, either directly on the page model, the windows and the
 * application's lifecycle, or by posting a notification for its observers to act on. The object
 * holds no state of its own; quit asks the tray and the windows afresh each time.
 */
#include "App/Shell/MenuCommands.h"

#include "App/Shell/AppLifecycle.h"
#include "App/Shell/AppModel.h"
#include "App/Shell/SharedObject.h"
#include "App/Shell/KeyboardNavigation.h"
#include "App/Shell/WindowManager.h"
#include "Core/NotificationCenter.h"
#include "App/Tray/MenuBarController.h"

#include <QQmlEngine>

namespace nerul {

MenuCommands::MenuCommands(QObject* parent) : QObject(parent) {}

MenuCommands& MenuCommands::shared() {
    return SharedObject<MenuCommands>::get([] { return new MenuCommands(); });
}

MenuCommands* MenuCommands::create(QQmlEngine*, QJSEngine*) {
    auto* c = &shared();
    QQmlEngine::setObjectOwnership(c, QQmlEngine::CppOwnership);
    return c;
}

void MenuCommands::openPage(int index) {
    // The range is checked before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (index < 0 || index >= static_cast<int>(allPages.size())) return;
    AppModel::shared()->open(allPages[static_cast<std::size_t>(index)]);
}

void MenuCommands::search() {
    KeyboardNavigation::focusSearch();
    NotificationCenter::shared().post(Notifications::focusSearch);
}
void MenuCommands::openSettings() {
    NotificationCenter::shared().post(Notifications::openSettings);
}
void MenuCommands::cancel() {
    NotificationCenter::shared().post(Notifications::cancelCurrent);
}
void MenuCommands::minimize() {
    WindowManager::shared().minimizeMainWindow();
}
void MenuCommands::quitAll() {
    AppLifecycle::quitAll();
}

void MenuCommands::quit() {
    // Asked first, so that an open tray panel leads to a full quit even when the main window could
    // be hidden.
    if (MenuBarController::shared().isPopoverShown()) {
        AppLifecycle::quitAll();
        return;
    }
    auto& windows = WindowManager::shared();
    // Both must hold: a main window in front that does not hide instead of quitting falls through
    // to quitAll.
    if (windows.isMainWindowKey() && windows.hidesInsteadOfQuitting()) {
        windows.hideMainWindow();
        return;
    }
    AppLifecycle::quitAll();
}

} // namespace nerul
