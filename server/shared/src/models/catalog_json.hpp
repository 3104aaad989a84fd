#pragma once
// JSON descriptions of the plug-in catalogue records. Include this only where
// the records are read or written.

#include "json/record.hpp"
#include "models/catalog.hpp"

namespace tegul::models {

inline auto json_description(json::tag<CatalogResponse>) {
    using namespace json;
    return record<CatalogResponse>("CatalogResponse",
                                   required("index", &CatalogResponse::index),
                                   required("signature", &CatalogResponse::signature));
}

inline auto json_description(json::tag<IndexPlugin>) {
    using namespace json;
    return record<IndexPlugin>("IndexPlugin",
                               required("id", &IndexPlugin::id),
                               required("version", &IndexPlugin::version),
                               required("name", &IndexPlugin::name),
                               required("description", &IndexPlugin::description),
                               required("network", &IndexPlugin::network),
                               required("size", &IndexPlugin::size),
                               required("sha256", &IndexPlugin::sha256));
}

inline auto json_description(json::tag<Revoked>) {
    using namespace json;
    return record<Revoked>("Revoked", required("id", &Revoked::id), required("version", &Revoked::version));
}

inline auto json_description(json::tag<Index>) {
    using namespace json;
    return record<Index>("Index",
                         required("format", &Index::format),
                         required("version", &Index::version),
                         required("issued_at", &Index::issued_at),
                         required("plugins", &Index::plugins),
                         required("revoked", &Index::revoked));
}

inline auto json_description(json::tag<Bundle>) {
    using namespace json;
    return record<Bundle>("Bundle", required("manifest", &Bundle::manifest), required("wasm", &Bundle::wasm));
}

}  // namespace tegul::models
