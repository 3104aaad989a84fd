/*
 * Fetches the GIF picker's configuration, result pages and animations, and reports each as a
 * GifMessage whose kind tells them apart. The configuration comes through the API client, pages
 * and files through the picture kit. Failures still produce a message, so the picker can match the
 * answer to what it asked for.
 */
#include "tasks/gifs.hpp"

#include "net/records/catalog.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/message.hpp"
#include "tasks/decode_job.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

AppMessage picker_message(chat::GifMessage message) {
  return chat_message({chat::MessageTag::gif_picker, std::make_shared<chat::GifMessage>(std::move(message))});
}

plat::rt::Task<AppMessage> config_body(net::ApiClient client) {
  auto config = co_await net::api_request<records::GifConfig>(std::move(client), "GET", "/api/gifs/config");
  // Only an expired session leaves through action_done; other errors fall through and send a
  // config message with no configuration set.
  if (!config && config.error().is(net::ServiceError::Kind::SessionExpired)) {
    co_return action_done(Done(tl::unexpected(config.error())));
  }
  chat::GifMessage m;
  m.kind = chat::GifMessage::Kind::config;
  if (config) m.config = std::move(*config);
  co_return picker_message(std::move(m));
}

plat::rt::Task<AppMessage> search_body(std::string url, std::uint32_t offset, std::uint64_t serial,
                                       std::shared_ptr<PictureKit> kit) {
  chat::GifMessage m;
  m.kind = chat::GifMessage::Kind::page;
  m.offset = offset;
  // The serial goes back unchanged, so an answer to an older search can be recognised.
  m.generation = serial;
  // A failed fetch fills text instead of body; without a kit both keep their defaults.
  if (kit) {
    auto page = co_await kit->gif_fetch(std::move(url), gif_page_max_bytes, false);
    if (page) {
      m.body = std::move(*page);
    } else {
      m.text = std::move(page.error());
    }
  }
  co_return picker_message(std::move(m));
}

plat::rt::Task<AppMessage> preview_body(std::string url, std::shared_ptr<PictureKit> kit) {
  chat::GifMessage m;
  m.kind = chat::GifMessage::Kind::animation;
  if (kit) {
    // The address is not moved here, since it is needed below as the key.
    auto file = co_await kit->gif_fetch(url, gif_file_max_bytes, true);
    if (file) {
      auto job = [kit, bytes = std::move(*file)](std::stop_token stop) { return kit->gif_frames(bytes, std::move(stop)); };
      auto frames = co_await decode_job_or(std::move(job), "GIF indisponível.");
      // A failed download or decode leaves frames unset, and its error text is dropped.
      if (frames) m.frames = std::make_shared<const chat::GifFrames>(std::move(*frames));
    }
  }
  // For an animation, text holds the address and not an error, on failure too.
  m.text = std::move(url);
  co_return picker_message(std::move(m));
}

}  // namespace

AppTask gif_search_task(std::string url, std::uint32_t offset, std::uint64_t serial, std::shared_ptr<PictureKit> kit) {
  return launch(search_body(std::move(url), offset, serial, std::move(kit)));
}

AppTask gif_preview_task(std::string url, std::shared_ptr<PictureKit> kit) {
  return launch(preview_body(std::move(url), std::move(kit)));
}

AppTask gif_config_task(net::ApiClient client) { return launch(config_body(std::move(client))); }

}  // namespace tegul::tasks
