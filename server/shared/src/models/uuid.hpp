#pragma once
// 128-bit identifiers as the service writes them.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tegul::models {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};  // first byte most significant

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

    // The 36-character hyphenated form (8-4-4-4-12), hexadecimal digits of either case.
    static std::optional<Uuid> parse_hyphenated(std::string_view text);
    // Any standard text form: 32 digits, hyphenated, hyphenated in braces, or
    // "urn:uuid:" followed by the hyphenated form.
    static std::optional<Uuid> parse_any(std::string_view text);

    // Lower-case hyphenated form.
    std::string to_string() const;

    unsigned __int128 to_u128() const;
    static Uuid from_u128(unsigned __int128 value);
};

}  // namespace tegul::models
