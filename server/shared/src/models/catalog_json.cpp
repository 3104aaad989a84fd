/*
 * Maps each catalogue record to its JSON member names, one json_description overload per record,
 * selected by the tag type. The codec definitions at the end build on these descriptions. They
 * return auto, so each body must come before any code that needs its result type.
 */
#include "models/catalog_json.hpp"

#include "json/define.hpp"

namespace tegul::models {

auto json_description(json::tag<CatalogResponse>) {
    using namespace json;
    using R = CatalogResponse;
    // The index stays a string here and is not parsed as nested JSON, which preserves the exact
    // text that was signed.
    return record<R>("CatalogResponse", required("index", &R::index), required("signature", &R::signature));
}

auto json_description(json::tag<IndexPlugin>) {
    using namespace json;
    using R = IndexPlugin;
    return record<R>("IndexPlugin", required("id", &R::id), required("version", &R::version),
                     required("name", &R::name), required("description", &R::description),
                     required("network", &R::network), required("size", &R::size), required("sha256", &R::sha256));
}

auto json_description(json::tag<Revoked>) {
    using namespace json;
    using R = Revoked;
    return record<R>("Revoked", required("id", &R::id), required("version", &R::version));
}

// An index without "revoked" revokes nothing.
auto json_description(json::tag<Index>) {
    using namespace json;
    using R = Index;
    // The two lists hold records described above, and this version is a number, unlike the text
    // version of a plug-in.
    return record<R>("Index", required("format", &R::format), required("version", &R::version),
                     required("issued_at", &R::issued_at), required("plugins", &R::plugins),
                     defaulted("revoked", &R::revoked));
}

auto json_description(json::tag<Bundle>) {
    using namespace json;
    using R = Bundle;
    return record<R>("Bundle", required("manifest", &R::manifest), required("wasm", &R::wasm));
}

}  // namespace tegul::models

namespace tegul::json {
// A new record needs a description above, a line here and its declaration in the header.
TEGUL_RECORD_CODEC_DEFINE(models::CatalogResponse)
TEGUL_RECORD_CODEC_DEFINE(models::IndexPlugin)
TEGUL_RECORD_CODEC_DEFINE(models::Revoked)
TEGUL_RECORD_CODEC_DEFINE(models::Index)
TEGUL_RECORD_CODEC_DEFINE(models::Bundle)
}  // namespace tegul::json
