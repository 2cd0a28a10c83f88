#pragma once

#include "Platform/SocketCounters.h"
#include "Platform/fake/FakeMetricSources.h"

namespace nerul {

/// Hands out the scripted per-process counters; nothing (an unusable source) unless a test sets some.
class FakeSocketCounters final : public SocketCounters {
public:
    Scripted<std::optional<std::map<std::int32_t, SocketBytes>>> counters;
    std::optional<std::map<std::int32_t, SocketBytes>> perProcess() override { return counters.next(); }
};

} // namespace nerul
