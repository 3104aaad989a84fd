#include "plugins/host.hpp"

#include <fstream>

#include <spdlog/spdlog.h>

#include "i18n/tr.hpp"
#include "config/folders.hpp"
#include "plugins/files.hpp"
#include "plugins/store.hpp"
#include "vault/vault.hpp"

#ifndef TEGUL_PLUGIN_CATALOGUE_KEY
#define TEGUL_PLUGIN_CATALOGUE_KEY ""
#endif

namespace tegul::plugins {

namespace fs = std::filesystem;

namespace {

spdlog::logger& log() {
  static auto logger = spdlog::default_logger()->clone("tegul::plugins");
  return *logger;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string entry_name(std::string_view plugin_id, std::string_view field_key) {
  std::string name(plugin_id);
  name += ':';
  name += field_key;
  return name;
}

}  // namespace

std::optional<PublicKey> parse_hex_key(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  PublicKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return key;
}

PluginSecretStore::PluginSecretStore(std::shared_ptr<plat::vault::Vault> vault) : vault_(std::move(vault)) {}

std::optional<std::string> PluginSecretStore::read(std::string_view plugin_id, std::string_view field_key) const {
  const std::string name = entry_name(plugin_id, field_key);
  if (auto secret = vault_->read(plugin_secret_service, name)) return std::move(*secret);
  auto legacy = vault_->read(legacy_plugin_secret_service, name);
  if (!legacy) return std::nullopt;
  if (vault_->write(plugin_secret_service, name, *legacy)) (void)vault_->remove(legacy_plugin_secret_service, name);
  return std::move(*legacy);
}

void PluginSecretStore::write(std::string_view plugin_id, std::string_view field_key, std::string_view value) const {
  if (!vault_->write(plugin_secret_service, entry_name(plugin_id, field_key), value))
    log().warn("não foi possível gravar um segredo de plugin");
}

void PluginSecretStore::remove(std::string_view plugin_id, std::string_view field_key) const {
  if (!vault_->remove(plugin_secret_service, entry_name(plugin_id, field_key)))
    log().warn("não foi possível apagar um segredo de plugin");
}

const PluginHost::EngineSlot& PluginHost::engine(const std::function<EngineSlot()>& make) {
  std::call_once(engine_once_, [&] { engine_ = make(); });
  return engine_;
}

std::vector<PublicKey> built_in_catalogue_keys(const std::vector<std::string_view>& texts) {
  std::vector<PublicKey> keys;
  for (std::string_view text : texts)
    if (auto key = parse_hex_key(text)) keys.push_back(*key);
  return keys;
}

std::shared_ptr<PluginHost> plugin_host_new_in(fs::path config_folder, std::shared_ptr<plat::vault::Vault> vault) {
  auto host = std::make_shared<PluginHost>();
  host->dir = std::move(config_folder) / "plugins";
  host->secrets = std::make_shared<PluginSecretStore>(std::move(vault));
  host->catalogue_keys = built_in_catalogue_keys({TEGUL_PLUGIN_CATALOGUE_KEY});
  return host;
}

std::shared_ptr<PluginHost> plugin_host_new() {
  auto folder = config::config_dir();
  if (!folder) return nullptr;
  return plugin_host_new_in(std::move(*folder), plat::vault::make_system_vault());
}

tl::expected<void, std::string> plugin_trust_update(const PluginHost& host, const models::Index& index) {
  const fs::path file = host.dir / "trust.json";
  const PluginTrust kept = plugin_read_trust(host.dir);
  if (index.version < kept.index_version)
    return tl::unexpected(i18n::tr("o servidor devolveu um catálogo mais antigo que o já visto e foi ignorado"));
  if (index.version == kept.index_version && index.revoked == kept.revoked) return {};

  const std::string text = plugin_trust_json(PluginTrust{index.version, index.revoked});
  std::error_code ec;
  fs::create_directories(host.dir, ec);
  if (ec) return tl::unexpected(plugin_file_error(ec));
  fs::path temp = file;
  temp.replace_extension("json.tmp");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return tl::unexpected(plugin_file_error(std::make_error_code(std::errc::io_error)));
  }
  fs::rename(temp, file, ec);
  if (ec) return tl::unexpected(plugin_file_error(ec));
  return {};
}

tl::expected<models::Index, std::string> plugin_catalogue_accept(PluginHost& host, models::Index index) {
  if (auto kept = plugin_trust_update(host, index); !kept) return tl::unexpected(std::move(kept.error()));
  {
    std::lock_guard guard(host.catalogue_lock);
    host.catalogue = index;
  }
  return index;
}

void plugin_modules_forget(PluginHost& host, std::string_view plugin_id) {
  std::lock_guard guard(host.modules_lock);
  std::erase_if(host.modules, [&](const auto& entry) { return entry.first.first == plugin_id; });
}

}  // namespace tegul::plugins
