// The friends page of the home screen and the sidebar's friends tab.

#include <string>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/people/friends_page.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/texts.hpp"
#include "screens/chat/views/people/details_parts.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/anchored.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/palette.hpp"
#include "ui/panel_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using people::estimated_label_width;
using people::people_message;
using i18n::fill_placeholders;
using records::Relationship;
using records::RelationshipKind;
using records::UserProfile;
using tk::Alignment;
using tk::Length;

// Used twice, by the bar itself and by the container that friends_list_view puts around it; both
// need the same height.
constexpr float header_height = 60;
constexpr float add_button_height = 36;
// header_sides is the sum of the bar's left padding of 18 and right padding of 12 in header_bar. A
// change there has to be made here too, or header_needs goes wrong.
constexpr float header_gap = 12, header_sides = 30;
// pending_pill is the width set aside for the count beside "Pendentes".
constexpr float tab_padding_x = 11, tab_gap = 6, pending_pill = 22;
// With the glyph alone the button is 16 + 2 * 11 = 38 wide, close to its height of 36.
constexpr float add_glyph = 16, add_gap = 7, add_padding_x = 14, glyph_only_padding_x = 11;
constexpr float search_height = 36;
constexpr float page_avatar = 40;
constexpr float sidebar_avatar = 34;
constexpr float row_action_side = 36;
// Width at normal text size; friend_actions passes it through text_room together with the text
// scale.
constexpr float row_menu_width = 180;
constexpr float dimmed_alpha = 0.6f;

tk::TextStyle green(const tk::Theme&) { return {ui::success_green}; }
// Scales the alpha of the theme's own text colour, so dimmed names follow the theme in use.
tk::TextStyle dimmed_text(const tk::Theme& t) { return {ui::scale_alpha(ui::colors_of(t).text(), dimmed_alpha)}; }
tk::TextStyle dimmed_muted(const tk::Theme& t) { return {ui::scale_alpha(ui::colors_of(t).text_muted(), dimmed_alpha)}; }

// Fills the space it is given in both directions, so the list scrolls under the search box and the
// header, which stay in place.
Element scroll(Element content) {
  return tk::scrollable(std::move(content))
      .vertical_scrollbar(tk::Scrollbar{10, 0, 10})
      .width(Length::fill())
      .height(Length::fill());
}

// The tab's number serves twice: compared with s.friends_tab it marks the chosen tab, and the
// press sends it. The values of FriendsTab are therefore what the state holds. A count of 0 leaves
// the pill out.
Element tab_button(const ChatState& s, FriendsTab tab, std::string text, std::uint32_t count) {
  tk::Row<ChatMessage> row;
  row.spacing(6).align_items(Alignment::Center);
  row.push(label(std::move(text), 13, true).wrapping(tk::Wrapping::None));
  if (count > 0) row.push(count_pill_9(count));
  const auto index = static_cast<std::uint8_t>(tab);
  return tk::button(Element(row))
      .padding({5, tab_padding_x})
      .style(ui::pill_choice_button_style(s.friends_tab == index))
      .on_press(message(MessageTag::add_friend_tab, index));
}

// About how wide the header's title, tabs and add button are with their
// labels: the texts, and the paddings, gaps and glyphs around them.
float header_needs(const std::vector<std::string>& tabs, const std::string& add) {
  // The bar's row has four children (title, space, tabs, add button), hence three gaps.
  float needed = estimated_label_width(tr("Amigos"), 17) + 3 * header_gap + header_sides;
  // Counts a gap for each tab although four tabs have three gaps between them, so the sum errs on
  // the wide side by 6. "Online" adds 6 * 0.56 * 13 + 22 + 6, about 71.7.
  for (const std::string& tab : tabs) needed += estimated_label_width(tab, 13) + 2 * tab_padding_x + tab_gap;
  // Counted even when there are no requests, so the add button does not change its form when the
  // first one arrives.
  needed += pending_pill;
  // For "Adicionar amigo", 15 characters with the space, this adds 113.4 + 16 + 7 + 28 = 164.4.
  return needed + estimated_label_width(add, 13.5f) + add_glyph + add_gap + 2 * add_padding_x;
}

// Lays out the title, the tabs and the add button for a given width. The width only decides
// whether the add button shows its label; the tabs keep their labels in either case and scroll
// when they run out of room.
Element header_bar(const ChatState& s, float width) {
  // The tabs below pick their names by position, and header_needs measures the same strings, so
  // the estimate and the drawing cannot differ in their texts.
  const std::vector<std::string> names{tr("Online"), tr("Todos"), tr("Pendentes"), tr("Bloqueados")};
  Element tabs = tk::row<ChatMessage>({tab_button(s, FriendsTab::online, names[0], 0),
                                       tab_button(s, FriendsTab::all, names[1], 0),
                                       tab_button(s, FriendsTab::pending, names[2], incoming_request_count(s)),
                                       tab_button(s, FriendsTab::blocked, names[3], 0)})
                     .spacing(tab_gap)
                     .align_items(Alignment::Center);
  // Where the labels would not fit (a narrow pane, a long translation), the
  // add button keeps its glyph and tells its label in a tooltip.
  const std::string add_text = tr("Adicionar amigo");
  // Settled before the button is built, because the label, the side padding and the tooltip all
  // depend on it.
  const bool glyph_only = header_needs(names, add_text) > width;
  tk::Row<ChatMessage> add_row;
  add_row.spacing(add_gap).align_items(Alignment::Center);
  add_row.push(icon(assets::icon_user_plus, add_glyph));
  if (!glyph_only) add_row.push(label(add_text, 13.5f, true).wrapping(tk::Wrapping::None));
  // The button has no vertical padding, so this container of the same height is what centres the
  // glyph and the label.
  Element add_label = tk::container(Element(add_row)).height(Length::fixed(add_button_height)).center_y();
  Element add = tk::button(std::move(add_label))
                    .height(Length::fixed(add_button_height))
                    .padding({0, glyph_only ? glyph_only_padding_x : add_padding_x})
                    .style(ui::primary_button_style(8))
                    .on_press(message(MessageTag::add_friend_dialog, AddFriendMessage{AddFriendMessage::Kind::open, 0}));
  if (glyph_only) add = with_tooltip(std::move(add), add_text, true);
  // Wrapped last, so the id covers the button with or without its tooltip.
  add = tk::container(std::move(add)).id("friends-add");
  // Where even the glyph does not fit beside the tabs (the smallest window,
  // a long translation), the tabs give way and scroll: the add button stays
  // whole at the end of the bar.
  Element tab_strip = tk::scrollable(std::move(tabs)).direction(tk::ScrollDirection::Horizontal).scrollbar(tk::Scrollbar{0, 0, 0});
  // The free space sits between the title and the tabs, which keeps the tabs together with the add
  // button at the right end.
  Element row = tk::row<ChatMessage>({label(tr("Amigos"), 17, true), tk::horizontal_space(), std::move(tab_strip), std::move(add)})
                    .spacing(header_gap)
                    .align_items(Alignment::Center)
                    .width(Length::fill());
  return tk::container(std::move(row))
      .width(Length::fill())
      .height(Length::fixed(header_height))
      .padding({0, 12, 0, 18})
      .center_y();
}

Element soft_button(std::string text, ChatMessage press) {
  return tk::button(Element(label(std::move(text), 13, true)))
      .padding({7, 12})
      .style(ui::secondary_radius_button_style(8))
      .on_press(std::move(press));
}

// A glyph in a 36 px button with its label as the tip above it.
Element row_action(char32_t glyph, std::string tip, ChatMessage press, std::string id) {
  // The inner container fills the square button and centres the glyph; the padding of 0 leaves it
  // the whole 36 px.
  Element button = tk::button(Element(tk::container(Element(icon(glyph, 17))).width(Length::fill()).height(Length::fill()).center()))
                       .width(Length::fixed(row_action_side))
                       .height(Length::fixed(row_action_side))
                       .padding(0)
                       .style(ui::ghost_icon_button_style(false))
                       .on_press(std::move(press));
  return with_tooltip(tk::container(std::move(button)).id(std::move(id)), std::move(tip));
}

// Puts a message inside another one. A message cannot hold a second one by value, so the inner one
// is allocated and owned through the box. The wrapper keeps "Remover amigo" distinct from the bare
// row_second that the request rows send.
ChatMessage from_menu(ChatMessage inner) {
  return message(MessageTag::from_friend_menu, Boxed(std::make_unique<ChatMessage>(std::move(inner))));
}

// Wraps the press with from_menu itself, so callers pass the plain message; wrapping it beforehand
// would nest it twice.
Element menu_entry(char32_t glyph, std::string text, ChatMessage press) {
  Element row = tk::row<ChatMessage>({icon(glyph, 15).center(), label(std::move(text), 13, true)}).spacing(10).align_items(Alignment::Center);
  return tk::button(std::move(row)).width(Length::fill()).padding({9, 10}).style(ui::menu_item_button_style(true)).on_press(from_menu(std::move(press)));
}

// The buttons at the end of a friend's row. The state holds a single id for the open menu, so the
// card is built only for the row whose person it names, and opening another row's menu replaces
// it.
Element friend_actions(const ChatState& s, const UserProfile& who) {
  Element more = row_action(assets::icon_ellipsis, tr("Mais"), message(MessageTag::friend_menu, who.id), "friend-more-" + who.username);
  if (s.friend_menu == who.id) {
    // Larger text widens the card, so its entries keep their words whole.
    Element card = tk::container(Element(tk::column<ChatMessage>(
                                             {menu_entry(assets::icon_user_minus, tr("Remover amigo"), message(MessageTag::row_second, who.id)),
                                              menu_entry(assets::icon_ban, tr("Bloquear"), people_message(PeopleMessage::Kind::ask_block, who))})
                                             .spacing(2)
                                             .width(Length::fixed(text_room(s.prefs.text_scale, row_menu_width)))))
                       .padding(6)
                       .style(&ui::floating_menu_style);
    // Dismissing the card sends the same message, with the same id, as pressing "Mais".
    more = ui::anchored(std::move(more), std::move(card), true, true).on_dismiss(message(MessageTag::friend_menu, who.id));
  }
  return tk::row<ChatMessage>({row_action(assets::icon_message_square, tr("Mensagem"), message(MessageTag::message_user, who.id),
                                          "friend-message-" + who.username),
                               row_action(assets::icon_phone, tr("Ligar"), message(MessageTag::message_user, who.id), "friend-call-" + who.username),
                               std::move(more)})
      .spacing(6)
      .align_items(Alignment::Center);
}

// Fills the row's free width, which pushes whatever follows it to the right edge.
Element name_column(std::string name, Element second) {
  return tk::column<ChatMessage>({label(std::move(name), 15, true), std::move(second)}).spacing(1).width(Length::fill());
}

Element muted_line(std::string text) { return plain(std::move(text), 12.5f).style(&ui::muted_text_style); }

// One row of the page for a friend or a request. The avatar and the name are common to all kinds;
// the second line and the buttons start as empty spaces and are replaced according to the kind of
// relationship.
Element page_row(const ChatState& s, const Relationship& r) {
  const UserProfile& who = r.user;
  Element avatar = avatar_with_presence(avatar_view(who, page_avatar), page_avatar, ColourOf{}, user_presence(s, who.id));
  Element second = tk::space();
  Element actions = tk::space();
  switch (r.kind) {
    case RelationshipKind::friend_: {
      // No status is given, so the line is worked out from the state alone; the result also says
      // whether it is to be drawn green.
      PresenceLine line = presence_line_text(s, who.id, std::nullopt);
      second = plain(std::move(line.text), 12.5f).style(line.green ? tk::TextStyleFn(&green) : tk::TextStyleFn(&ui::muted_text_style));
      actions = friend_actions(s, who);
      break;
    }
    case RelationshipKind::incoming: {
      second = muted_line("@" + who.username);
      Element accept = tk::button(Element(label(tr("Aceitar"), 13, true)))
                           .padding({7, 12})
                           .style(ui::primary_button_style(8))
                           .on_press(message(MessageTag::row_first, who.id));
      // row_second is the tag for turning somebody away: it ignores a request here, cancels one
      // that was sent, and removes a friend from the menu. The message carries only the person's
      // id, so its handler has to find out which case applies.
      actions = tk::row<ChatMessage>({std::move(accept), row_action(assets::icon_x, tr("Ignorar"), message(MessageTag::row_second, who.id),
                                                               "friend-ignore-" + who.username)})
                    .spacing(8)
                    .align_items(Alignment::Center);
      break;
    }
    case RelationshipKind::outgoing:
      second = muted_line(tr("Pedido enviado"));
      actions = row_action(assets::icon_x, tr("Cancelar"), message(MessageTag::row_second, who.id), "friend-cancel-" + who.username);
      break;
  }
  Element row = tk::row<ChatMessage>({std::move(avatar), name_column(who.display_name, std::move(second)), std::move(actions)})
                    .spacing(12)
                    .align_items(Alignment::Center);
  return tk::container(std::move(row)).width(Length::fill()).padding({10, 4});
}

// Counts the entries of the section as it is shown, so three received requests read "Pedidos
// recebidos · 3".
std::string section_title(const FriendsSection& section) {
  const std::string n = std::to_string(section.entries.size());
  switch (section.kind) {
    case RelationshipKind::incoming: return fill_placeholders(tr("Pedidos recebidos · {n}"), {{"n", n}});
    case RelationshipKind::friend_: return fill_placeholders(tr("Amigos · {n}"), {{"n", n}});
    // Leaves the switch for the return below it, which also gives the function a value on every
    // path.
    case RelationshipKind::outgoing: break;
  }
  return fill_placeholders(tr("Pedidos enviados · {n}"), {{"n", n}});
}

// The field shows s.friend_search and sends each edit as a message, so the typed text lives in the
// state and survives a rebuild of the view.
Element search_area(const ChatState& s) {
  Element input = tk::text_input<ChatMessage>(tr("Buscar entre os amigos"), s.friend_search)
                      .on_input([](std::string text) { return message(MessageTag::friend_search, std::move(text)); })
                      .size(14)
                      .padding(0)
                      .width(Length::fill())
                      .style(&ui::bare_input_style);
  Element row = tk::row<ChatMessage>({icon(assets::icon_search, 15).style(&ui::muted_text_style), std::move(input)})
                    .spacing(8)
                    .align_items(Alignment::Center);
  // The text field is drawn bare; this container gives it the height, the side padding and the
  // background, with the glass glyph inside.
  Element box = tk::container(std::move(row))
                    .width(Length::fill())
                    .height(Length::fixed(search_height))
                    .padding({0, 12})
                    .center_y()
                    .style(&ui::card_well_style);
  return tk::container(std::move(box)).width(Length::fill()).padding({12, 18, 4, 18});
}

// The blocked tab does not come through here, as blocked_body has a text of its own; the default
// therefore serves the tab with all the friends.
std::string empty_text(FriendsTab tab) {
  switch (tab) {
    case FriendsTab::online: return tr("Nenhum amigo online agora.");
    case FriendsTab::pending: return tr("Nenhum pedido pendente.");
    default: return tr("Você ainda não tem amigos. Use \"Adicionar amigo\" para começar.");
  }
}

// Blocked people come from a list of their own, s.blocked_users, and have neither a presence mark
// nor sections. The search box is left out too.
Element blocked_body(const ChatState& s) {
  if (s.blocked_users.empty()) return empty_state_text(tr("Ninguém bloqueado."));
  tk::Column<ChatMessage> list;
  list.padding({10, 16}).width(Length::fill());
  for (const UserProfile& who : s.blocked_users) {
    Element row = tk::row<ChatMessage>({avatar_view(who, page_avatar), name_column(who.display_name, muted_line("@" + who.username)),
                                        soft_button(tr("Desbloquear"), people_message(PeopleMessage::Kind::unblock, who))})
                      .spacing(12)
                      .align_items(Alignment::Center);
    // Rows are pushed under the person's id, while the dividers between them go in without a key;
    // a divider also follows the last row.
    list.push(who.id.to_string(), tk::container(std::move(row)).width(Length::fill()).padding({10, 4}));
    list.push(ui::hairline_divider<ChatMessage>());
  }
  return scroll(Element(list));
}

// Builds the body for the tabs other than the blocked one, from the sections that
// friends_page_sections gives for the state.
Element people_body(const ChatState& s) {
  const std::vector<FriendsSection> sections = friends_page_sections(s);
  // The search box stays above the empty text, so a search that is already typed can still be
  // changed or cleared.
  if (sections.empty())
    return tk::column<ChatMessage>({search_area(s), empty_state_text(empty_text(static_cast<FriendsTab>(s.friends_tab)))})
        .width(Length::fill())
        .height(Length::fill());
  tk::Column<ChatMessage> list;
  list.padding({4, 16}).width(Length::fill());
  for (const FriendsSection& section : sections) {
    list.push(tk::container(Element(label(section_title(section), 12, true).style(&ui::muted_text_style))).padding({14, 2, 6, 2}));
    // The entries are pointers to relationships, so the objects they point to must stay in place
    // while the rows are built.
    for (const Relationship* r : section.entries) {
      list.push(r->user.id.to_string(), page_row(s, *r));
      list.push(ui::hairline_divider<ChatMessage>());
    }
  }
  return tk::column<ChatMessage>({search_area(s), scroll(Element(list))}).width(Length::fill()).height(Length::fill());
}

// A caption of the sidebar's list, with "Ver" when it leads somewhere.
Element notice_with_view_button(std::string text, std::optional<ChatMessage> view) {
  // The caption fills the row, so a "Ver" button, when there is one, stands at the right end.
  tk::Row<ChatMessage> row;
  row.align_items(Alignment::Center).width(Length::fill());
  row.push(label(std::move(text), 12, true).style(&ui::muted_text_style).width(Length::fill()));
  if (view)
    row.push(tk::button(Element(plain(tr("Ver"), 12))).padding(0).style(ui::link_button_style(true)).on_press(std::move(*view)));
  return tk::container(Element(row)).width(Length::fill()).padding({12, 12, 6, 12});
}

// One person in the sidebar. A given `status` replaces nothing in the presence mark on the avatar,
// but it goes into the second line's text and keeps the row from being dimmed.
Element sidebar_person_row(const ChatState& s, const UserProfile& who, std::optional<std::string> status) {
  const std::uint8_t presence = user_presence(s, who.id);
  // Has to be worked out before the next line, which moves `status` away; a later test of it could
  // not be relied on.
  const bool dimmed = presence == 0 && !status;
  PresenceLine line = presence_line_text(s, who.id, std::move(status));
  tk::TextStyleFn line_style = line.green ? tk::TextStyleFn(&green) : tk::TextStyleFn(&ui::muted_text_style);
  // Comes after the choice between green and muted, so dimming wins over both.
  if (dimmed) line_style = &dimmed_muted;
  Element names = tk::column<ChatMessage>({label(who.display_name, 14, true).style(dimmed ? tk::TextStyleFn(&dimmed_text) : tk::TextStyleFn(&ui::body_text_style)),
                                           plain(std::move(line.text), 12).style(line_style)})
                      .spacing(1);
  Element row = tk::row<ChatMessage>({avatar_with_presence(avatar_view(who, sidebar_avatar), sidebar_avatar, ColourOf{}, presence), std::move(names)})
                    .spacing(10)
                    .align_items(Alignment::Center);
  // Uses on_press_bounds where the other buttons here use on_press, because the card is to open
  // beside this row.
  Element button = tk::button(std::move(row))
                       .width(Length::fill())
                       .padding({6, 10})
                       .style(ui::list_row_button_style(false))
                       .on_press_bounds(open_card_beside(who));
  // The id is made from the username, so it tells the people of the sidebar apart.
  return tk::container(std::move(button)).id("sidebar-person-" + who.username).width(Length::fill());
}

}  // namespace

// Puts the header and a divider over the body of the chosen tab. The body takes the height that is
// left and scrolls by itself, so the header stays in view.
Element friends_list_view(const ChatState& s) {
  Element body = s.friends_tab == static_cast<std::uint8_t>(FriendsTab::blocked) ? blocked_body(s) : people_body(s);
  // The bar needs its real width to decide on the add button's label, so it is built from a
  // callback that receives the size. The callback keeps a pointer to the state, not a copy: the
  // state has to outlive the returned element.
  Element header = tk::responsive<ChatMessage>([state = &s](tk::Size size) { return header_bar(*state, size.width); });
  return tk::container(Element(tk::column<ChatMessage>({tk::container(std::move(header)).width(Length::fill()).height(Length::fixed(header_height)),
                                                        ui::hairline_divider<ChatMessage>(), std::move(body)})
                                   .width(Length::fill())
                                   .height(Length::fill())))
      .id("friends-page")
      .width(Length::fill())
      .height(Length::fill());
}

// Shows requests first, then the people online, then those offline; a part without people is left
// out together with its caption. There is no scrolling here, only a column as tall as its rows.
Element sidebar_friends(const ChatState& s) {
  // Holds lists of pointers to profiles and must stay alive until the loops below are done, since
  // the second one also points at its members.
  const SidebarFriends lists = sidebar_friends_lists(s);
  tk::Column<ChatMessage> column;
  column.width(Length::fill());
  if (!lists.requests.empty()) {
    // "Ver" sends the number of the pending tab, the same message that a press on that tab sends.
    column.push(notice_with_view_button(fill_placeholders(tr("Pedidos · {n}"), {{"n", std::to_string(lists.requests.size())}}),
                                        message(MessageTag::add_friend_tab, static_cast<std::uint8_t>(FriendsTab::pending))));
    // The fixed status means these rows are not dimmed, even when the person is offline.
    for (const UserProfile* who : lists.requests) column.push(sidebar_person_row(s, *who, tr("quer ser seu amigo")));
  }
  // Each pair ties a list to its caption, and the order of the pairs is the order on screen.
  for (const auto& [part, title] : {std::pair{&lists.online, tr("Online")}, std::pair{&lists.offline, tr("Offline")}}) {
    if (part->empty()) continue;
    // The two escaped bytes are the UTF-8 form of the middle dot, so three people give "Online ·
    // 3". These captions lead nowhere and get no button.
    column.push(notice_with_view_button(title + " \xC2\xB7 " + std::to_string(part->size()), std::nullopt));
    // Without a status, a person whose presence is 0 is drawn dimmed.
    for (const UserProfile* who : *part) column.push(sidebar_person_row(s, *who, std::nullopt));
  }
  return column;
}

}  // namespace tegul::chat::views
