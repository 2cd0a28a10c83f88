/*
 * Keeps observers in one mutex-guarded list and calls those whose name matches a posted
 * notification.
 */
#include "Core/NotificationCenter.h"

namespace nerul {

NotificationCenter& NotificationCenter::shared() {
    static NotificationCenter c;
    return c;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer) {
    std::lock_guard g(m_);
    const Token t = next_++;
    entries_.push_back({t, name, std::make_shared<Observer>(std::move(observer))});
    return t;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard g(m_);
    std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const std::string& name, std::any object) {
    // Shared pointers are collected under the lock and called after it, so an observer may add or
    // remove observers; one removed meanwhile by another is still called this round.
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard g(m_);
        for (const auto& e : entries_)
            if (e.name == name) targets.push_back(e.observer);
    }
    const Notification n{name, std::move(object)};
    for (const auto& o : targets) (*o)(n);
}

} // namespace nerul
