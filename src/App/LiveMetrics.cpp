#include "App/LiveMetrics.h"

#include "Monitor/MetricEngine.h"

#include <QMetaObject>

#include <thread>

namespace nerul {

/// The subscription and the thread that carries its snapshots to the GUI thread.
struct LiveMetrics::Pump {
    EventStream<MetricSnapshot> stream;
    std::thread thread;
};

LiveMetrics::LiveMetrics(QObject* parent) : QObject(parent) {}

LiveMetrics::~LiveMetrics() {
    detach();
}

void LiveMetrics::attach() {
    attach(MetricEngine::shared());
}

void LiveMetrics::attach(MetricEngine& engine) {
    if (pump_) return;
    const std::uint64_t generation = ++generation_;
    pump_ = std::make_unique<Pump>();
    pump_->stream = engine.subscribe();
    pump_->thread = std::thread([this, generation, stream = &pump_->stream] {
        while (auto next = stream->next()) {
            auto snapshot = std::make_shared<MetricSnapshot>(std::move(*next));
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
        }
    });
}

void LiveMetrics::detach() {
    if (!pump_) return;
    pump_->stream.cancel();
    pump_->thread.join();
    pump_.reset();
    ++generation_;
}

} // namespace nerul
