#pragma once
// Where user notifications go. The application installs the desktop's notification service; until then
// (and in tests) notifications go nowhere.

#include <functional>
#include <memory>
#include <string>

namespace nerul {

class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    /// Asks whether notifications may be shown; `completion` may run on any thread.
    virtual void requestAuthorization(std::function<void(bool granted)> completion) = 0;
    /// Shows a notification at once with the default sound. `body` is plain text. Never fails:
    /// a notification that cannot be shown is dropped.
    virtual void post(const std::string& title, const std::string& body) = 0;

    /// The process's sink; a sink that drops everything until one is installed.
    static std::shared_ptr<NotificationSink> shared();
    static void setShared(std::shared_ptr<NotificationSink> sink);
};

/// Plain text for a notification body that the notification server reads as markup: "&", "<", ">",
/// '"' and "'" become entities.
std::string escapeNotificationMarkup(const std::string& text);

} // namespace nerul
