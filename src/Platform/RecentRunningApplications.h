#pragma once
// A running-applications source that answers `processes()` from one reading for a short while, so the
// samplers of one metric tick (processes, then per-process memory) share a single pass over /proc.
// `list()` and `application()` always ask the source.

#include "Core/Clock.h"
#include "Platform/RunningApplications.h"

#include <mutex>
#include <optional>

namespace nerul {

class RecentRunningApplications final : public RunningApplications {
public:
    RecentRunningApplications(std::shared_ptr<RunningApplications> source, std::shared_ptr<Clock> clock,
                              double maxAgeSeconds = 0.5);

    std::vector<RunningApplication> list() const override;
    std::vector<RunningApplication> processes() const override;
    std::optional<RunningApplication> application(std::int32_t pid) const override;

private:
    std::shared_ptr<RunningApplications> source_;
    std::shared_ptr<Clock> clock_;
    double maxAge_;
    mutable std::mutex m_;
    mutable std::optional<double> readAt_; ///< uptime of the kept reading
    mutable std::vector<RunningApplication> processes_;
};

} // namespace nerul
