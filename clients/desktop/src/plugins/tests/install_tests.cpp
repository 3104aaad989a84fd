/*
 * Runs whole installations against a fake catalogue service: the signed index is fetched, the
 * package downloaded and checked, the module compiled and kept, and the plug-in run.
 * InstallFixture puts the public half of its own key into the host, so what serve_catalogue signs
 * is accepted, and serve_bundle answers the download that follows. The host keeps its catalogue
 * between installs, so a test that wants a new index read has to drop it first, under
 * catalogue_lock. Results are read from the returned list, the modules in memory, the plug-in's
 * folder and the number of requests the service saw.
 */
#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "integrity/integrity.hpp"
#include "integrity/tests/signer.hpp"
#include "plugins/install.hpp"
#include "plugins/runner.hpp"
#include "runtime/tests/support.hpp"
#include "store_fixture.hpp"
#include "wat.hpp"

namespace tegul::plugins {
namespace {

using tegul::testing::FakeResponse;
using tegul::testing::FakeService;

// Stands in for the session storage: nothing is loaded and saves are dropped, so the tokens come
// from api_tokens_set and leave nothing behind between tests.
class NoSession final : public net::SessionStore {
 public:
  std::optional<std::string> load() override { return std::nullopt; }
  void save(std::string_view) override {}
  void remove() override {}
};

// Escapes quotes and backslashes and nothing else, so the text must hold no control characters,
// such as line breaks, or the result would not be valid JSON.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A catalogue service on loopback, signing with a key of the test's own.
struct InstallFixture : StoreFixture {
  InstallFixture() {
    plat::rt::testing::app();
    // The service has to exist before the client, which is given its address.
    service = std::make_unique<FakeService>();
    client = net::api_client_new(service->base_url(), std::make_shared<NoSession>());
    plat::rt::testing::run(net::api_tokens_set(client, net::TokenPair{"A", "R"}));
    // Replaces the host's own keys, so catalogues signed by this fixture verify and those of
    // another signer do not.
    host->catalogue_keys = {signer.public_key()};
  }

  // The package answer of a plug-in "eco" of that version and module.
  static std::string bundle(const std::string& version, const std::string& wasm) {
    // The manifest is itself JSON, carried as a string inside the bundle, so its quotes are
    // escaped by json_string; the module travels as base64.
    const std::string manifest_text = manifest("eco", version, R"(,"hooks":{"compose_actions":[{"id":"eco","label":"Eco"}]})");
    return R"({"manifest":)" + json_string(manifest_text) + R"(,"wasm":")" + tegul::testing::base64(wasm) + "\"}";
  }
  static std::string entry(const std::string& version, const std::string& package) {
    return entry(version, package, package.size());
  }
  // An entry announcing a size of its own.
  static std::string entry(const std::string& version, const std::string& package, std::uint64_t size) {
    // The digest is that of the real package whatever size is announced, which lets a case lie
    // about the size alone.
    return R"({"id":"eco","name":"Eco","version":")" + version + R"(","description":"","sha256":")" +
           integrity::sha256_hex(package) + R"(","size":)" + std::to_string(size) + R"(,"network":[]})";
  }
  // Serves a signed catalogue of that version listing the entries.
  void serve_catalogue(std::uint64_t version, const std::string& entries, const std::string& revoked = "[]") {
    const std::string index = R"({"format":1,"version":)" + std::to_string(version) +
                              R"(,"issued_at":1700000000,"plugins":[)" + entries + R"(],"revoked":)" + revoked + "}";
    // The signature covers the index before escaping. The client undoes the escapes when it parses
    // the answer and so gets back the very bytes that were signed.
    const std::string signature = tegul::testing::base64(signer.sign(index));
    service->on("GET", "/api/plugins/index",
                FakeResponse::json(200, R"({"index":)" + json_string(index) + R"(,"signature":")" + signature + "\"}"));
  }
  void serve_bundle(const std::string& version, const std::string& package) {
    service->on("GET", "/api/plugins/bundle/eco/" + version, FakeResponse{200, {}, package});
  }

  PluginListOutcome install(const std::string& id = "eco") {
    return plat::rt::testing::run(plugin_install(host, client, id));
  }
  std::size_t requests(const std::string& path) const { return service->requests_to("GET", path).size(); }

  tegul::testing::Signer signer{models::CATALOGUE_SIGNING_PREFIX};
  std::unique_ptr<FakeService> service;
  net::ApiClient client;
  // The two modules differ in the text they answer, "um" or "dois", so the result of a run tells
  // which version was executed.
  const std::string module_v1 = testing::wat(testing::scripted_module({{"", R"({"text":"um"})"}}, ""));
  const std::string module_v2 = testing::wat(testing::scripted_module({{"", R"({"text":"dois"})"}}, ""));
};

TEST_F(InstallFixture, AGoodCatalogueInstallsAndTheFirstRunCompilesNothing) {
  const std::string package = bundle("1.0.0", module_v1);
  serve_catalogue(3, entry("1.0.0", package));
  serve_bundle("1.0.0", package);

  auto installed = install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  ASSERT_EQ(installed->installed.size(), 1u);
  EXPECT_EQ(installed->installed[0].manifest.version, "1.0.0");
  // A newly installed plug-in is switched off, so the test has to enable it before the run below.
  EXPECT_FALSE(installed->installed[0].enabled);
  ASSERT_TRUE(installed->catalogue.has_value());
  EXPECT_EQ(installed->catalogue->size(), 1u);
  EXPECT_EQ(plugin_read_trust(host->dir).index_version, 3u);
  ASSERT_EQ(host->modules.size(), 1u);
  // Kept to compare with the entry after the run: the same module object means the run used what
  // the install had compiled.
  const auto compiled = host->modules.begin()->second;

  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  auto run = plat::rt::testing::run(plugin_run_action(host, {"eco", "eco", "oi", 4000, PluginHook::compose_action}));
  EXPECT_EQ(run, PluginRunResult(PluginText{"um", std::nullopt}));
  ASSERT_EQ(host->modules.size(), 1u);
  EXPECT_EQ(host->modules.begin()->second, compiled);

  // The catalogue is held now: a second install asks only for the package.
  ASSERT_TRUE(install().has_value());
  EXPECT_EQ(requests("/api/plugins/index"), 1u);
  EXPECT_EQ(requests("/api/plugins/bundle/eco/1.0.0"), 2u);
}

TEST_F(InstallFixture, AnUpdateKeepsTheSwitchAndLeavesOnlyTheNewModule) {
  // The versions carry different modules, so their digests, and with them the keys in
  // host->modules, differ as well.
  const std::string v1 = bundle("1.0.0", module_v1), v2 = bundle("2.0.0", module_v2);
  serve_catalogue(1, entry("1.0.0", v1));
  serve_bundle("1.0.0", v1);
  ASSERT_TRUE(install().has_value());
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());

  // A newer catalogue, fetched anew.
  serve_catalogue(2, entry("2.0.0", v2));
  serve_bundle("2.0.0", v2);
  { std::lock_guard guard(host->catalogue_lock); host->catalogue.reset(); }
  // With the held catalogue dropped, this install has to ask the service again; otherwise it would
  // go on with version 1 and its old entry.
  auto updated = install();
  ASSERT_TRUE(updated.has_value()) << updated.error();
  EXPECT_TRUE(updated->installed[0].enabled);
  ASSERT_EQ(host->modules.size(), 1u);
  // The second part of the key is the digest of the module's bytes. One entry with the digest of
  // module_v2 means that the old module was dropped.
  EXPECT_EQ(host->modules.begin()->first.second, integrity::sha256_hex(module_v2));
  EXPECT_EQ(plat::rt::testing::run(plugin_run_action(host, {"eco", "eco", "oi", 4000, PluginHook::compose_action})),
            PluginRunResult(PluginText{"dois", std::nullopt}));

  // A module replaced on disk after the install does not run.
  tegul::testing::write_file(host->dir / "eco" / "plugin.wasm", module_v1);
  // module_v1 is a working module, so it is refused for differing from the installed one. The
  // compiled version 2 held in memory is not run in its place either.
  EXPECT_EQ(plat::rt::testing::run(plugin_run_action(host, {"eco", "eco", "oi", 4000, PluginHook::compose_action}))
                .error(),
            "o arquivo do plugin foi alterado fora do Tegul: reinstale pelo catálogo");
}

// The catalogue's id and version stay one path segment each.
TEST_F(InstallFixture, TheVersionCannotReshapeThePackageRequest) {
  const std::string package = bundle("1/../2?x", module_v1);
  serve_catalogue(3, entry("1/../2?x", package));
  // The slashes become %2F and the question mark %3F. Unescaped, the same version would climb out
  // of its path with ".." and turn its end into a query, and this handler would not be reached.
  service->on("GET", "/api/plugins/bundle/eco/1%2F..%2F2%3Fx", FakeResponse{200, {}, package});
  auto installed = install();
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(installed->installed.at(0).manifest.version, "1/../2?x");
}

TEST_F(InstallFixture, RefusalsLeaveNothingBehind) {
  const std::string good = bundle("1.0.0", module_v1);
  const std::string not_wasm = bundle("1.0.0", "não é um módulo");
  const std::string other = bundle("1.0.0", module_v2);
  // The downloads column tells how far an install got: 0 means it was refused on the catalogue
  // alone, 1 that the package was requested. The error text by itself would not show a needless
  // download.
  const struct {
    const char* name;
    std::function<void()> serve;
    std::string error;
    std::size_t downloads;
  } cases[] = {
      {"a foreign signature",
       [&] {
         tegul::testing::Signer stranger{models::CATALOGUE_SIGNING_PREFIX};
         // The keys are exchanged just while serve_catalogue signs, since the host still trusts
         // the fixture's original key. The second swap restores it for the cases that follow.
         std::swap(signer.key, stranger.key);
         serve_catalogue(5, entry("1.0.0", good));
         std::swap(signer.key, stranger.key);
       },
       "o catálogo de plugins não tem uma assinatura válida e foi ignorado", 0},
      {"an older catalogue",
       [&] {
         // The stored version 9 is higher than the 5 being served, so the refusal comes from trust
         // on disk, with no catalogue held in memory.
         tegul::testing::write_file(host->dir / "trust.json", R"({"index_version":9})");
         serve_catalogue(5, entry("1.0.0", good));
       },
       "o servidor devolveu um catálogo mais antigo que o já visto e foi ignorado", 0},
      {"not listed", [&] { serve_catalogue(5, ""); }, "Esse plugin não está no catálogo.", 0},
      {"revoked", [&] { serve_catalogue(5, entry("1.0.0", good), R"([{"id":"eco","version":"1.0.0"}])"); },
       "Esta versão do plugin foi revogada.", 0},
      {"another digest",
       [&] {
         serve_catalogue(5, entry("1.0.0", good));
         serve_bundle("1.0.0", other);
       },
       "o pacote do plugin foi alterado (o hash não confere) e foi recusado", 1},
      {"no module",
       [&] {
         // The entry is computed from this package, so size and digest agree, and the install
         // fails at compiling the module.
         serve_catalogue(5, entry("1.0.0", not_wasm));
         serve_bundle("1.0.0", not_wasm);
       },
       "módulo WebAssembly inválido", 1},
      {"a server error",
       [&] {
         serve_catalogue(5, entry("1.0.0", good));
         // The user gets a text about the catalogue, not the "fora" the server sent.
         service->on("GET", "/api/plugins/bundle/eco/1.0.0", FakeResponse::json(503, R"({"error":"fora"})"));
       },
       "O catálogo de plugins não está disponível no servidor.", 1},
      // The download stops at the size the entry announces, and at the package limit whatever it announces.
      {"a package a byte longer than its entry says",
       [&] {
         // The package is genuine and its digest is right; just the announced size is one short.
         // The download is cut off for that and surfaces as a connection error, not as a mismatch
         // of the package.
         serve_catalogue(5, entry("1.0.0", good, good.size() - 1));
         serve_bundle("1.0.0", good);
       },
       "Sem conexão com o servidor. Confira sua internet e tente de novo.", 1},
      {"a package a byte over the limit",
       [&] {
         const std::string huge(plugin_module_limit + 1, ' ');
         // Here the entry agrees with the body, so it is the package limit that stops the
         // download.
         serve_catalogue(5, entry("1.0.0", huge));
         serve_bundle("1.0.0", huge);
       },
       "Sem conexão com o servidor. Confira sua internet e tente de novo.", 1},
      {"a lost connection",
       [&] {
         serve_catalogue(5, entry("1.0.0", good));
         service->on("GET", "/api/plugins/bundle/eco/1.0.0", FakeResponse{200, {}, good, FakeResponse::Mode::truncate_body});
       },
       "Sem conexão com o servidor. Confira sua internet e tente de novo.", 1},
  };
  for (const auto& c : cases) {
    // Clears what an earlier case left: the folder with its trust.json, then the held catalogue.
    // The service is made anew so that its request count starts at zero, and the client with it,
    // because it is bound to the service's address.
    fs::remove_all(host->dir);
    { std::lock_guard guard(host->catalogue_lock); host->catalogue.reset(); }
    service = std::make_unique<FakeService>();
    client = net::api_client_new(service->base_url(), std::make_shared<NoSession>());
    plat::rt::testing::run(net::api_tokens_set(client, net::TokenPair{"A", "R"}));
    c.serve();
    auto outcome = install();
    ASSERT_FALSE(outcome.has_value()) << c.name;
    EXPECT_EQ(outcome.error(), c.error) << c.name;
    EXPECT_EQ(requests("/api/plugins/bundle/eco/1.0.0"), c.downloads) << c.name;
    // Neither a folder nor a compiled module may remain, even where the failure came after the
    // package had arrived.
    EXPECT_FALSE(fs::exists(host->dir / "eco")) << c.name;
    EXPECT_TRUE(host->modules.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tegul::plugins
