/*
 * Reports a settable amount of available memory and records touch requests without allocating
 * anything. Its fields are atomic, so a test can change or read them while another thread calls
 * in.
 */
#pragma once

#include "Platform/MemoryPressure.h"

#include <atomic>

namespace nerul {

class FakeMemoryPressure final : public MemoryPressure {
public:
    std::atomic<std::uint64_t> available{8ULL << 30};
    std::atomic<bool> availableKnown{true};
    std::atomic<int> touches{0};
    std::atomic<std::size_t> lastTouchBytes{0};

    std::optional<std::uint64_t> availableBytes() override {
        if (!availableKnown) return std::nullopt;
        return available.load();
    }
    bool touchAnonymous(std::size_t bytes) override {
        ++touches;
        lastTouchBytes = bytes;
        return true;
    }
};

} // namespace nerul
