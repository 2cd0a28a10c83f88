#include "App/Monitor/LiveMetrics.h"

#include "Monitor/MetricEngine.h"

#include <QMetaObject>

namespace nerul {

/// The engine calls in on its own thread; each snapshot is carried to this object's thread.
struct LiveMetrics::Pump {
    MetricEngine::Subscription subscription;
};

LiveMetrics::LiveMetrics(QObject* parent) : QObject(parent) {}

LiveMetrics::~LiveMetrics() {
    detach();
}

void LiveMetrics::attach() {
    attach(MetricEngine::shared());
}

void LiveMetrics::attach(MetricEngine& engine, std::uint64_t needs) {
    if (pump_) return;
    const std::uint64_t generation = ++generation_;
    pump_ = std::make_unique<Pump>();
    pump_->subscription = engine.listen(
        [this, generation](const MetricSnapshot& next) {
            auto snapshot = std::make_shared<MetricSnapshot>(next);
            // Delivered on this object's thread; dropped if it is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, generation, snapshot] {
                    if (generation != generation_) return; // from an ended subscription
                    snapshot_ = std::move(*snapshot);
                    ++revision_;
                    emit snapshotChanged();
                },
                Qt::QueuedConnection);
        },
        needs);
}

void LiveMetrics::detach() {
    if (!pump_) return;
    pump_.reset(); // waits for a call in progress
    ++generation_;
}

} // namespace nerul
