#pragma once
// The theme store's catalogue: the whole list, and one theme read again.

#include "net/api/client.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

// GET "/api/themes": the store's list, or the error text.
AppTask theme_catalogue_task(net::ApiClient client);
// GET "/api/themes/{theme}": that theme, or the error text.
AppTask catalogue_theme_task(net::ApiClient client, json::Uuid theme);

}  // namespace tegul::tasks
