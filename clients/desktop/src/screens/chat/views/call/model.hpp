#pragma once
// What every call view reads of the call the same way: who the people of the
// call are (from the call record, the voice room or the conversation), the
// status line with the time since the call connected, where the call shows
// (its conversation on screen, in front), the two grid geometries and a few
// look-ups of participants and streams. Pure functions of the chat state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calls/records.hpp"
#include "calls/stage.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat::views {

// One person of the call and what they are doing in it ("accepted",
// "invited", "declined", ...). Both borrow from the chat state.
struct CallPeopleEntry {
  const UserProfile* profile = nullptr;
  std::string_view state;
};

// The call record's people when it has one, else the user, the voice room's
// members and the conversation's recipients that are in the media room.
std::vector<CallPeopleEntry> call_people_list(const ChatState& state);

// "Discando…", "Reconectando…", "Chamada conectada", …
std::string call_status_label(const CallUi& call);
// Whole seconds since the call connected; 0 while it is not.
std::uint64_t call_elapsed_seconds(const CallUi& call);
// "05:07 · label" (or "1:02:03 · label") while connected, else the label.
std::string call_label_with_elapsed(const CallUi& call, std::string label);
// "05:07", "1:02:03".
std::string elapsed_clock(std::uint64_t seconds);

// The stage shows something and all of it is the user's own, with no offer pending.
bool stage_only_own_streams(const CallUi& call);

// The user id as the media room writes it.
std::string identity_of(const Id& user);
// The user's own identity in the call: the call lists the user first, under
// the name the media room gave it; before the room answers, the user id.
std::string own_call_identity(const ChatState& state, const CallUi& call);
// The participant whose identity is the user's id.
const calls::CallParticipant* participant_for(const CallUi& call, const Id& user);
const calls::CallParticipant* participant_for(const CallUi& call, std::string_view identity);
// Speaking with an open microphone and not deafened.
bool speaks(const calls::CallParticipant* participant);
// Whether the stream list holds the stream.
bool has_stream(const CallUi& call, std::string_view identity, std::uint8_t kind);
// The tint index of a person: the last byte of the id, 0 to 7.
std::uint8_t tint_index(const Id& user);
// The same for an identity; none when it is not an id.
std::optional<std::uint8_t> tint_index(std::string_view identity);

// The call's own conversation fills the pane: the home view's "Conversas"
// tab (or a server) with the call's channel open.
bool call_conversation_on_screen(const ChatState& state);
// In front: on the home view with the call's conversation open, connected,
// not ringing and not expanded.
bool call_in_front(const ChatState& state);
// The channel of the call, searched in the servers' lists, then the conversations.
const Channel* call_channel(const ChatState& state);

// How many tiles each row of a grid holds, top to bottom: the column count
// whose tiles (at the aspect ratio, when it is a positive finite number) are
// largest, ties keeping fewer columns; the extra tiles go to the last rows.
std::vector<std::size_t> tile_rows(std::size_t count, float width, float height, float aspect, float gap);

// The stage's columns and its common tile size (16:9 unless one stream).
struct StageFit {
  std::size_t columns = 1;
  float width = 0, height = 0;
};
StageFit stage_tile_fit(std::size_t count, float width, float height);

// The stream's frame size when known.
std::optional<tk::Size> frame_size(const calls::VideoFrameEntry& tile);

// A chat message carrying a call command.
ChatMessage call_message(std::uint8_t command);
ChatMessage call_message(std::uint8_t command, bool flag);
ChatMessage call_stream_message(std::uint8_t command, const calls::StreamKey& key);
ChatMessage call_stage_message(calls::StageCommand::Kind kind, const calls::StreamKey& key);
ChatMessage call_swap_message(std::uint64_t first, std::uint64_t second);
ChatMessage call_menu_message(std::optional<std::string> identity);
// A new call in the conversation, with the camera on for `video`.
ChatMessage call_start_message(const Id& channel, bool video);
// The box a tile shows a video track in, as the tile is laid out.
ChatMessage video_box_message(const std::string& track, tk::Size box);
// The expanded call view's own actions and the call layout menu's.
ChatMessage call_view_action(std::uint8_t kind, std::uint8_t value = 0);
ChatMessage call_layout_message(std::uint8_t operation, std::uint8_t value);

// The call command numbers the views send.
namespace command {
inline constexpr std::uint8_t join = 0, leave = 1, mute = 2, deafen = 4, camera = 5, share = 6, close_share_choice = 7,
                              voice_settings = 8, capture_target = 9, stage = 11, volume = 13, mute_for_me = 14,
                              save_settings = 15, picker = 16, screen_audio = 17, popout = 18, participant_menu = 21,
                              participant_strip = 22, device_menu = 23, camera_options = 24, open_conversation = 25,
                              expanded = 26, video_box = 33;
}

}  // namespace tegul::chat::views
