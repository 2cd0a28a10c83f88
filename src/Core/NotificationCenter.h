/*
 * Declares the notification names, the center that maps them to observers, and a move-only owner
 * of one subscription. addObserver hands out a token, which is the only way to remove that
 * observer again; ObserverRegistration holds the token and gives it back on reset or destruction.
 */
#pragma once
// In-process notifications, named "Nerul." + member, delivered synchronously to every observer on the
// posting thread, in the order the observers were added.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nerul {

namespace Notifications {
inline constexpr const char* openSettings = "Nerul.openSettings";
inline constexpr const char* focusSearch = "Nerul.focusSearch";
inline constexpr const char* cancelCurrent = "Nerul.cancelCurrent";
inline constexpr const char* languageChanged = "Nerul.languageChanged";
inline constexpr const char* desktopWidgetToggled = "Nerul.desktopWidgetToggled";
inline constexpr const char* desktopWidgetOpacityChanged = "Nerul.desktopWidgetOpacityChanged";
inline constexpr const char* desktopWidgetCollapsedToggled = "Nerul.desktopWidgetCollapsedToggled";
inline constexpr const char* desktopWidgetLockToggled = "Nerul.desktopWidgetLockToggled";
} // namespace Notifications

struct Notification {
    std::string name;
    std::any object;
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    static NotificationCenter& shared();

    Token addObserver(const std::string& name, Observer observer);
    void removeObserver(Token token);
    void post(const std::string& name, std::any object = {});

private:
    struct Entry {
        Token token;
        std::string name;
        // Shared so that a post in progress keeps the callable alive after its entry is erased.
        std::shared_ptr<Observer> observer;
    };
    std::mutex m_;
    std::vector<Entry> entries_;
    // Only grows, so a removed observer's token is not handed to a later one.
    Token next_ = 1;
};

/// Removes its observer when destroyed.
class ObserverRegistration {
public:
    ObserverRegistration() = default;
    ObserverRegistration(NotificationCenter& center, NotificationCenter::Token token)
        : center_(&center), token_(token) {}
    // The members start from their defaults, so the reset() inside the assignment finds no center
    // and removes nothing.
    ObserverRegistration(ObserverRegistration&& o) noexcept { *this = std::move(o); }
    ObserverRegistration& operator=(ObserverRegistration&& o) noexcept {
        reset();
        center_ = o.center_;
        token_ = o.token_;
        // Leaves the source empty; otherwise its destructor would remove the observer just taken
        // over.
        o.center_ = nullptr;
        return *this;
    }
    ~ObserverRegistration() { reset(); }
    void reset() {
        if (center_) center_->removeObserver(token_);
        center_ = nullptr;
    }

private:
    // Not owned: the center must outlive the registration. Null means there is nothing to remove.
    NotificationCenter* center_ = nullptr;
    NotificationCenter::Token token_ = 0;
};

} // namespace nerul
