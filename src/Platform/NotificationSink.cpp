/*
 * Holds the process-wide notification sink behind a mutex and escapes text for servers that read
 * markup. Reading and replacing the sink take the same lock.
 */
#include "Platform/NotificationSink.h"

#include <mutex>

namespace nerul {

namespace {

class DroppingNotificationSink final : public NotificationSink {
public:
    void requestAuthorization(std::function<void(bool)> completion) override {
        // Answers before returning, on the caller's thread, so code that waits for the answer is
        // not left hanging.
        if (completion) completion(false);
    }
    void post(const std::string&, const std::string&) override {}
};

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<NotificationSink>& sinkSlot() {
    static std::shared_ptr<NotificationSink> sink = std::make_shared<DroppingNotificationSink>();
    return sink;
}

} // namespace

std::shared_ptr<NotificationSink> NotificationSink::shared() {
    std::lock_guard lock(sinkMutex());
    return sinkSlot();
}

void NotificationSink::setShared(std::shared_ptr<NotificationSink> sink) {
    std::lock_guard lock(sinkMutex());
    // Null puts the dropping sink back, so the slot is never empty and callers of shared() need no
    // null check.
    sinkSlot() = sink ? std::move(sink) : std::make_shared<DroppingNotificationSink>();
}

std::string escapeNotificationMarkup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // A single pass over the input keeps the ampersand of an entity just written from being
    // escaped again.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace nerul
