#pragma once
// Hands a background event stream to a view model on the GUI thread, one queued call per event.

#include "Core/EventStream.h"

#include <QMetaObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <thread>

namespace nerul {

/// A thread that reads `stream` to its end and delivers each event, then the end, to `target` on its own
/// thread as `(target->*onEvent)(generation, event)` and `(target->*onEnd)(generation)`. The caller joins
/// the thread before `target` goes; deliveries that arrive while it is being destroyed are dropped.
template <class Target, class Event>
std::jthread forwardStream(Target* target, std::shared_ptr<EventStream<Event>> stream, std::uint64_t generation,
                           void (Target::*onEvent)(std::uint64_t, const Event&),
                           void (Target::*onEnd)(std::uint64_t)) {
    return std::jthread([stream = std::move(stream), generation, target, self = QPointer<Target>(target), onEvent,
                         onEnd] {
        while (auto event = stream->next()) {
            QMetaObject::invokeMethod(
                target,
                [self, generation, onEvent, e = std::move(*event)] {
                    if (self) (self.data()->*onEvent)(generation, e);
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            target,
            [self, generation, onEnd] {
                if (self) (self.data()->*onEnd)(generation);
            },
            Qt::QueuedConnection);
    });
}

} // namespace nerul
