/*
 * Wraps login, gateway and chat values, each under its own message kind, moving the value in.
 */
#include "app_message/results.hpp"

#include <utility>

#include "screens/chat/message.hpp"

namespace tegul::app {

AppMessage login_message(login::LoginMessage message) {
  return with_payload(AppMessageKind::login, std::move(message));
}

AppMessage gateway_message(records::GatewayEvent event) {
  // The payload type here is the shared pointer, not the event.
  return with_payload(AppMessageKind::gateway, std::make_shared<records::GatewayEvent>(std::move(event)));
}

AppMessage chat_message(chat::ChatMessage message) {
  return {AppMessageKind::chat, std::make_shared<chat::ChatMessage>(std::move(message))};
}

}  // namespace tegul::app
