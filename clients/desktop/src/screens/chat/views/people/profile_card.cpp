// The profile card: the small popup of a person clicked anywhere on the chat
// screen, with the actions towards them, or the owner's management of their
// title and roles in the selected server.

#include <algorithm>
#include <string>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/names.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/container_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/field_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using namespace people;
using i18n::fill_placeholders;
using records::MemberProfile;
using records::RelationshipKind;
using tk::Alignment;
using tk::Length;

constexpr float card_width = 320;
constexpr float card_max_height = 640;
constexpr float banner_radius = 16;
constexpr float banner_gap = 48;
constexpr float photo_size = 72;
constexpr float action_side = 38;
constexpr float manage_toggle_side = 22;
constexpr float role_dot = 8;
constexpr float placement_right = 328;
constexpr float placement_top = 72;
constexpr float anchor_gap = 8;
constexpr std::size_t message_name_chars = 11;

tk::TextStyle green(const tk::Theme&) { return {ui::success_green}; }

// The member data of the open card (or of the card closing), when it is
// loaded for this person.
const MemberProfile* card_member(const ChatState& s, const UserProfile& who) {
  const UserCardCopy* closing = closing_card(s);
  // A card that is closing is drawn from its own copy, as the state's fields belong to the open
  // card. The id is checked as well, so data loaded for somebody else counts as none. The pointer
  // leads into one of the two and is good only while they stay unchanged.
  const std::optional<MemberProfile>& member = closing ? closing->member : s.user_card_member;
  return member && member->user.id == who.id ? &*member : nullptr;
}

// False without a selected server, and also when that server is not in the list. A true result
// therefore guarantees that selected_server is set, which manage_section relies on.
bool viewer_owns_selected(const ChatState& s) {
  if (!s.selected_server) return false;
  auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const records::Guild& g) { return g.id == *s.selected_server; });
  return it != s.servers.end() && it->owner_id == s.own_user.id;
}

// Null when no server is selected, so on the home screen the callers stay with the account's own
// profile.
const records::ServerProfile* selected_server_profile(const ChatState& s, const Id& user) {
  return s.selected_server ? server_profile_for(s, *s.selected_server, user) : nullptr;
}

// The banner and the 48 px under it give the header its height. The photo is a second layer, put
// in place by padding 44 px from the top and 16 from the left, so it can lie across both. `shown`
// supplies the picture, while banner and presence go by the id of `who`.
Element header(const ChatState& s, const UserProfile& who, const UserProfile& shown, const PersonLook& look) {
  Element base = tk::column<ChatMessage>({user_banner_view(s, who.id, BannerSize::card, banner_default_colour(who.id)), tk::space(Length::fill(), Length::fixed(banner_gap))}).width(Length::fill());
  Element photo = avatar_open_viewer(shown, profile_avatar_view(s, shown, photo_size, look.card.value_or(ui::profile_presence_disc), user_presence(s, who.id)));
  Element placed = tk::container(std::move(photo)).padding({44, 0, 0, 16});
  return tk::stack<ChatMessage>({std::move(base), std::move(placed)}).width(Length::fill());
}

// The status text and the bio under the name, beside a coloured bar. Each is picked from several
// sources and the order differs: the public profile comes first for the status text, the member
// data first for the bio.
std::optional<Element> note_block(const ChatState& s, const UserProfile& who, const MemberProfile* member) {
  std::optional<std::string> note, bio;
  const records::PublicProfile* pub = public_profile_of(s, who.id);
  if (pub && pub->status_text) note = pub->status_text;
  else if (member) note = member->status_text;
  if (member && member->bio) bio = member->bio;
  else if (pub) bio = pub->bio;
  // Runs last, so the profile for the selected server can replace the bio found so far, which is
  // handed over with it.
  if (const records::ServerProfile* sp = selected_server_profile(s, who.id)) bio = models::server_bio_or(bio, *sp);
  // Text of nothing but white space counts as missing. With both missing there is no block at all,
  // so the card's body gets neither an empty bar nor the spacing around it.
  const bool has_note = note && !models::is_blank(*note), has_bio = bio && !models::is_blank(*bio);
  if (!has_note && !has_bio) return std::nullopt;
  tk::Column<ChatMessage> texts;
  texts.spacing(3).width(Length::fill());
  if (has_note) texts.push(plain(*note, 13.5f));
  if (has_bio) texts.push(plain(*bio, 13).line_height(1.45f).style(&ui::muted_text_style));
  // The tone is taken from the last byte of the id, so a person has the same colour on every card.
  // Were there five tones, a byte of 23 would give index 3.
  Element bar = tk::container(Element(tk::space())).width(Length::fixed(2)).height(Length::fill()).style(
      ui::small_colour_fill_style(ui::profile_note_tones[who.id.bytes[15] % ui::profile_note_tones.size()]));
  // The bar fills the height and the row shrinks to its content, so the bar comes out exactly as
  // tall as the text beside it.
  return tk::row<ChatMessage>({std::move(bar), Element(texts)}).spacing(10).height(Length::shrink());
}

// The wording for friends is the starting value and only requests replace it, so a relationship of
// another kind would read as a friendship too. Nothing is returned for somebody without a
// relationship.
std::optional<Element> relationship_line(const ChatState& s, const Id& user) {
  auto it = std::find_if(s.relationships.begin(), s.relationships.end(), [&](const records::Relationship& r) { return r.user.id == user; });
  if (it == s.relationships.end()) return std::nullopt;
  char32_t glyph = assets::icon_user_check;
  std::string text = tr("Vocês são amigos");
  if (it->kind == RelationshipKind::incoming) {
    glyph = assets::icon_user_plus;
    text = tr("Quer ser seu amigo");
  } else if (it->kind == RelationshipKind::outgoing) {
    glyph = assets::icon_send;
    text = tr("Pedido de amizade enviado");
  }
  return tk::row<ChatMessage>({icon(glyph, 14).style(&green), plain(std::move(text), 13.5f).style(&green)})
      .spacing(8)
      .align_items(Alignment::Center);
}

Element field_row(const std::string& caption, std::string value) {
  return tk::column<ChatMessage>({label(models::to_upper(caption), 11, true).style(&ui::muted_text_style), plain(std::move(value), 13.5f)})
      .spacing(3);
}

// The dot does not show a colour of the role's own: hoisted roles get the accent, the others the
// same blue.
Element role_chip(const Role& role) {
  Element dot = tk::container(Element(tk::space()))
                    .width(Length::fixed(role_dot))
                    .height(Length::fixed(role_dot))
                    .style(role.hoist ? tk::ContainerStyleFn(&ui::accent_pill_style) : ui::circle_swatch_style(ui::role_dot_blue, role_dot));
  return tk::container(Element(tk::row<ChatMessage>({std::move(dot), label(role.name, 12.5f, true)}).spacing(6).align_items(Alignment::Center)))
      .padding({4, 9})
      .style(&ui::card_well_style);
}

// What the selected server knows of the person: title, joining month and roles. Whether the viewer
// owns the server decides if the button that opens the management is added.
Element member_section(const ChatState& s, const MemberProfile& member, bool owner) {
  tk::Column<ChatMessage> fields;
  fields.spacing(12);
  if (member.title && !member.title->empty()) fields.push(field_row(tr("Título"), *member.title));
  // The moment is turned into the viewer's local day before the month is taken, so near a month's
  // end the label can differ by place: 1 March, 01:00 UTC, is still February in Brazil.
  fields.push(field_row(tr("Membro desde"), month_year_label(local_day(member.joined_at), static_cast<std::uint8_t>(i18n::current_language()))));
  tk::Column<ChatMessage> section;
  section.spacing(10).width(Length::fill());
  section.push(ui::hairline_divider<ChatMessage>());
  section.push(Element(fields));
  // The owner gets this block even for a member without roles, because the button that leads to
  // giving them one sits in it.
  if (!member.roles.empty() || owner) {
    tk::Row<ChatMessage> chips;
    chips.spacing(6).align_items(Alignment::Center);
    for (const Role& role : member.roles) chips.push(role_chip(role));
    // Lit by user_card_role_menu, the same flag under which card_body adds manage_section, so the
    // button and the section it opens agree.
    if (owner)
      chips.push(tk::button(Element(tk::container(Element(icon(assets::icon_plus, 12))).width(Length::fill()).height(Length::fill()).center()))
                     .width(Length::fixed(manage_toggle_side))
                     .height(Length::fixed(manage_toggle_side))
                     .padding(0)
                     .style(ui::ghost_icon_button_style(s.user_card_role_menu))
                     .on_press(card_command(UserCardMessage::Kind::toggle_manage)));
    section.push(tk::column<ChatMessage>({label(models::to_upper(tr("Cargos")), 11, true).style(&ui::muted_text_style), chips.wrap(6)}).spacing(6));
  }
  return section;
}

// Each change of the text goes out with `edit`, and `value` brings it back from the state. Enter
// and the button therefore send the same `submit` message without any text: the receiver must read
// what the edits have left in the state.
Element field_with_button(std::string caption, const std::string& value, MessageTag edit, MessageTag submit, std::string button) {
  Element input = tk::text_input<ChatMessage>("", value)
                      .on_input([edit](std::string text) { return message(edit, std::move(text)); })
                      .on_submit(message(submit))
                      .padding(8)
                      .width(Length::fill())
                      .style(&ui::field_input_style);
  Element press = tk::button(Element(label(std::move(button), 13, true))).padding({7, 12}).style(ui::primary_button_style(8)).on_press(message(submit));
  return tk::column<ChatMessage>({plain(std::move(caption), 12).style(&ui::muted_text_style),
                                  tk::row<ChatMessage>({std::move(input), std::move(press)}).spacing(6).align_items(Alignment::Center)})
      .spacing(4)
      .width(Length::fill());
}

// Needs a selected server, which is dereferenced below without a test. card_body calls this only
// for the server's owner, and viewer_owns_selected is false when no server is selected.
Element manage_section(const ChatState& s, const MemberProfile& member) {
  tk::Column<ChatMessage> column;
  column.spacing(10).width(Length::fill());
  column.push(label(tr("Gerenciar"), 11, true).style(&ui::accent_text_style));
  column.push(field_with_button(tr("Título (ex.: Organiza os eventos)"), s.member_title_input, MessageTag::member_title_input,
                                MessageTag::save_member_title, tr("Salvar")));
  // Until the server's roles are in the state the toggles are left out, while the title and the
  // new role can still be entered.
  if (auto roles = s.server_roles.find(*s.selected_server); roles != s.server_roles.end()) {
    tk::Row<ChatMessage> toggles;
    toggles.spacing(6);
    for (const Role& role : roles->second) {
      // Lists every role of the server and lights those the member holds, compared by id, so two
      // roles of the same name stay apart.
      const bool held = std::any_of(member.roles.begin(), member.roles.end(), [&](const Role& r) { return r.id == role.id; });
      // The message carries only the role; the member it applies to has to come from the open
      // card's state.
      toggles.push(tk::button(Element(plain(role.name, 13))).padding({4, 10}).style(ui::selectable_chip_button_style(held)).on_press(
          message(MessageTag::toggle_card_member_role, role.id)));
    }
    // The toggles stay on one line and scroll sideways, so a server with many roles does not make
    // the card taller.
    column.push(tk::scrollable(Element(toggles)).horizontal_scrollbar(tk::Scrollbar{4, 0, 4}).width(Length::fill()));
  }
  column.push(field_with_button(tr("Novo cargo (ex.: Moderador)"), s.role_name_input, MessageTag::role_name_input, MessageTag::create_role,
                                tr("Criar")));
  return tk::column<ChatMessage>({ui::hairline_divider<ChatMessage>(), Element(column)}).spacing(10).width(Length::fill());
}

// Cuts to n characters with the "…" counted among them. With n = 11, "trilheiros.sp" (13) becomes
// "trilheiros…", while a name of exactly 11 stays whole. Characters are counted, not bytes, so
// accented letters are not split. n must be at least 1, since n - 1 is unsigned.
std::string ellipsize_chars(std::string_view text, std::size_t n) {
  if (count_chars(text) <= n) return std::string(text);
  return truncate_chars(text, n - 1) + "\xE2\x80\xA6";
}

Element action_icon(char32_t glyph, ChatMessage press, bool lit) {
  return tk::button(Element(tk::container(Element(icon(glyph, 16))).width(Length::fill()).height(Length::fill()).center()))
      .width(Length::fixed(action_side))
      .height(Length::fixed(action_side))
      .padding(0)
      .style(ui::outlined_action_button_style(lit))
      .on_press(std::move(press));
}

Element action_row(const ChatState& s, const UserProfile& who) {
  // The label never wraps: past the room the two icon buttons leave, it ends in "…".
  Element text = tk::row<ChatMessage>({icon(assets::icon_message_square, 15),
                                       label(fill_placeholders(tr("Mensagem para @{usuario}"), {{"usuario", ellipsize_chars(who.username, message_name_chars)}}),
                                             14, true)
                                           .elide()})
                     .spacing(8)
                     .align_items(Alignment::Center);
  // Takes what the two square buttons leave. On a card 320 px wide without an outline that is 320
  // - 32 of padding - 76 for the buttons - 16 of spacing = 196 px.
  Element write = tk::button(Element(tk::container(std::move(text)).width(Length::fill()).height(Length::fixed(action_side)).center().clip(true)))
                      .width(Length::fill())
                      .padding({0, 12})
                      .style(&ui::accent_outline_button_style)
                      .on_press(message(MessageTag::message_user, who.id));
  // The last button is lit by user_card_menu_open, the flag under which card_body puts the menu
  // below this row.
  return tk::row<ChatMessage>({std::move(write), action_icon(assets::icon_phone, card_command(UserCardMessage::Kind::call, who.id), false),
                               action_icon(assets::icon_ellipsis, card_command(UserCardMessage::Kind::toggle_menu), s.user_card_menu_open)})
      .spacing(8)
      .align_items(Alignment::Center);
}

Element menu_item(char32_t glyph, std::string text, ChatMessage press, bool danger) {
  Element row = tk::row<ChatMessage>({icon(glyph, 15), label(std::move(text), 13.5f, true)}).spacing(10).align_items(Alignment::Center);
  return tk::button(std::move(row)).width(Length::fill()).padding({8, 10}).style(ui::menu_item_button_style(danger)).on_press(std::move(press));
}

// Whether the viewer may remove the member from the selected server.
bool may_remove(const ChatState& s, const MemberProfile* member) {
  // These come before the ownership test on purpose: not even the owner is offered their own
  // removal. Without member data, or without a selected server, there is nobody to remove.
  if (!member || !s.selected_server || member->user.id == s.own_user.id || member->is_owner) return false;
  // The owner needs neither the permission bit nor a look at the member's roles.
  if (viewer_owns_selected(s)) return true;
  // For others, permissions that are not loaded for the server count as not having the right, so
  // the entry stays hidden.
  auto bits = s.server_permissions.find(*s.selected_server);
  if (bits == s.server_permissions.end() || !(bits->second & records::role_permission::remove_members)) return false;
  // A viewer who is not the owner may remove only people whose roles grant nothing; a single role
  // with any permission leaves it to the owner. A member without roles passes, as all_of is true
  // for an empty list.
  return std::all_of(member->roles.begin(), member->roles.end(), [](const Role& r) { return r.permissions == 0; });
}

// The menu under the action row, put together from the state at each drawing: the profile, a
// friendship entry that fits the relationship, blocking, reporting and, where may_remove allows
// it, the removal from the server.
Element card_menu(const ChatState& s, const UserProfile& who, const MemberProfile* member) {
  tk::Column<ChatMessage> entries;
  entries.spacing(1).width(Length::fill());
  // The full profile is reached through toggle_card_role_menu. The owner's management uses a
  // different message, the toggle_manage card command, so the two must not be mixed up.
  entries.push(menu_item(assets::icon_user, tr("Ver perfil"), message(MessageTag::toggle_card_role_menu), false));
  auto rel = std::find_if(s.relationships.begin(), s.relationships.end(), [&](const records::Relationship& r) { return r.user.id == who.id; });
  // Strangers can be asked, friends dropped and received requests accepted. A request already sent
  // matches none of the cases, so it adds no entry and cannot be sent twice from here.
  if (rel == s.relationships.end()) {
    entries.push(menu_item(assets::icon_user_plus, tr("Adicionar amigo"), message(MessageTag::request_friendship, who), false));
  } else if (rel->kind == RelationshipKind::friend_) {
    entries.push(menu_item(assets::icon_user_x, tr("Desfazer amizade"), message(MessageTag::row_second, who.id), false));
  } else if (rel->kind == RelationshipKind::incoming) {
    entries.push(menu_item(assets::icon_user_plus, tr("Aceitar amizade"), message(MessageTag::row_first, who.id), false));
  }
  entries.push(tk::container(ui::hairline_divider<ChatMessage>()).width(Length::fill()).padding(4));
  // Looked up in the blocked list, apart from the relationships, so the entry is right for
  // strangers as well.
  const bool blocked = std::any_of(s.blocked_users.begin(), s.blocked_users.end(), [&](const UserProfile& u) { return u.id == who.id; });
  entries.push(blocked ? menu_item(assets::icon_ban, tr("Desbloquear"), people_message(PeopleMessage::Kind::unblock, who), true)
                       : menu_item(assets::icon_ban, tr("Bloquear"), people_message(PeopleMessage::Kind::ask_block, who), true));
  entries.push(menu_item(assets::icon_flag, tr("Denunciar"), people_message(PeopleMessage::Kind::open_report, who), true));
  // may_remove is false for a null member, so the dereference in the entry is reached only with
  // member data.
  if (may_remove(s, member))
    entries.push(menu_item(assets::icon_user_x, tr("Expulsar do servidor"), message(MessageTag::kick_member, member->user.id), true));
  return tk::container(Element(entries)).width(Length::fill()).padding(6).style(&ui::card_well_style);
}

// Everything under the header, in order. Three things decide what appears: whether the card is the
// viewer's own, whether member data is loaded for the person, and whether the viewer owns the
// selected server.
Element card_body(const ChatState& s, const UserProfile& who, const UserProfile& shown, const PersonLook& look) {
  const bool self = who.id == s.own_user.id;
  const MemberProfile* member = card_member(s, who);
  const bool owner = viewer_owns_selected(s);
  tk::Column<ChatMessage> body;
  body.spacing(10).padding({0, 16, 16, 16}).width(Length::fill());
  body.push(tk::column<ChatMessage>({name_with_badge(shown.display_name, 19, look.name_style()),
                                     plain("@" + who.username + " · " + presence_label(user_presence(s, who.id)), 13).style(&ui::muted_text_style)})
                .spacing(2));
  if (auto note = note_block(s, who, member)) body.push(std::move(*note));
  // The friendship line is for cards without member data; with it, the member section stands in
  // this place. The divider is pushed only together with the line, so it never stands alone.
  if (!member && !self) {
    if (auto line = relationship_line(s, who.id)) {
      body.push(ui::hairline_divider<ChatMessage>());
      body.push(std::move(*line));
    }
  }
  if (member) body.push(member_section(s, *member, owner));
  // The section needs both the data and the ownership, so an open flag alone shows nothing, for
  // instance while the member is still loading.
  if (member && owner && s.user_card_role_menu) body.push(manage_section(s, *member));
  // On the viewer's own card the single button to the settings replaces writing, calling and the
  // menu, even if user_card_menu_open is still set.
  if (self) {
    body.push(tk::button(Element(label(tr("Editar perfil"), 14, true)))
                  .padding({9, 12})
                  .style(ui::secondary_radius_button_style(8))
                  .on_press(message(MessageTag::open_settings)));
  } else {
    body.push(action_row(s, who));
    if (s.user_card_menu_open) body.push(card_menu(s, who, member));
  }
  return body;
}

}  // namespace

// Decides between the small card and the full profile before anything is built. A closing card
// goes by the flag in its copy, so it keeps the form it had although the state may have moved on.
Element profile_card_view(const ChatState& s, const UserProfile& who) {
  const UserCardCopy* closing = closing_card(s);
  if (closing ? closing->full : s.user_card_full) return user_profile_panel_view(s, who);
  // Two profiles go on from here: `shown` has the selected server's changes laid over it and gives
  // the name and picture, while `who` stays the account and is used for ids, the username and the
  // messages sent.
  UserProfile shown = who;
  if (const records::ServerProfile* sp = selected_server_profile(s, who.id)) shown = models::effective_member_profile(who, *sp);
  const PersonLook look = person_look(s, who.id, banner_radius);
  // Wider with larger text, so that its fields and buttons keep their words.
  const float width = text_room(s.prefs.text_scale, card_width);
  // The header stays outside the scrollable, so banner and photo remain in sight while a long body
  // scrolls. Shrinking lets a short card end with its content instead of filling the maximum
  // height.
  Element content = tk::column<ChatMessage>({header(s, who, shown, look),
                                             tk::scrollable(card_body(s, who, shown, look)).width(Length::fill()).height(Length::shrink())})
                        .width(Length::fixed(width));
  // The padding equals the outline's width, so the content starts inside the outline instead of
  // covering it; without an outline it is zero wide and the banner reaches the edge.
  Element card = tk::container(std::move(content))
                     .id("profile-card")
                     .width(Length::fixed(width))
                     .max_height(card_max_height)
                     .padding(look.outline_width)
                     .clip(true)
                     .style(person_card_style(look, &ui::profile_card_default_style));
  // Beside what was pressed to open it; in its corner when opened otherwise.
  const std::optional<ScreenRect>& anchor = closing ? closing->anchor : s.user_card_anchor;
  // The anchor of a closing card comes from its copy as well, so it stays where it was instead of
  // jumping to the corner or to the next person pressed.
  return modal_frame(s, LayerKind::user_card, std::move(card), message(MessageTag::escape),
                     anchor ? ModalPlacement::beside(*anchor, anchor_gap)
                            : ModalPlacement::top_right(placement_right, placement_top));
}

}  // namespace tegul::chat::views
