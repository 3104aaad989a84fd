/*
 * Checks a downloaded catalogue and the packages it lists before anything in them is used. Both
 * functions go through their checks in a fixed order and return the first failure as a translated
 * message. Size limits come first, then the signature or digest, and the JSON is parsed only once
 * its bytes have been verified.
 */
#include "plugins/catalogue.hpp"

#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "net/api/entries.hpp"
#include "plugins/manifest.hpp"

namespace tegul::plugins {

using i18n::tr;

tl::expected<models::Index, std::string> verify_plugin_catalogue(const models::CatalogResponse& response,
                                                                 std::span<const PublicKey> keys) {
  // Checked before decoding, so oversized input costs no further work.
  if (response.index.size() > catalogue_index_limit || response.signature.size() > catalogue_signature_limit)
    return tl::unexpected(tr("catálogo grande demais"));
  const auto signature = integrity::decode_base64_strict(models::trim_white_space(response.signature));
  // An Ed25519 signature is exactly 64 bytes long.
  if (!signature || signature->size() != 64) return tl::unexpected(tr("assinatura do catálogo ilegível"));
  // The message is built from the index text as received. Parsing and writing it again could
  // change bytes and break the signature.
  const std::string message = models::catalogue_signed_message(response.index);
  bool signed_by_trusted = false;
  // One matching key is enough, and an empty key list refuses every catalogue.
  for (const PublicKey& key : keys) {
    if (integrity::ed25519_verify_strict(key, *signature, message)) {
      signed_by_trusted = true;
      break;
    }
  }
  if (!signed_by_trusted) return tl::unexpected(tr("o catálogo de plugins não tem uma assinatura válida e foi ignorado"));
  auto index = net::json_read_plugin_index(response.index);
  if (!index) return tl::unexpected(tr("catálogo de plugins ilegível"));
  if (index->format != 1) return tl::unexpected(tr("este catálogo é de uma versão que o app não entende"));
  return std::move(*index);
}

tl::expected<VerifiedPackage, std::string> verify_plugin_package(std::string_view body,
                                                                 const models::IndexPlugin& entry) {
  // The limit applies even when the entry itself announces a larger size.
  if (body.size() > plugin_module_limit || body.size() != entry.size)
    return tl::unexpected(tr("o pacote do plugin não é o que o catálogo anunciou"));
  // The digest covers the whole body, so the manifest and the encoded module are both bound to the
  // entry.
  if (integrity::sha256_hex(body) != entry.sha256)
    return tl::unexpected(tr("o pacote do plugin foi alterado (o hash não confere) e foi recusado"));
  auto bundle = net::json_read_plugin_bundle(body);
  if (!bundle) return tl::unexpected(tr("pacote do plugin ilegível"));
  auto manifest = parse_plugin_manifest(bundle->manifest);
  if (!manifest) return tl::unexpected(std::move(manifest.error()));
  // The domains are compared as whole lists, so the same domains in another order are refused too.
  if (manifest->id != entry.id || manifest->version != entry.version || manifest->permissions.network != entry.network)
    return tl::unexpected(tr("o manifesto do pacote não bate com o catálogo"));
  const auto wasm = integrity::decode_base64_strict(bundle->wasm);
  if (!wasm) return tl::unexpected(tr("módulo do plugin ilegível"));
  // The manifest's text is moved out only now, after parsing, and travels beside its parsed form.
  return VerifiedPackage{std::move(*manifest), std::move(bundle->manifest), std::string(wasm->begin(), wasm->end())};
}

}  // namespace tegul::plugins
