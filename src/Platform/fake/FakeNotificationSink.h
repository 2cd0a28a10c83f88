/*
 * Grants or refuses permission by a flag and lists what is posted. The completion runs before
 * requestAuthorization returns, and post records a notification even when permission is refused.
 */
#pragma once

#include "Platform/NotificationSink.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace nerul {

class FakeNotificationSink final : public NotificationSink {
public:
    bool granted = true;
    int authorizationRequests = 0;
    std::vector<std::pair<std::string, std::string>> posted; ///< title, body

    void requestAuthorization(std::function<void(bool)> completion) override {
        ++authorizationRequests;
        if (completion) completion(granted);
    }
    void post(const std::string& title, const std::string& body) override {
        posted.emplace_back(title, body);
    }
};

} // namespace nerul
