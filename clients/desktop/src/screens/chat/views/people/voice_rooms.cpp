// "Agora", the side panel of the friends page: the friends sitting in an
// open voice room of a shared server, where that room is, and a button to
// join them.

#include <algorithm>
#include <string>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/people/panel_parts.hpp"
#include "screens/chat/views/people/side_panel.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using namespace people;
using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

// Well under small_picture_max, so avatar_view picks the small cached picture for these cards.
constexpr float card_avatar = 34;

// The room's channel name, " · " and its server's name; empty when no
// loaded server lists the channel.
std::string room_label(const ChatState& s, const Id& channel) {
  // The listing is a pair whose second part points at the channel; without one the early return
  // gives an empty label, and friend_card then fills {room} with nothing.
  const auto listing = server_listing(s, channel);
  if (!listing) return {};
  const Channel& c = *listing->second;
  // Stays empty when the channel has no guild_id or its server is not in s.servers; the label then
  // ends after the separator.
  std::string server_name;
  for (const Guild& g : s.servers)
    if (c.guild_id && g.id == *c.guild_id) server_name = g.name;
  return c.name + " · " + server_name;
}

// The first voice room that lists the person.
const records::VoiceRoom* room_of(const ChatState& s, const Id& user) {
  // Rooms are tried in the container's own order, so someone listed in two rooms gets the one met
  // first. The result points into s.voice_rooms: use it before the state changes. The whole search
  // runs again for each friend.
  for (const auto& [channel, room] : s.voice_rooms)
    if (std::any_of(room.participants.begin(), room.participants.end(), [&](const records::VoiceMember& m) { return m.user.id == user; }))
      return &room;
  return nullptr;
}

// Stacks the person's row over the join button. The channel serves twice, for the label under the
// name and as the target of the join command.
Element friend_card(const ChatState& s, const UserProfile& person, const Id& channel) {
  // The room goes in through a placeholder so that a translation can put it anywhere in the
  // sentence.
  Element names = tk::column<ChatMessage>({label(person.display_name, 14, true),
                                           plain(fill_placeholders(tr("Na {room}"), {{"room", room_label(s, channel)}}), 12)
                                               .style(&ui::success_text_style)})
                      .spacing(1)
                      .width(Length::fill());
  // The command is complete when the card is built: pressing joins this channel, whatever room the
  // friend is in by then.
  CallCommandMsg join;
  join.command = command::join;
  join.channel = channel;
  Element button = tk::button(Element(tk::row<ChatMessage>({icon(assets::icon_headphones, 15).center(), label(tr("Entrar na chamada"), 13, true)})
                                          .spacing(7)
                                          .align_items(Alignment::Center)))
                       .padding({7, 12})
                       .style(ui::secondary_radius_button_style(8))
                       .on_press(message(MessageTag::call_command, std::move(join)));
  Element who = tk::row<ChatMessage>({avatar_view(person, card_avatar), std::move(names)}).spacing(10).align_items(Alignment::Center).width(Length::fill());
  // The panel is at most 300 px wide: the button goes under the person, not beside.
  return tk::container(Element(tk::column<ChatMessage>({std::move(who), std::move(button)}).spacing(10).width(Length::fill())))
      .width(Length::fill())
      .padding(12)
      .style(&ui::card_well_style);
}

}  // namespace

// Makes one card for each friend found in a room, in the order of s.relationships, and sets the
// list in a panel of the given width.
Element friends_voice_rooms_view(const ChatState& s, float width) {
  tk::Column<ChatMessage> body;
  body.spacing(10).padding(14).width(Length::fill());
  for (const records::Relationship& r : s.relationships) {
    // Relationships of another kind get no card, even when that person sits in a listed room.
    if (r.kind != records::RelationshipKind::friend_) continue;
    // A friend in no room is skipped. The card receives the room's own channel_id, which the join
    // button sends.
    if (const records::VoiceRoom* room = room_of(s, r.user.id)) body.push(friend_card(s, r.user, room->channel_id));
  }
  // Pushed whether or not there are cards: it closes a filled list and is the whole content of an
  // empty one.
  body.push(tk::container(Element(plain(tr("Quando um amigo estiver numa chamada aberta de um servidor em comum, ela aparece aqui."), 13)
                                      .line_height(1.4f)
                                      .style(&ui::muted_text_style)))
                .width(Length::fill())
                .padding({12, 8}));
  // The header and divider stay outside the scrollable, so they keep their place while the cards
  // scroll.
  Element column = tk::column<ChatMessage>({panel_header(tr("Agora"), {}), ui::hairline_divider<ChatMessage>(),
                                            tk::scrollable(Element(body)).width(Length::fill()).height(Length::fill())})
                       .width(Length::fill())
                       .height(Length::fill());
  return side_panel_card(std::move(column), width, "voice-rooms-panel");
}

}  // namespace tegul::chat::views
