#pragma once
// Random (version 4) UUIDs, written in upper case like the system's own UUID text.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nerul {

class Uuid {
public:
    Uuid() = default; // the nil UUID
    static Uuid make();
    static std::optional<Uuid> parse(const std::string& text);

    std::string toString() const;
    bool isNil() const;
    const std::array<std::uint8_t, 16>& bytes() const { return b_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> b_{};
};

} // namespace nerul

template <>
struct std::hash<nerul::Uuid> {
    std::size_t operator()(const nerul::Uuid& u) const noexcept;
};
