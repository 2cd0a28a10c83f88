#pragma once
// Keeps the display from sleeping in the chosen mode: always, while Dovrek is the active application, or
// until a given time (checked every 30 seconds, then the mode falls back to off). Assigning the mode, or
// the end time, applies it: whatever the previous mode held is released first. At most one inhibition is
// held, named "Dovrek: " and the mode's title. A refused inhibition holds nothing and is asked for again at
// the next apply or activation change.

#include "Core/Date.h"
#include "Core/SettingsTypes.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace nerul {

class IdleInhibitor;

class KeepAwakeController : public QObject {
    Q_OBJECT
public:
    explicit KeepAwakeController(QObject* parent = nullptr);
    ~KeepAwakeController() override;

    KeepAwakeMode mode() const { return mode_; }
    /// Every assignment, also of the current mode, applies it.
    void setMode(KeepAwakeMode mode);
    std::optional<Date> untilDate() const { return untilDate_; }
    /// Every assignment applies the mode again.
    void setUntilDate(std::optional<Date> date);
    /// Releases whatever the previous mode held, then sets up what the current mode asks for.
    void apply();
    /// Whether the mode wants the display kept awake now.
    bool isActive() const;
    /// Whether an idle inhibition is held now.
    bool isHoldingAssertion() const { return assertionID_ != 0; }

    /// The service that holds inhibitions (the desktop's buses unless replaced; tests hand a fake).
    void setInhibitor(std::shared_ptr<IdleInhibitor> inhibitor);
    /// Whether this application is the active one (replaceable for tests).
    void setFrontmostCheck(std::function<bool()> check) { frontmost_ = std::move(check); }
    void setClock(std::function<Date()> now) { now_ = std::move(now); }
    /// Another application became active or this one did (in while-active mode).
    void refreshForFrontmost();
    /// The 30-second check of the until-time mode.
    void checkUntil();
    bool untilTimerRunning() const { return untilTimer_.isActive(); }

signals:
    void modeChanged();
    /// The inhibition was taken or given back.
    void holdingChanged();

private:
    void teardown();
    void startAssertion();
    void releaseAssertion();
    IdleInhibitor& inhibitor();

    KeepAwakeMode mode_ = KeepAwakeMode::off;
    std::optional<Date> untilDate_;
    std::uint32_t assertionID_ = 0;
    std::shared_ptr<IdleInhibitor> inhibitor_;
    std::function<bool()> frontmost_;
    std::function<Date()> now_;
    QMetaObject::Connection frontmostWatch_;
    QTimer untilTimer_;
};

} // namespace nerul
