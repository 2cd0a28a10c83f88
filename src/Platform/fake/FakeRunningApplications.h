#pragma once

#include "Platform/RunningApplications.h"

#include <mutex>

namespace nerul {

class FakeRunningApplications final : public RunningApplications {
public:
    void add(RunningApplication app) {
        std::lock_guard lock(m_);
        apps_.push_back(std::move(app));
    }
    std::vector<RunningApplication> list() override {
        std::lock_guard lock(m_);
        return apps_;
    }
    std::optional<RunningApplication> application(std::int32_t pid) override {
        std::lock_guard lock(m_);
        for (const auto& a : apps_)
            if (a.pid == pid) return a;
        return std::nullopt;
    }

private:
    std::mutex m_;
    std::vector<RunningApplication> apps_;
};

} // namespace nerul
