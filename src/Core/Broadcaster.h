#pragma once
// One sender, many subscribers, no thread per subscriber: `publish` hands each value to every open
// subscription on the publishing thread. A subscription is either a stream (its consumer pulls the
// values in order) or a callback (called on the publishing thread; it must return quickly and must not
// end subscriptions). Subscriptions may outlive the broadcaster; they then receive nothing more. Each
// subscription may carry interest bits (what its subscriber wants of the values); `interests` is the union
// over the open subscriptions, so that a sender can leave out what nobody wants.

#include "Core/EventStream.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <variant>

namespace nerul {

template <class T> class Broadcaster {
    using Continuation = typename EventStream<T>::Continuation;
    using Callback = std::function<void(const T&)>;
    struct Subscriber {
        std::variant<std::shared_ptr<Continuation>, Callback> receiver;
        std::uint64_t interests;
    };
    struct Shared {
        std::mutex m;
        std::uint64_t nextId = 0;
        std::map<std::uint64_t, Subscriber> subscribers;
    };

    static void remove(const std::weak_ptr<Shared>& weak, std::uint64_t id) {
        if (auto s = weak.lock()) {
            std::lock_guard g(s->m);
            s->subscribers.erase(id);
        }
    }

public:
    /// Ends a callback subscription when destroyed (after a call in progress has returned).
    class Subscription {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<Shared> s, std::uint64_t id) : s_(std::move(s)), id_(id) {}
        Subscription(Subscription&& o) noexcept : s_(std::exchange(o.s_, {})), id_(o.id_) {}
        Subscription& operator=(Subscription&& o) noexcept {
            if (this != &o) {
                reset();
                s_ = std::exchange(o.s_, {});
                id_ = o.id_;
            }
            return *this;
        }
        ~Subscription() { reset(); }
        void reset() {
            remove(s_, id_);
            s_.reset();
        }

    private:
        std::weak_ptr<Shared> s_;
        std::uint64_t id_ = 0;
    };

    /// A stream of every later value, preceded by `first` when given.
    EventStream<T> subscribe(const T* first = nullptr, std::uint64_t interests = ~std::uint64_t{0}) {
        std::lock_guard g(s_->m);
        const std::uint64_t id = s_->nextId++;
        auto [stream, continuation] =
            EventStream<T>::fed([weak = std::weak_ptr<Shared>(s_), id] { remove(weak, id); });
        if (first) continuation->yield(*first);
        s_->subscribers.emplace(id, Subscriber{std::move(continuation), interests});
        return std::move(stream);
    }

    /// Calls `callback` with `first` when given (on this thread), then with every later value.
    Subscription listen(Callback callback, const T* first = nullptr,
                        std::uint64_t interests = ~std::uint64_t{0}) {
        std::lock_guard g(s_->m);
        const std::uint64_t id = s_->nextId++;
        if (first) callback(*first);
        s_->subscribers.emplace(id, Subscriber{std::move(callback), interests});
        return Subscription(s_, id);
    }

    void publish(const T& value) {
        std::lock_guard g(s_->m);
        for (auto& [id, subscriber] : s_->subscribers) {
            if (auto* c = std::get_if<std::shared_ptr<Continuation>>(&subscriber.receiver))
                (*c)->yield(value);
            else
                std::get<Callback>(subscriber.receiver)(value);
        }
    }

    /// The union of the interest bits of the open subscriptions; 0 without subscriptions.
    std::uint64_t interests() const {
        std::lock_guard g(s_->m);
        std::uint64_t all = 0;
        for (const auto& [id, subscriber] : s_->subscribers)
            all |= subscriber.interests;
        return all;
    }

    std::size_t subscriberCount() const {
        std::lock_guard g(s_->m);
        return s_->subscribers.size();
    }

private:
    std::shared_ptr<Shared> s_ = std::make_shared<Shared>();
};

} // namespace nerul
