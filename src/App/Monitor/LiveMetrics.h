#pragma once
// A view's window on the metric engine: while attached it receives every snapshot the engine sends and
// republishes it on the GUI thread, in order. Attaching neither starts nor stops the engine.

#include "Monitor/MetricSamples.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>

namespace nerul {

class MetricEngine;

class LiveMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Grows by one with every snapshot received; views bind to it to redraw.
    Q_PROPERTY(int revision READ revision NOTIFY snapshotChanged)
public:
    explicit LiveMetrics(QObject* parent = nullptr);
    /// Ends the subscription, if any.
    ~LiveMetrics() override;

    /// The latest snapshot received (the empty initial snapshot before the first).
    const MetricSnapshot& snapshot() const { return snapshot_; }
    int revision() const { return revision_; }
    bool isAttached() const { return pump_ != nullptr; }

    /// Subscribes to the application's engine. Does nothing while attached.
    Q_INVOKABLE void attach();
    /// Subscribes to `engine` for what `needs` names (the engine's need bits; all by default); its current
    /// snapshot arrives first. Does nothing while attached.
    void attach(MetricEngine& engine, std::uint64_t needs = ~std::uint64_t{0});
    /// Ends the subscription; snapshots still on their way are dropped. Does nothing while detached.
    Q_INVOKABLE void detach();

signals:
    void snapshotChanged();

private:
    struct Pump;
    MetricSnapshot snapshot_;
    int revision_ = 0;
    std::uint64_t generation_ = 0;
    std::unique_ptr<Pump> pump_;
};

} // namespace nerul
