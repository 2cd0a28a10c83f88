#pragma once
// Long-running work announces itself here per page, so the sidebar rows and the tray can show that a
// page is busy and how far it has got without knowing the page's view model. Work is counted, not
// identified. GUI thread only.

#include "App/Shell/Page.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class TaskActivityCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Page raw value → number of running tasks (at least 1; idle pages have no entry).
    Q_PROPERTY(QVariantMap activeTasks READ activeTasksMap NOTIFY activeTasksChanged)
    /// Page raw value → fraction done, 0…1.
    Q_PROPERTY(QVariantMap progress READ progressMap NOTIFY progressChanged)
public:
    /// Takes a parent: with a default constructor QML would build an instance of its own instead of
    /// using `create()`, and the views would not see the shared one.
    explicit TaskActivityCenter(QObject* parent);

    static TaskActivityCenter& shared();
    static TaskActivityCenter* create(QQmlEngine*, QJSEngine*);

    /// A task of `page` starts.
    void begin(Page page);
    /// A task of `page` ends, however it ended. Every begin is paired with exactly one end.
    void end(Page page);
    /// The fraction done of the page's work; clamped to 0…1 (not-a-number reads as 0). Changes smaller
    /// than two percentage points are not published, except a change to exactly 1.
    void updateProgress(double value, Page page);

    const std::map<Page, std::int64_t>& activeTasks() const { return activeTasks_; }
    const std::map<Page, double>& progress() const { return progress_; }

    QVariantMap activeTasksMap() const;
    QVariantMap progressMap() const;

signals:
    void activeTasksChanged();
    void progressChanged();

private:
    std::map<Page, std::int64_t> activeTasks_;
    std::map<Page, double> progress_;
};

} // namespace nerul
