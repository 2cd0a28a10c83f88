/*
 * Queues work on the event loop of the thread this object lives in; delayed work is queued first,
 * so its timer starts on that thread.
 */
#include "App/Shell/QtMainQueue.h"

#include <QMetaObject>
#include <QTimer>
#include <cmath>

namespace nerul {

QtMainQueue::QtMainQueue(QObject* parent) : QObject(parent) {}

void QtMainQueue::post(std::function<void()> work) {
    QMetaObject::invokeMethod(
        this, [w = std::move(work)] { w(); }, Qt::QueuedConnection);
}

void QtMainQueue::postAfter(double seconds, std::function<void()> work) {
    // 0.25 gives 250; negative and not-a-number give 0. The cap of 1e6 seconds keeps the
    // milliseconds within an int.
    const int ms = seconds > 0 ? static_cast<int>(std::lround(std::min(seconds, 1e6) * 1000)) : 0;
    QMetaObject::invokeMethod(
        this, [this, ms, w = std::move(work)]() mutable { QTimer::singleShot(ms, this, std::move(w)); },
        Qt::QueuedConnection);
}

} // namespace nerul
