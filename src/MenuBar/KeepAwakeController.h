#pragma once
// Keeps the display from sleeping in the chosen mode. Assigning the mode applies it. Holding the
// actual idle inhibition arrives with the tray's keep-awake menu; until then the controller only keeps
// its mode and whether an inhibition is wanted.

#include "Core/SettingsTypes.h"

#include <QObject>

namespace nerul {

class KeepAwakeController : public QObject {
    Q_OBJECT
public:
    explicit KeepAwakeController(QObject* parent = nullptr);

    KeepAwakeMode mode() const { return mode_; }
    /// Every assignment, also of the current mode, applies it.
    void setMode(KeepAwakeMode mode);
    /// Releases whatever the previous mode held, then sets up what the current mode asks for.
    void apply();
    /// Whether an idle inhibition is held now.
    bool isHoldingAssertion() const { return holding_; }

signals:
    void modeChanged();

private:
    KeepAwakeMode mode_ = KeepAwakeMode::off;
    bool holding_ = false;
};

} // namespace nerul
