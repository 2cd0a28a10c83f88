#pragma once
// The process's one instance of a store, made on first use and replaceable (by tests, or by the
// application choosing another file).

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nerul {

template <typename T>
class SharedInstance {
public:
    /// What a replaced instance becomes: kept alive to the end of the process (for instances that callers
    /// hold by reference), or handed back to the caller alone.
    enum class Replaced { keptAlive, handedBack };

    explicit SharedInstance(Replaced replaced) : replaced_(replaced) {}

    /// The instance, made by `make()` when there is none.
    template <typename Make>
    std::shared_ptr<T> get(Make&& make) {
        std::lock_guard g(m_);
        if (!slot_) slot_ = std::forward<Make>(make)();
        return slot_;
    }

    /// The instance put in place with `set`; throws std::logic_error naming `what` when there is none (the
    /// application installs it at start-up; a test that reaches it installs its own).
    std::shared_ptr<T> installed(const char* what) {
        std::lock_guard g(m_);
        if (!slot_) throw std::logic_error(std::string(what) + " is used before one was installed");
        return slot_;
    }

    /// Puts `next` in place (none: the next `get` makes the default again) and returns the one it replaces.
    std::shared_ptr<T> set(std::shared_ptr<T> next) {
        std::lock_guard g(m_);
        std::shared_ptr<T> previous = std::move(slot_);
        if (previous && replaced_ == Replaced::keptAlive) retired_.push_back(previous);
        slot_ = std::move(next);
        return previous;
    }

private:
    std::mutex m_;
    std::shared_ptr<T> slot_;
    std::vector<std::shared_ptr<T>> retired_;
    Replaced replaced_;
};

} // namespace nerul
