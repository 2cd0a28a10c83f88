#pragma once
// A stream of events fed by a producer running on its own thread, with an unbounded buffer; or, made
// with `fed`, a stream that whoever holds its continuation feeds from a thread of their own.
//
// The consumer pulls events with next(); it returns nullopt once the producer has finished and every
// buffered event was taken. Ending consumption (cancel() or destroying the stream) requests the
// producer's stop token, drops further events, and waits for the producer to return, so a producer
// never outlives the objects its stream was made from.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace nerul {

template <class T>
class EventStream {
    struct State {
        std::mutex m;
        std::condition_variable cv;
        std::deque<T> queue;
        bool finished = false;
        bool cancelled = false;
        std::stop_source stop; ///< a fed stream's stop: requested when consumption ends
    };

public:
    /// The producer's side of the stream.
    class Continuation {
    public:
        Continuation(std::shared_ptr<State> s, std::stop_token t) : s_(std::move(s)), token_(std::move(t)) {}
        void yield(T event) {
            {
                std::lock_guard g(s_->m);
                if (s_->cancelled || s_->finished) return;
                s_->queue.push_back(std::move(event));
            }
            s_->cv.notify_all();
        }
        void finish() {
            {
                std::lock_guard g(s_->m);
                s_->finished = true;
            }
            s_->cv.notify_all();
        }
        bool isCancelled() const { return token_.stop_requested(); }
        const std::stop_token& stopToken() const { return token_; }

    private:
        std::shared_ptr<State> s_;
        std::stop_token token_;
    };

    using Producer = std::function<void(Continuation&)>;

    /// A stream without a producer thread: the returned continuation feeds it from any thread.
    /// `onEnd` runs once, on the consumer's thread, when consumption ends; after it has returned the
    /// feeder must no longer use the continuation's events (they are dropped anyway).
    static std::pair<EventStream, std::shared_ptr<Continuation>> fed(std::function<void()> onEnd = {}) {
        EventStream stream;
        stream.s_ = std::make_shared<State>();
        stream.onEnd_ = std::move(onEnd);
        auto continuation = std::make_shared<Continuation>(stream.s_, stream.s_->stop.get_token());
        return {std::move(stream), std::move(continuation)};
    }

    EventStream() = default;
    explicit EventStream(Producer producer) : s_(std::make_shared<State>()) {
        thread_ = std::jthread([s = s_, p = std::move(producer)](std::stop_token token) {
            Continuation c(s, std::move(token));
            p(c);
            c.finish();
        });
    }
    EventStream(EventStream&& o) noexcept
        : s_(std::move(o.s_)), thread_(std::move(o.thread_)), onEnd_(std::exchange(o.onEnd_, {})) {}
    EventStream& operator=(EventStream&& o) noexcept {
        if (this != &o) {
            cancel();
            s_ = std::move(o.s_);
            thread_ = std::move(o.thread_);
            onEnd_ = std::exchange(o.onEnd_, {});
        }
        return *this;
    }
    ~EventStream() { cancel(); }

    /// The next event, waiting for it; nullopt when the stream has ended.
    std::optional<T> next() {
        if (!s_) return std::nullopt;
        std::unique_lock g(s_->m);
        s_->cv.wait(g, [&] { return !s_->queue.empty() || s_->finished || s_->cancelled; });
        if (s_->queue.empty()) return std::nullopt;
        T v = std::move(s_->queue.front());
        s_->queue.pop_front();
        return v;
    }

    /// Calls `f` for every event until the stream ends or `f` returns false (which cancels the stream).
    template <class F>
    void forEach(F&& f) {
        while (auto e = next()) {
            if constexpr (std::is_same_v<decltype(f(*e)), bool>) {
                if (!f(*e)) {
                    cancel();
                    return;
                }
            } else {
                f(*e);
            }
        }
    }

    /// Ends consumption: the producer's stop is requested and this call waits for it to return.
    void cancel() {
        if (!s_) return;
        {
            std::lock_guard g(s_->m);
            s_->cancelled = true;
            s_->queue.clear();
        }
        s_->cv.notify_all();
        s_->stop.request_stop();
        if (auto onEnd = std::exchange(onEnd_, {})) onEnd();
        if (thread_.joinable()) {
            thread_.request_stop();
            if (thread_.get_id() != std::this_thread::get_id()) thread_.join();
            else thread_.detach();
        }
    }

    bool valid() const { return s_ != nullptr; }

private:
    std::shared_ptr<State> s_;
    std::jthread thread_;
    std::function<void()> onEnd_;
};

} // namespace nerul
