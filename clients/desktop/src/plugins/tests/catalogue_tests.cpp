/*
 * Checks the two gates a plug-in passes before installation: the signature on the catalogue index,
 * then the match between a downloaded package and its catalogue entry. CatalogueSigner signs index
 * texts with a key made for the test, and verify_plugin_catalogue gets that key's public half in
 * its list. For packages, bundle builds the body and entry_for derives a matching entry from it,
 * so a case can spoil one property and leave the others right. The expected error texts also show
 * the order of the checks, since an input with several defects reports the first one met.
 */
#include <gtest/gtest.h>

#include "integrity/integrity.hpp"
#include "integrity/tests/signer.hpp"
#include "plugins/catalogue.hpp"

namespace tegul::plugins {
namespace {

using testing::base64;

const std::string unsigned_text = "o catálogo de plugins não tem uma assinatura válida e foi ignorado";
const std::string unreadable_signature = "assinatura do catálogo ilegível";

// Signs under the prefix for catalogues and encodes the signature as the service would send it, in
// base64 beside the index text.
struct CatalogueSigner : testing::Signer {
  CatalogueSigner() : testing::Signer(models::CATALOGUE_SIGNING_PREFIX) {}
  models::CatalogResponse response(std::string index) const {
    // The signature has to be taken before the next line moves the index away, or it would cover a
    // moved-from string.
    std::string signature = base64(sign(index));
    return {std::move(index), std::move(signature)};
  }
};

// The digest has the right length but belongs to no package, which is enough here because these
// tests stop at the index.
const std::string index_text =
    R"({"format":1,"version":7,"issued_at":1700000000,"plugins":[{"id":"eco","name":"Eco","version":"1.0.0",)"
    R"("description":"Repete","sha256":")" + std::string(64, 'a') + R"(","size":10,"network":["api.example.com"]}]})";

TEST(PluginCatalogue, ASignedIndexIsAcceptedUnderTheFirstKeyThatVerifies) {
  const CatalogueSigner signer, other;
  // The key that does not match comes first, so acceptance depends on going on to the next one.
  const std::vector<PublicKey> keys{other.public_key(), signer.public_key()};
  auto response = signer.response(index_text);
  // Blanks and line ends around the signature are tolerated, though not a change of alphabet or
  // missing padding, as the next test shows.
  response.signature = " \t" + response.signature + "\r\n";
  auto index = verify_plugin_catalogue(response, keys);
  ASSERT_TRUE(index.has_value()) << index.error();
  EXPECT_EQ(index->version, 7u);
  ASSERT_EQ(index->plugins.size(), 1u);
  EXPECT_EQ(index->plugins[0].network, (std::vector<std::string>{"api.example.com"}));
  EXPECT_TRUE(index->revoked.empty());
}

TEST(PluginCatalogue, RefusesWhatNoTrustedKeySigned) {
  const CatalogueSigner signer, stranger;
  const std::vector<PublicKey> keys{signer.public_key()};
  const auto good = signer.response(index_text);
  std::string tampered = index_text;
  // The blank lands after the first comma, where JSON allows it. The index would still parse to
  // the same values, so the refusal shows that the signature covers the exact bytes.
  tampered.insert(tampered.find(',') + 1, " ");  // one more blank is another text
  const std::string update_framed = base64(testing::Signer(models::UPDATE_SIGNING_PREFIX).sign(index_text));
  const auto bytes = integrity::decode_base64_strict(good.signature).value();
  // A signature of 64 bytes takes 88 base64 characters, the last two being "=", so this cut leaves
  // 86.
  const std::string unpadded = good.signature.substr(0, good.signature.find('='));
  // The two characters where the URL-safe alphabet differs.
  const std::string url_safe = "-_" + good.signature.substr(2);

  // Two errors are told apart: a signature that cannot be decoded to 64 bytes, and one that
  // decodes but verifies under no given key. Size comes before both. A signature of 1025 blanks is
  // called too large and not unreadable, and so is the overlong index that also carries a bad
  // signature.
  const struct {
    const char* name;
    std::vector<PublicKey> keys;
    models::CatalogResponse response;
    std::string error;
  } cases[] = {
      {"another key", keys, stranger.response(index_text), unsigned_text},
      {"no key at all", integrity::parse_keys({"not a key"}), good, unsigned_text},
      {"changed index", keys, {tampered, good.signature}, unsigned_text},
      {"another framing", keys, {index_text, update_framed}, unsigned_text},
      {"no padding", keys, {index_text, unpadded}, unreadable_signature},
      {"URL-safe alphabet", keys, {index_text, url_safe}, unreadable_signature},
      {"63 bytes", keys, {index_text, base64({bytes.begin(), bytes.end() - 1})}, unreadable_signature},
      {"65 bytes", keys, {index_text, base64([&] { auto b = bytes; b.push_back(0); return b; }())}, unreadable_signature},
      {"long signature", keys, {index_text, std::string(1025, ' ')}, "catálogo grande demais"},
      {"long index, bad signature", keys, {std::string(catalogue_index_limit + 1, ' '), "!"}, "catálogo grande demais"},
  };
  for (const auto& c : cases) {
    auto index = verify_plugin_catalogue(c.response, c.keys);
    ASSERT_FALSE(index.has_value()) << c.name;
    EXPECT_EQ(index.error(), c.error) << c.name;
  }
  // An index of exactly the limit goes on to the signature check.
  const std::string at_limit = index_text + std::string(catalogue_index_limit - index_text.size(), ' ');
  // The trailing blanks are signed with the rest and are allowed after a JSON value, so the length
  // is the one thing being tested.
  EXPECT_TRUE(verify_plugin_catalogue(signer.response(at_limit), keys).has_value());
}

TEST(PluginCatalogue, TheIndexIsReadOnlyAfterItsSignature) {
  const CatalogueSigner signer;
  const std::vector<PublicKey> keys{signer.public_key()};
  // These texts carry good signatures, so the errors come from reading. Format 2 is well formed
  // and gets a message of its own; a missing issued_at, a second value after the first and text
  // that is not JSON share the other.
  const struct {
    std::string index, error;
  } cases[] = {
      {R"({"format":2,"version":1,"issued_at":1,"plugins":[]})", "este catálogo é de uma versão que o app não entende"},
      {R"({"format":1,"version":1,"plugins":[]})", "catálogo de plugins ilegível"},
      {R"({"format":1,"version":1,"issued_at":1,"plugins":[]} [])", "catálogo de plugins ilegível"},
      {"não é JSON", "catálogo de plugins ilegível"},
  };
  for (const auto& c : cases) {
    auto index = verify_plugin_catalogue(signer.response(c.index), keys);
    ASSERT_FALSE(index.has_value()) << c.index;
    EXPECT_EQ(index.error(), c.error) << c.index;
  }
}

// The manifest is pasted into a JSON string as it stands, so the caller has to pass it with its
// quotes already escaped, as eco_manifest does.
std::string bundle(const std::string& manifest, const std::string& wasm_base64) {
  return R"({"manifest":")" + manifest + R"(","wasm":")" + wasm_base64 + R"("})";
}

// Size and digest are computed from the body, so even a broken package passes those two checks and
// fails at a later one. The id, version and domains are fixed to those of eco_manifest.
models::IndexPlugin entry_for(const std::string& body) {
  models::IndexPlugin entry;
  entry.id = "eco";
  entry.version = "1.0.0";
  entry.network = {"a.example.com", "b.example.com"};
  entry.size = body.size();
  entry.sha256 = integrity::sha256_hex(body);
  return entry;
}

const std::string eco_manifest =
    R"({\"id\":\"eco\",\"name\":\"Eco\",\"version\":\"1.0.0\",\"api_version\":0,\"description\":\"\",)"
    R"(\"permissions\":{\"network\":[\"a.example.com\",\"b.example.com\"]}})";

TEST(PluginPackage, APackageTheCatalogueAnnouncedIsUnpacked) {
  // The length is given because the literal begins with a zero byte; without it the string would
  // be empty. The eight bytes are the WebAssembly magic and version 1, with no sections.
  const std::string body = bundle(eco_manifest, base64(std::string("\0asm\1\0\0\0", 8)));
  auto package = verify_plugin_package(body, entry_for(body));
  ASSERT_TRUE(package.has_value()) << package.error();
  EXPECT_EQ(package->manifest.id, "eco");
  EXPECT_EQ(package->manifest_json.front(), '{');
  EXPECT_NE(package->manifest_json.find("\"a.example.com\""), std::string::npos);  // unescaped, as written
  EXPECT_EQ(package->wasm, std::string("\0asm\1\0\0\0", 8));
}

TEST(PluginPackage, RefusesAnythingElse) {
  const std::string wasm = base64(std::string("\0asm\1\0\0\0", 8));
  const std::string body = bundle(eco_manifest, wasm);
  const std::string announced = "o pacote do plugin não é o que o catálogo anunciou";
  const std::string mismatch = "o manifesto do pacote não bate com o catálogo";
  auto upper = entry_for(body);
  // toupper is undefined for negative values, hence the cast to unsigned char. The case below
  // shows that digests are compared with their letter case.
  for (char& c : upper.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto changed = entry_for(body);
  // The size still fits the body, so the check of the digest is the one that fails.
  changed.sha256 = integrity::sha256_hex(body + " ");
  auto other_order = entry_for(body);
  other_order.network = {"b.example.com", "a.example.com"};
  auto other_version = entry_for(body);
  other_version.version = "1.0.1";
  auto other_id = entry_for(body);
  other_id.id = "eco2";
  auto longer = entry_for(body);
  longer.size += 1;
  // Its entry is made from this very body, so the package gets past size and digest and is refused
  // at the base64. The surrounding blanks tolerated in a catalogue signature are not tolerated
  // here.
  const std::string padded_wasm = bundle(eco_manifest, " " + wasm);
  // The position in the expected message counts in the unescaped manifest: {"id":"Eco"} has 12
  // characters, and the missing name is noticed at the closing brace, in column 12.
  const std::string bad_manifest = bundle(R"({\"id\":\"Eco\"})", wasm);
  const std::string not_bundle = R"({"manifest":"x"})";

  const struct {
    const char* name;
    std::string body;
    models::IndexPlugin entry;
    std::string error;
  } cases[] = {
      {"size differs", body, longer, announced},
      {"digest differs", body, changed, "o pacote do plugin foi alterado (o hash não confere) e foi recusado"},
      {"upper-case digest", body, upper, "o pacote do plugin foi alterado (o hash não confere) e foi recusado"},
      {"domains in another order", body, other_order, mismatch},
      {"another version", body, other_version, mismatch},
      {"another id", body, other_id, mismatch},
      {"module with a blank", padded_wasm, entry_for(padded_wasm), "módulo do plugin ilegível"},
      {"manifest breaks a rule", bad_manifest, entry_for(bad_manifest), "manifesto inválido: missing field `name` at line 1 column 12"},
      {"no bundle", not_bundle, entry_for(not_bundle), "pacote do plugin ilegível"},
  };
  for (const auto& c : cases) {
    auto package = verify_plugin_package(c.body, c.entry);
    ASSERT_FALSE(package.has_value()) << c.name;
    EXPECT_EQ(package.error(), c.error) << c.name;
  }

  // The whole size limit passes the first check (and then does not read).
  const std::string at_limit(plugin_module_limit, ' ');
  EXPECT_EQ(verify_plugin_package(at_limit, entry_for(at_limit)).error(), "pacote do plugin ilegível");
  const std::string over = at_limit + " ";
  // The entry states the size truthfully, so it is the limit that refuses this body, with the same
  // text as a size that differs.
  EXPECT_EQ(verify_plugin_package(over, entry_for(over)).error(), announced);
}

}  // namespace
}  // namespace tegul::plugins
