#pragma once
// The signed plug-in catalogue and its packages: an index is accepted only
// when a trusted key signed its exact bytes and its layout is understood; a
// package only when it is exactly the one the accepted index announced.

#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "integrity/integrity.hpp"
#include "models/catalog.hpp"
#include "plugins/store.hpp"

namespace tegul::plugins {

inline constexpr std::size_t catalogue_index_limit = 262'144;
inline constexpr std::size_t catalogue_signature_limit = 1'024;

// The index when the first trusted key (in order) that verifies signed it
// and its format is 1; else the translated reason. Whether it is older than
// the one already accepted is the trust record's to decide.
tl::expected<models::Index, std::string> verify_plugin_catalogue(const models::CatalogResponse& response,
                                                                 std::span<const PublicKey> keys);

// The package answer's manifest and module when its size and digest are the
// entry's and its manifest names the entry's id, version and domains; else
// the translated reason.
tl::expected<VerifiedPackage, std::string> verify_plugin_package(std::string_view body,
                                                                 const models::IndexPlugin& entry);

}  // namespace tegul::plugins
