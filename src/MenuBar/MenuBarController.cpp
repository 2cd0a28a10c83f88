/*
 * Passes the model's keep-awake mode on at the first start and answers whether a tray can bring
 * the window back.
 */
#include "MenuBar/MenuBarController.h"

#include "App/AppModel.h"
#include "App/AppServices.h"

#include <QSystemTrayIcon>

namespace nerul {

MenuBarController::MenuBarController(QObject* parent) : QObject(parent) {}

MenuBarController& MenuBarController::shared() {
    return SharedObject<MenuBarController>::get([] { return new MenuBarController(); });
}

void MenuBarController::start(AppModel* model) {
    if (started_) return;
    started_ = true;
    model_ = model;
    if (model) keepAwake_.setMode(model->keepAwakeModeValue());
}

bool MenuBarController::hasTrayHost() const {
    // An installed check decides alone; the shown flag and the system's answer then do not count.
    if (trayHostCheck_) return trayHostCheck_();
    return statusItemShown_ && QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace nerul
