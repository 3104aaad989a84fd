#pragma once
// The signed update manifest: strict Ed25519 verification of "manifest.json"
// against the trusted keys, before the manifest is read at all.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "integrity/integrity.hpp"
#include "net/records/catalog.hpp"

namespace tegul::update {

using integrity::PublicKey;

inline constexpr std::size_t manifest_max_bytes = 65'536;
inline constexpr std::size_t signature_max_bytes = 1'024;

// The keys the program is built with; an empty build setting gives none, and
// then no manifest verifies.
std::vector<PublicKey> trusted_update_keys();

// The manifest when the signature checks under one of `keys` (in order) and
// the document reads with format 1; else the translated error text.
tl::expected<records::UpdateManifest, std::string> verify_update_manifest_with(
    std::span<const PublicKey> keys, std::string_view manifest, std::string_view signature);
tl::expected<records::UpdateManifest, std::string> verify_update_manifest(std::string_view manifest,
                                                                          std::string_view signature);

}  // namespace tegul::update
