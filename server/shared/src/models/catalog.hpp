#pragma once
// Plug-in catalogue records and the exact bytes that the signatures of the
// catalogue and of the update manifest cover. The service frames its
// signatures identically: a single byte of difference fails every signature.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tegul::models {

struct CatalogResponse {
    std::string index;      // the catalogue index, a JSON text exactly as signed
    std::string signature;  // signature over the index, as text
    friend bool operator==(const CatalogResponse&, const CatalogResponse&) = default;
};

struct IndexPlugin {
    std::string id;
    std::string version;
    std::string name;
    std::string description;
    std::vector<std::string> network;
    std::uint64_t size = 0;
    std::string sha256;
    friend bool operator==(const IndexPlugin&, const IndexPlugin&) = default;
};

struct Revoked {
    std::string id;
    std::string version;
    friend bool operator==(const Revoked&, const Revoked&) = default;
};

struct Index {
    std::uint32_t format = 0;
    std::uint64_t version = 0;
    std::uint64_t issued_at = 0;
    std::vector<IndexPlugin> plugins;
    std::vector<Revoked> revoked;
    friend bool operator==(const Index&, const Index&) = default;
};

struct Bundle {
    std::string manifest;
    std::string wasm;
    friend bool operator==(const Bundle&, const Bundle&) = default;
};

// Fixed framing prefixes; the two differ, so one kind of signature never
// verifies as the other.
inline constexpr std::string_view CATALOGUE_SIGNING_PREFIX = "tegul-plugin-index-v1\n";
inline constexpr std::string_view UPDATE_SIGNING_PREFIX = "tegul-update-v1\n";
static_assert(CATALOGUE_SIGNING_PREFIX.size() == 22);
static_assert(UPDATE_SIGNING_PREFIX.size() == 16);

// The prefix immediately followed by the document, byte for byte.
std::string catalogue_signed_message(std::string_view index);
std::string update_signed_message(std::string_view manifest);

// Whether `revoked` lists exactly this id and version.
bool is_revoked(const Index& index, std::string_view id, std::string_view version);

}  // namespace tegul::models
