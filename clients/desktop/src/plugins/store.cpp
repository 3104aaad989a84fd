/*
 * Keeps the installed plug-ins as files and decides whether one may run. Reads fall back to
 * defaults when a record is missing or broken, while changes take the plug-in's lock, read the
 * current record, alter it and write it back whole. An install ends by recording the module's
 * digest in the shared digests file, and preparing a run compares the module on disk with that
 * record. Where both locks are needed, the plug-in's lock is taken before the digests lock, and
 * new code must keep that order to avoid a deadlock. Secret values live in the host's secret
 * store, not in the state file.
 */
#include "plugins/store.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

#include "config/private_files.hpp"
#include "config/text.hpp"
#include "i18n/tr.hpp"
#include "integrity/integrity.hpp"
#include "models/unicode.hpp"
#include "net/log.hpp"
#include "net/session_store/session_store.hpp"
#include "plugins/manifest.hpp"
#include "vault/vault.hpp"

namespace tegul::plugins {

namespace fs = std::filesystem;

namespace {

using i18n::tr;

constexpr std::string_view log_target = "tegul::plugins::store";

// The whole content of a regular file, else none.
std::optional<std::string> read_file(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file gives an empty string, not none, so callers can tell it from a missing or
  // unreadable one.
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The plug-in files say what the user installed, switched on and typed in:
// they are written as private files (see config/private_files.hpp), whole,
// through a temporary sibling and a rename.
tl::expected<void, std::string> write_file(const fs::path& file, std::string_view bytes) {
  if (auto written = config::write_private_file(file, bytes); !written)
    return tl::unexpected(plugin_file_error(written.error()));
  return {};
}

// Opens `dir` as a private folder (made when missing), so an existing one
// of another user, or a link, stops the write.
tl::expected<void, std::string> private_folder(const fs::path& dir) {
  if (auto opened = config::open_private_folder(dir); !opened) return tl::unexpected(plugin_file_error(opened.error()));
  return {};
}

// Both id and version must match exactly: revoking 1.2.0 leaves 1.2.1 of the same plug-in usable.
bool revoked_by(const PluginTrust& trust, const PluginManifest& manifest) {
  return std::any_of(trust.revoked.begin(), trust.revoked.end(), [&](const models::Revoked& r) {
    return r.id == manifest.id && r.version == manifest.version;
  });
}

// The manifest of an installed plug-in, or "plugin não instalado".
tl::expected<PluginManifest, std::string> installed_manifest(const fs::path& folder) {
  auto manifest = plugin_load_manifest(folder);
  if (!manifest) return tl::unexpected(tr("plugin não instalado"));
  return std::move(*manifest);
}

// Gives none for a folder that lacks a module or a valid manifest, so the listing simply passes
// over it. The state can be looked up by the manifest's id because plugin_load_manifest has
// already matched that id to the folder's name.
std::optional<InstalledPlugin> installed_plugin(const PluginHost& host, const fs::path& folder,
                                                const PluginTrust& trust) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / "plugin.wasm", ec)) return std::nullopt;
  auto manifest = plugin_load_manifest(folder);
  if (!manifest) return std::nullopt;
  const PluginState state = plugin_read_state(host.dir, manifest->id);

  InstalledPlugin plugin;
  plugin.revoked = revoked_by(trust, *manifest);
  for (const PluginField& field : manifest->fields) {
    // A text field gets an entry even if it was never filled in. For a secret only the key is
    // noted, so the listing never carries its value.
    if (field.kind == PluginFieldKind::text) {
      auto stored = state.values.find(field.key);
      plugin.values[field.key] = stored != state.values.end() ? stored->second : field.default_value.value_or("");
    } else if (host.secrets && host.secrets->get(plugin_secret_name(manifest->id, field.key))) {
      plugin.secrets_set.insert(field.key);
    }
  }
  // Revocation only masks the switch in this view; the stored state is not changed. The manifest
  // is moved last because the steps above still read it.
  plugin.enabled = state.enabled && !plugin.revoked;
  plugin.manifest = std::move(*manifest);
  return plugin;
}

// Every domain the manifest asks for is among the granted ones.
bool network_still_granted(const PluginManifest& manifest, const PluginState& state) {
  // Extra grants do no harm: with a and b granted, a manifest asking only for a passes, and one
  // asking for a and c fails. A manifest that asks for no domain passes with no grants at all.
  return std::all_of(manifest.permissions.network.begin(), manifest.permissions.network.end(),
                     [&](const std::string& domain) {
                       return std::find(state.granted_network.begin(), state.granted_network.end(), domain) !=
                              state.granted_network.end();
                     });
}

}  // namespace

tl::expected<fs::path, std::string> plugin_dir(const fs::path& root, std::string_view id) {
  // The check must come before the join, since an absolute or relative path used as an id could
  // name a place outside the root.
  if (!plugin_id_valid(id)) return tl::unexpected(tr("plugin desconhecido"));
  return root / std::string(id);
}

std::optional<PluginManifest> plugin_load_manifest(const fs::path& folder) {
  auto bytes = read_file(folder / "manifest.json");
  if (!bytes || !config::is_utf8(*bytes)) return std::nullopt;
  auto manifest = parse_plugin_manifest(*bytes);
  if (!manifest) {
    net::log::warn(log_target, "plugin ignorado", {{"dir", folder.string()}, {"error", manifest.error()}});
    return std::nullopt;
  }
  // State, secrets, digests and locks are all keyed by id. A folder "foo-copy" whose manifest says
  // "foo" would otherwise use the records of the real "foo".
  if (folder.filename().string() != manifest->id) {
    net::log::warn(log_target, "o id do plugin não bate com o nome da pasta", {{"dir", folder.string()}});
    return std::nullopt;
  }
  return std::move(*manifest);
}

PluginState plugin_read_state(const fs::path& root, std::string_view id) {
  auto folder = plugin_dir(root, id);
  // An invalid id, a missing file and text that does not parse all give the same default state, so
  // callers cannot tell them apart.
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

// Without a record plugin_prepare_run refuses the module, so losing this file stops plug-ins from
// running until they are installed again.
PluginDigests plugin_read_digests(const fs::path& root) {
  auto bytes = read_file(root / "digests.json");
  if (!bytes) return {};
  return json_read_plugin_digests(*bytes).value_or(PluginDigests{});
}

// Each call writes a log line, so it is called once per failure, where the error code is still at
// hand.
std::string plugin_file_error(const std::error_code& error) {
  net::log::warn(log_target, "erro de arquivo nos plugins", {{"error", error.message()}});
  return tr("não foi possível acessar os arquivos do plugin");
}

tl::expected<void, std::string> plugin_write_json_file(const fs::path& file, std::string_view text) {
  return write_file(file, text);
}

tl::expected<void, std::string> plugin_write_state(const fs::path& root, std::string_view id,
                                                   const PluginState& state) {
  auto folder = plugin_dir(root, id);
  if (!folder) return tl::unexpected(std::move(folder.error()));
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder is refused just like a missing
  // folder. That keeps the write from landing outside the plug-ins folder.
  if (fs::symlink_status(*folder, ec).type() != fs::file_type::directory)
    return tl::unexpected(plugin_file_error(std::make_error_code(std::errc::no_such_file_or_directory)));
  if (auto checked = private_folder(root); !checked) return checked;
  return write_file(*folder / "state.json", plugin_state_json(state));
}

PluginStoreListing plugin_store_list(const PluginHost& host) {
  // Read once, so every plug-in in the listing is judged by the same trust record.
  const PluginTrust trust = plugin_read_trust(host.dir);
  std::vector<InstalledPlugin> plugins;
  std::error_code ec;
  fs::directory_iterator it(host.dir, ec);
  if (ec) return plugins;  // no plug-ins folder yet: nothing installed
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    // An error midway ends the walk and keeps the plug-ins found so far.
    if (ec) break;
    // Hidden names are the store's own (an install's unfinished folder), never a plug-in's.
    if (it->path().filename().string().starts_with('.')) continue;
    if (auto plugin = installed_plugin(host, it->path(), trust)) plugins.push_back(std::move(*plugin));
  }
  // Directory order is unspecified, so sorting keeps the list stable. Ids cannot repeat here, as
  // each equals its folder's name.
  std::sort(plugins.begin(), plugins.end(),
            [](const InstalledPlugin& a, const InstalledPlugin& b) { return a.manifest.id < b.manifest.id; });
  return plugins;
}

tl::expected<void, std::string> plugin_set_enabled(PluginHost& host, std::string_view id, bool on) {
  auto folder = plugin_dir(host.dir, id);
  if (!folder) return tl::unexpected(std::move(folder.error()));
  // Held from the manifest read to the state write. Saving values also rewrites the whole state
  // file, so without a common lock one change could undo the other.
  std::lock_guard guard(*host.plugin_lock(id));
  auto manifest = installed_manifest(*folder);
  if (!manifest) return tl::unexpected(std::move(manifest.error()));
  // Only switching on is refused, so a revoked plug-in can still be switched off.
  if (on && revoked_by(plugin_read_trust(host.dir), *manifest))
    return tl::unexpected(tr("esta versão do plugin foi revogada e não pode ser ligada"));

  PluginState state = plugin_read_state(host.dir, id);
  state.enabled = on;
  // This is a snapshot of what the manifest asks for now. If an update later asks for another
  // domain, plugin_prepare_run finds it missing here and requires switching on again.
  state.granted_network = on ? manifest->permissions.network : std::vector<std::string>{};
  return plugin_write_state(host.dir, id, state);
}

tl::expected<void, std::string> plugin_save_values(PluginHost& host, std::string_view id,
                                                   const std::map<std::string, std::string>& values) {
  auto folder = plugin_dir(host.dir, id);
  if (!folder) return tl::unexpected(std::move(folder.error()));
  std::lock_guard guard(*host.plugin_lock(id));
  auto manifest = installed_manifest(*folder);
  if (!manifest) return tl::unexpected(std::move(manifest.error()));
  PluginState state = plugin_read_state(host.dir, id);

  // Secrets are kept exactly as typed: one the vault cannot hold whole is
  // refused before anything is stored, never cut.
  std::vector<std::pair<std::string, std::string_view>> secrets;
  // Walking the manifest's fields drops given keys it does not know. Fields that were not given
  // keep what is stored.
  for (const PluginField& field : manifest->fields) {
    auto given = values.find(field.key);
    if (given == values.end()) continue;
    if (field.kind == PluginFieldKind::text) {
      // Trimming comes first, so surrounding spaces do not use up the 300 characters. A value of
      // spaces alone is stored as empty text, which from then on takes precedence over the field's
      // default.
      state.values[field.key] = models::truncate_scalars(models::trim_white_space(given->second), plugin_value_limit);
    } else if (!models::is_blank(given->second)) {
      // The length is in UTF-16 units, not characters: one emoji outside the basic plane counts as
      // two.
      if (plat::vault::utf16_units(given->second) > plat::vault::max_secret_units)
        return tl::unexpected(i18n::fill_placeholders(tr("o segredo \"{label}\" é longo demais"), {{"label", field.label}}));
      // The view points into the caller's map, which outlives this function, so the secret is not
      // copied here.
      secrets.emplace_back(plugin_secret_name(manifest->id, field.key), given->second);
    }
  }
  if (host.secrets)
    for (const auto& [name, secret] : secrets) host.secrets->set(name, secret);
  return plugin_write_state(host.dir, id, state);
}

tl::expected<PreparedPlugin, std::string> plugin_prepare_run(PluginHost& host, std::string_view id) {
  auto folder = plugin_dir(host.dir, id);
  if (!folder) return tl::unexpected(std::move(folder.error()));
  // plugin_write_files holds this same lock until its digest is recorded, so a run never compares
  // a new module with an old record.
  std::lock_guard guard(*host.plugin_lock(id));
  auto manifest = installed_manifest(*folder);
  if (!manifest) return tl::unexpected(std::move(manifest.error()));

  const PluginState state = plugin_read_state(host.dir, id);
  if (revoked_by(plugin_read_trust(host.dir), *manifest))
    return tl::unexpected(tr("esta versão do plugin foi revogada: desinstale ou atualize"));
  if (!state.enabled) return tl::unexpected(tr("o plugin está desligado"));
  if (!network_still_granted(*manifest, state))
    return tl::unexpected(tr("o plugin passou a pedir mais permissões: ligue-o de novo"));

  const fs::path module = *folder / "plugin.wasm";
  std::error_code ec;
  const auto size = fs::file_size(module, ec);
  if (ec) return tl::unexpected(plugin_file_error(ec));
  // Tested before reading, so an oversized file is not loaded into memory. Exactly 2097152 bytes
  // are allowed.
  if (size > plugin_module_limit) return tl::unexpected(tr("o arquivo do plugin é grande demais"));
  std::ifstream in(module, std::ios::binary);
  std::string wasm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the stream failed without reaching its end, which is
  // what this catches.
  if (!in && !in.eof()) return tl::unexpected(plugin_file_error(std::make_error_code(std::errc::io_error)));
  // Tested again on the bytes actually read, as the file may have grown since its size was taken.
  if (wasm.size() > plugin_module_limit) return tl::unexpected(tr("o arquivo do plugin é grande demais"));

  // Only the digest recorded when the catalogue's package was installed is
  // trusted; a module on disk that differs from it, or has no record, never runs.
  std::string sha256 = integrity::sha256_hex(wasm);
  const PluginDigests digests = plugin_read_digests(host.dir);
  const auto recorded = digests.find(manifest->id);
  if (recorded == digests.end() || recorded->second != sha256)
    return tl::unexpected(tr("o arquivo do plugin foi alterado fora do Tegul: reinstale pelo catálogo"));

  PreparedPlugin prepared;
  // A stored text wins over the default, even when empty. A text field with neither, or a secret
  // that is not stored, is left out, whereas the listing shows such a text field as empty.
  for (const PluginField& field : manifest->fields) {
    if (field.kind == PluginFieldKind::secret) {
      if (!host.secrets) continue;
      if (auto secret = host.secrets->get(plugin_secret_name(manifest->id, field.key)))
        prepared.config.emplace(field.key, json::Value(std::move(*secret)));
    } else if (auto stored = state.values.find(field.key); stored != state.values.end()) {
      prepared.config.emplace(field.key, json::Value(stored->second));
    } else if (field.default_value) {
      prepared.config.emplace(field.key, json::Value(*field.default_value));
    }
  }
  prepared.manifest = std::move(*manifest);
  // These are the very bytes hashed above, so changing the file after the check cannot change what
  // runs.
  prepared.wasm = std::move(wasm);
  prepared.sha256 = std::move(sha256);
  return prepared;
}

tl::expected<void, std::string> plugin_write_files(PluginHost& host, const VerifiedPackage& package) {
  const std::string& id = package.manifest.id;
  auto folder = plugin_dir(host.dir, id);
  if (!folder) return tl::unexpected(std::move(folder.error()));
  std::lock_guard guard(*host.plugin_lock(id));
  if (revoked_by(plugin_read_trust(host.dir), package.manifest))
    return tl::unexpected(tr("esta versão do plugin foi revogada"));

  // The new files go into a sibling folder whose name no plug-in id can
  // have; it takes the plug-in folder's place only once it is whole, so a
  // failure never leaves a new manifest beside an old module.
  const fs::path staging = host.dir / ("." + id + ".novo");
  // For id "foo" the folders are ".foo.novo" and ".foo.antigo". The leading dot makes
  // plugin_store_list skip both.
  const fs::path previous = host.dir / ("." + id + ".antigo");
  std::error_code ec;
  if (auto checked = private_folder(host.dir); !checked) return checked;
  // Clears what an interrupted install left behind. An old file in the staging folder would move
  // into place with the new ones, and a rename onto a folder that is not empty fails.
  fs::remove_all(staging, ec);
  fs::remove_all(previous, ec);
  if (auto made = private_folder(staging); !made) return made;
  const std::string sha256 = integrity::sha256_hex(package.wasm);
  // Until the swap below the installed folder is untouched, so a failed write only needs the
  // staging folder removed. Runs are checked against digests.json, which lies outside the
  // plug-in's folder, and not against this "plugin.sha256".
  for (const auto& [name, bytes] : {std::pair<const char*, std::string_view>{"manifest.json", package.manifest_json},
                                    {"plugin.wasm", package.wasm},
                                    {"plugin.sha256", sha256}}) {
    if (auto written = write_file(staging / name, bytes); !written) {
      fs::remove_all(staging, ec);
      return written;
    }
  }
  // An update keeps the user's switch, grants and values.
  const bool plain_folder = fs::symlink_status(*folder, ec).type() == fs::file_type::directory;
  const bool had_state = plain_folder && fs::symlink_status(*folder / "state.json", ec).type() == fs::file_type::regular;
  // The old state is copied byte for byte. If it exists but cannot be read, the install stops
  // instead of resetting the user's choices, and the default state is used only when there was
  // none.
  std::optional<std::string> state = had_state ? read_file(*folder / "state.json") : plugin_state_json(PluginState{});
  tl::expected<void, std::string> state_written =
      state ? write_file(staging / "state.json", *state)
            : tl::unexpected(plugin_file_error(std::make_error_code(std::errc::io_error)));
  if (!state_written) {
    fs::remove_all(staging, ec);
    return state_written;
  }

  const bool replacing = fs::symlink_status(*folder, ec).type() != fs::file_type::not_found;
  // The old folder is moved aside, not deleted, so that it can be put back if the second rename
  // fails.
  if (replacing) {
    fs::rename(*folder, previous, ec);
    if (ec) {
      fs::remove_all(staging, ec);
      return tl::unexpected(plugin_file_error(ec));
    }
  }
  fs::rename(staging, *folder, ec);
  if (ec) {
    // The text is made first because the calls that follow overwrite the error code.
    std::string error = plugin_file_error(ec);
    if (replacing) fs::rename(previous, *folder, ec);
    fs::remove_all(staging, ec);
    return tl::unexpected(std::move(error));
  }
  // A failure here is ignored: the leftover is hidden from the listing and the next install of
  // this plug-in clears it.
  if (replacing) fs::remove_all(previous, ec);

  // All plug-ins share digests.json, so the plug-in's own lock is not enough: two installs at once
  // could each drop the other's entry. The record follows the swap, so if writing it fails, an
  // updated module does not match the old digest and plugin_prepare_run refuses it.
  std::lock_guard digests_guard(host.digests_lock);
  PluginDigests digests = plugin_read_digests(host.dir);
  digests[id] = sha256;
  return plugin_write_json_file(host.dir / "digests.json", plugin_digests_json(digests));
}

tl::expected<void, std::string> plugin_uninstall(PluginHost& host, std::string_view id) {
  auto folder = plugin_dir(host.dir, id);
  if (!folder) return tl::unexpected(std::move(folder.error()));
  std::lock_guard guard(*host.plugin_lock(id));

  // Only a plain folder directly inside the plug-ins folder is removed: a
  // link there could lead the removal (and the manifest read) elsewhere.
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(*folder, ec);
  // The type is tested before the error code because a missing path can set the code too. A
  // missing folder still goes on to the digest record, so repeating an uninstall can finish one
  // that stopped halfway.
  if (status.type() != fs::file_type::not_found) {
    if (ec) return tl::unexpected(plugin_file_error(ec));
    if (status.type() != fs::file_type::directory) {
      net::log::warn(log_target, "a pasta do plugin não é uma pasta comum e não foi apagada", {{"dir", folder->string()}});
      return tl::unexpected(tr("plugin desconhecido"));
    }
    // The manifest names the secret fields, so the vault entries must go before the folder that
    // holds it.
    if (auto manifest = plugin_load_manifest(*folder); manifest && host.secrets)
      for (const PluginField& field : manifest->fields)
        if (field.kind == PluginFieldKind::secret) host.secrets->remove(plugin_secret_name(manifest->id, field.key));
    fs::remove_all(*folder, ec);
    if (ec) return tl::unexpected(plugin_file_error(ec));
  }

  // Without its folder the record of the module has no use; a failure to
  // drop it changes nothing the user sees, so it is only logged.
  std::lock_guard digests_guard(host.digests_lock);
  PluginDigests digests = plugin_read_digests(host.dir);
  // The shared file is rewritten only if there was an entry to drop.
  if (digests.erase(std::string(id)) != 0) {
    if (auto written = plugin_write_json_file(host.dir / "digests.json", plugin_digests_json(digests)); !written)
      net::log::warn(log_target, "o registro do módulo removido ficou para trás", {{"id", id}});
  }
  return {};
}

PluginStoreListing plugin_uninstall_and_list(PluginHost& host, std::string_view id) {
  // Both locks are released when plugin_uninstall returns, so the cache and the new listing are
  // handled without them.
  if (auto removed = plugin_uninstall(host, id); !removed) return tl::unexpected(std::move(removed.error()));
  plugin_cache_forget(host, id);
  return plugin_store_list(host);
}

std::pair<PluginStoreListing, std::vector<models::IndexPlugin>> plugin_list_with_catalogue(
    const PluginHost& host, std::vector<models::IndexPlugin> entries) {
  // The entries are passed on even when the listing holds an error, so the caller keeps the
  // catalogue.
  return {plugin_store_list(host), std::move(entries)};
}

}  // namespace tegul::plugins
