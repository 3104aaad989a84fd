/*
 * Chooses what an open voice channel shows in the conversation pane and builds the notice for a
 * user whose call is elsewhere. The pane is either the panel of the user's call in that channel or
 * a page with the room's participants and a join button, which sends a call_command carrying the
 * channel id. The notice works independently of the pane: it looks up the call's own channel among
 * the server channels, and its button sends voice_hint_seen. Both return nothing when they don't
 * apply, leaving the caller to show something else.
 */
#include "screens/chat/views/call/voice_page.hpp"

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/panel.hpp"
#include "screens/chat/views/conversation/pane.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/accent_styles.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/fonts.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float member_avatar = 36;
// Both low bits have to be set: permissions of 0b01 masked with this stay 0b01, which differs from
// 0b11, so the page offers no join.
constexpr std::uint8_t may_view_and_join = 0b11;

// Zero wide, it holds the place of a mark in member_row, so each row has the same four children
// whether or not the member is muted or deafened.
Element absent_mark() { return tk::space(Length::fixed(0), Length::shrink()); }

Element member_row(const records::VoiceMember& m) {
  Element row = tk::row<ChatMessage>({avatar_view(m.user, member_avatar), Element(plain(m.user.display_name, 14)),
                                      m.muted ? call_icon(CallIcon::microphone) : absent_mark(),
                                      m.deafened ? call_icon(CallIcon::headphones) : absent_mark()})
                    .spacing(10)
                    .align_items(Alignment::Center);
  return tk::button(std::move(row)).padding(0).style(&tk::style::text_button).on_press_bounds(open_card_beside(m.user));
}

Element voice_channel_page(const ChatState& s, const Channel& c, float width) {
  tk::Column<ChatMessage> column;
  column.spacing(18).align_items(Alignment::Start);
  column.push(tk::text(tr("Canal de voz")).font(ui::heading_font()).size(22).line_height(1.3f));
  // A room without an entry in voice_rooms simply lists nobody; the heading and the join button
  // are still shown.
  if (auto room = s.voice_rooms.find(c.id); room != s.voice_rooms.end())
    for (const records::VoiceMember& m : room->second.participants) column.push(member_row(m));
  // Stays empty while the user is in a call, this one or another, or lacks a permission. The
  // button is drawn either way, but without a message it has nothing to send.
  std::optional<ChatMessage> join;
  if (!s.call_ui && (c.voice_permissions & may_view_and_join) == may_view_and_join) {
    CallCommandMsg command;
    command.channel = c.id;
    join = ChatMessage{MessageTag::call_command, std::move(command)};
  }
  column.push(tk::container(Element(tk::button(Element(plain(tr("Entrar na chamada"), 14)))
                                        .padding({10, 18})
                                        .style(ui::primary_button_style(8))
                                        .on_press_maybe(std::move(join))))
                  .id("voice-join"));
  Element middle = tk::container(Element(column)).width(Length::fill()).height(Length::fill()).center();
  return tk::column<ChatMessage>({conversation_header_view(s, width), ui::divider_horizontal<ChatMessage>(), std::move(middle)})
      .width(Length::fill())
      .height(Length::fill());
}

}  // namespace

std::optional<Element> voice_channel_pane(const ChatState& s, float width) {
  if (!s.open_conversation) return std::nullopt;
  const Channel* c = find_channel_by_id(s, *s.open_conversation);
  if (!c || c->channel_type != records::ChannelType::voice) return std::nullopt;
  // With the stage open the panel is not used here and the page is drawn instead; its join button
  // is then inactive, because call_ui is set.
  if (s.call_ui && s.call_ui->channel == c->id && !s.call_ui->stage_open) return call_banner_view(s);
  return voice_channel_page(s, *c, width);
}

std::optional<Element> voice_room_notice_view(const ChatState& s) {
  if (s.prefs.voice_hint_seen || !s.selected_server || !s.call_ui || !s.call_ui->snapshot.connected) return std::nullopt;
  // An empty open_conversation never equals the call's channel, so the notice also shows when a
  // server is selected but no conversation is open.
  if (s.open_conversation == s.call_ui->channel) return std::nullopt;
  const Channel* room = nullptr;
  // Only server channels are searched, so a call whose channel is not among them leaves room null
  // and gives no notice. The pointer refers into the state and is used only within this call.
  for (const auto& [server, channels] : s.server_channels)
    for (const Channel& c : channels)
      if (c.id == s.call_ui->channel) room = &c;
  if (!room || room->channel_type != records::ChannelType::voice) return std::nullopt;
  // The name is filled in after translation, so each language can place {room} where its sentence
  // needs it.
  Element text = plain(i18n::fill_placeholders(tr("Você continua na {room}. Para sair da voz, use o telefone vermelho."),
                                               {{"room", room->name}}),
                       13)
                     .width(Length::fill());
  Element ok = tk::button(Element(label(tr("Entendi"), 13, true)))
                   .padding({4, 10})
                   .style(&ui::accent_text_button_style)
                   .on_press(message(MessageTag::voice_hint_seen));
  Element row = tk::row<ChatMessage>({icon(assets::icon_headphones, 16).style(&ui::accent_text_style), std::move(text),
                                      tk::container(std::move(ok)).id("voice-notice-ok")})
                    .spacing(10)
                    .align_items(Alignment::Center);
  return tk::container(Element(tk::container(std::move(row)).width(Length::fill()).padding({8, 12}).style(&ui::accent_callout_style)))
      .id("voice-room-notice")
      .width(Length::fill())
      .padding({8, 12});
}

}  // namespace tegul::chat::views
