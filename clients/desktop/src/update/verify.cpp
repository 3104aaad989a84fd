/*
 * Takes an update manifest through size limits, signature decoding, the Ed25519 check, parsing and
 * a format check, in that order. The first step that fails returns its own translated error, so
 * the parser only ever sees a manifest that one of the keys has signed.
 */
#include "update/verify.hpp"

#include <algorithm>

#include "i18n/tr.hpp"
#include "models/catalog.hpp"
#include "models/unicode.hpp"

#ifndef TEGUL_UPDATE_KEY
#define TEGUL_UPDATE_KEY ""
#endif

namespace tegul::update {

using i18n::tr;

std::vector<PublicKey> trusted_update_keys() { return integrity::parse_keys({TEGUL_UPDATE_KEY}); }

tl::expected<records::UpdateManifest, std::string> verify_update_manifest_with(
    std::span<const PublicKey> keys, std::string_view manifest, std::string_view signature) {
  // Both limits are inclusive: 65,536 manifest bytes pass, 65,537 do not. The signature is
  // measured before trimming, so white space around it counts.
  if (manifest.size() > manifest_max_bytes || signature.size() > signature_max_bytes)
    return tl::unexpected(tr("manifesto de atualização grande demais"));
  const auto decoded = integrity::decode_base64_strict(models::trim_white_space(signature));
  // An Ed25519 signature is exactly 64 bytes, which is 88 characters in padded base64.
  if (!decoded || decoded->size() != 64) return tl::unexpected(tr("assinatura da atualização ilegível"));
  const std::string message = models::update_signed_message(manifest);
  // Stops at the first key that verifies; with no keys the result is false and the manifest is
  // refused.
  const bool authentic = std::any_of(keys.begin(), keys.end(), [&](const PublicKey& key) {
    return integrity::ed25519_verify_strict(key, *decoded, message);
  });
  if (!authentic) return tl::unexpected(tr("a atualização não tem uma assinatura válida e foi ignorada"));
  auto read = records::parse_update_manifest(manifest);
  if (!read) return tl::unexpected(tr("manifesto de atualização ilegível"));
  if (read->format != 1) return tl::unexpected(tr("esta atualização é de um formato que o app não entende"));
  return std::move(*read);
}

tl::expected<records::UpdateManifest, std::string> verify_update_manifest(std::string_view manifest,
                                                                          std::string_view signature) {
  // Held in a local because the callee's span only views the keys.
  const auto keys = trusted_update_keys();
  return verify_update_manifest_with(keys, manifest, signature);
}

}  // namespace tegul::update
