#include "net/records/catalog.hpp"

#include "net/records/define.hpp"

namespace tegul::records {

using namespace json;

// The update service's records go by their short names in errors.
auto json_description(tag<UpdatePackage>) {
  using R = UpdatePackage;
  return record<R>("Package", required("file", &R::file), required("sha256", &R::sha256), required("size", &R::size));
}

auto json_description(tag<UpdateManifest>) {
  using R = UpdateManifest;
  return record<R>("Manifest", required("format", &R::format), required("version", &R::version),
                   required("packages", &R::packages));
}

auto json_description(tag<MinVersion>) {
  return record<MinVersion>("MinVersion", required("min_version", &MinVersion::min_version));
}

auto json_description(tag<GifConfig>) {
  using R = GifConfig;
  return record<R>("GifConfig", optional("provider", &R::provider), optional("api_key", &R::api_key),
                   required("rating", &R::rating), required("lang", &R::lang));
}

auto json_description(tag<Rendition>) {
  using R = Rendition;
  return record<R>("Rendition", optional("url", &R::url), optional("webp", &R::webp), optional("width", &R::width),
                   optional("height", &R::height));
}

auto json_description(tag<Images>) {
  using R = Images;
  return record<R>("Images", optional("fixed_width", &R::fixed_width),
                   optional("fixed_width_small_still", &R::fixed_width_small_still));
}

auto json_description(tag<Ping>) { return record<Ping>("Ping", required("url", &Ping::url)); }

auto json_description(tag<Analytics>) {
  using R = Analytics;
  return record<R>("Analytics", optional("onload", &R::onload), optional("onclick", &R::onclick),
                   optional("onsent", &R::onsent));
}

auto json_description(tag<Item>) {
  using R = Item;
  return record<R>("Item", required("id", &R::id), defaulted("title", &R::title), required("images", &R::images),
                   optional("analytics", &R::analytics));
}

auto json_description(tag<Pagination>) {
  using R = Pagination;
  return record<R>("Pagination", optional("total_count", &R::total_count), optional("count", &R::count),
                   optional("offset", &R::offset));
}

auto json_description(tag<GifResponse>) {
  using R = GifResponse;
  return record<R>("Response", defaulted("data", &R::data), optional("pagination", &R::pagination));
}

auto json_description(tag<StoreTheme>) {
  using R = StoreTheme;
  return record<R>("StoreTheme", required("id", &R::id), required("name", &R::name),
                   optional_default_none("description", &R::description), required("author_name", &R::author_name),
                   defaulted("official", &R::official, false), optional_default_none("accent", &R::accent),
                   optional_default_none("density", &R::density), defaulted("has_background", &R::has_background, false),
                   defaulted("package_bytes", &R::package_bytes, std::int64_t{0}),
                   required("package_sha256", &R::package_sha256), required("preview_url", &R::preview_url),
                   defaulted("state", &R::state), defaulted("scenes", &R::scenes),
                   defaulted("live_preview", &R::live_preview, false),
                   defaulted("live_background", &R::live_background, false),
                   defaulted("background_animated", &R::background_animated, false));
}

TEGUL_RECORD_READERS_DEFINE(UpdatePackage, update_package)
TEGUL_RECORD_READERS_DEFINE(UpdateManifest, update_manifest)
TEGUL_RECORD_READERS_DEFINE(MinVersion, min_version)
TEGUL_RECORD_READERS_DEFINE(CatalogResponse, catalog_response)
TEGUL_RECORD_READERS_DEFINE(IndexPlugin, index_plugin)
TEGUL_RECORD_READERS_DEFINE(Revoked, revoked)
TEGUL_RECORD_READERS_DEFINE(Index, plugin_index)
TEGUL_RECORD_READERS_DEFINE(Bundle, plugin_bundle)
TEGUL_RECORD_READERS_DEFINE(GifConfig, gif_config)
TEGUL_RECORD_READERS_DEFINE(Rendition, rendition)
TEGUL_RECORD_READERS_DEFINE(Images, images)
TEGUL_RECORD_READERS_DEFINE(Ping, ping)
TEGUL_RECORD_READERS_DEFINE(Analytics, analytics)
TEGUL_RECORD_READERS_DEFINE(Item, item)
TEGUL_RECORD_READERS_DEFINE(Pagination, pagination)
TEGUL_RECORD_READERS_DEFINE(GifResponse, gif_response)
TEGUL_RECORD_READERS_DEFINE(StoreTheme, store_theme)

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC_DEFINE(records::UpdatePackage)
TEGUL_RECORD_CODEC_DEFINE(records::UpdateManifest)
TEGUL_RECORD_CODEC_DEFINE(records::MinVersion)
TEGUL_RECORD_CODEC_DEFINE(records::GifConfig)
TEGUL_RECORD_CODEC_DEFINE(records::Rendition)
TEGUL_RECORD_CODEC_DEFINE(records::Images)
TEGUL_RECORD_CODEC_DEFINE(records::Ping)
TEGUL_RECORD_CODEC_DEFINE(records::Analytics)
TEGUL_RECORD_CODEC_DEFINE(records::Item)
TEGUL_RECORD_CODEC_DEFINE(records::Pagination)
TEGUL_RECORD_CODEC_DEFINE(records::GifResponse)
TEGUL_RECORD_CODEC_DEFINE(records::StoreTheme)
}  // namespace tegul::json
