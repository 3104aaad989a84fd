/*
 * Builds the byte strings that signatures cover by joining a fixed prefix and the document, and
 * looks up revoked plug-in versions. The document must be passed exactly as received, because
 * re-encoding it would change the signed bytes.
 */
#include "models/catalog.hpp"

#include <algorithm>

namespace tegul::models {
namespace {

std::string framed(std::string_view prefix, std::string_view document) {
    std::string out;
    out.reserve(prefix.size() + document.size());
    out += prefix;
    out += document;
    return out;
}

}  // namespace

std::string catalogue_signed_message(std::string_view index) {
    return framed(CATALOGUE_SIGNING_PREFIX, index);
}

std::string update_signed_message(std::string_view manifest) {
    return framed(UPDATE_SIGNING_PREFIX, manifest);
}

bool is_revoked(const Index& index, std::string_view id, std::string_view version) {
    // Both strings must match exactly, so revoking one version leaves the others of that id alone.
    return std::any_of(index.revoked.begin(), index.revoked.end(),
                       [&](const Revoked& r) { return r.id == id && r.version == version; });
}

}  // namespace tegul::models
