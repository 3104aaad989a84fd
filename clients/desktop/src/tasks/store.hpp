#pragma once
// The theme store's catalogue: the whole list, and one theme read again.

#include "net/api/client.hpp"
#include "tasks/frame.hpp"
#include "tasks/picture_kit.hpp"

namespace tegul::tasks {

// GET "/api/themes": the store's list, or the error text.
AppTask theme_catalogue_task(net::ApiClient client);
// GET "/api/themes/{theme}": that theme, or the error text.
AppTask catalogue_theme_task(net::ApiClient client, json::Uuid theme);
// A catalogue card's picture from "/api/..." at 240 × 135; the store's
// `card_image_loaded` with the key it was asked under.
AppTask store_image_task(net::ApiClient client, std::string key, std::string path, json::Uuid theme,
                         std::shared_ptr<PictureKit> kit = platform_picture_kit());

}  // namespace tegul::tasks
