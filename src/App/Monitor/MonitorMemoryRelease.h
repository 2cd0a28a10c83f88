#pragma once
// The memory page's release card: one release at a time through the memory releaser, its result or
// failure, and the cooldown after it (ticking once a second while it runs). GUI thread only.

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace nerul {

class MemoryReleaser;
class MemoryStats;
class MetricEngine;

class MonitorMemoryRelease : public QObject {
    Q_OBJECT

public:
    /// Releases through `releaser`; `memory` measures the memory in use after a release.
    MonitorMemoryRelease(MemoryReleaser& releaser, std::shared_ptr<MemoryStats> memory, QObject* parent = nullptr);

    /// "idle", "running", "done" or "failed".
    QString phase() const { return phase_; }
    /// The result or the failure.
    QString text() const { return text_; }
    /// "Available in 42s" during the cooldown, else empty.
    QString cooldownText() const;
    /// What a release does on this system: where it can free memory, how; where it cannot, why not.
    QString hint() const;
    /// Whether the button takes a press: a release can run here, none is running and the cooldown is over.
    bool canRelease() const;
    /// Releases memory when it can; the used memory before is read from `engine`'s snapshot.
    void release(MetricEngine* engine);

signals:
    void changed();

private:
    MemoryReleaser& releaser_;
    std::shared_ptr<MemoryStats> memory_;
    QString phase_ = QStringLiteral("idle");
    QString text_;
    QTimer cooldownTick_;
};

} // namespace nerul
