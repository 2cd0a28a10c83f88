/*
 * Keeps two maps by page, the number of running tasks and the fraction done, and signals when
 * either changes. begin() and end() move the count, and the end of a page's last task also
 * discards its progress, so the next task starts without an old value. C++ callers and QML reach
 * the same instance, which SharedObject holds; QML reads copies keyed by the page's raw name.
 */
#include "App/Shell/TaskActivityCenter.h"

#include "App/Shell/SharedObject.h"
#include <QQmlEngine>

#include <cmath>

namespace nerul {

namespace {
QString rawText(Page p) {
    const auto raw = rawValue(p);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}
} // namespace

TaskActivityCenter::TaskActivityCenter(QObject* parent) : QObject(parent) {}

TaskActivityCenter& TaskActivityCenter::shared() {
    return SharedObject<TaskActivityCenter>::get([] { return new TaskActivityCenter(nullptr); });
}

TaskActivityCenter* TaskActivityCenter::create(QQmlEngine*, QJSEngine*) {
    auto* c = &shared();
    // Keeps the QML engine from deleting an object that C++ code goes on using.
    QQmlEngine::setObjectOwnership(c, QQmlEngine::CppOwnership);
    return c;
}

void TaskActivityCenter::begin(Page page) {
    ++activeTasks_[page];
    emit activeTasksChanged();
}

void TaskActivityCenter::end(Page page) {
    // With two tasks running, one end lowers the count to 1 and keeps the progress. From 1, the
    // entries are erased instead, so no count of 0 is stored.
    if (auto it = activeTasks_.find(page); it != activeTasks_.end() && it->second > 1) {
        --it->second;
        emit activeTasksChanged();
        return;
    }
    if (activeTasks_.erase(page) > 0) emit activeTasksChanged();
    if (progress_.erase(page) > 0) emit progressChanged();
}

void TaskActivityCenter::updateProgress(double value, Page page) {
    if (!(value >= 0)) value = 0; // negative or not a number
    if (value > 1) value = 1;
    if (auto it = progress_.find(page); it != progress_.end()) {
        // The comparison is with the last published value, so small steps add up: after 0.50, 0.51
        // is dropped but 0.53 goes out.
        if (std::fabs(value - it->second) < 0.02 && value < 1) return;
    }
    progress_[page] = value;
    emit progressChanged();
}

QVariantMap TaskActivityCenter::activeTasksMap() const {
    QVariantMap out;
    for (const auto& [page, count] : activeTasks_)
        out.insert(rawText(page), QVariant::fromValue<qint64>(count));
    return out;
}

QVariantMap TaskActivityCenter::progressMap() const {
    QVariantMap out;
    for (const auto& [page, value] : progress_)
        out.insert(rawText(page), value);
    return out;
}

} // namespace nerul
