#pragma once
// The machine's sensor controller as a table of four-character keys with typed values: the key "#KEY"
// holds the number of keys, every other key is found by its index.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace nerul {

struct SMCKeyValue {
    std::uint32_t type = 0;          ///< four-character type code ("flt ", "ui32", …)
    std::vector<std::uint8_t> bytes; ///< the value as the controller stores it (at most 32 bytes)
};

/// One open connection; closed when destroyed.
class SMCConnection {
public:
    virtual ~SMCConnection() = default;
    virtual std::optional<SMCKeyValue> readKey(std::uint32_t key) = 0;
    /// The key code at an index of the key table.
    virtual std::optional<std::uint32_t> keyAtIndex(std::uint32_t index) = 0;
};

class SMCDriver {
public:
    virtual ~SMCDriver() = default;
    /// A new connection; none when the machine has no controller.
    virtual std::unique_ptr<SMCConnection> open() = 0;
    /// Whether at least one sensor can be read, whether or not it belongs to a known group.
    virtual bool hasReadableSensor() = 0;
};

} // namespace nerul
