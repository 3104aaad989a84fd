#include "plugins/store.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <spdlog/spdlog.h>

#include "i18n/tr.hpp"
#include "config/text.hpp"
#include "plugins/manifest.hpp"

namespace tegul::plugins {

namespace fs = std::filesystem;

namespace {

spdlog::logger& log() {
  static auto logger = spdlog::default_logger()->clone("tegul::plugins::store");
  return *logger;
}

// The whole content of a regular file, else none.
std::optional<std::string> read_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<InstalledPlugin> installed_plugin(const PluginHost& host, const fs::path& folder,
                                                const PluginTrust& trust) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / "plugin.wasm", ec)) return std::nullopt;
  auto manifest = plugin_load_manifest(folder);
  if (!manifest) return std::nullopt;
  const PluginState state = plugin_read_state(host.dir, manifest->id);

  InstalledPlugin plugin;
  plugin.revoked = std::any_of(trust.revoked.begin(), trust.revoked.end(), [&](const models::Revoked& r) {
    return r.id == manifest->id && r.version == manifest->version;
  });
  for (const PluginField& field : manifest->fields) {
    if (field.kind == PluginFieldKind::text) {
      auto stored = state.values.find(field.key);
      plugin.values[field.key] = stored != state.values.end() ? stored->second : field.default_value.value_or("");
    } else if (host.secrets) {
      auto secret = host.secrets->read(manifest->id, field.key);
      if (secret && !secret->empty()) plugin.secrets_set.insert(field.key);
    }
  }
  plugin.enabled = state.enabled && !plugin.revoked;
  plugin.manifest = std::move(*manifest);
  return plugin;
}

}  // namespace

tl::expected<fs::path, std::string> plugin_dir(const fs::path& root, std::string_view id) {
  if (!plugin_id_valid(id)) return tl::unexpected(i18n::tr("plugin desconhecido"));
  return root / std::string(id);
}

std::optional<PluginManifest> plugin_load_manifest(const fs::path& folder) {
  auto bytes = read_file(folder / "manifest.json");
  if (!bytes || !config::is_utf8(*bytes)) return std::nullopt;
  auto manifest = parse_plugin_manifest(*bytes);
  if (!manifest) {
    log().warn("plugin ignorado dir={} error={}", folder.string(), manifest.error());
    return std::nullopt;
  }
  if (folder.filename().string() != manifest->id) {
    log().warn("o id do plugin não bate com o nome da pasta dir={}", folder.string());
    return std::nullopt;
  }
  return std::move(*manifest);
}

PluginState plugin_read_state(const fs::path& root, std::string_view id) {
  auto folder = plugin_dir(root, id);
  if (!folder) return {};
  auto bytes = read_file(*folder / "state.json");
  if (!bytes) return {};
  return json_read_plugin_state(*bytes).value_or(PluginState{});
}

PluginTrust plugin_read_trust(const fs::path& root) {
  auto bytes = read_file(root / "trust.json");
  if (!bytes) return {};
  return json_read_plugin_trust(*bytes).value_or(PluginTrust{});
}

std::string plugin_file_error(const std::error_code& error) {
  log().warn("erro de arquivo nos plugins error={}", error.message());
  return i18n::tr("não foi possível acessar os arquivos do plugin");
}

PluginStoreListing plugin_store_list(const PluginHost& host) {
  const PluginTrust trust = plugin_read_trust(host.dir);
  std::vector<InstalledPlugin> plugins;
  std::error_code ec;
  fs::directory_iterator it(host.dir, ec);
  if (ec) return plugins;  // no plug-ins folder yet: nothing installed
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (auto plugin = installed_plugin(host, it->path(), trust)) plugins.push_back(std::move(*plugin));
  }
  std::sort(plugins.begin(), plugins.end(),
            [](const InstalledPlugin& a, const InstalledPlugin& b) { return a.manifest.id < b.manifest.id; });
  return plugins;
}

tl::expected<void, std::string> plugin_uninstall(const PluginHost& host, std::string_view id) {
  auto folder = plugin_dir(host.dir, id);
  if (!folder) return tl::unexpected(std::move(folder.error()));

  // Only a plain folder directly inside the plug-ins folder is removed: a
  // link there could lead the removal (and the manifest read) elsewhere.
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(*folder, ec);
  if (status.type() == fs::file_type::not_found) return {};
  if (ec) return tl::unexpected(plugin_file_error(ec));
  if (status.type() != fs::file_type::directory) {
    log().warn("a pasta do plugin não é uma pasta comum e não foi apagada dir={}", folder->string());
    return tl::unexpected(i18n::tr("plugin desconhecido"));
  }

  if (auto manifest = plugin_load_manifest(*folder); manifest && host.secrets)
    for (const PluginField& field : manifest->fields)
      if (field.kind == PluginFieldKind::secret) host.secrets->remove(manifest->id, field.key);

  fs::remove_all(*folder, ec);
  if (ec) return tl::unexpected(plugin_file_error(ec));
  return {};
}

PluginStoreListing plugin_uninstall_and_list(PluginHost& host, std::string_view id) {
  if (auto removed = plugin_uninstall(host, id); !removed) return tl::unexpected(std::move(removed.error()));
  plugin_modules_forget(host, id);
  return plugin_store_list(host);
}

std::pair<PluginStoreListing, std::vector<models::IndexPlugin>> plugin_list_with_entries(
    const PluginHost& host, std::vector<models::IndexPlugin> entries) {
  return {plugin_store_list(host), std::move(entries)};
}

}  // namespace tegul::plugins
