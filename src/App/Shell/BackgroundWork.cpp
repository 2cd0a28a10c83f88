#include "App/Shell/BackgroundWork.h"

#include "Core/MainQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <vector>

namespace nerul {

namespace {

std::vector<BackgroundWork*>& liveWork() {
    static std::vector<BackgroundWork*> work;
    return work;
}

} // namespace

BackgroundWork::BackgroundWork() {
    liveWork().push_back(this);
}

BackgroundWork::~BackgroundWork() {
    std::erase(liveWork(), this);
}

void BackgroundWork::endAll() {
    const auto work = liveWork();
    if (work.empty()) return;
    // Delivered results may destroy objects; only live ones are touched.
    const auto alive = [](BackgroundWork* w) { return std::ranges::find(liveWork(), w) != liveWork().end(); };
    for (auto it = work.rbegin(); it != work.rend(); ++it)
        if (alive(*it)) (*it)->endWork();
    // What the ended work posted lands now, while everything it reaches still exists: first the main
    // queue (the engine's history record), then each object's own results.
    if (auto* queue = dynamic_cast<QObject*>(&MainQueue::shared()))
        QCoreApplication::sendPostedEvents(queue, QEvent::MetaCall);
    for (auto* w : work)
        if (auto* object = alive(w) ? dynamic_cast<QObject*>(w) : nullptr)
            QCoreApplication::sendPostedEvents(object, QEvent::MetaCall);
}

} // namespace nerul
