#pragma once
// The JSON codecs of the plug-in catalogue records; their descriptions stay
// in catalog_json.cpp. Include this where the records are read or written.

#include "json/declare.hpp"
#include "models/catalog.hpp"

namespace tegul::json {
TEGUL_RECORD_CODEC(models::CatalogResponse);
TEGUL_RECORD_CODEC(models::IndexPlugin);
TEGUL_RECORD_CODEC(models::Revoked);
TEGUL_RECORD_CODEC(models::Index);
TEGUL_RECORD_CODEC(models::Bundle);
}  // namespace tegul::json
