#pragma once
// The plug-in host's shared state: the plug-ins folder, the store of secret
// field values, the catalogue's signing keys, the WebAssembly engine made on
// first use, the cache of compiled modules and the last accepted catalogue.
// The application builds it once and shares it between the UI thread and the
// plug-in jobs; the fixed fields are read without a lock, the two caches each
// have a lock of their own, held only for the map operation.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "models/catalog.hpp"

namespace plat::vault {
class Vault;
}

namespace tegul::plugins {

using PublicKey = std::array<std::uint8_t, 32>;

// 64 hexadecimal digits (either case) as a 32-byte key, else none.
std::optional<PublicKey> parse_hex_key(std::string_view text);

// The values of secret plug-in fields in the credential vault, each entry
// named "{plug-in id}:{field key}". Entries kept under the project's older
// service name move to the current one when read.
class PluginSecretStore {
 public:
  explicit PluginSecretStore(std::shared_ptr<plat::vault::Vault> vault);
  std::optional<std::string> read(std::string_view plugin_id, std::string_view field_key) const;
  void write(std::string_view plugin_id, std::string_view field_key, std::string_view value) const;
  void remove(std::string_view plugin_id, std::string_view field_key) const;

 private:
  std::shared_ptr<plat::vault::Vault> vault_;
};

inline constexpr std::string_view plugin_secret_service = "tegul-plugin";
inline constexpr std::string_view legacy_plugin_secret_service = "ardosia-plugin";

// Made by the plug-in runner; the host only keeps them.
struct PluginEngine;
struct PluginModule;

struct PluginHost {
  std::filesystem::path dir;  // the plug-ins folder
  std::shared_ptr<PluginSecretStore> secrets;
  std::vector<PublicKey> catalogue_keys;

  // The engine, or why it could not be made; made by the first caller, and
  // never again.
  using EngineSlot = std::variant<std::shared_ptr<PluginEngine>, std::string>;
  const EngineSlot& engine(const std::function<EngineSlot()>& make);

  // Compiled modules by plug-in id and module digest (lower-case hexadecimal SHA-256).
  std::mutex modules_lock;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<PluginModule>> modules;

  std::mutex catalogue_lock;
  std::optional<models::Index> catalogue;

 private:
  std::once_flag engine_once_;
  EngineSlot engine_;
};

// The catalogue signing keys the program is built with (64 hexadecimal
// digits each); texts that are no key are left out.
std::vector<PublicKey> built_in_catalogue_keys(const std::vector<std::string_view>& texts);

// None without a configuration folder; nothing is read or created here.
std::shared_ptr<PluginHost> plugin_host_new();
std::shared_ptr<PluginHost> plugin_host_new_in(std::filesystem::path config_folder,
                                               std::shared_ptr<plat::vault::Vault> vault);

// Keeps a verified catalogue: "trust.json" follows its version and
// revocations (an older catalogue than the one seen is refused), then the
// host remembers it. Gives the index back, or the error text.
tl::expected<models::Index, std::string> plugin_catalogue_accept(PluginHost& host, models::Index index);
tl::expected<void, std::string> plugin_trust_update(const PluginHost& host, const models::Index& index);

// Drops every cached module of the plug-in, whatever its digest.
void plugin_modules_forget(PluginHost& host, std::string_view plugin_id);

}  // namespace tegul::plugins
