#include "tasks/gifs.hpp"

#include "net/records/catalog.hpp"
#include "screens/chat/gif_picker.hpp"
#include "screens/chat/message.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

AppMessage picker_message(chat::GifMessage message) {
  return chat_message({chat::MessageTag::gif_picker, std::make_shared<chat::GifMessage>(std::move(message))});
}

plat::rt::Task<AppMessage> config_body(net::ApiClient client) {
  auto config = co_await net::api_request<records::GifConfig>(std::move(client), "GET", "/api/gifs/config");
  if (!config && config.error().is(net::ServiceError::Kind::SessionExpired)) {
    co_return action_done(Done(tl::unexpected(config.error())));
  }
  chat::GifMessage m;
  m.kind = chat::GifMessage::Kind::config;
  if (config) m.config = std::move(*config);
  co_return picker_message(std::move(m));
}

}  // namespace

AppTask gif_config_task(net::ApiClient client) { return launch(config_body(std::move(client))); }

}  // namespace tegul::tasks
