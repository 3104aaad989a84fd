/*
 * Builds the dock of tiles from the chat state and holds no state of its own. The view turns each
 * server into a small model of what its tile shows, hashes the models, and builds tiles from them
 * inside nested lazy elements, so an unchanged hash spares the work below it. One numbering runs
 * through it all: 0 is the home tile, 1 to n the servers and n + 1 the add tile; the hover rows
 * and hover messages use it too. Whatever a tile newly reads from the state must also enter the
 * keys, or the rail goes on showing the old value.
 */
#include "screens/chat/views/rail/rail.hpp"

#include <algorithm>
#include <limits>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "settings/display.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/tooltip.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/logo.hpp"
#include "ui/mark_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/panel_styles.hpp"
#include "ui/row_button_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float tile_base = 46;
constexpr float magnification = 0.18f;
// Both spacings give the same 60 px from tile to tile: a still tile is 46 + 8 wide plus 6, a hover
// box is 66 wide less 6. Changing one alone makes the row shift when motion is switched on or off.
constexpr float spacing_still = 6;
constexpr float spacing_animated = -6;
// Wide enough for a fully magnified tile: at a hover value of 1 the tile is 46 * 1.18 = 54.28 px,
// and its ring adds 8, giving 62.28.
constexpr float hover_box_width = 66;
constexpr float hover_box_height = 64;
constexpr float dock_height = 66;
constexpr float dock_max_width = 900;
constexpr float separator_height = 30;
constexpr float badge_side = 18;
constexpr float marker_width = 18;
constexpr float marker_height = 3;
constexpr float tile_radius = 14;
// The 1 px line and its 4 px on either side, as separator() lays them out; row_width() relies on
// the two agreeing.
constexpr float separator_width = 1 + 2 * 4;
// Both paddings are also subtracted in bar_room_of(), so a change here moves the point at which
// the rail starts to scroll.
constexpr tk::Padding outer_padding{0, 16, 8, 16};
constexpr tk::Padding dock_padding{5, 18, 1, 18};
// Where the tiles do not all fit, the rail shows its scrollbar under them
// and grows by the bar and a gap, so the markers stay clear of it.
constexpr float scrollbar_width = 4;
constexpr float scrollbar_gap = 3;

// How wide the row of tiles is: the home tile, the servers and the add
// tile between the two separators.
float row_width(std::size_t servers, bool animate) {
  // The row has n + 4 items, the n + 2 tiles and two separators, hence n + 3 gaps. With 10 servers
  // and no animation that is 12 * 54 + 18 + 13 * 6 = 744 px; animated it is 12 * 66 + 18 - 13 * 6
  // = 732 px. Hover values play no part, so the scrollbar does not come and go as tiles grow.
  const auto tiles = static_cast<float>(servers + 2);
  const float gaps = static_cast<float>(servers + 3) * (animate ? spacing_animated : spacing_still);
  return tiles * (animate ? hover_box_width : tile_base + 8) + 2 * separator_width + gaps;
}

// What wrapped() needs to know of a tile's place: its number in the rail, its current side without
// the ring, and whether it sits in a fixed hover box.
struct Tile {
  std::int64_t index = 0;
  float size = tile_base;
  bool animate = false;
};

// The hover rows may be fewer than the tiles, for instance none at all; a tile without a row keeps
// its base size. A value of 0.5 gives 46 * 1.09 = 50.14 px.
float tile_size(const ChatState& s, std::size_t index, bool animate) {
  const auto& rows = s.server_rail_hover.rows;
  if (!animate || index >= rows.size()) return tile_base;
  return tile_base * (1.0f + magnification * rows[index].value);
}

// Counts are summed wide and stop at the largest 32-bit value; counts the
// user chose to hide are left out, as the rows leave them out.
std::uint32_t saturated(std::uint64_t sum) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

// Goes through the conversations and looks up each one's count, so unread entries of server
// channels never reach the home badge.
std::uint32_t home_unread(const ChatState& s) {
  std::uint64_t sum = 0;
  for (const Channel& c : s.conversations) {
    if (s.hide_unread_ids.contains(c.id)) continue;
    if (auto it = s.unread.find(c.id); it != s.unread.end()) sum += it->second.count;
  }
  return saturated(sum);
}

// The unread counts of every server's channels, in one pass over them.
IdMap<std::uint64_t> server_unread_sums(const ChatState& s) {
  IdMap<std::uint64_t> sums;
  // Entries that carry no server are skipped here. The sums stay 64 bits wide and are cut to 32
  // only when a tile asks for its count.
  for (const auto& [channel, entry] : s.unread)
    if (entry.server && !s.hide_unread_ids.contains(channel)) sums[*entry.server] += entry.count;
  return sums;
}

// Hiding a server silences its badge even when its channels have counts of their own; a server
// missing from the sums has nothing unread.
std::uint32_t server_unread(const ChatState& s, const IdMap<std::uint64_t>& sums, const Id& server) {
  if (s.hide_unread_ids.contains(server)) return 0;
  auto it = sums.find(server);
  return it == sums.end() ? 0 : saturated(it->second);
}

// The server whose channel list holds the call's channel.
std::optional<Id> server_in_call(const ChatState& s) {
  // Without a call, or when no server lists the call's channel, no tile gets the call badge.
  if (!s.call_ui) return std::nullopt;
  const auto listing = server_listing(s, s.call_ui->channel);
  if (!listing) return std::nullopt;
  return listing->first;
}

// Lays the decoration over the tile in a layer of the same size, aligned to a corner, so a badge
// never changes the tile's measure or moves its neighbours.
Element boxed(Element tile, float side, Element decoration, Alignment x, Alignment y) {
  Element corner = tk::container(std::move(decoration)).width(Length::fill()).height(Length::fill()).align_x(x).align_y(y);
  return tk::stack<ChatMessage>({std::move(tile), std::move(corner)}).width(Length::fixed(side)).height(Length::fixed(side));
}

// The tile in its ring, its badges, its name above it and its marker below.
Element wrapped(Element tile, const Tile& t, bool selected, std::uint32_t unread, bool call,
                std::string name, std::optional<ChatMessage> right_press) {
  // The ring takes 4 px on each side, so a 46 px tile is framed at 54. The badges are placed
  // against this outer side and thus sit on the ring's corners.
  const float side = t.size + 8;
  Element framed = tk::container(std::move(tile))
                       .width(Length::fixed(side))
                       .height(Length::fixed(side))
                       .padding(4)
                       .style(ui::selection_ring_style(selected));
  if (unread > 0) framed = boxed(std::move(framed), side, count_pill_99(unread), Alignment::End, Alignment::Start);
  if (call) {
    Element badge = tk::container(Element(icon(assets::icon_volume, 10)))
                        .width(Length::fixed(badge_side))
                        .height(Length::fixed(badge_side))
                        .center()
                        .style(&ui::online_dot_style);
    framed = boxed(std::move(framed), side, std::move(badge), Alignment::Start, Alignment::End);
  }
  Element bubble = tk::container(Element(plain(std::move(name), 12))).padding({4, 9}).style(&ui::tooltip_box_style);
  Element with_tip = tk::tooltip(std::move(framed), std::move(bubble), tk::TooltipPosition::Above).style(&tk::style::transparent);
  // The marker takes its 3 px whether or not the tile is selected; only its style changes, so
  // selecting a tile does not move it.
  Element marker = tk::container(Element(tk::space()))
                       .width(Length::fixed(marker_width))
                       .height(Length::fixed(marker_height))
                       .style(ui::accent_chip_style(selected));
  Element labelled = tk::column<ChatMessage>({std::move(with_tip), std::move(marker)}).spacing(1).align_items(Alignment::Center);
  // The box keeps its size while the tile inside grows from the bottom centre. The neighbours stay
  // put, and the pointer area around the box does not change under the pointer.
  if (t.animate) {
    labelled = tk::container(std::move(labelled))
                   .width(Length::fixed(hover_box_width))
                   .height(Length::fixed(hover_box_height))
                   .align_x(Alignment::Center)
                   .align_y(Alignment::End);
  }
  // Entering and leaving both report through the same message tag; the value made by rail_left()
  // tells a departure from an arrival and still carries the tile's number.
  auto area = tk::mouse_area(std::move(labelled))
                  .on_enter(message(MessageTag::rail_hover, t.index))
                  .on_exit(message(MessageTag::rail_hover, rail_left(t.index)));
  if (right_press) area.on_right_press(std::move(*right_press));
  return area;
}

Element separator() {
  Element line = tk::container(Element(tk::space()))
                     .width(Length::fixed(1))
                     .height(Length::fixed(separator_height))
                     .style(&ui::divider_fill_style);
  // The row aligns its items at the bottom, so the 16 px below lift the line: its middle is 16 +
  // 15 = 31 px up, level with the middle of a tile at rest, 3 + 1 + 54 / 2 = 31.
  return tk::container(std::move(line)).padding({0, 4, 16, 4});
}

Element home_tile(const ChatState& s, const Tile& t) {
  Element logo = ui::logo_image(settings::icon_collection_in_use(), t.size);
  Element button = tk::button(std::move(logo)).padding(0).style(&tk::style::text_button).on_press(message(MessageTag::open_home));
  // The count is left out while the home side is open, as server_tile_model() does for the
  // selected server.
  return wrapped(std::move(button), t, s.home_selected, s.home_selected ? 0 : home_unread(s), false, tr("Início"),
                 std::nullopt);
}

// Everything a server's tile shows; with hundreds of servers each tile is
// kept from frame to frame until one of these changes.
struct ServerTile {
  Id id;
  std::string name;
  themes::ImageHandle icon;
  Tile tile;
  bool selected = false;
  std::uint32_t unread = 0;
  bool call = false;

  // Every field has to be in this hash, because the tile is built again only when it changes. The
  // size is among them, so a tile being magnified is rebuilt at each step while those at rest are
  // kept. A server without an icon adds 0 in the icon's place.
  std::uint64_t key() const {
    RowKey k;
    k.add(id).add(name).add(icon ? icon->id : 0).add(tile.index).add(tile.size).add(tile.animate);
    return k.add(selected).add(unread).add(call).value();
  }
};

}  // namespace

// Positions count servers from 0, whereas Tile::index counts from 1 because the home tile comes
// first; build_server_tile() subtracts 1 for that reason.
std::string server_tile_id(std::size_t position) { return "server-tile-" + std::to_string(position); }

namespace {

// Reads nothing but the model, never the chat state, so ServerTile::key() is enough to decide
// whether its result still holds.
Element build_server_tile(const ServerTile& m) {
  const Tile& t = m.tile;
  Element content;
  if (m.icon) {
    content = tk::image(toolkit_image(m.icon))
                  .width(Length::fixed(t.size))
                  .height(Length::fixed(t.size))
                  .content_fit(tk::ContentFit::Cover)
                  .border_radius(tk::Radius(tile_radius));
  } else {
    content = tk::container(Element(label(name_initials(m.name), 15, true).center()))
                  .width(Length::fill())
                  .height(Length::fill())
                  .center();
  }
  // The tone comes from the low three bits of one byte of the id, so it is one of 0 to 7 and stays
  // with the server through renames and reordering; a byte of 45 gives 45 & 7 = 5.
  Element button = tk::button(std::move(content))
                       .width(Length::fixed(t.size))
                       .height(Length::fixed(t.size))
                       .padding(0)
                       .style(ui::tone_button_style(m.id.bytes[15] & 7))
                       .on_press(message(MessageTag::select_server, m.id));
  Element tile = tk::container(std::move(button)).id(server_tile_id(static_cast<std::size_t>(t.index - 1)));
  return wrapped(std::move(tile), t, m.selected, m.unread, m.call, m.name,
                 message(MessageTag::server_menu, BoolId{true, m.id}));
}

ServerTile server_tile_model(const ChatState& s, const records::Guild& g, const Tile& t, const IdMap<std::uint64_t>& sums,
                             const std::optional<Id>& call) {
  ServerTile m;
  m.id = g.id;
  m.name = g.name;
  if (auto it = s.server_icon_images.find(g.id); it != s.server_icon_images.end()) m.icon = it->second.image;
  m.tile = t;
  // A server can remain recorded as selected while the home side is open; its tile is then not
  // marked, and its unread count shows again.
  m.selected = !s.home_selected && s.selected_server == g.id;
  m.unread = m.selected ? 0 : server_unread(s, sums, g.id);
  // An empty call equals no id, so no extra test is needed.
  m.call = call == g.id;
  return m;
}

// Drawn in its active style for as long as the join dialog exists.
Element add_tile(const ChatState& s, const Tile& t) {
  Element glyph = tk::container(Element(icon(assets::icon_plus, 20).center()))
                      .id("rail-add")
                      .width(Length::fill())
                      .height(Length::fill())
                      .center();
  Element button = tk::button(std::move(glyph))
                       .width(Length::fixed(t.size))
                       .height(Length::fixed(t.size))
                       .padding(0)
                       .style(ui::rail_add_style(s.join_dialog.has_value()))
                       .on_press(message(MessageTag::default_server_name));
  return wrapped(std::move(button), t, false, 0, false, tr("Criar ou entrar num servidor"), std::nullopt);
}

// Whether the tiles scroll in a left column of that width: the room the
// strip keeps for its scrollbar.
float bar_room_of(const ChatState& s, float width, bool animate) {
  // With a 400 px column the dock is 368 px and its inside 332. Three still servers need 324 and
  // fit; four need 384, so the rail scrolls and gets 4 + 3 = 7 px more height. The half pixel of
  // slack keeps rounding from calling up a scrollbar for a row that just fits.
  const float dock_width = std::min(width - outer_padding.horizontal(), dock_max_width);
  const bool scrolls = row_width(s.servers.size(), animate) > dock_width - dock_padding.horizontal() + 0.5f;
  return scrolls ? scrollbar_width + scrollbar_gap : 0;
}

// What the row of tiles reads: the revisions of the servers, their icons
// and the unread counts, the selection, the call, the tiles' sizes, which
// costs nothing per server.
std::uint64_t tiles_key(const ChatState& s, const std::optional<Id>& call, bool animate, float bar_room) {
  RowKey read_key;
  read_key.add(s.servers.revision()).add(s.server_icon_images.revision()).add(s.unread.revision());
  read_key.add(s.hide_unread_ids.revision()).add(s.conversations.revision());
  // Whether a server is selected is hashed apart from its id, so that no selection and an id of
  // zeros give different keys; the call below is treated likewise.
  read_key.add(s.home_selected).add(s.selected_server.has_value()).add(s.selected_server.value_or(Id{}));
  read_key.add(call.has_value()).add(call.value_or(Id{})).add(s.join_dialog.has_value());
  read_key.add(animate).add(bar_room).add(settings::icon_collection_in_use()).add(i18n::current_language());
  // Without animation tile_size() ignores the hover values, so hashing them would only cause
  // rebuilding for nothing.
  if (animate)
    for (const RailRow& row : s.server_rail_hover.rows) read_key.add(row.value);
  return read_key.value();
}

}  // namespace

// Takes the motion setting, the call and the bar room exactly as server_rail_view() does. The two
// must be changed together, or a caller that compares keys would keep an outdated rail.
std::uint64_t server_rail_key(const ChatState& s, float width) {
  const bool animate = settings::motion_allowed();
  return RowKey().add(width).add(tiles_key(s, server_in_call(s), animate, bar_room_of(s, width, animate))).value();
}

Element server_rail_view(const ChatState& s, float width) {
  const bool animate = settings::motion_allowed();
  const float bar_room = bar_room_of(s, width, animate);
  const bool scrolls = bar_room > 0;
  // The row is kept first by what it reads; when that moves, by the tiles'
  // models, so that with hundreds of servers only a tile that changed is
  // built again.
  const std::optional<Id> call = server_in_call(s);
  // These closures hold the state by reference, so it has to be alive whenever they run.
  Element tiles_row = tk::lazy(tiles_key(s, call, animate, bar_room), [&s, call, animate, bar_room] {
    // Summed once for the whole row; summing inside the loop would go through every unread entry
    // again for each server.
    const IdMap<std::uint64_t> sums = server_unread_sums(s);
    std::vector<ServerTile> tiles;
    tiles.reserve(s.servers.size());
    RowKey row_key;
    for (std::size_t i = 0; i < s.servers.size(); ++i) {
      const std::int64_t index = static_cast<std::int64_t>(i) + 1;
      tiles.push_back(server_tile_model(s, s.servers[i], {index, tile_size(s, i + 1, animate), animate}, sums, call));
      row_key.add(tiles.back().key());
    }
    const Tile home{0, tile_size(s, 0, animate), animate};
    // With three servers the home tile is 0, the servers are 1 to 3 and the add tile is 4,
    // matching the order of the hover rows.
    const std::size_t add = s.servers.size() + 1;
    const Tile plus{static_cast<std::int64_t>(add), tile_size(s, add, animate), animate};
    // What the home and add tiles show besides their place.
    const std::uint32_t home_count = s.home_selected ? 0 : home_unread(s);
    row_key.add(home.size).add(plus.size).add(animate).add(s.home_selected).add(home_count).add(s.join_dialog.has_value());
    row_key.add(bar_room);
    // The home logo depends on the icon collection, and the tooltips of the home and add tiles on
    // the language; no tile model carries either.
    row_key.add(settings::icon_collection_in_use()).add(i18n::current_language());
    return tk::lazy(row_key.value(), [&s, tiles = std::move(tiles), home, plus, animate, bar_room] {
      tk::Row<ChatMessage> row;
      row.spacing(animate ? spacing_animated : spacing_still).align_items(Alignment::End).padding({0, 0, bar_room, 0});
      row.push("home", home_tile(s, home));
      row.push(separator());
      // The element key comes from the server's id rather than its position, so a tile keeps its
      // identity when servers are reordered. The inner closure owns a copy of the model and does
      // not depend on the vector.
      for (const ServerTile& m : tiles) row.push(tk::ElementKey(RowKey().add(m.id).value()), tk::lazy(m.key(), [m] { return build_server_tile(m); }));
      row.push(separator());
      row.push("add", add_tile(s, plus));
      return Element(row);
    });
  });

  const tk::Scrollbar bar = scrolls ? tk::Scrollbar{scrollbar_width, 0, scrollbar_width} : tk::Scrollbar{0, 0, 0};
  Element strip = tk::scrollable(std::move(tiles_row)).id(server_rail_strip_id).direction(tk::ScrollDirection::Horizontal).horizontal_scrollbar(bar);
  tk::Padding padding = dock_padding;
  // The hover boxes are already 64 px high; with the 5 px on top and 1 below they would need 70 of
  // the dock's 66.
  if (animate) padding.top = 0;
  Element dock = tk::container(std::move(strip))
                     .id("server-rail")
                     .height(Length::fixed(dock_height + bar_room))
                     .max_width(dock_max_width)
                     .padding(padding)
                     .align_y(Alignment::End)
                     .style(&ui::glass_card_style);
  return tk::container(std::move(dock)).width(Length::fill()).padding(outer_padding).center_x();
}

}  // namespace tegul::chat::views
