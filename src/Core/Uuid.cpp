/*
 * Creates, reads, writes and hashes 16-byte UUIDs. make draws the bytes from a random generator,
 * while parse and toString convert between the bytes and the hyphenated text of 36 characters.
 * parse takes either letter case but toString writes upper case, so lower-case input comes back
 * changed.
 */
#include "Core/Uuid.h"

#include <cstring>
#include <random>

namespace nerul {

Uuid Uuid::make() {
    // Each thread seeds its own generator on first use, so calls need no lock.
    thread_local std::mt19937_64 gen{[] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }()};
    Uuid u;
    const std::uint64_t a = gen(), b = gen();
    std::memcpy(u.b_.data(), &a, 8);
    std::memcpy(u.b_.data() + 8, &b, 8);
    // Sets the version nibble to 4 and, in byte 8, the two variant bits to 10: 0xA7 becomes 0x47
    // here and 0xFF becomes 0xBF there.
    u.b_[6] = static_cast<std::uint8_t>((u.b_[6] & 0x0F) | 0x40);
    u.b_[8] = static_cast<std::uint8_t>((u.b_[8] & 0x3F) | 0x80);
    return u;
}

std::optional<Uuid> Uuid::parse(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    Uuid u;
    std::size_t j = 0;
    for (std::size_t i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        const int hi = hex(text[i]);
        // Every group has an even number of digits, so a pair starts at 34 at the latest and i + 1
        // stays in range.
        const int lo = hex(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.b_[j++] = static_cast<std::uint8_t>(hi * 16 + lo);
        ++i;
    }
    return u;
}

std::string Uuid::toString() const {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    s.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(digits[b_[i] >> 4]);
        s.push_back(digits[b_[i] & 0xF]);
    }
    return s;
}

bool Uuid::isNil() const {
    for (auto v : b_)
        if (v) return false;
    return true;
}

} // namespace nerul

std::size_t std::hash<nerul::Uuid>::operator()(const nerul::Uuid& u) const noexcept {
    std::uint64_t a, b;
    std::memcpy(&a, u.bytes().data(), 8);
    std::memcpy(&b, u.bytes().data() + 8, 8);
    // Multiplying one half first keeps equal halves from cancelling to zero.
    return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ULL));
}
