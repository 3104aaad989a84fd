#pragma once
// The plug-in host's shared state: the plug-ins folder, the store of secret
// field values, the catalogue's signing keys, the runtime made on first use
// (engine and HTTP client), the cache of compiled modules and the last
// accepted catalogue. The application builds it once and shares it between
// the UI thread and the plug-in jobs; the fixed fields are read without a
// lock, the shared ones each have a lock of their own, held only for the map
// or copy operation and never across a wait.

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
#include <vector>

#include <tl/expected.hpp>

#include "integrity/integrity.hpp"
#include "models/catalog.hpp"

namespace plat::vault {
class Vault;
}

namespace tegul::net {
class PluginSecretStore;
}

namespace tegul::plugins {

using integrity::PublicKey;

// Made by the engine and the runner; the host only keeps them.
struct PluginModule;
struct PluginRuntime;

// The runtime, or the text of why it could not be made.
using RuntimeSlot = tl::expected<std::shared_ptr<PluginRuntime>, std::string>;

struct PluginHost {
  std::filesystem::path dir;  // the plug-ins folder
  std::shared_ptr<net::PluginSecretStore> secrets;
  std::vector<PublicKey> catalogue_keys;

  // Made by the first caller, once for the life of the host; a failure stays.
  const RuntimeSlot& runtime(const std::function<RuntimeSlot()>& make);

  // Compiled modules by plug-in id and module digest (lower-case hexadecimal SHA-256).
  std::mutex modules_lock;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const PluginModule>> modules;

  std::mutex catalogue_lock;
  std::optional<models::Index> catalogue;

  // The lock that keeps the store's operations on one plug-in apart, so two
  // of them never interleave their reads and writes of its files.
  std::shared_ptr<std::mutex> plugin_lock(std::string_view id);
  // Held while the host's record of installed modules is read and written.
  std::mutex digests_lock;

 private:
  std::once_flag runtime_once_;
  RuntimeSlot runtime_ = tl::unexpected(std::string());
  std::mutex plugin_locks_lock_;
  std::map<std::string, std::shared_ptr<std::mutex>, std::less<>> plugin_locks_;
};

// The secret named by a plug-in id and a field key.
std::string plugin_secret_name(std::string_view plugin_id, std::string_view field_key);

// None without a configuration folder; nothing is read or created here.
std::shared_ptr<PluginHost> plugin_host_new();
std::shared_ptr<PluginHost> plugin_host_new_in(std::filesystem::path config_folder,
                                               std::shared_ptr<plat::vault::Vault> vault);

// Keeps a verified catalogue: "trust.json" follows its version and
// revocations (an older catalogue than the one seen is refused, and one of
// the same version only adds revocations), then the host remembers it.
// Gives the index back, or the error text.
tl::expected<models::Index, std::string> plugin_catalogue_accept(PluginHost& host, models::Index index);
tl::expected<void, std::string> plugin_trust_update(const PluginHost& host, const models::Index& index);

// A copy of the last accepted catalogue, if any.
std::optional<models::Index> plugin_current_catalogue(PluginHost& host);

// Drops every cached module of the plug-in, whatever its digest.
void plugin_cache_forget(PluginHost& host, std::string_view plugin_id);

}  // namespace tegul::plugins
