#pragma once
// The operating system's thermal state.

namespace nerul {

class ThermalState {
public:
    virtual ~ThermalState() = default;
    /// 0 nominal, 1 fair, 2 serious, 3 critical; -1 when the system gives no level.
    virtual int thermalState() = 0;
};

} // namespace nerul
