#pragma once
// A plug-ins folder of its own for each test, with an in-memory vault, and
// small makers of manifests and installed plug-in folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "env.hpp"
#include "net/session_store/session_store.hpp"
#include "plugins/host.hpp"
#include "plugins/manifest.hpp"
#include "plugins/store.hpp"
#include "vault/vault.hpp"

namespace tegul::plugins {

namespace fs = std::filesystem;

inline std::string manifest(const std::string& id, const std::string& version = "1.0.0", const std::string& extra = "") {
  return R"({"id":")" + id + R"(","name":"Plugin )" + id + R"(","version":")" + version +
         R"(","api_version":0,"description":"")" + extra + "}";
}

inline const std::string fields =
    R"(,"fields":[{"key":"lang","label":"Idioma","kind":"text","default":"pt"},)"
    R"({"key":"style","label":"Estilo","kind":"text"},)"
    R"({"key":"token","label":"Token","kind":"secret"},)"
    R"({"key":"other","label":"Outro","kind":"secret"}])";

inline std::vector<std::string> ids(const PluginStoreListing& listing) {
  std::vector<std::string> out;
  if (listing)
    for (const InstalledPlugin& p : *listing) out.push_back(p.manifest.id);
  return out;
}

struct StoreFixture : ::testing::Test {
  testing::TempDir config;
  std::shared_ptr<plat::vault::MemoryVault> vault = std::make_shared<plat::vault::MemoryVault>();
  std::shared_ptr<PluginHost> host = plugin_host_new_in(config.path(), vault);

  // A plug-in folder named `folder` with the given manifest and, unless
  // none, state; a module file unless `wasm` is false.
  fs::path install(const std::string& folder, const std::string& manifest_text,
                   std::optional<std::string> state = std::nullopt, bool wasm = true) {
    const fs::path dir = host->dir / folder;
    fs::create_directories(dir);
    testing::write_file(dir / "manifest.json", manifest_text);
    if (wasm) testing::write_file(dir / "plugin.wasm", std::string("\0asm", 4));
    if (state) testing::write_file(dir / "state.json", *state);
    return dir;
  }

  std::optional<std::string> secret(const std::string& name) {
    auto read = vault->read("tegul-plugin", name);
    return read ? std::optional(*read) : std::nullopt;
  }

  // Installs through the store, as the catalogue's install does.
  void install_package(const std::string& manifest_text, std::string wasm = std::string("\0asm\1\0\0\0", 8)) {
    auto checked = parse_plugin_manifest(manifest_text);
    ASSERT_TRUE(checked.has_value()) << checked.error();
    auto written = plugin_write_files(*host, VerifiedPackage{*checked, manifest_text, std::move(wasm)});
    ASSERT_TRUE(written.has_value()) << written.error();
  }
};

}  // namespace tegul::plugins
