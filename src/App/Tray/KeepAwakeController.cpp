/*
 * Takes and gives back a single idle inhibition as the chosen mode asks. Setting the mode or the
 * end time goes through apply(), which clears the previous watch, timer and inhibition before it
 * sets up new ones; from then on the application-state signal or the timer drives the changes.
 * assertionID_ ties it together: 0 means nothing is held, and startAssertion() and
 * releaseAssertion() test it first, so an inhibition is neither taken twice nor released twice.
 */
#include "App/Tray/KeepAwakeController.h"

#include "Core/L10n.h"
#include "App/Tray/DBusIdleInhibitor.h"

#include <QGuiApplication>

namespace nerul {

KeepAwakeController::KeepAwakeController(QObject* parent) : QObject(parent) {
    untilTimer_.setInterval(30'000);
    connect(&untilTimer_, &QTimer::timeout, this, &KeepAwakeController::checkUntil);
}

KeepAwakeController::~KeepAwakeController() {
    teardown();
}

void KeepAwakeController::setInhibitor(std::shared_ptr<IdleInhibitor> inhibitor) {
    // The held id belongs to the old inhibitor, so it is given back there before the pointer
    // changes.
    releaseAssertion();
    inhibitor_ = std::move(inhibitor);
}

IdleInhibitor& KeepAwakeController::inhibitor() {
    // Made on first need, so one handed over earlier through setInhibitor() is used instead.
    if (!inhibitor_) inhibitor_ = std::make_shared<DBusIdleInhibitor>();
    return *inhibitor_;
}

void KeepAwakeController::setMode(KeepAwakeMode mode) {
    const bool changed = mode != mode_;
    mode_ = mode;
    apply();
    // Sent after apply(), so listeners already find the new mode in force.
    if (changed) emit modeChanged();
}

void KeepAwakeController::setUntilDate(std::optional<Date> date) {
    untilDate_ = date;
    apply();
}

bool KeepAwakeController::isActive() const {
    switch (mode_) {
    case KeepAwakeMode::off:
        return false;
    case KeepAwakeMode::always:
        return true;
    case KeepAwakeMode::whileActive:
        return frontmost_ ? frontmost_() : QGuiApplication::applicationState() == Qt::ApplicationActive;
    case KeepAwakeMode::untilTime:
        return untilDate_ && *untilDate_ > (now_ ? now_() : std::chrono::system_clock::now());
    }
    return false;
}

void KeepAwakeController::apply() {
    teardown();
    switch (mode_) {
    case KeepAwakeMode::off:
        break;
    case KeepAwakeMode::always:
        startAssertion();
        break;
    case KeepAwakeMode::whileActive:
        // Taken at once; refreshForFrontmost() below gives it back if the application is not
        // active.
        startAssertion();
        if (qGuiApp)
            frontmostWatch_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                      [this] { refreshForFrontmost(); });
        refreshForFrontmost();
        break;
    case KeepAwakeMode::untilTime:
        // Without an end time, or with one already passed, nothing is held and no check runs.
        if (isActive()) {
            startAssertion();
            // An end time between two ticks is noticed at the later one: started at 10:00:00 with
            // the end at 10:00:10, the mode turns off at about 10:00:30.
            untilTimer_.start();
        }
        break;
    }
}

void KeepAwakeController::teardown() {
    disconnect(frontmostWatch_);
    untilTimer_.stop();
    releaseAssertion();
}

void KeepAwakeController::startAssertion() {
    if (assertionID_ != 0) return;
    const std::string reason = "Dovrek: " + L10n::tr("keepAwake." + std::string(rawValue(mode_)));
    assertionID_ = inhibitor().inhibit(reason);
    if (assertionID_ != 0) emit holdingChanged();
}

void KeepAwakeController::releaseAssertion() {
    if (assertionID_ == 0) return;
    if (inhibitor_) inhibitor_->release(assertionID_);
    assertionID_ = 0;
    emit holdingChanged();
}

void KeepAwakeController::refreshForFrontmost() {
    if (mode_ != KeepAwakeMode::whileActive) return;
    if (isActive())
        startAssertion();
    else
        releaseAssertion();
}

void KeepAwakeController::checkUntil() {
    if (mode_ != KeepAwakeMode::untilTime) return;
    const Date now = now_ ? now_() : std::chrono::system_clock::now();
    if (untilDate_ && now >= *untilDate_) setMode(KeepAwakeMode::off);
}

} // namespace nerul
