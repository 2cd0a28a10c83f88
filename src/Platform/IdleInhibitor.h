#pragma once
// Keeps the desktop from blanking the display or locking while the user is idle. Each inhibition carries
// a reason the desktop may show ("Dovrek: Always") and lasts until it is released.

#include <cstdint>
#include <string>

namespace nerul {

class IdleInhibitor {
public:
    virtual ~IdleInhibitor() = default;
    /// Takes an inhibition; its id (never 0), or 0 when no service granted one.
    virtual std::uint32_t inhibit(const std::string& reason) = 0;
    /// Gives an inhibition back; an unknown id is ignored.
    virtual void release(std::uint32_t id) = 0;
};

} // namespace nerul
