#include "screens/chat/views/sidebar/sidebar.hpp"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/columns.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/pieces/rows.hpp"
#include "screens/chat/views/sidebar/channel_entry.hpp"
#include "screens/chat/views/sidebar/conversations.hpp"
#include "screens/chat/views/sidebar/server_header.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "ui/container_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/panel_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using records::ChannelType;
using tk::Alignment;
using tk::Length;

constexpr float home_header_height = 60;
constexpr float end_zone_height = 48;
constexpr float scrollbar_width = 4;
constexpr std::uint8_t friends_tab = 1;
// The channel list is kept in runs of this many entries.
constexpr std::size_t channels_per_run = 32;

Element scroll(Element content) {
  const tk::Scrollbar bar{scrollbar_width, 0, scrollbar_width};
  return tk::scrollable(std::move(content)).vertical_scrollbar(bar).width(Length::fill()).height(Length::fill());
}

bool manages_channels(const ChatState& s, const Id& server) {
  return is_guild_owner(s, server, records::role_permission::manage_channels);
}

Element sidebar_tabs(const ChatState& s) {
  const std::uint32_t incoming = static_cast<std::uint32_t>(
      std::count_if(s.relationships.begin(), s.relationships.end(),
                    [](const records::Relationship& r) { return r.kind == records::RelationshipKind::incoming; }));
  Element row = tk::row<ChatMessage>({tab_with_count(s.sidebar_tab, tr("Conversas"), 0, 0),
                                      tab_with_count(s.sidebar_tab, tr("Amigos"), friends_tab, incoming)})
                    .spacing(2)
                    .width(Length::fill());
  return tk::container(std::move(row)).width(Length::fill()).padding(3).style(&ui::plain_card_style);
}

// Beside the title in the narrowest sidebar the button's label has some
// 70 px: where a language's "Novo grupo" is longer, the header has a shorter
// one of its own. Larger text needs a sidebar as much wider; in a narrower
// one the button keeps its glyph, the label in its tooltip.
Element home_header(const ChatState& s, float width) {
  const ChatMessage open = message(MessageTag::group_dialog_first, std::uint8_t{0});
  Element button = width >= text_room(s.prefs.text_scale, left_column_min)
                       ? sidebar_row_button(assets::icon_plus, i18n::tr_with_context("início|Novo grupo"), open)
                       : sidebar_glyph_button(assets::icon_plus, tr("Novo grupo"), open);
  Element row = tk::row<ChatMessage>({label(tr("Início"), 16.5f, true), tk::horizontal_space(),
                                      tk::container(std::move(button)).id("home-new-group")})
                    .align_items(Alignment::Center)
                    .width(Length::fill());
  return tk::container(std::move(row))
      .width(Length::fill())
      .height(Length::fixed(home_header_height))
      .padding({0, 12, 0, 18})
      .center_y();
}

Element home_side(const ChatState& s, float width) {
  Element header = tk::column<ChatMessage>({home_header(s, width), ui::hairline_divider<ChatMessage>()});
  if (s.sidebar_tab == friends_tab) {
    Element block = tk::column<ChatMessage>({sidebar_tabs(s), scroll(sidebar_friends(s))})
                        .spacing(10)
                        .height(Length::fill());
    return tk::column<ChatMessage>({std::move(header), tk::container(std::move(block)).padding(12).height(Length::fill())})
        .height(Length::fill());
  }
  tk::Column<ChatMessage> tabs;
  tabs.spacing(12).width(Length::fill());
  tabs.push(sidebar_tabs(s));
  if (!s.conversations.empty()) tabs.push(conversation_filter_chips_view(s));
  return tk::column<ChatMessage>({std::move(header), tk::container(Element(tabs)).padding({12, 12, 0, 12}),
                                  scroll(conversation_list_view(s, s.utc_now()))})
      .spacing(2)
      .height(Length::fill());
}

Element end_zone(const ChatState& s) {
  const bool moving = s.channel_drag && s.channel_drag->moved;
  tk::Column<ChatMessage> zone;
  zone.width(Length::fill());
  if (moving && s.channel_drag->state == 1) zone.push(drop_marker_line());
  const std::string hint = moving ? tr("Solte aqui para deixar no fim, fora das categorias") : std::string();
  zone.push(tk::mouse_area(Element(tk::container(Element(plain(hint, 12).style(&ui::muted_text_style)))
                                       .width(Length::fill())
                                       .height(Length::fixed(end_zone_height))
                                       .padding(10)))
                .on_enter(message(MessageTag::drag_to_end)));
  return zone;
}

Element create_channel_button() {
  Element row = tk::row<ChatMessage>({icon(assets::icon_plus, 15), label(tr("Criar canal"), 13.5f, true)})
                    .spacing(8)
                    .align_items(Alignment::Center);
  return tk::button(std::move(row))
      .width(Length::fill())
      .padding({8, 10})
      .style(ui::menu_row_button_style(false))
      .on_press(message(MessageTag::new_channel, NewChannel{0, std::nullopt}));
}

// The channel entries of a server: each entry kept through its own key, each
// run of entries (a category and what it holds, cut into runs of at most
// channels_per_run) through the keys of its entries, and the whole list
// through the keys of all of them, so that a server of hundreds of channels
// is not built or laid out again while none of them changed, and an entry
// that cannot be kept (a voice room with people in it) costs its own run.
Element channel_entries(const ChatState& s, const Id& server, bool manager) {
  // By id, looked up when built: a kept run or entry may be built again
  // (the memo check) after the lists moved to other storage.
  struct Entry {
    Id channel;
    bool child;
    std::optional<std::uint64_t> key;
  };
  struct Run {
    std::size_t from = 0, to = 0;
    RowKey key;
    bool keyed = true;
  };
  auto entries = std::make_shared<std::vector<Entry>>();
  std::vector<Run> runs;
  RowKey list_key;
  if (auto tree = channel_tree(s, server)) {
    const std::vector<Channel>& list = s.server_channels.at(server);
    entries->reserve(tree->size());
    for (const ChannelTreeRow& row : *tree) {
      const Channel& c = list[row.at];
      if (row.in_category && c.parent_id && s.collapsed_categories.contains(*c.parent_id) && s.open_conversation != c.id)
        continue;
      const std::optional<std::uint64_t> key = channel_entry_key(s, c, row.in_category, manager);
      // A run starts at each category, and after as many entries as a run holds.
      const bool category = c.channel_type == ChannelType::category;
      if (runs.empty() || category || runs.back().to - runs.back().from == channels_per_run)
        runs.push_back({entries->size(), entries->size(), {}, true});
      Run& run = runs.back();
      ++run.to;
      if (key) run.key.add(c.id).add(*key);
      else run.keyed = false;
      entries->push_back({c.id, row.in_category, key});
    }
  }
  for (const Run& run : runs) list_key.add(run.keyed).add(run.key.value());
  // Kept whole only when every run is, and no drag (which the end zone
  // shows) is under way; a run or list not kept is built each time, in the
  // same place.
  const bool all_keyed = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.keyed; }) && !s.channel_drag;
  const auto build = [&s, entries, runs = std::move(runs), manager] {
    tk::Column<ChatMessage> channels;
    channels.width(Length::fill());
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const Run& run = runs[r];
      const auto build_run = [&s, entries, from = run.from, to = run.to, manager] {
        tk::Column<ChatMessage> column;
        column.width(Length::fill());
        for (std::size_t i = from; i < to; ++i) {
          const Entry& e = (*entries)[i];
          const auto build_entry = [&s, channel = e.channel, child = e.child, manager] {
            const auto listing = server_listing(s, channel);
            return listing ? channel_entry_view(s, *listing->second, child, manager) : Element(tk::space());
          };
          const tk::ElementKey id(RowKey().add(e.channel).value());
          if (e.key) {
            column.push(id, Element(tk::lazy(*e.key, build_entry).width(Length::fill())));
          } else {
            column.push(id, build_entry());
          }
        }
        return Element(column);
      };
      // Known by its first entry, so that runs keep their trees when others come or go.
      const tk::ElementKey id(RowKey().add(std::string_view("run")).add((*entries)[run.from].channel).value());
      channels.push(id, Element(lazy_while(run.keyed, run.key.value(), build_run).width(Length::fill())));
    }
    if (manager) {
      channels.push(create_channel_button());
      channels.push(end_zone(s));
    }
    return Element(tk::container(Element(channels)).width(Length::fill()).padding({2, 8, 10, 8}));
  };
  return lazy_while(all_keyed, list_key.add(manager).add(i18n::current_language()).value(), build)
      .width(Length::fill());
}

// The list as a whole is kept by a key that costs nothing per channel
// (channel_list_key); when that key moves, the entries' own keys tell which
// parts to build again. The key is read again when the screen around the
// list is kept and touched by a new hovered channel, so the list builds the
// entry the hover left and the one it lit.
Element channel_list(const ChatState& s, const records::Guild& server) {
  // Without a key (a menu open, a drag under way) the list is built afresh.
  return lazy_by_key([&s, server = server.id] { return channel_list_key(s, server, manages_channels(s, server)); },
                     [&s, server = server.id] { return channel_entries(s, server, manages_channels(s, server)); })
      .width(Length::fill());
}

Element server_side(const ChatState& s, float width) {
  tk::Column<ChatMessage> side;
  side.height(Length::fill());
  const records::Guild* server = selected_guild(s);
  if (server) side.push(server_header_view(s, *server, width));
  side.push(ui::hairline_divider<ChatMessage>());
  if (server) {
    side.push(scroll(channel_list(s, *server)));
  } else {
    tk::Column<ChatMessage> channels;
    channels.width(Length::fill());
    side.push(scroll(tk::container(Element(channels)).width(Length::fill()).padding({2, 8, 10, 8})));
  }
  return side;
}

}  // namespace

std::optional<std::uint64_t> sidebar_key(const ChatState& s, float width) {
  if (s.home_selected) return std::nullopt;
  RowKey key;
  key.add(width).add(i18n::current_language()).add(s.prefs.text_scale);
  key.add(s.selected_server.has_value()).add(s.selected_server.value_or(Id{}));
  if (const records::Guild* server = selected_guild(s)) {
    const auto header = server_header_key(s, *server, width);
    const auto list = channel_list_key(s, server->id, manages_channels(s, server->id), false);
    if (!header || !list) return std::nullopt;
    key.add(s.servers.revision()).add(*header).add(*list);
  }
  return key.value();
}

Element sidebar_view(const ChatState& s, float width) {
  Element side = s.home_selected ? home_side(s, width) : server_side(s, width);
  return tk::container(std::move(side))
      .id("sidebar")
      .width(Length::fixed(width))
      .height(Length::fill())
      .clip(true)
      .style(&ui::glass_panel_style);
}

}  // namespace tegul::chat::views
