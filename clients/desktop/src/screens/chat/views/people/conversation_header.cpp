// The bar above an open conversation: who or what it is, one line of status,
// and the buttons for calls, pinned messages, muting, search, the side panel
// and the group menu.

#include <algorithm>
#include <string>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/tooltip.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/anchored.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using namespace people;
using i18n::fill_placeholders;
using records::ChannelType;
using tk::Alignment;
using tk::Length;

// The height is fixed and the same in both layouts. The narrow one fills it exactly: a 28 px line
// for the name, 2 px of spacing and a 34 px row of buttons make 64. Raising narrow_icon or
// button_side therefore means raising this as well.
constexpr float header_height = 64;
// The comparison is strict: a header 519 px wide takes the narrow layout and one of 520 px the
// wide one.
constexpr float narrow_below = 520;
constexpr float wide_icon = 40;
constexpr float narrow_icon = 28;
constexpr float button_side = 34;
constexpr float group_menu_width = 258;
constexpr std::size_t largest_group = 20;
// Bits of a channel's voice_permissions. They are tested together as a mask, so each must stay a
// single bit: joining with video needs 2 | 8 = 10.
constexpr std::uint8_t right_join = 2, right_camera = 8;

tk::TextStyle amber(const tk::Theme&) { return {ui::warning_amber}; }

// Looks among the server channels first and then among the conversations outside servers. Null
// means that nothing is open or that the open id is in neither place, and callers must allow for
// both.
const Channel* open_channel(const ChatState& s) {
  if (!s.open_conversation) return nullptr;
  if (const auto listing = server_listing(s, *s.open_conversation)) return listing->second;
  for (const Channel& c : s.conversations)
    if (c.id == *s.open_conversation) return &c;
  return nullptr;
}

// Gives the first recipient who is not the signed-in user, so it works whether or not the
// recipients include that user. Null comes back for a group, and also for a conversation with
// nobody else in it.
const UserProfile* other_person(const ChatState& s, const Channel& c) {
  if (c.channel_type == ChannelType::group) return nullptr;
  for (const UserProfile& u : c.recipients)
    if (u.id != s.own_user.id) return &u;
  return nullptr;
}

// Without a message to send, the button is drawn but gets no press handler; that is how a call
// that cannot be started is shown while its tooltip still explains the icon. The lit flag only
// affects the style, marking a panel or mode that is on.
Element button(char32_t glyph, std::string tip, std::optional<ChatMessage> press, bool lit) {
  Element content = tk::container(Element(icon(glyph, 18))).width(Length::fixed(button_side)).height(Length::fixed(button_side)).center();
  auto b = tk::button(std::move(content))
               .width(Length::fixed(button_side))
               .height(Length::fixed(button_side))
               .padding(0)
               .style(ui::ghost_icon_button_style(lit));
  if (press) b.on_press(std::move(*press));
  Element bubble = tk::container(Element(plain(std::move(tip), 12))).padding({4, 8}).style(&ui::tooltip_box_style);
  return tk::tooltip(Element(b), std::move(bubble), tk::TooltipPosition::Below).style(&tk::style::transparent);
}

// What the bar shows, gathered from the state: it is built from this alone
// and kept while it holds, so a message arriving leaves it as it was.
struct HeaderModel {
  bool narrow = false;
  // A copy rather than a pointer, because the model is kept and compared after the state it came
  // from may have changed.
  std::optional<Channel> channel;  // the open conversation
  std::string title, subtitle;
  // Tells identity() to use the accent colour. The subtitle's text alone could not say this, since
  // it is already translated by then.
  bool typing_shown = false;
  // A direct conversation's other person, their picture and presence.
  std::optional<UserProfile> other;
  // The picture handles are part of the model so that a picture which changes makes the models
  // differ and the bar is built again. Looked up inside the builder instead, a new picture would
  // go unnoticed.
  themes::ImageHandle other_avatar;
  std::uint8_t other_presence = 0;
  themes::ImageHandle group_icon;
  bool room = false;  // the side panel fits beside the conversation
  bool in_call = false, ringing_here = false, call_here = false;
  bool pins_open = false, find_open = false, show_members = false, group_menu_open = false;
  bool server_selected = false, home_selected = false;
  bool muted = false;
  bool group_owner = false;
  // Three states: empty while there is no reconnecting to report, false while it is still trying,
  // and true once it has stopped. Test for presence first and read the value afterwards.
  std::optional<bool> reconnect_stopped;  // reconnecting: whether it stopped
  // The button tips and menu texts are translated while the bar is being built, and are not stored
  // here. Keeping the language in the model makes a change of language count as a difference,
  // without which the old texts would stay on screen.
  std::uint8_t language = 0;
  // The comparison covers all the fields, and it decides whether the kept bar is reused. Whatever
  // new fact the bar shows has to become a field here, or the bar will not follow it.
  friend bool operator==(const HeaderModel&, const HeaderModel&) = default;
};

// The only place where the bar reads the chat state. The width is reduced to the narrow flag
// instead of being stored, so dragging the window from 700 to 600 px does not by itself make the
// model differ.
HeaderModel header_model(const ChatState& s, float width) {
  HeaderModel m;
  m.narrow = width < narrow_below;
  const Channel* c = open_channel(s);
  if (c) {
    m.channel = *c;
    if (c->guild_id) {
      m.title = isolated_name(c->name);
      // Stays null when no server is selected or the selected one is not in the list; the subtitle
      // then does without the server's name.
      const records::Guild* server = nullptr;
      if (s.selected_server)
        for (const records::Guild& g : s.servers)
          if (g.id == *s.selected_server) server = &g;
      const bool topic = c->topic && !c->topic->empty();
      // Four outcomes: "Server · topic", the server's name alone, the topic alone, or an empty
      // text when there is neither. An empty topic counts as none, so no dangling separator is
      // left.
      m.subtitle = server ? (topic ? isolated_name(server->name) + " · " + *c->topic : isolated_name(server->name))
                          : (topic ? *c->topic : std::string());
    } else {
      m.title = isolated_name(conversation_title(s, *c));
      if (const UserProfile* other = other_person(s, *c)) {
        m.other = *other;
        m.other_presence = user_presence(s, other->id);
        m.other_avatar = avatar_picture(*other, m.narrow ? narrow_icon : wide_icon);
        m.subtitle = presence_label(m.other_presence);
      } else {
        // This branch also takes a direct conversation in which other_person() found nobody, so
        // the conversation's icon and the count of people stand in for a single person's picture
        // and presence.
        m.group_icon = conversation_icon(s, c->id);
        // The signed-in user counts as online whatever their recorded presence, provided they are
        // among the recipients; for the others, presence 0 means offline. Four recipients
        // including oneself, with one other at a non-zero presence, give 2.
        const std::size_t online = static_cast<std::size_t>(std::count_if(c->recipients.begin(), c->recipients.end(), [&](const UserProfile& u) {
          return u.id == s.own_user.id || user_presence(s, u.id) != 0;
        }));
        m.subtitle = fill_placeholders(c->recipients.size() == 1 ? tr("1 pessoa · {online} online") : tr("{n} pessoas · {online} online"),
                                       {{"n", c->recipients.size()}, {"online", online}});
      }
      // Comes after the presence or group line has been set because it replaces it. Channels of a
      // server never reach this, so their subtitle remains the server and topic.
      auto typing = s.typing.find(c->id);
      if (typing != s.typing.end() && !typing->second.empty()) {
        m.subtitle = tr("digitando…");
        m.typing_shown = true;
      }
    }
    // Two separate reasons to hide the call buttons: this conversation's call is ringing, or the
    // current call is already the one in this conversation.
    m.ringing_here = s.ringing_call && s.ringing_call->invite.channel_id == c->id;
    m.call_here = s.call_ui && s.call_ui->channel == c->id;
    m.muted = conversation_muted(s, c->id);
    m.group_owner = c->owner_id && *c->owner_id == s.own_user.id;
  }
  // From here on the facts do not depend on an open conversation, so they are filled in even when
  // the channel is empty.
  m.room = s.side_panel_fits;
  m.in_call = s.call_ui.has_value();
  m.pins_open = s.pins_open;
  m.find_open = s.find_bar.has_value();
  m.show_members = s.prefs.show_members;
  m.group_menu_open = s.group_menu_open;
  m.server_selected = s.selected_server.has_value();
  m.home_selected = s.home_selected;
  if (s.reconnect) m.reconnect_stopped = s.reconnect->stopped;
  m.language = i18n::current_language();
  return m;
}

// Chooses the tile by what was gathered: a glyph for a server channel, a picture with presence for
// a person, the conversation's icon otherwise. The order matters, because the guild test must come
// before the fallback that expects a conversation outside servers.
Element identity(const HeaderModel& m, const Channel& c) {
  const float size = m.narrow ? narrow_icon : wide_icon;
  Element tile = tk::space();
  if (c.guild_id) {
    tile = tk::container(Element(icon(c.channel_type == ChannelType::voice ? assets::icon_volume : assets::icon_hash, 20).style(&ui::muted_text_style)))
               .width(Length::fixed(size))
               .height(Length::fixed(size))
               .center()
               .style(&ui::card_well_style);
  } else if (m.other) {
    tile = avatar_with_presence(avatar_view(*m.other, size, m.other_avatar), size, ColourOf{}, m.other_presence);
  } else {
    tile = conversation_icon_view(c, size, m.group_icon);
  }
  tk::Column<ChatMessage> names;
  names.spacing(1).width(Length::fill());
  names.push(label(m.title, 16, true).elide());
  // The narrow layout has a single 28 px line for the name, with no room for a second text under
  // it, so status and typing are not shown there.
  if (!m.narrow)
    names.push(plain(m.subtitle, 12.5f).elide().style(m.typing_shown ? &ui::accent_soft_text_style : &ui::muted_text_style));
  return tk::row<ChatMessage>({std::move(tile), Element(names)}).spacing(12).align_items(Alignment::Center).width(Length::fill());
}

// Gathers the group menu's commands into one message type. The focus flag separates two entries
// that share start_rename: "Informações do grupo" leaves it false and "Renomear grupo" sets it.
ChatMessage group_command(GroupMenuMessage::Kind kind, std::optional<Id> id = std::nullopt, bool focus = false) {
  GroupMenuMessage m;
  m.kind = kind;
  m.id = id;
  m.focus = focus;
  return message(MessageTag::group_header_menu, std::move(m));
}

ChatMessage open_find() { return message(MessageTag::find_bar, FindBarMessage{FindBarMessage::Kind::open, {}, 0}); }

Element menu_item(char32_t glyph, std::string text, std::optional<std::string> hint, ChatMessage press, bool danger) {
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center).width(Length::fill());
  row.push(icon(glyph, 15).center().style(danger ? &ui::danger_text_style : &ui::muted_text_style));
  row.push(label(std::move(text), 14).width(Length::fill()));
  if (hint) row.push(plain(*hint, 12).style(&ui::muted_text_style));
  return tk::button(Element(row)).width(Length::fill()).padding({7, 10}).style(ui::menu_item_button_style(danger)).on_press(std::move(press));
}

// The owner sees up to two more entries, renaming and adding people; the rest is the same for
// everybody. Muting, searching and pinned messages send the same messages as their counterparts
// elsewhere in this header, so both routes stay in step.
Element group_menu(const Channel& group, bool owner, bool muted) {
  tk::Column<ChatMessage> entries;
  entries.spacing(1).width(Length::fill());
  entries.push(menu_item(assets::icon_info, tr("Informações do grupo"), std::nullopt, group_command(GroupMenuMessage::Kind::start_rename), false));
  if (owner)
    entries.push(menu_item(assets::icon_pencil, tr("Renomear grupo"), std::nullopt,
                           group_command(GroupMenuMessage::Kind::start_rename, std::nullopt, true), false));
  entries.push(menu_item(assets::icon_camera, tr("Trocar foto do grupo"), std::nullopt, group_command(GroupMenuMessage::Kind::pick_photo, group.id), false));
  // The size test is strict: the owner of a group with 19 recipients is still offered this entry,
  // and at 20 it disappears.
  if (owner && group.recipients.size() < largest_group)
    entries.push(menu_item(assets::icon_user_plus, tr("Adicionar pessoas"), std::nullopt,
                           message(MessageTag::group_dialog_first, ByteId{1, group.id}), false));
  // The icon shows what pressing will do: a bell when muted, a crossed bell when not. The channel
  // button in the bar does the opposite and shows the present state, lit while muted.
  entries.push(menu_item(muted ? assets::icon_bell : assets::icon_bell_off, muted ? tr("Reativar notificações") : tr("Silenciar"),
                         std::nullopt, message(MessageTag::set_conversation_mute, group.id), false));
  entries.push(menu_item(assets::icon_search, tr("Buscar na conversa"), std::string("Ctrl F"), open_find(), false));
  entries.push(menu_item(assets::icon_pin, tr("Mensagens fixadas"), std::nullopt, message(MessageTag::toggle_pins), false));
  entries.push(tk::container(ui::hairline_divider<ChatMessage>()).width(Length::fill()).padding(4));
  entries.push(menu_item(assets::icon_log_out, tr("Sair do grupo"), std::nullopt, message(MessageTag::leave_group, group.id), true));
  return tk::container(Element(entries)).width(Length::fixed(group_menu_width)).padding(8).style(&ui::profile_card_default_style);
}

// Works from the model alone, as it runs inside the kept view. The channel pointer leads into the
// model and may be null, so tests on the channel start by checking it.
Element buttons(const HeaderModel& m) {
  const Channel* c = m.channel ? &*m.channel : nullptr;
  tk::Row<ChatMessage> row;
  row.spacing(2).align_items(Alignment::Center);
  const bool room = m.room;
  const bool callable = c && (c->channel_type == ChannelType::voice || c->channel_type == ChannelType::direct ||
                              c->channel_type == ChannelType::group);
  if (callable && !m.ringing_here && !m.call_here) {
    // Yields no message, and so a button that cannot be pressed, while a call is going on
    // elsewhere or when a right is missing. With voice_permissions of 2, sound needs 2 and passes,
    // while video needs 10 and 2 & 10 is only 2, so the video button alone is left without a
    // press.
    auto start = [&](bool video) -> std::optional<ChatMessage> {
      const std::uint8_t needed = video ? (right_join | right_camera) : right_join;
      if (m.in_call || (c->voice_permissions & needed) != needed) return std::nullopt;
      return call_start_message(c->id, video);
    };
    row.push(tk::row<ChatMessage>({tk::container(button(assets::icon_phone, tr("Iniciar chamada"), start(false), false)).id("start-call"),
                                   tk::container(button(assets::icon_video, tr("Iniciar chamada com vídeo"), start(true), false))
                                       .id("start-video-call")})
                 .spacing(2));
  }
  if (c) row.push(button(assets::icon_pin, tr("Fixadas"), message(MessageTag::toggle_pins), m.pins_open));
  // Offered just for a server's channels; a group has the same command in its menu.
  if (c && m.server_selected && !m.home_selected) {
    const bool muted = m.muted;
    row.push(button(muted ? assets::icon_bell_off : assets::icon_bell, muted ? tr("Reativar o som do canal") : tr("Silenciar canal"),
                    message(MessageTag::set_conversation_mute, c->id), muted));
  }
  row.push(button(assets::icon_search, tr("Buscar na conversa (Ctrl F)"), open_find(), m.find_open));
  const bool group = c && !c->guild_id && c->channel_type == ChannelType::group;
  // Needs room for the panel beside the conversation, since the button would otherwise toggle
  // something that does not fit. Beyond that, either a selected server or a group will do.
  if (room && ((m.server_selected && !m.home_selected) || group))
    row.push(button(assets::icon_users, tr("Membros"), message(MessageTag::toggle_members), m.show_members));
  if (group) {
    Element more = tk::container(button(assets::icon_ellipsis, tr("Mais opções do grupo"), group_command(GroupMenuMessage::Kind::toggle),
                                        m.group_menu_open))
                       .id("group-more");
    // The menu exists only while it is open, anchored to the button. Dismissing it sends close,
    // not the toggle of the button itself, so a dismissal asks for one definite state.
    if (m.group_menu_open)
      more = ui::anchored(std::move(more), group_menu(*c, m.group_owner, m.muted), true, true).on_dismiss(group_command(GroupMenuMessage::Kind::close));
    row.push(std::move(more));
  }
  if (room && m.home_selected && c && c->channel_type == ChannelType::direct)
    row.push(button(assets::icon_panel_right, m.show_members ? tr("Ocultar detalhes") : tr("Mostrar detalhes"),
                    message(MessageTag::toggle_members), m.show_members));
  // Tests whether there is a value, not what it is: false is a real state here and must still show
  // the dot.
  if (m.reconnect_stopped) {
    Element dot = plain("\xE2\x97\x8F", 10).style(&amber);
    const std::string state = *m.reconnect_stopped ? tr("Sem conexão.") : tr("Reconectando…");
    // In the narrow layout only the dot fits beside the buttons, so the same text moves into a
    // tooltip; the wide one writes it out next to the dot.
    if (m.narrow) {
      Element bubble = tk::container(Element(plain(state, 12))).padding({4, 8}).style(&ui::tooltip_box_style);
      row.push(tk::tooltip(std::move(dot), std::move(bubble), tk::TooltipPosition::Below).style(&tk::style::transparent));
    } else {
      row.push(tk::container(Element(tk::row<ChatMessage>({std::move(dot), plain(state, 12).style(&ui::muted_text_style)})
                                         .spacing(6)
                                         .align_items(Alignment::Center)))
                   .padding({4, 10})
                   .style(&ui::tooltip_style));
    }
  }
  return row;
}

}  // namespace

// The builder holds its own copy of the model and touches no state, because it runs only when the
// model differs from the one kept. Reading from the state inside it would show values that the
// comparison knows nothing about.
Element conversation_header_view(const ChatState& s, float width) {
  const HeaderModel model = header_model(s, width);
  return tk::lazy(model, [model] {
           const bool narrow = model.narrow;
           // With no channel an empty element still takes up the width, which keeps the buttons at
           // the right-hand end of the wide bar.
           Element who = model.channel ? identity(model, *model.channel) : Element(tk::space(Length::fill(), Length::shrink()));
           Element layout = narrow ? Element(tk::column<ChatMessage>({tk::container(std::move(who)).width(Length::fill()).height(Length::fixed(narrow_icon)).center_y(),
                                                                      buttons(model)})
                                                 .spacing(2)
                                                 .width(Length::fill()))
                                   : Element(tk::row<ChatMessage>({std::move(who), buttons(model)})
                                                 .spacing(6)
                                                 .align_items(Alignment::Center)
                                                 .width(Length::fill()));
           return tk::container(std::move(layout))
               .id("conversation-header")
               .width(Length::fill())
               .height(Length::fixed(header_height))
               .padding({0, 12, 0, narrow ? 12.0f : 18.0f})
               .center_y();
         })
      .width(Length::fill())
      .height(Length::fixed(header_height));
}

}  // namespace tegul::chat::views
