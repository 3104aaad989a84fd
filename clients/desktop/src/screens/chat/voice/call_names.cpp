/*
 * Puts names to the people and streams of a call by their media identity. The lookup tries its
 * sources in a fixed order and the first match wins; the caption builder uses it for other
 * people's streams and shows "alguém" when it finds no one.
 */
#include "screens/chat/voice/call_names.hpp"

#include "calls/stage.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

std::optional<std::string> call_participant_name(const ChatState& state, const std::string& identity) {
  if (!state.call_ui) return std::nullopt;
  const CallUi& ui = *state.call_ui;
  if (ui.call) {
    for (const records::CallPerson& p : ui.call->participants) {
      if (p.user.id.to_string() == identity) return p.user.display_name;
    }
  }
  if (state.own_user.id.to_string() == identity) return state.own_user.display_name;
  // A channel with no room entry is no error: the search goes on to the media snapshot.
  if (auto room = state.voice_rooms.find(ui.channel); room != state.voice_rooms.end()) {
    for (const records::VoiceMember& m : room->second.participants) {
      if (m.user.id.to_string() == identity) return m.user.display_name;
    }
  }
  for (const calls::CallParticipant& p : ui.snapshot.participants) {
    if (p.identity == identity) return p.name;
  }
  return std::nullopt;
}

std::string call_tile_caption(const ChatState& state, const calls::StreamKey& key) {
  const bool screen = key.kind == calls::screen_stream;
  // Settled before the lookup, so the user's own streams get their caption even when call_ui is
  // empty.
  if (state.own_user.id.to_string() == key.identity) return screen ? i18n::tr("Sua tela") : i18n::tr("Sua câmera");
  const std::string name = call_participant_name(state, key.identity).value_or(i18n::tr("alguém"));
  return i18n::fill_placeholders(screen ? i18n::tr("Tela de {name}") : i18n::tr("Câmera de {name}"), {{"name", name}});
}

}  // namespace tegul::chat
