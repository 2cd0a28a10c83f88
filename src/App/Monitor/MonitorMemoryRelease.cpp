// The memory page's release card; see MonitorMemoryRelease.h.

// Before any Qt header: the change signal of the releaser has a member that Qt's keywords would rename.
#include "Monitor/MemoryReleaser.h"

#include "App/Monitor/MonitorMemoryRelease.h"

#include "App/Monitor/StatusPageRules.h"
#include "App/Design/QtText.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Monitor/MetricEngine.h"
#include "Monitor/SystemMetrics.h"

#include <QPointer>

namespace nerul {

namespace R = StatusPageRules;

// `releaser` is held by reference and has to outlive this object, while `memory` is shared.
MonitorMemoryRelease::MonitorMemoryRelease(MemoryReleaser& releaser, std::shared_ptr<MemoryStats> memory,
                                           QObject* parent)
    : QObject(parent), releaser_(releaser), memory_(std::move(memory)) {
    cooldownTick_.setInterval(1000);
    connect(&cooldownTick_, &QTimer::timeout, this, [this] {
        // The last tick stops the timer but still announces a change. Without that signal the page
        // would keep the old countdown and a disabled button.
        if (releaser_.cooldownRemaining() <= 0) cooldownTick_.stop();
        emit changed();
    });
}

QString MonitorMemoryRelease::cooldownText() const {
    const double left = releaser_.cooldownRemaining();
    if (left <= 0) return {};
    // The fraction is cut off: 41.9 seconds show as 41, and the last part of a second shows as 0.
    return qs(formatText(L10n::tr("mem.cooldownRemaining"), {static_cast<std::int64_t>(left)}));
}

QString MonitorMemoryRelease::hint() const {
    return qs(L10n::tr(releaser_.canFree() ? "mem.releaseHint" : "mem.releaseHintNeedsAdmin"));
}

bool MonitorMemoryRelease::canRelease() const {
    return releaser_.canFree() && phase_ != QLatin1String("running") && releaser_.cooldownRemaining() <= 0;
}

void MonitorMemoryRelease::release(MetricEngine* engine) {
    if (!canRelease()) return;
    // Set before the releaser is called, so that a second press fails canRelease() while this one
    // runs. "done" and "failed" do not block a new release; only the cooldown does.
    phase_ = QStringLiteral("running");
    text_.clear();
    emit changed();
    // Reads the engine's latest snapshot, so `engine` must stay valid until the releaser has
    // called this. A snapshot without a memory sample counts as 0.
    auto before = [engine] {
        const auto s = engine->snapshot();
        return s.memory ? s.memory->usedBytes : 0;
    };
    // Takes a new sample, since the engine's snapshot may be older than the release. It holds its
    // own share of `memory` and so does not need this object.
    auto after = [memory = memory_] {
        const auto sample = MemoryProvider(memory).sample();
        return sample ? sample->usedBytes : 0;
    };
    // The card may be deleted before the outcome arrives; the guard then drops it.
    QPointer<MonitorMemoryRelease> self(this);
    releaser_.release(before, after, [self](MemoryReleaser::ReleaseOutcome outcome) {
        if (!self) return;
        if (outcome.kind == MemoryReleaser::ReleaseOutcome::Kind::freed) {
            self->phase_ = QStringLiteral("done");
            self->text_ = qs(
                formatText(L10n::tr("mem.releasedBytes"), {L10n::figure(R::byteText(outcome.bytes, true))}));
        } else {
            self->phase_ = QStringLiteral("failed");
            self->text_ = qs(outcome.message);
        }
        emit self->changed();
    });
    // Drives the countdown text. A tick that finds no cooldown stops the timer again.
    cooldownTick_.start();
}

} // namespace nerul
