/*
 * Fetches the signed catalogue and installs one plug-in from it, stopping with an error text at
 * the first step that fails. The entry is looked up and checked for revocation, its package is
 * downloaded and verified against that entry, and the module is compiled before the files are
 * written on the blocking pool. The compiled module then goes into the host's cache, where the
 * runner looks for it, and the folder is listed again for the answer.
 */
#include "plugins/install.hpp"

#include "i18n/tr.hpp"
#include "integrity/integrity.hpp"
#include "net/api/endpoints.hpp"
#include "net/api/send.hpp"
#include "plugins/catalogue.hpp"
#include "plugins/runner.hpp"
#include "runtime/blocking.hpp"

namespace tegul::plugins {

namespace {

using i18n::tr;

PluginListOutcome listed_with(const PluginStoreListing& listing, std::vector<models::IndexPlugin> entries) {
  if (!listing) return tl::unexpected(listing.error());
  return PluginList{*listing, std::move(entries)};
}

}  // namespace

plat::rt::Task<tl::expected<models::Index, std::string>> plugin_catalogue_fetch(std::shared_ptr<PluginHost> host,
                                                                                net::ApiClient client) {
  // The response is checked against the host's keys first, so an index that fails the check does
  // not reach the trust record. The closure holds its own share of the host, which keeps it alive
  // while the request runs.
  net::CatalogueAccept accept = [host](models::CatalogResponse response) -> tl::expected<models::Index, std::string> {
    auto index = verify_plugin_catalogue(response, host->catalogue_keys);
    if (!index) return index;
    return plugin_catalogue_accept(*host, std::move(*index));
  };
  co_return co_await net::fetch_plugin_catalogue(std::move(client), std::move(accept));
}

plat::rt::Task<PluginListOutcome> plugin_install(std::shared_ptr<PluginHost> host, net::ApiClient client,
                                                 std::string id) {
  std::optional<models::Index> catalogue = plugin_current_catalogue(*host);
  if (!catalogue) {
    auto fetching = plugin_catalogue_fetch(host, client);
    auto fetched = co_await std::move(fetching);
    if (!fetched) co_return tl::unexpected(std::move(fetched.error()));
    catalogue = std::move(*fetched);
  }
  const auto entry = std::find_if(catalogue->plugins.begin(), catalogue->plugins.end(),
                                  [&](const models::IndexPlugin& p) { return p.id == id; });
  if (entry == catalogue->plugins.end()) co_return tl::unexpected(tr("Esse plugin não está no catálogo."));
  if (models::is_revoked(*catalogue, entry->id, entry->version))
    co_return tl::unexpected(tr("Esta versão do plugin foi revogada."));

  // Each part stays one path segment, whatever the catalogue wrote.
  const auto id_segment = net::path_segment(entry->id), version_segment = net::path_segment(entry->version);
  if (!id_segment || !version_segment) co_return tl::unexpected(tr("Esse plugin não está no catálogo."));
  // The package is the size its entry announces, which is never past the package limit.
  const std::uint64_t cap = std::min<std::uint64_t>(entry->size, plugin_module_limit);
  auto downloading =
      net::api_get_bytes(std::move(client), "/api/plugins/bundle/" + *id_segment + "/" + *version_segment, cap);
  auto body = co_await std::move(downloading);
  if (!body) co_return tl::unexpected(net::plugin_catalogue_error_text(body.error()));
  auto package = verify_plugin_package(*body, *entry);
  if (!package) co_return tl::unexpected(std::move(package.error()));

  const RuntimeSlot& slot = plugin_runtime(*host);
  if (!slot) co_return tl::unexpected(slot.error());
  // Taken before the package moves into the write job; with the id it forms the key under which a
  // run looks the module up.
  const std::string sha256 = integrity::sha256_hex(package->wasm);
  auto compiling = plugin_compile(*slot, std::make_shared<const std::string>(package->wasm));
  auto compiled = co_await std::move(compiling);
  // The outer failure is a job that ended abnormally, the inner one a module that does not link.
  // Either ends the install before a file is written.
  if (!compiled) co_return tl::unexpected(tr("a instalação foi interrompida"));
  if (!*compiled) co_return tl::unexpected(std::move(compiled->error()));

  auto write = [host, package = std::move(*package)] { return plugin_write_files(*host, package); };
  auto written = co_await plat::rt::blocking(std::move(write));
  if (!written) co_return tl::unexpected(tr("a instalação foi interrompida"));
  if (!*written) co_return tl::unexpected(std::move(written->error()));

  // Comes after the write, so a failed write leaves the cached modules alone. An update with a new
  // digest gets a new key, and the former module would otherwise stay in the map.
  plugin_cache_forget(*host, id);
  {
    std::lock_guard guard(host->modules_lock);
    host->modules[{id, sha256}] = std::move(**compiled);
  }
  auto list = [host] { return plugin_store_list(*host); };
  auto listing = co_await plat::rt::blocking(std::move(list));
  if (!listing) co_return tl::unexpected(tr("plugins indisponíveis"));
  co_return listed_with(*listing, std::move(catalogue->plugins));
}

}  // namespace tegul::plugins
