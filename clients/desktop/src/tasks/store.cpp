/*
 * Reads the theme store: the whole list, one theme, or the picture of a card. Each task is a
 * coroutine that awaits one download and ends in a ThemeStoreMessage, wrapped as a chat message
 * for the gallery. Errors do not leave by another way: they become the message's text, while a
 * success fills its themes or image.
 */
#include "tasks/store.hpp"

#include "net/records/catalog.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "net/api/endpoints.hpp"
#include "tasks/requests.hpp"
#include "themes/folders.hpp"

namespace tegul::tasks {
namespace {

using chat::ThemeStoreMessage;

AppMessage store_message(ThemeStoreMessage message) {
  return chat_message({chat::MessageTag::theme_gallery, std::make_shared<ThemeStoreMessage>(std::move(message))});
}

plat::rt::Task<AppMessage> catalogue_body(net::ApiClient client) {
  auto themes = co_await net::api_request<std::vector<records::StoreTheme>>(std::move(client), "GET", "/api/themes");
  ThemeStoreMessage m;
  m.kind = ThemeStoreMessage::Kind::catalogue_loaded;
  if (themes) {
    m.themes = std::move(*themes);
  } else {
    m.text = net::api_error_text(themes.error());
  }
  co_return store_message(std::move(m));
}

plat::rt::Task<AppMessage> one_theme_body(net::ApiClient client, json::Uuid theme) {
  auto read = co_await net::api_request<records::StoreTheme>(std::move(client), "GET", "/api/themes" + id_part(theme));
  ThemeStoreMessage m;
  m.kind = ThemeStoreMessage::Kind::catalogue_theme_loaded;
  // Set before the outcome is looked at, so that a failure also says which theme it belongs to.
  m.theme_id = theme;
  if (read) {
    // A list of one, so that a single theme travels in the same field as the whole catalogue.
    m.themes = std::vector<records::StoreTheme>{std::move(*read)};
  } else {
    m.text = net::api_error_text(read.error());
  }
  co_return store_message(std::move(m));
}

plat::rt::Task<AppMessage> image_body(net::ApiClient client, std::string key, std::string path, json::Uuid theme,
                                      std::shared_ptr<PictureKit> kit) {
  // The key and the theme are filled in before the first await, so every way out below carries
  // them and the receiver can match the answer to its card.
  ThemeStoreMessage m;
  m.kind = ThemeStoreMessage::Kind::card_image_loaded;
  m.package_sha256 = std::move(key);
  m.theme_id = theme;
  // The limit is the one for saved backgrounds, though the picture ends up as a small card.
  auto bytes = co_await net::fetch_api_file(std::move(client), std::move(path), themes::max_saved_background_bytes);
  if (!bytes) {
    m.text = net::api_error_text(bytes.error());
  } else if (kit) {
    // The job owns the bytes and a share of the kit, so neither depends on this coroutine's locals
    // while it runs. With a null kit this branch is skipped, and the message carries neither image
    // nor text.
    auto job = [kit, bytes = std::move(*bytes)]() { return kit->store_card(bytes); };
    auto card = co_await job_or(std::move(job), "Não consegui abrir essa imagem.");
    if (card) {
      m.image = std::move(card->image);
    } else {
      m.text = std::move(card.error());
    }
  }
  co_return store_message(std::move(m));
}

}  // namespace

AppTask store_image_task(net::ApiClient client, std::string key, std::string path, json::Uuid theme,
                         std::shared_ptr<PictureKit> kit) {
  return launch(image_body(std::move(client), std::move(key), std::move(path), theme, std::move(kit)));
}

AppTask theme_catalogue_task(net::ApiClient client) { return launch(catalogue_body(std::move(client))); }

AppTask catalogue_theme_task(net::ApiClient client, json::Uuid theme) {
  return launch(one_theme_body(std::move(client), theme));
}

}  // namespace tegul::tasks
