/*
 * Keeps the chosen mode and derives the holding flag from it; the flag is updated before
 * `modeChanged` goes out, so listeners read the new state.
 */
#include "MenuBar/KeepAwakeController.h"

namespace nerul {

KeepAwakeController::KeepAwakeController(QObject* parent) : QObject(parent) {}

void KeepAwakeController::setMode(KeepAwakeMode mode) {
    const bool changed = mode != mode_;
    mode_ = mode;
    apply();
    if (changed) emit modeChanged();
}

void KeepAwakeController::apply() {
    holding_ = false;
    if (mode_ == KeepAwakeMode::off) return;
    holding_ = true;
}

} // namespace nerul
