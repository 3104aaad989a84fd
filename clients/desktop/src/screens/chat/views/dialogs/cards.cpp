// The cards that float above the chat screen without a backdrop: the offer
// of the light graphics mode when frames draw slowly, the incoming call
// banner and the notice that a friend request was accepted. None of them
// blocks the screen around it.

#include <algorithm>

#include "assets/icons.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float suggestion_max_width = 380;
constexpr tk::Padding suggestion_padding{16, 18};
// In the order top, right, bottom, left: with the card aligned to the bottom right corner, it
// stands 24 px from the right edge and 96 px above the bottom.
constexpr tk::Padding suggestion_place{0, 24, 96, 0};
constexpr tk::Padding suggestion_button_padding{7, 14};

constexpr float banner_width = 340;
constexpr float banner_top = 126;
constexpr float banner_right = 16;
constexpr float banner_picture = 40;
constexpr float banner_button_height = 36;

constexpr float notice_width = 340;
constexpr float notice_top = 52;
constexpr float notice_avatar = 38;
constexpr tk::Padding notice_padding{12, 14};
constexpr tk::Padding notice_button_padding{5, 12};

// Command numbers carried in CallCommandMsg; they must agree with what the receiver of that
// message expects.
constexpr std::uint8_t answer_call = 0;
constexpr std::uint8_t dismiss_ringing = 10;

// A card placed in the window's top right corner, `top` px down.
Element top_right(Element card, float top) {
  // The container fills the window so that the alignment has the whole area to work in; the
  // padding then pushes the card down and in from the right edge. The call banner and the friend
  // notice share it with different tops.
  return tk::container(std::move(card))
      .width(Length::fill())
      .height(Length::fill())
      .padding({top, banner_right, 0, 0})
      .align_x(Alignment::End)
      .align_y(Alignment::Start);
}

// Builds a call command. The camera choice travels in the message's `pressed` field, and a command
// that names no conversation leaves the channel empty.
ChatMessage call(std::uint8_t command, std::optional<Id> channel = std::nullopt, bool camera = false) {
  CallCommandMsg m;
  m.command = command;
  m.channel = std::move(channel);
  m.pressed = camera;
  return message(MessageTag::call_command, std::move(m));
}

// Packs an inbox action in a shared box, the form MessageTag::inbox carries. Kinds that need no
// person keep the default id.
ChatMessage inbox(InboxMessage::Kind kind, Id id = {}) {
  auto m = std::make_shared<InboxMessage>();
  m->kind = kind;
  m->id = id;
  return message(MessageTag::inbox, InboxBox(std::move(m)));
}

// The group the call belongs to, or null when the conversation is not in the list or is not a
// group; the banner then presents the caller instead. The pointer leads into `s.conversations`, so
// it holds only while that list is unchanged.
const Channel* ringing_group(const ChatState& s, const Id& conversation) {
  auto it = std::find_if(s.conversations.begin(), s.conversations.end(), [&](const Channel& c) { return c.id == conversation; });
  if (it == s.conversations.end() || it->channel_type != records::ChannelType::group) return nullptr;
  return &*it;
}

// The people already in the conversation's call, by the service's record.
std::size_t in_call(const ChatState& s, const Id& conversation) {
  for (const auto& [id, session] : s.calls) {
    if (session.channel_id != conversation) continue;
    // The first session found for the conversation settles the count. Only participants in the
    // "accepted" state count, so someone whose phone is still ringing does not.
    return static_cast<std::size_t>(std::count_if(session.participants.begin(), session.participants.end(),
                                                  [](const records::CallPerson& p) { return p.state == "accepted"; }));
  }
  return 0;
}

// A labelled button that fills its share of the row, so refusing and answering get equal widths
// beside the fixed square of the video button. The inner container has the button's height so that
// the icon and text are centred in it.
Element call_button(char32_t glyph, std::string text, tk::ButtonStyleFn style, ChatMessage press) {
  Element content = tk::row<ChatMessage>({icon(glyph, 15), label(std::move(text), 13.5f, true)})
                        .spacing(6)
                        .align_items(Alignment::Center);
  return tk::button(Element(tk::container(std::move(content)).width(Length::fill()).height(Length::fixed(banner_button_height)).center()))
      .width(Length::fill())
      .height(Length::fixed(banner_button_height))
      .style(std::move(style))
      .on_press(std::move(press));
}

}  // namespace

// Shown while `slow_hint_visible` is set. The card does not hide itself: each button only sends
// its message, and the card goes once the state clears the flag.
std::optional<Element> light_mode_card_overlay(const ChatState& s) {
  if (!s.slow_hint_visible) return std::nullopt;
  Element use = tk::button(Element(label(tr("Usar o modo leve"), 13, true)))
                    .padding(suggestion_button_padding)
                    .style(ui::primary_button_style(8))
                    .on_press(message(MessageTag::use_light_mode));
  Element keep = tk::button(Element(plain(tr("Manter o bonito"), 13)))
                     .padding(suggestion_button_padding)
                     .style(ui::outlined_row_button_style(6))
                     .on_press(message(MessageTag::dismiss_slow_hint));
  Element column = tk::column<ChatMessage>(
                       {label(tr("O Tegul parece pesado neste computador"), 14, true).width(Length::fill()),
                        plain(tr("O modo leve usa bem menos memória e deixa tudo mais fluido. Você pode trocar depois "
                                 "em Configurações → Aparência."),
                              13)
                            .style(&ui::muted_text_style)
                            .width(Length::fill()),
                        // A long translation puts the second button under the first.
                        tk::row<ChatMessage>({std::move(use), std::move(keep)})
                            .spacing(10)
                            .align_items(Alignment::Center)
                            .wrap(10),
                        plain(tr("O app reabre sozinho ao trocar."), 12).style(&ui::muted_text_style)})
                       .spacing(10)
                       .width(Length::fill());
  // A maximum instead of a fixed width lets the card shrink in a narrow window, while the texts
  // inside fill whatever width it gets.
  Element card =
      tk::container(std::move(column)).padding(suggestion_padding).max_width(suggestion_max_width).style(&ui::small_card_style);
  return Element(tk::container(std::move(card))
                     .width(Length::fill())
                     .height(Length::fill())
                     .padding(suggestion_place)
                     .align_x(Alignment::End)
                     .align_y(Alignment::End));
}

// Built from the ringing call's invite and its `handled` flag. The flag changes the wording of the
// status and of the two labelled buttons, while the commands they send stay the same. The group,
// when there is one, replaces the caller in the title and picture.
std::optional<Element> incoming_call_banner_overlay(const ChatState& s) {
  if (!s.ringing_call) return std::nullopt;
  const records::CallInvite& invite = s.ringing_call->invite;
  const bool handled = s.ringing_call->handled;
  const Channel* group = ringing_group(s, invite.channel_id);

  // A group comes before video, so a video call in a group is still announced as a group call.
  std::string kind = group ? tr("CHAMADA DE GRUPO") : invite.video ? tr("CHAMADA COM VÍDEO") : tr("CHAMADA");
  std::string name = group ? conversation_title(s, *group) : invite.caller.display_name;
  // In a group the title is the group's name, so this line is where the caller is named while the
  // call is unhandled.
  std::string status = handled ? tr("Chamada em andamento")
                               : i18n::fill_placeholders(tr("{name} está ligando"), {{"name", invite.caller.display_name}});
  // Nothing is added when nobody has accepted or no session is known; with two people in the call
  // the status ends in " · 2 na chamada".
  if (const std::size_t n = in_call(s, invite.channel_id))
    status += i18n::fill_placeholders(tr(" · {n} na chamada"), {{"n", std::to_string(n)}});

  // The same null test as for the title, so the picture and the name show the same party.
  Element picture = group ? conversation_icon_view(s, *group, banner_picture) : avatar_view(invite.caller, banner_picture);
  Element names = tk::column<ChatMessage>({label(std::move(name), 15, true).width(Length::fill()),
                                           plain(std::move(status), 12).style(&ui::muted_text_style).width(Length::fill())})
                      .spacing(2)
                      .width(Length::fill());
  Element who = tk::row<ChatMessage>({std::move(picture), std::move(names)}).spacing(10).align_items(Alignment::Center);

  // Answers with the camera on: the same command as the phone button, with the camera flag set. It
  // does not depend on `invite.video`, so a voice call can be answered with video too.
  Element video = tk::button(Element(tk::container(Element(icon(assets::icon_video, 15)))
                                         .width(Length::fill())
                                         .height(Length::fill())
                                         .center()))
                      .width(Length::fixed(banner_button_height))
                      .height(Length::fixed(banner_button_height))
                      .padding(0)
                      .style(ui::secondary_radius_button_style(8))
                      .on_press(call(answer_call, invite.channel_id, true));
  // The red button sends the dismissal without a channel in both states, labelled "Dispensar" once
  // the call is handled and "Recusar" before. The green one answers in the invite's conversation
  // with the camera off, which is what the hint below promises.
  Element buttons =
      tk::row<ChatMessage>({call_button(assets::icon_phone_off, handled ? tr("Dispensar") : tr("Recusar"),
                                        &ui::danger_button_style, call(dismiss_ringing)),
                            call_button(assets::icon_phone, handled ? i18n::tr_with_context("chamada|Entrar") : tr("Atender"),
                                        &ui::success_button_style, call(answer_call, invite.channel_id, false)),
                            std::move(video)})
          .spacing(8)
          .align_items(Alignment::Center);
  // Fills the card's width so that the long sentence wraps inside it.
  Element hint = plain(tr("Atender não liga a câmera. Também aparece no Windows quando o Tegul está minimizado."), 11.5f)
                     .line_height(1.35f)
                     .style(&ui::muted_text_style)
                     .width(Length::fill());
  Element column = tk::column<ChatMessage>({label(std::move(kind), 10.5f, true).style(&ui::accent_text_style),
                                            std::move(who), std::move(buttons), std::move(hint)})
                       .spacing(10);
  Element card = tk::container(std::move(column))
                     .id("incoming-call")
                     // Larger text keeps the buttons' labels on one line in a wider card.
                     .width(Length::fixed(text_room(s.prefs.text_scale, banner_width)))
                     .padding(14)
                     .style(&ui::floating_card_style);
  return top_right(std::move(card), banner_top);
}

// Present while `new_friend_card` holds a profile. Its buttons only send inbox messages, so the
// notice stays up until the state drops that profile.
std::optional<Element> friend_accepted_notice_overlay(const ChatState& s) {
  if (!s.new_friend_card) return std::nullopt;
  // The trailing underscore is needed because `friend` is a C++ keyword.
  const UserProfile& friend_ = *s.new_friend_card;
  // The two buttons differ only in text, style and message, so the shared size and padding stay in
  // one place.
  auto small_button = [](std::string text, tk::ButtonStyleFn style, ChatMessage press) {
    return Element(tk::button(Element(label(std::move(text), 12.5f, true)))
                       .padding(notice_button_padding)
                       .style(std::move(style))
                       .on_press(std::move(press)));
  };
  // "Dizer oi" carries the friend's id. "Ver perfil" sends only its kind with a default id, so its
  // handler cannot learn from the message whose profile to open.
  Element buttons =
      tk::row<ChatMessage>({small_button(tr("Dizer oi"), ui::primary_button_style(8), inbox(InboxMessage::Kind::write_friend, friend_.id)),
                            small_button(tr("Ver perfil"), ui::secondary_radius_button_style(8),
                                         inbox(InboxMessage::Kind::notice_profile))})
          .spacing(8);
  // Filling the remaining width pushes the close button to the card's right edge and gives long
  // names room to wrap or be cut.
  Element texts = tk::column<ChatMessage>({name_with_text_rich(friend_.display_name, tr("aceitou seu pedido")),
                                           plain(tr("Agora vocês são amigos"), 12).style(&ui::muted_text_style),
                                           std::move(buttons)})
                      .spacing(4)
                      .width(Length::fill());
  Element close = tk::button(Element(icon(assets::icon_x, 13)))
                      .padding(4)
                      .style(ui::quiet_button_style(6))
                      .on_press(inbox(InboxMessage::Kind::dismiss_notice));
  // Aligned to the top, so the avatar and the close button stay level with the first line instead
  // of centring on the taller column of texts and buttons.
  Element row = tk::row<ChatMessage>({avatar_view(friend_, notice_avatar), std::move(texts), std::move(close)})
                    .spacing(12)
                    .align_items(Alignment::Start);
  Element card = tk::container(std::move(row))
                     .width(Length::fixed(notice_width))
                     .padding(notice_padding)
                     .style(&ui::floating_card_style);
  return top_right(std::move(card), notice_top);
}

}  // namespace tegul::chat::views
