/*
 * Converts ids between text, their 16 bytes and a 128-bit integer. Both parsers check the length
 * and any wrapping first, then hand the bare digits to read_digits, which checks each character.
 * The bytes stand in reading order, so the first pair of digits is the first byte and the most
 * significant part of the integer.
 */
#include "models/uuid.hpp"

#include "models/unicode.hpp"

namespace tegul::models {
namespace {

// Reads 32 hexadecimal digits, skipping a hyphen wherever `hyphens` says one stands.
std::optional<Uuid> read_digits(std::string_view text, bool hyphens) {
    Uuid id;
    std::size_t digit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (hyphens && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        int v = hex_digit_value(text[i]);
        if (v < 0 || digit >= 32) return std::nullopt;
        // The first digit of a pair fills the high half and the second is OR-ed in, which relies
        // on the bytes starting at zero: "a7" gives 0xa0, then 0xa7.
        id.bytes[digit / 2] = static_cast<std::uint8_t>(id.bytes[digit / 2] | (digit % 2 ? v : v << 4));
        ++digit;
    }
    if (digit != 32) return std::nullopt;
    return id;
}

}  // namespace

std::optional<Uuid> Uuid::parse_hyphenated(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    return read_digits(text, true);
}

std::optional<Uuid> Uuid::parse_any(std::string_view text) {
    switch (text.size()) {
    case 32: return read_digits(text, false);
    case 36: return read_digits(text, true);
    case 38:
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        return read_digits(text.substr(1, 36), true);
    case 45:
        // The prefix is 9 characters, which leaves the 36 of the hyphenated form.
        if (!equals_ignoring_ascii_case(text.substr(0, 9), "urn:uuid:")) return std::nullopt;
        return read_digits(text.substr(9), true);
    default: return std::nullopt;
    }
}

std::string Uuid::to_string() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Counted in bytes, these are the same places as characters 8, 13, 18 and 23 of the text.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0xF]);
    }
    return out;
}

unsigned __int128 Uuid::to_u128() const {
    unsigned __int128 value = 0;
    for (std::uint8_t b : bytes) value = (value << 8) | b;
    return value;
}

Uuid Uuid::from_u128(unsigned __int128 value) {
    Uuid id;
    // Works from the last byte, which is the lowest, so this undoes to_u128. The test comes before
    // the decrement, so the unsigned index still reaches 0.
    for (std::size_t i = id.bytes.size(); i-- > 0;) {
        id.bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
    return id;
}

}  // namespace tegul::models
