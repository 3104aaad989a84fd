// The quick switcher: a search card over the screen that jumps to a server,
// a channel, a conversation, a friend or a loaded message as the user types.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/servers/switcher.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "screens/chat/views/servers/pieces.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/admin_styles.hpp"
#include "ui/palette.hpp"
#include "ui/card_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = SwitcherTarget::Kind;

// Builds the switcher's card anew from the chat state: the open switcher's record supplies the
// query, the filter and the selected place, and these decide what the search field, the chips and
// the list show. Nothing is kept here; typing, chips and rows send messages, and the next build
// shows what came of them. Rows are tied to the record by their position alone: one index goes
// into a row's press message, its selected look and its scroll id, so the rows must stay in the
// order switcher_results gives them.
constexpr float card_width = 660;
constexpr float card_max_height = 560;
constexpr float card_top = 90;
constexpr float header_height = 50;
constexpr float header_radius = 14;
constexpr float tile_side = 36;
constexpr float scrollbar_width = 4;

const ChatMessage close_switcher = message(MessageTag::close_switcher);

// The field shows the query held in the record and sends each edit back as a message, so its text
// changes through the state. Enter sends no index: which result opens depends on the selection in
// the record.
Element header(const Switcher& sw) {
  Element input = tk::text_input<ChatMessage>(tr("Buscar pessoas, conversas, servidores, canais ou mensagens"), sw.query)
                      .id("switcher-input")
                      .size(16)
                      .padding(0)
                      .width(Length::fill())
                      .style(&ui::bare_input_style)
                      .on_input([](std::string text) { return message(MessageTag::switcher_query, std::move(text)); })
                      .on_submit(message(MessageTag::switcher_pick_selected));
  Element row = tk::row<ChatMessage>({icon(assets::icon_search, 18).style(&ui::muted_text_style), std::move(input),
                                      shortcut_keycap("Esc")})
                    .spacing(12)
                    .align_items(Alignment::Center);
  return tk::container(std::move(row))
      .width(Length::fill())
      .height(Length::fixed(header_height))
      .padding({0, 14})
      .center_y()
      .style(ui::accent_input_box_style(header_radius));
}

Element tabs(const Switcher& sw) {
  // A name's place is the value of its filter: the loop sends i and compares it with sw.filter, so
  // "Conversas" is lit when sw.filter is 2. Moving a name here changes which filter it stands for.
  static constexpr std::array<const char*, 6> names{"Tudo", "Pessoas", "Conversas", "Servidores", "Canais", "Mensagens"};
  tk::Row<ChatMessage> row;
  row.spacing(6).wrap(6);
  for (std::uint8_t i = 0; i < names.size(); ++i) {
    row.push(tk::button(Element(label(tr(names[i]), 13, true)))
                 .padding({4, 10})
                 .style(ui::selectable_chip_button_style(sw.filter == i))
                 .on_press(message(MessageTag::switcher_filter, i)));
  }
  return row;
}

Element glyph_tile(char32_t glyph) {
  return tk::container(Element(icon(glyph, 17).style(&ui::muted_text_style)))
      .width(Length::fixed(tile_side))
      .height(Length::fixed(tile_side))
      .center()
      .style(&ui::card_well_style);
}

// The pointer leads into s.conversations and lasts as long as that list stays unchanged; null when
// the id is not listed.
const Channel* conversation_of(const ChatState& s, const Id& id) {
  auto it = std::find_if(s.conversations.begin(), s.conversations.end(), [&](const Channel& c) { return c.id == id; });
  return it == s.conversations.end() ? nullptr : &*it;
}

// The other person of a direct conversation; none for a group.
const UserProfile* direct_peer(const ChatState& s, const Channel& c) {
  if (c.channel_type == records::ChannelType::group) return nullptr;
  // Takes the first recipient who is not the own user. When the recipients hold nobody else the
  // result is null too, and leading() then draws the same tile as for a group.
  auto it = std::find_if(c.recipients.begin(), c.recipients.end(), [&](const UserProfile& u) { return u.id != s.own_user.id; });
  return it == c.recipients.end() ? nullptr : &*it;
}

// A person's avatar with the dot of their presence, ringed in the card's
// colour; its box is as wide as the other rows' tiles, so the titles line up.
Element avatar_with_dot(const ChatState& s, const UserProfile& person) {
  // 36 - 3 = 33: the picture gives up a little of the tile's side to the ring around it.
  constexpr float side = tile_side - 3;
  return avatar_with_presence(avatar_view(person, side), side,
                              [](const tk::Theme& theme) { return ui::colors_of(theme).panel(); },
                              user_presence(s, person.id));
}

Element leading(const ChatState& s, const SwitcherResult& r) {
  const Id& id = r.target.id;
  switch (r.target.kind) {
    // The low three bits of the id's byte 15 pick one of eight tile looks, 0 to 7, so the same
    // server gets the same tile on each build. A byte of 45 gives 45 & 7 = 5.
    case Kind::server: return identity_tile(Element(label(name_initials(r.title), 13, true)), id.bytes[15] & 7);
    case Kind::channel: return glyph_tile(assets::icon_hash);
    case Kind::conversation:
    case Kind::message: {
      const Channel* c = conversation_of(s, id);
      // A message's target id is looked up as a conversation's. When it is not among the
      // conversations the row gets the channel sign, while a conversation that is not listed still
      // gets a tile chosen from its id.
      if (!c) return r.target.kind == Kind::message ? glyph_tile(assets::icon_hash) : identity_tile(Element(icon(assets::icon_users, 17)), id.bytes[15] & 7);
      if (const UserProfile* peer = direct_peer(s, *c)) {
        // A message row shows the person's plain avatar at the full tile size; the presence dot is
        // left to conversations and friends.
        return r.target.kind == Kind::message ? avatar_view(*peer, tile_side) : avatar_with_dot(s, *peer);
      }
      return identity_tile(Element(icon(assets::icon_users, 17)), id.bytes[15] & 7);
    }
    case Kind::friend_: {
      auto it = std::find_if(s.relationships.begin(), s.relationships.end(),
                             [&](const records::Relationship& f) { return f.user.id == id; });
      // A friend who is not in the relationships has no profile to draw, so a generic person sign
      // fills the tile.
      if (it != s.relationships.end()) return avatar_with_dot(s, it->user);
      return glyph_tile(assets::icon_user);
    }
  }
  return glyph_tile(assets::icon_hash);
}

std::string main_line(const SwitcherResult& r) {
  if (r.target.kind == Kind::channel) {
    // The channel's title is cut at the first separator: "Casa › # geral" becomes "#geral". A
    // title without the separator is kept whole behind the "#". Both find and size count bytes, so
    // the arrow, which takes several, is skipped whole.
    static constexpr std::string_view separator = " \u203a # ";
    const std::size_t at = r.title.find(separator);
    return "#" + (at == std::string::npos ? r.title : r.title.substr(at + separator.size()));
  }
  if (r.target.kind == Kind::conversation) {
    // The view moves past each leading "@ " without copying, so "@ Ana" gives "Ana"; the text is
    // copied once, on return.
    std::string_view t = r.title;
    while (t.starts_with("@ ")) t.remove_prefix(2);
    return std::string(t);
  }
  return r.title;
}

Element result_row(const ChatState& s, const SwitcherResult& r, std::int64_t index, bool selected) {
  Element lines = tk::column<ChatMessage>({label(main_line(r), 14.5f, true),
                                           plain(r.subtitle, 12.5f).elide().style(&ui::muted_text_style)})
                      .spacing(1)
                      .width(Length::fill());
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center);
  // The inner row fills the width and so pushes the Enter key's sign to the right edge. The sign
  // stands on the selected row alone, since that is the one Enter opens.
  row.push(tk::row<ChatMessage>({leading(s, r), std::move(lines)}).spacing(12).align_items(Alignment::Center).width(Length::fill()));
  if (selected) row.push(shortcut_keycap("↵"));
  return tk::button(Element(row))
      .width(Length::fill())
      .padding({8, 10})
      .style(ui::switcher_item_button_style(selected))
      .on_press(message(MessageTag::switcher_pick_row, index));
}

Element result_list(const ChatState& s, const Switcher& sw) {
  const std::vector<SwitcherResult> results = switcher_results(s, sw);
  tk::Column<ChatMessage> column;
  column.spacing(2).width(Length::fill());
  // With no results the plain column is returned without the scrolling list, so switcher_list_id
  // names nothing on the screen then.
  if (results.empty()) {
    column.push(tk::container(Element(plain(tr("Nada encontrado."), 13).style(&ui::muted_text_style))).padding({10, 4}));
    return column;
  }
  // The flag puts the second caption over the first message alone, which suits a list whose
  // messages come last and together. With three places and two messages, row 0 gets "Ir para" and
  // row 3 gets the message count; when row 0 is a message, "Ir para" is left out.
  bool messages_captioned = false;
  for (std::size_t i = 0; i < results.size(); ++i) {
    std::optional<Element> caption;
    if (i == 0 && results[i].target.kind != Kind::message) caption = switcher_section_caption(tr("Ir para"));
    if (results[i].target.kind == Kind::message && !messages_captioned) {
      messages_captioned = true;
      const std::string q = to_lower(trim(sw.query));
      // The number comes from a search of its own with the trimmed, lower-case query, not from
      // counting rows, so it may differ from the number of message rows listed. The flag above
      // keeps this search to once per build.
      const std::size_t total = switcher_message_search(s, q).size();
      caption = switcher_section_caption(i18n::fill_placeholders(tr("Mensagens · {n}"), {{"n", total}}));
    }
    // The index is signed to match sw.selected and the row messages; a selection outside the list
    // lights no row.
    const auto index = static_cast<std::int64_t>(i);
    Element row = result_row(s, results[i], index, index == sw.selected);
    // A caption goes with the row under it, so that a row brought into view
    // by the arrows shows its caption too.
    if (caption) row = tk::column<ChatMessage>({std::move(*caption), std::move(row)}).spacing(2).width(Length::fill());
    column.push(tk::container(std::move(row)).id(switcher_row_id(index)).width(Length::fill()));
  }
  const tk::Scrollbar bar{scrollbar_width, 0, scrollbar_width};
  // The list asks for the height of its rows, and the bound comes from the card's max_height in
  // switcher_layer.
  return tk::scrollable(Element(column)).id(switcher_list_id).vertical_scrollbar(bar).width(Length::fill()).height(Length::shrink());
}

Element footer() {
  return tk::row<ChatMessage>({shortcut_keycap("↑"), shortcut_keycap("↓"), switcher_hint_text(tr("escolher")),
                               shortcut_keycap("↵"), switcher_hint_text(tr("abrir")), shortcut_keycap("Esc"),
                               switcher_hint_text(tr("fechar"))})
      .spacing(6)
      .align_items(Alignment::Center);
}

}  // namespace

// Index 3 gives "switcher-row-3". The id names a place, not a result, so after a new query it can
// belong to another result.
std::string switcher_row_id(std::int64_t index) { return "switcher-row-" + std::to_string(index); }

std::optional<Element> switcher_layer(const ChatState& s) {
  // Null means there is no open switcher to draw, so the reference below is taken after the check.
  const Switcher* switcher = layer_record(s, LayerKind::switcher, s.switcher);
  if (!switcher) return std::nullopt;
  const Switcher& sw = *switcher;
  Element column =
      tk::column<ChatMessage>({header(sw), tabs(sw), result_list(s, sw), footer()}).spacing(12).width(Length::fill());
  Element card = tk::container(std::move(column))
                     .id("quick-switcher")
                     .width(Length::fixed(card_width))
                     .max_height(card_max_height)
                     .padding(16)
                     .style(&ui::floating_menu_style);
  return modal_frame(s, LayerKind::switcher, std::move(card), close_switcher,
                     ModalPlacement::top_center(card_top));
}

}  // namespace tegul::chat::views
