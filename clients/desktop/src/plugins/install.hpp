#pragma once
// Installing, or updating, one plug-in from the signed catalogue: only the
// version the current catalogue offers, only a package that is exactly the
// one it announced, and only a module that compiles reaches the plug-ins
// folder; its compiled module is kept for the first run.

#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "net/api/client.hpp"
#include "plugins/host.hpp"
#include "plugins/store.hpp"
#include "runtime/task.hpp"

namespace tegul::plugins {

// The host's current catalogue, fetched, checked and accepted when it has
// none yet; the catalogue's text when that fails.
plat::rt::Task<tl::expected<models::Index, std::string>> plugin_catalogue_fetch(std::shared_ptr<PluginHost> host,
                                                                                net::ApiClient client);

// The installed plug-ins with the catalogue's entries, or the error text.
plat::rt::Task<PluginListOutcome> plugin_install(std::shared_ptr<PluginHost> host, net::ApiClient client,
                                                 std::string id);

}  // namespace tegul::plugins
