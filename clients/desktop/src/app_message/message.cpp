/*
 * Names messages and builds them with the payload shape that belongs to their kind, so that
 * callers need not pair the two by hand. The static asserts tie the enum to the names table at
 * compile time.
 */
#include "app_message/message.hpp"

#include "app_message/message_names.hpp"

namespace tegul::app {

// window_minimized, 84, stands for the last kind, so app_message_kinds must be 85; a kind added
// after it has to take its place here.
static_assert(static_cast<std::size_t>(AppMessageKind::window_minimized) + 1 == app_message_kinds);
static_assert(static_cast<std::size_t>(AppMessageKind::boxed) == boxed_message_kind);

std::size_t app_message_kind(const AppMessage& message) { return static_cast<std::size_t>(message.kind); }

std::string_view app_event_name(const AppMessage& message) {
  // A box with nothing in it ends the unwrapping; it has no name.
  const auto kind_of = [](const AppMessage& m) -> std::size_t {
    const Boxed* box = m.get<Boxed>();
    // app_message_kinds is one past the last kind, so no real kind has this number.
    if (m.kind == AppMessageKind::boxed && (!box || !box->inner)) return app_message_kinds;
    return app_message_kind(m);
  };
  return app_event_name(message, kind_of, [](const AppMessage& m) -> const AppMessage& {
    return *std::get<Boxed>(m.payload).inner;
  });
}

AppMessage boxed(AppMessage inner, std::uint64_t chat_generation) {
  return {AppMessageKind::boxed, Boxed{std::make_shared<AppMessage>(std::move(inner)), chat_generation}};
}

AppMessage call_runtime(std::uint64_t generation, calls::CallEvent event) {
  return {AppMessageKind::call_runtime, CallRuntime{generation, std::move(event)}};
}

AppMessage update_message(update::UpdateEvent event) { return {AppMessageKind::update, std::move(event)}; }

AppMessage tray_message(std::uint8_t type, std::uint8_t kind) { return {AppMessageKind::tray, TwoBytes{type, kind}}; }

AppMessage plain(AppMessageKind kind) { return {kind, std::monostate{}}; }

}  // namespace tegul::app
