// The side panel of an open direct conversation: the other person's banner,
// picture, names and friendship, the conversation's menu, four action
// tiles, three tabs and the buttons that block or report the person.

#include <algorithm>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/people/details_parts.hpp"
#include "screens/chat/views/people/panel_parts.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/people/side_panel.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/names.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/tooltip.hpp"
#include "ui/anchored.hpp"
#include "ui/card_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/palette.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/side_panel_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using namespace people;
using records::RelationshipKind;
using tk::Alignment;
using tk::Length;

// Banner and gap together make a header of 88 + 43 = 131 px. The 80 px photo starts 48 px from the
// top and so ends at 128: 40 px of it lie over the banner and the other 40 over the gap. Changing
// one of these numbers means checking the rest.
constexpr float banner_height = 88, banner_gap = 43;
constexpr float close_side = 30, more_side = 28;
constexpr float photo_size = 80;
constexpr float name_size = 19;
// The menu takes the panel's width less the inset, up to the widest value. A 260 px panel gives
// 224 px, while a 300 px one would give 264 and is held at 236.
constexpr float menu_widest = 236, menu_inset = 36;
constexpr float tab_height = 30;
// The rows under the card keep 14 px from the panel's sides, inside its 1 px frame.
constexpr float frame = 1, inset = 14;
// Besides spacing the rows, these are subtracted when the room for a label is worked out. Paddings
// and sums must use the same constants, or labels would be fitted to a width they do not have.
constexpr float tile_gap = 6, tab_bar_padding = 3, tab_side_padding = 8, footer_gap = 8;

// The width the rows under the card have inside a panel of `width`.
constexpr float row_width(float width) { return width - 2 * frame - 2 * inset; }

// The panel's facts about the person and the conversation, gathered once.
struct Facts {
  std::uint8_t presence = 0;
  // Empty when there is no record between the two people, which is what leads to the offer to add
  // a friend.
  std::optional<RelationshipKind> relationship;
  // Comes from the list of blocked users and not from the relationship, so the two can be set
  // independently; friendship() looks at this one first.
  bool blocked = false;
  bool muted = false;
  bool pinned = false;
  bool menu_open = false;
  // How much larger than at 100 % the window draws text.
  float grown = 1;
};

// Collects by id what the state holds in separate lists. The profile, tiles, menu and footer then
// read the same answers, so one cannot say "Bloquear" while another says "Desbloquear".
Facts facts_of(const ChatState& s, const Channel& c, const UserProfile& person) {
  Facts f;
  f.presence = user_presence(s, person.id);
  f.grown = text_growth(s.prefs.text_scale);
  auto rel = std::find_if(s.relationships.begin(), s.relationships.end(), [&](const records::Relationship& r) { return r.user.id == person.id; });
  if (rel != s.relationships.end()) f.relationship = rel->kind;
  f.blocked = std::any_of(s.blocked_users.begin(), s.blocked_users.end(), [&](const UserProfile& u) { return u.id == person.id; });
  f.muted = conversation_muted(s, c.id);
  f.pinned = std::find(s.pinned_conversations.begin(), s.pinned_conversations.end(), c.id) != s.pinned_conversations.end();
  // Both ids must match this conversation. A toggle left over from another conversation therefore
  // does not open the menu here.
  f.menu_open = s.details_toggle == c.id && s.open_conversation == c.id;
  return f;
}

// Puts a menu action inside a details message instead of sending it by itself, so the handler of
// the details panel gets it along with the menu's other messages. The tiles and the footer send
// theirs unwrapped.
ChatMessage run(ChatMessage inner) { return wrap(MessageTag::details, std::move(inner)); }

// Blocking goes through ask_block, a request for confirmation, while unblocking is sent directly.
// The menu and the footer both use this, which keeps their behaviour the same.
ChatMessage block_message(const UserProfile& person, bool blocked) {
  return people_message(blocked ? PeopleMessage::Kind::unblock : PeopleMessage::Kind::ask_block, person);
}

// Stacks three layers: the banner with the gap under it, then the close button, then the photo.
// The banner's style comes from the low three bits of byte 15 of the person's id, giving a number
// from 0 to 7 that stays the same for that person; a byte of 45, for example, gives 45 & 7 = 5.
Element header(const ChatState& s, const UserProfile& person, std::uint8_t presence) {
  Element base = tk::column<ChatMessage>({tk::container(Element(tk::space()))
                                              .width(Length::fill())
                                              .height(Length::fixed(banner_height))
                                              .style(ui::person_banner_style(person.id.bytes[15] & 7)),
                                          tk::space(Length::fill(), Length::fixed(banner_gap))})
                     .width(Length::fill());
  Element close = tk::container(Element(tk::button(Element(tk::container(Element(icon(assets::icon_x, 16))).width(Length::fill()).height(Length::fill()).center()))
                                            .width(Length::fixed(close_side))
                                            .height(Length::fixed(close_side))
                                            .padding(0)
                                            .style(&ui::banner_close_button_style)
                                            .on_press(message(MessageTag::toggle_members))))
                      .id("details-close");
  // A function of the theme rather than a fixed colour, so the ring around the presence mark
  // matches the panel behind it in whichever theme is drawn.
  auto panel_ring = [](const tk::Theme& theme) { return ui::colors_of(theme).panel(); };
  Element photo = avatar_open_viewer(person, avatar_with_presence(avatar_view(person, photo_size), photo_size, panel_ring, presence));
  // The order of the children is their order of depth: the banner has to come first, or it would
  // cover the close button and the photo.
  return tk::stack<ChatMessage>({std::move(base),
                                 tk::container(std::move(close)).width(Length::fill()).padding({10, 10, 0, 0}).align_x(Alignment::End),
                                 tk::container(std::move(photo)).padding({48, 0, 0, 18})})
      .width(Length::fill());
}

// The entries name the action to be taken, so their texts turn around with the muted, pinned and
// blocked facts.
Element conversation_menu(const Channel& c, const UserProfile& person, const Facts& f, float width) {
  tk::Column<ChatMessage> rows;
  rows.spacing(2).width(Length::fixed(std::min(width - menu_inset, menu_widest)));
  rows.push(tk::container(Element(label(tr("CONVERSA"), 11, true).style(&ui::muted_text_style))).padding({6, 10, 4, 10}));
  rows.push(details_menu_item(assets::icon_bell, f.muted ? tr("Reativar notificações") : tr("Silenciar notificações"),
                              run(message(MessageTag::set_conversation_mute, c.id)), false));
  rows.push(details_menu_item(f.pinned ? assets::icon_pin_off : assets::icon_pin, f.pinned ? tr("Desafixar conversa") : tr("Fixar conversa"),
                              run(message(MessageTag::toggle_pinned_conversation, c.id)), false));
  // Sends the text to copy as the content of the details message itself. Unlike its neighbours it
  // is not passed through run(), since there is no other message to wrap.
  rows.push(details_menu_item(assets::icon_copy, tr("Copiar @usuário"), message(MessageTag::details, "@" + person.username), false));
  rows.push(tk::container(ui::divider_horizontal<ChatMessage>()).width(Length::fill()).padding({4, 6}));
  rows.push(details_menu_item(assets::icon_ban, f.blocked ? tr("Desbloquear") : tr("Bloquear"), run(block_message(person, f.blocked)), true));
  rows.push(details_menu_item(assets::icon_flag, tr("Denunciar"), run(people_message(PeopleMessage::Kind::open_report, person)), true));
  return tk::container(Element(rows)).id("conversation-menu").padding(6).style(&ui::shadowed_panel_style);
}

// The button sends a details message with the conversation's id, and dismissing sends one with no
// content. Together with the copied text and the wrapped actions, that makes four kinds of content
// under one tag, which the handler has to tell apart.
Element more_options(const Channel& c, const UserProfile& person, const Facts& f, float width) {
  Element button = tk::button(Element(tk::container(Element(icon(assets::icon_ellipsis, 16))).width(Length::fill()).height(Length::fill()).center()))
                       .width(Length::fixed(more_side))
                       .height(Length::fixed(more_side))
                       .padding(0)
                       .style(ui::icon_toggle_button_style(f.menu_open))
                       .on_press(message(MessageTag::details, c.id));
  Element tipped = tk::container(with_tooltip(std::move(button), tr("Mais opções"), true)).id("details-more");
  // While closed, the button is returned without the anchor, and the menu's rows are not built at
  // all.
  if (!f.menu_open) return tipped;
  return ui::anchored(std::move(tipped), conversation_menu(c, person, f, width), true, true).on_dismiss(message(MessageTag::details));
}

Element icon_title_row(char32_t glyph, std::string title) {
  return tk::row<ChatMessage>({icon(glyph, 13), plain(std::move(title), 13)}).spacing(6).align_items(Alignment::Center);
}

Element friend_button(std::optional<char32_t> glyph, std::string text, ChatMessage press, std::string id) {
  tk::Row<ChatMessage> row;
  row.spacing(6).align_items(Alignment::Center);
  if (glyph) row.push(icon(*glyph, 13).center());
  row.push(label(std::move(text), 13, true));
  return tk::container(Element(tk::button(Element(row)).padding({7, 16}).style(&tk::style::primary_button).on_press(std::move(press))))
      .id(std::move(id));
}

// What to show about the friendship, or nothing. The blocked test comes first, so a blocked person
// is not offered a friend request even when a relationship is still on record.
std::optional<Element> friendship(const UserProfile& person, const Facts& f) {
  if (f.blocked) return std::nullopt;
  if (!f.relationship)
    return friend_button(assets::icon_plus, tr("Adicionar amigo"), message(MessageTag::request_friendship, person), "details-add-friend");
  // A friendship and a sent request are plain lines of text, as there is nothing to press; a
  // received request becomes a button that accepts it, identified by the person's id alone.
  switch (*f.relationship) {
    case RelationshipKind::friend_: return icon_title_row(assets::icon_heart, tr("Vocês são amigos"));
    case RelationshipKind::incoming:
      return friend_button(std::nullopt, tr("Aceitar amizade"), message(MessageTag::row_first, person.id), "details-accept");
    case RelationshipKind::outgoing: return icon_title_row(assets::icon_send, tr("Pedido de amizade enviado"));
  }
  // Reached when the kind matches none of the cases above; the profile then shows no friendship
  // line.
  return std::nullopt;
}

Element profile_block(const Channel& c, const UserProfile& person, const Facts& f, float width) {
  tk::Column<ChatMessage> column;
  column.spacing(1).width(Length::fill());
  // The filling space between the two pushes the options button to the far edge, whatever the
  // length of the name.
  column.push(tk::row<ChatMessage>({name_with_badge(person.display_name, name_size, std::nullopt), tk::space(Length::fill(), Length::shrink()),
                                    more_options(c, person, f, width)})
                  .align_items(Alignment::Center)
                  .width(Length::fill()));
  column.push(plain("@" + person.username + " · " + presence_label(f.presence), 13).style(&ui::muted_text_style));
  // The 7 px above belongs to the optional line, so no gap remains when friendship() has nothing
  // to show.
  if (auto element = friendship(person, f)) column.push(tk::container(std::move(*element)).padding({7, 0, 0, 0}));
  return tk::container(Element(column)).width(Length::fill()).padding({8, 18, 0, 18});
}

// One text size is worked out for the four labels together, so the tiles match. In a 300 px panel
// the rows have 300 - 2 - 28 = 270 px; less three gaps of 6 that is 252, or 63 px for each tile.
// The label's room within that is divided by the text growth, because the window enlarges the text
// again when it draws it.
Element action_tiles(const Channel& c, const Facts& f, float width) {
  // The mute tile takes a short label of its own where a language's usual word is too long for a tile.
  const std::vector<std::string> labels{tr("Ligar"), tr("Vídeo"),
                                        f.muted ? i18n::tr_with_context("painel|Reativar") : i18n::tr_with_context("painel|Silenciar"),
                                        tr("Buscar")};
  // The labels fit as the window draws them: a larger text takes a smaller size and taller tiles.
  const float size = fitted_size(labels, 11.5f, tile_label_room((row_width(width) - 3 * tile_gap) / 4) / f.grown);
  // The tiles take their labels by position, so the order of the list above must follow the order
  // of the tiles. The mute tile's icon shows what pressing will do, as its label does.
  return tk::container(Element(tk::row<ChatMessage>({details_action_tile(assets::icon_phone, labels[0], call_start_message(c.id, false), size, "details-call", f.grown),
                                                     details_action_tile(assets::icon_video, labels[1], call_start_message(c.id, true), size, "details-video", f.grown),
                                                     details_action_tile(f.muted ? assets::icon_bell : assets::icon_bell_off, labels[2],
                                                                         message(MessageTag::set_conversation_mute, c.id), size, "details-mute", f.grown),
                                                     details_action_tile(assets::icon_search, labels[3],
                                                                         message(MessageTag::find_bar, FindBarMessage{}), size, "details-search", f.grown)})
                                   .spacing(tile_gap)
                                   .width(Length::fill())))
      .width(Length::fill())
      .padding({14, inset, 4, inset});
}

Element tab_bar(const ChatState& s, float width) {
  tk::Row<ChatMessage> row;
  row.width(Length::fill());
  const std::vector<std::string> labels{tr("Detalhes"), tr("Mídia"), tr("Fixadas")};
  // The room for one label in a 300 px panel is (270 - 6) / 3 = 88 px for the tab, less 8 px on
  // both sides, which leaves 72. The longest label sets the size for the three.
  const float size = fitted_size(labels, 13, (row_width(width) - 2 * tab_bar_padding) / 3 - 2 * tab_side_padding);
  // The index is at once the position of the label, the value compared with details_tab, the
  // content of the message and the end of the element's id. Moving a tab in the list changes what
  // all of these mean.
  for (std::uint8_t tab_index = 0; tab_index < 3; ++tab_index)
    row.push(tk::container(Element(tk::button(Element(tk::container(Element(details_row_label(labels[tab_index], size)))
                                                          .width(Length::fill())
                                                          .height(Length::fixed(tab_height))
                                                          .center()
                                                          .clip(true)))
                                       .width(Length::fill())
                                       .height(Length::fixed(tab_height))
                                       .padding({0, tab_side_padding})
                                       .style(ui::tab_button_style(s.details_tab == tab_index))
                                       .on_press(message(MessageTag::set_side_panel, tab_index))))
                 .id("details-tab-" + std::to_string(tab_index))
                 .width(Length::fill()));
  return tk::container(Element(tk::container(Element(row)).width(Length::fill()).padding(tab_bar_padding).style(&ui::plain_card_style)))
      .width(Length::fill())
      .padding({10, inset, 4, inset});
}

Element footer(const UserProfile& person, const Facts& f, float width) {
  const std::vector<std::string> labels{f.blocked ? tr("Desbloquear") : tr("Bloquear"), tr("Denunciar")};
  // Both buttons share one size, taken from half the row: in a 300 px panel, (270 - 8) / 2 = 131
  // px before the button's own allowance is taken off. As with the tiles, the result is divided by
  // the text growth.
  const float size = fitted_size(labels, 13, danger_label_room((row_width(width) - footer_gap) / 2) / f.grown);
  return tk::container(Element(tk::row<ChatMessage>({details_danger_button(assets::icon_ban, labels[0], block_message(person, f.blocked), size),
                                                     details_danger_button(assets::icon_flag, labels[1],
                                                                           people_message(PeopleMessage::Kind::open_report, person), size)})
                                   .spacing(footer_gap)
                                   .width(Length::fill())))
      .width(Length::fill())
      .padding({12, inset});
}

}  // namespace

// Finds the person, gathers the facts and then stacks the sections from the banner down to the
// footer. The conversation is expected to be a direct one: the first recipient other than the
// signed-in user is taken as the person.
Element details_panel_view(const ChatState& s, const Channel& c, float width) {
  auto other = std::find_if(c.recipients.begin(), c.recipients.end(), [&](const UserProfile& u) { return u.id != s.own_user.id; });
  // With nobody else in the conversation there is no profile to draw, and the iterator must not be
  // read. The empty card keeps the panel's width and id.
  if (other == c.recipients.end()) return side_panel_card(tk::space(), width, "details-panel");
  const UserProfile& person = *other;
  const Facts f = facts_of(s, c, person);
  // Only the content of the tab scrolls. It fills the height the fixed sections leave, so the tabs
  // stay above it and the footer remains at the bottom of the panel however long the content is.
  Element content = tk::scrollable(details_tab_content(s, c.id, person, width))
                        .scrollbar(thin_scrollbar)
                        .width(Length::fill())
                        .height(Length::fill());
  Element column = tk::column<ChatMessage>({header(s, person, f.presence), profile_block(c, person, f, width), action_tiles(c, f, width), tab_bar(s, width),
                                            std::move(content), ui::hairline_divider<ChatMessage>(), footer(person, f, width)})
                       .width(Length::fill())
                       .height(Length::fill());
  return side_panel_card(std::move(column), width, "details-panel");
}

}  // namespace tegul::chat::views
