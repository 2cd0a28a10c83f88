#pragma once
// Event streams a test feeds by hand: each stream the code under test opens gets a script, and yields exactly
// the events the test pushes into it, in order, until an empty entry ends it or the consumer stops it.

#include "Core/EventStream.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace nerul::test {

/// Streams whose events a test pushes; an empty entry ends a stream.
template <class Event> class Scripted {
public:
    struct Script {
        std::mutex m;
        std::condition_variable_any cv;
        std::deque<std::optional<Event>> queue;
        bool stopped = false; ///< the consumer ended the stream before the script did
        bool ended = false;   ///< the script ended the stream

        void push(std::optional<Event> e) {
            {
                std::lock_guard g(m);
                queue.push_back(std::move(e));
            }
            cv.notify_all();
        }
        bool isStopped() {
            std::lock_guard g(m);
            return stopped;
        }
        bool isDrained() {
            std::lock_guard g(m);
            return queue.empty();
        }
    };

    EventStream<Event> stream() {
        auto script = std::make_shared<Script>();
        {
            std::lock_guard g(m_);
            scripts_.push_back(script);
        }
        return EventStream<Event>([script](typename EventStream<Event>::Continuation& out) {
            for (;;) {
                std::unique_lock l(script->m);
                if (!script->cv.wait(l, out.stopToken(), [&] { return !script->queue.empty(); })) {
                    script->stopped = true;
                    return;
                }
                auto e = std::move(script->queue.front());
                script->queue.pop_front();
                if (!e) {
                    script->ended = true;
                    return;
                }
                l.unlock();
                out.yield(std::move(*e));
            }
        });
    }
    std::shared_ptr<Script> at(std::size_t index) {
        std::lock_guard g(m_);
        return scripts_.at(index);
    }
    std::shared_ptr<Script> last() {
        std::lock_guard g(m_);
        return scripts_.back();
    }
    std::size_t count() {
        std::lock_guard g(m_);
        return scripts_.size();
    }

private:
    std::mutex m_;
    std::vector<std::shared_ptr<Script>> scripts_;
};

} // namespace nerul::test
