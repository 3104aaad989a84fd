/*
 * Builds the application's handle for a call and offers commands through it. call_handle_new parks
 * the receiving end in a shared CommandSlot for the call task to take, while the sending end stays
 * in the handle.
 */
#include "calls/commands.hpp"

#include "i18n/tr.hpp"

namespace tegul::calls {

CallStart call_start_from(const records::CallJoin& join) {
  return CallStart{join.url, join.token, join.permissions, join.screen_max_fps, join.screen_max_height};
}

CallHandle call_handle_new(CallStart start, std::uint64_t generation) {
  auto [tx, rx] = plat::rt::channel<CallCommand>(command_capacity);
  auto slot = std::make_shared<CommandSlot>();
  slot->receiver.emplace(std::move(rx));
  return CallHandle{generation, std::move(start), settings::AudioSettings{}, std::move(tx), std::move(slot)};
}

std::optional<std::string> call_command_send(const CallHandle& handle, CallCommand command) {
  // A handle made from a bare generation has no sender and gets the same busy text.
  if (handle.commands) {
    // The sender is shared by copies of the handle; offering does not change it.
    auto sender = *handle.commands;
    if (sender.try_send(std::move(command))) return std::nullopt;
  }
  return i18n::tr("A chamada está ocupada. Tente de novo em instantes.");
}

}  // namespace tegul::calls
