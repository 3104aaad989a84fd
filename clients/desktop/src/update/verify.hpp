#pragma once
// The signed update manifest: strict Ed25519 verification of "manifest.json"
// against the trusted keys, before the manifest is read at all.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "net/records/catalog.hpp"

namespace tegul::update {

using PublicKey = std::array<std::uint8_t, 32>;

inline constexpr std::size_t manifest_max_bytes = 65'536;
inline constexpr std::size_t signature_max_bytes = 1'024;

// 64 hexadecimal digits (either case) as a key, else none.
std::optional<PublicKey> parse_key_hex(std::string_view text);

// The keys the program is built with; an empty build setting gives none, and
// then no manifest verifies.
std::vector<PublicKey> trusted_update_keys();

// Standard-alphabet Base64 with canonical "=" padding; none on any fault.
std::optional<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text);

// Strict Ed25519: refuses a small-order key or R point and a scalar S >= L.
bool ed25519_verify_strict(const PublicKey& key, std::span<const std::uint8_t> signature,
                           std::string_view message);

// The manifest when the signature checks under one of `keys` (in order) and
// the document reads with format 1; else the translated error text.
tl::expected<records::UpdateManifest, std::string> verify_update_manifest_with(
    std::span<const PublicKey> keys, std::string_view manifest, std::string_view signature);
tl::expected<records::UpdateManifest, std::string> verify_update_manifest(std::string_view manifest,
                                                                          std::string_view signature);

}  // namespace tegul::update
