#pragma once
// Available memory from /proc/meminfo; pressure by touching fresh anonymous memory.

#include "Platform/MemoryPressure.h"

#include <string>

namespace nerul {

class LinuxMemoryPressure final : public MemoryPressure {
public:
    explicit LinuxMemoryPressure(std::string procRoot = "/proc");
    std::optional<std::uint64_t> availableBytes() override;
    bool touchAnonymous(std::size_t bytes) override;

private:
    std::string procRoot_;
};

} // namespace nerul
