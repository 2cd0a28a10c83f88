/*
 * Tracks whether the desktop widget should show, recomputing the flag from the model's setting in
 * configure and on each toggle notification; until configure runs, nothing is observed and the
 * flag stays false.
 */
#include "DesktopWidget/DesktopWidgetController.h"

#include "App/AppModel.h"
#include "App/AppServices.h"

namespace nerul {

DesktopWidgetController::DesktopWidgetController(QObject* parent) : QObject(parent) {}

DesktopWidgetController& DesktopWidgetController::shared() {
    return SharedObject<DesktopWidgetController>::get([] { return new DesktopWidgetController(); });
}

void DesktopWidgetController::configure(AppModel* model) {
    model_ = model;
    // A repeated configure swaps the model without adding a second observer.
    if (!observing_) {
        observing_ = true;
        auto& center = NotificationCenter::shared();
        toggled_ =
            ObserverRegistration(center, center.addObserver(Notifications::desktopWidgetToggled,
                                                            [this](const Notification&) { update(); }));
    }
    update();
}

void DesktopWidgetController::update() {
    shown_ = model_ && model_->enableDesktopWidget();
}

} // namespace nerul
