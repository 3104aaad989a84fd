#pragma once
// Documents from outside the chat itself: the update service's minimum
// version and signed manifest, the signed plug-in catalogue and bundles, the
// GIF configuration and the GIF service's answers, and the theme store.
// The readers check only forms; sizes, digests and signatures belong to the
// code that uses these records.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/catalog_json.hpp"
#include "net/records/common.hpp"

namespace tegul::records {

struct UpdatePackage {
  std::string file;
  std::string sha256;
  std::uint64_t size = 0;
  friend bool operator==(const UpdatePackage&, const UpdatePackage&) = default;
};

struct UpdateManifest {
  std::uint32_t format = 0;
  std::string version;
  std::vector<UpdatePackage> packages;
  friend bool operator==(const UpdateManifest&, const UpdateManifest&) = default;
};

struct MinVersion {
  std::string min_version;
  friend bool operator==(const MinVersion&, const MinVersion&) = default;
};

// The plug-in catalogue's records are the shared model library's, which
// frames their signatures and checks revocation.
using models::Bundle;
using models::CatalogResponse;
using models::Index;
using models::IndexPlugin;
using models::Revoked;

// The GIF key is issued by the service at run time.
struct GifConfig {
  std::optional<std::string> provider;
  std::optional<std::string> api_key;
  std::string rating;
  std::string lang;
  friend bool operator==(const GifConfig&, const GifConfig&) = default;
};

// Sizes stay the decimal text the GIF service writes.
struct Rendition {
  std::optional<std::string> url;
  std::optional<std::string> webp;
  std::optional<std::string> width;
  std::optional<std::string> height;
  friend bool operator==(const Rendition&, const Rendition&) = default;
};

struct Images {
  std::optional<Rendition> fixed_width;
  std::optional<Rendition> fixed_width_small_still;
  friend bool operator==(const Images&, const Images&) = default;
};

struct Ping {
  std::string url;
  friend bool operator==(const Ping&, const Ping&) = default;
};

struct Analytics {
  std::optional<Ping> onload;
  std::optional<Ping> onclick;
  std::optional<Ping> onsent;
  friend bool operator==(const Analytics&, const Analytics&) = default;
};

struct Item {
  std::string id;
  std::string title;
  Images images;
  std::optional<Analytics> analytics;
  friend bool operator==(const Item&, const Item&) = default;
};

struct Pagination {
  std::optional<std::uint32_t> total_count;
  std::optional<std::uint32_t> count;
  std::optional<std::uint32_t> offset;
  friend bool operator==(const Pagination&, const Pagination&) = default;
};

struct GifResponse {
  std::vector<Item> data;
  std::optional<Pagination> pagination;
  friend bool operator==(const GifResponse&, const GifResponse&) = default;
};

struct StoreTheme {
  Uuid id;
  std::string name;
  std::optional<std::string> description;
  std::string author_name;
  bool official = false;
  std::optional<std::string> accent;
  std::optional<std::string> density;
  bool has_background = false;
  std::int64_t package_bytes = 0;
  std::string package_sha256;
  std::string preview_url;
  std::string state;
  std::vector<std::string> scenes;
  bool live_preview = false;
  bool live_background = false;
  bool background_animated = false;
  friend bool operator==(const StoreTheme&, const StoreTheme&) = default;
};

TEGUL_RECORD_READERS(UpdatePackage, update_package);
TEGUL_RECORD_READERS(UpdateManifest, update_manifest);
TEGUL_RECORD_READERS(MinVersion, min_version);
TEGUL_RECORD_READERS(CatalogResponse, catalog_response);
TEGUL_RECORD_READERS(IndexPlugin, index_plugin);
TEGUL_RECORD_READERS(Revoked, revoked);
TEGUL_RECORD_READERS(Index, plugin_index);
TEGUL_RECORD_READERS(Bundle, plugin_bundle);
TEGUL_RECORD_READERS(GifConfig, gif_config);
TEGUL_RECORD_READERS(Rendition, rendition);
TEGUL_RECORD_READERS(Images, images);
TEGUL_RECORD_READERS(Ping, ping);
TEGUL_RECORD_READERS(Analytics, analytics);
TEGUL_RECORD_READERS(Item, item);
TEGUL_RECORD_READERS(Pagination, pagination);
TEGUL_RECORD_READERS(GifResponse, gif_response);
TEGUL_RECORD_READERS(StoreTheme, store_theme);

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC(records::UpdatePackage);
TEGUL_RECORD_CODEC(records::UpdateManifest);
TEGUL_RECORD_CODEC(records::MinVersion);
TEGUL_RECORD_CODEC(records::GifConfig);
TEGUL_RECORD_CODEC(records::Rendition);
TEGUL_RECORD_CODEC(records::Images);
TEGUL_RECORD_CODEC(records::Ping);
TEGUL_RECORD_CODEC(records::Analytics);
TEGUL_RECORD_CODEC(records::Item);
TEGUL_RECORD_CODEC(records::Pagination);
TEGUL_RECORD_CODEC(records::GifResponse);
TEGUL_RECORD_CODEC(records::StoreTheme);
}  // namespace tegul::json
