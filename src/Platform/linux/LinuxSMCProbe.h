#pragma once
// The sensor controller answers when the kernel publishes hardware monitors or thermal zones.

#include "Platform/SMCProbe.h"

#include <string>

namespace nerul {

class LinuxSMCProbe final : public SMCProbe {
public:
    explicit LinuxSMCProbe(const std::string& sysRoot = "/sys");
    bool probe() override;

private:
    std::string sysRoot_;
};

} // namespace nerul
