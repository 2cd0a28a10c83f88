#pragma once

#include "Platform/IdleInhibitor.h"

#include <map>
#include <vector>

namespace nerul {

/// Records inhibitions; `refuse` makes the next ones fail.
class FakeIdleInhibitor final : public IdleInhibitor {
public:
    bool refuse = false;
    std::map<std::uint32_t, std::string> held;
    std::vector<std::string> reasons; ///< every reason asked for, in order
    int releases = 0;

    std::uint32_t inhibit(const std::string& reason) override {
        reasons.push_back(reason);
        if (refuse) return 0;
        held[++next_] = reason;
        return next_;
    }
    void release(std::uint32_t id) override {
        if (held.erase(id)) ++releases;
    }

private:
    std::uint32_t next_ = 0;
};

} // namespace nerul
