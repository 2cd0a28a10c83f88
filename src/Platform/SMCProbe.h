#pragma once
// Whether the machine's sensor controller answers at all.

namespace nerul {

class SMCProbe {
public:
    virtual ~SMCProbe() = default;
    /// True when a sensor controller could be reached.
    virtual bool probe() = 0;
};

} // namespace nerul
