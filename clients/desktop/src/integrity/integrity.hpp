#pragma once
// The checks that prove downloaded data is what the service published:
// SHA-256 digests as lower-case hexadecimal, strict standard Base64, and
// strict Ed25519 signatures under keys the program is built with.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tegul::integrity {

using PublicKey = std::array<std::uint8_t, 32>;

// 64 hexadecimal digits (either case) as a 32-byte key, else none.
std::optional<PublicKey> parse_key_hex(std::string_view text);

// The keys among `texts` that parse; the others are left out.
std::vector<PublicKey> parse_keys(std::initializer_list<std::string_view> texts);

// Standard-alphabet Base64 with canonical "=" padding; none on any fault.
std::optional<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text);

// Strict Ed25519: refuses a small-order key or R point and a scalar S >= L.
bool ed25519_verify_strict(const PublicKey& key, std::span<const std::uint8_t> signature,
                           std::string_view message);

// The lower-case hexadecimal SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

}  // namespace tegul::integrity
