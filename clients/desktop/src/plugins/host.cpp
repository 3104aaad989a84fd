/*
 * Builds the plug-in host and guards the state its callers share: the runtime, one lock per
 * plug-in, the accepted catalogue and the compiled modules. A verified catalogue passes through
 * plugin_catalogue_accept, which updates the trust record on disk first and only then replaces the
 * one in memory. Separate mutexes protect the lock table, the catalogue and the modules.
 */
#include "plugins/host.hpp"

#include <algorithm>

#include "config/folders.hpp"
#include "i18n/tr.hpp"
#include "net/session_store/session_store.hpp"
#include "plugins/files.hpp"
#include "plugins/store.hpp"
#include "vault/vault.hpp"

#ifndef TEGUL_PLUGIN_CATALOGUE_KEY
#define TEGUL_PLUGIN_CATALOGUE_KEY ""
#endif

namespace tegul::plugins {

namespace fs = std::filesystem;

// The first caller's make runs while others wait, and its result is kept; a later make is ignored.
// If make throws, the next caller tries again.
const RuntimeSlot& PluginHost::runtime(const std::function<RuntimeSlot()>& make) {
  std::call_once(runtime_once_, [&] { runtime_ = make(); });
  return runtime_;
}

// The table's own lock is held only for the lookup. The caller shares ownership of the returned
// mutex and locks it itself.
std::shared_ptr<std::mutex> PluginHost::plugin_lock(std::string_view id) {
  std::lock_guard guard(plugin_locks_lock_);
  auto found = plugin_locks_.find(id);
  if (found == plugin_locks_.end()) found = plugin_locks_.emplace(std::string(id), std::make_shared<std::mutex>()).first;
  return found->second;
}

std::string plugin_secret_name(std::string_view plugin_id, std::string_view field_key) {
  return net::plugin_secret_user(plugin_id, field_key);
}

std::shared_ptr<PluginHost> plugin_host_new_in(fs::path config_folder, std::shared_ptr<plat::vault::Vault> vault) {
  auto host = std::make_shared<PluginHost>();
  host->dir = std::move(config_folder) / "plugins";
  host->secrets = std::make_shared<net::PluginSecretStore>(std::move(vault));
  host->catalogue_keys = integrity::parse_keys({TEGUL_PLUGIN_CATALOGUE_KEY});
  return host;
}

// Returns null when there is no configuration folder, so callers must check.
std::shared_ptr<PluginHost> plugin_host_new() {
  auto folder = config::config_dir();
  if (!folder) return nullptr;
  return plugin_host_new_in(std::move(*folder), plat::vault::make_system_vault());
}

// With version 7 kept, an index of version 6 is refused, another 7 can only add revocations, and 8
// replaces the list.
tl::expected<void, std::string> plugin_trust_update(const PluginHost& host, const models::Index& index) {
  const PluginTrust kept = plugin_read_trust(host.dir);
  if (index.version < kept.index_version)
    return tl::unexpected(i18n::tr("o servidor devolveu um catálogo mais antigo que o já visto e foi ignorado"));
  PluginTrust trust{index.version, index.revoked};
  if (index.version == kept.index_version) {
    // Another catalogue of the version already seen may revoke more, but
    // never takes a revocation back: only a newer version can.
    trust.revoked = kept.revoked;
    for (const models::Revoked& r : index.revoked)
      if (std::find(trust.revoked.begin(), trust.revoked.end(), r) == trust.revoked.end()) trust.revoked.push_back(r);
  }
  // Nothing changed, so the file is not written again.
  if (trust == kept) return {};
  return plugin_write_json_file(host.dir / "trust.json", plugin_trust_json(trust));
}

tl::expected<models::Index, std::string> plugin_catalogue_accept(PluginHost& host, models::Index index) {
  // If the record cannot be saved, the catalogue in memory stays as it was.
  if (auto kept = plugin_trust_update(host, index); !kept) return tl::unexpected(std::move(kept.error()));
  {
    std::lock_guard guard(host.catalogue_lock);
    host.catalogue = index;
  }
  return index;
}

// Returns a copy, so the caller can use it after the lock is released.
std::optional<models::Index> plugin_current_catalogue(PluginHost& host) {
  std::lock_guard guard(host.catalogue_lock);
  return host.catalogue;
}

void plugin_cache_forget(PluginHost& host, std::string_view plugin_id) {
  std::lock_guard guard(host.modules_lock);
  // The id is only the first half of the key, so every cached module of the plug-in goes.
  std::erase_if(host.modules, [&](const auto& entry) { return entry.first.first == plugin_id; });
}

}  // namespace tegul::plugins
