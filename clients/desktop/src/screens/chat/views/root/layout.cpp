#include "screens/chat/views/root/layout.hpp"

#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

#include "screens/chat/columns.hpp"
#include "screens/chat/views/call/dock.hpp"
#include "screens/chat/views/call/panel.hpp"
#include "screens/chat/views/conversation/pane.hpp"
#include "screens/chat/views/conversation/top_bar.hpp"
#include "screens/chat/views/people/side_panel.hpp"
#include "screens/chat/views/rail/rail.hpp"
#include "screens/chat/views/sidebar/sidebar.hpp"
#include "settings/display.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stowable.hpp"
#include "ui/card_styles.hpp"
#include "ui/panel_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Length;

constexpr float column_gap = 12;
constexpr float edge_gap = 12;

// The conversation pane, `width` wide.
Element conversation_area(const ChatState& state, float width, float height) {
  return tk::container(call_layout_pane_view(state, width, height))
      .id("conversation-pane")
      .width(Length::fill())
      .height(Length::fill())
      .style(&ui::glass_chat_panel_style);
}

// The sidebar over the rail. Kept by what both read while each has a key
// (a message arriving in the open conversation leaves it as it was), else
// built afresh on every view, in the same place in the tree. The hovered
// channel touches it, also when the screen around it is kept and touched,
// so the channel list reads its own key again and builds the entries the
// hover left and lit.
Element left_column(const ChatState& state, float width) {
  const auto key = [&state, width]() -> std::optional<std::uint64_t> {
    const std::optional<std::uint64_t> side = sidebar_key(state, width);
    if (!side) return std::nullopt;
    return RowKey().add(*side).add(server_rail_key(state, width)).add(display_key()).value();
  };
  const auto touch = [&state] {
    return RowKey().add(state.drop_hover.has_value()).add(state.drop_hover.value_or(Id{})).value();
  };
  auto column = lazy_by_key(key, [&state, width] {
    return tk::column<ChatMessage>({sidebar_view(state, width), server_rail_view(state, width)})
        .width(Length::fixed(width))
        .height(Length::fill());
  });
  column.touch(touch()).retouch(touch);
  return column.width(Length::fixed(width)).height(Length::fill());
}

}  // namespace

Element top_bar_view(const ChatState& state) { return switcher_box_view(state); }

Element main_layout_view(const ChatState& state, float width, float height) {
  const float left = left_column_width(width);
  // The side panel shows only where the conversation keeps its room beside it.
  std::optional<Element> panel;
  const float panel_width = side_panel_width(width);
  if (side_panel_room(width)) panel = members_panel_view(state, panel_width);
  const float taken = left + column_gap + 2 * edge_gap + (panel ? panel_width + column_gap : 0.0f);
  const float pane = std::max(width - taken, 0.0f);
  // The panel keeps its place in the tree while it is hidden (its rows,
  // their layouts and drawings wait for its return), so the gap before it
  // goes with it.
  std::optional<Element> beside;
  if (panel)
    beside = tk::container(std::move(*panel))
                 .width(Length::fixed(panel_width + column_gap))
                 .height(Length::fill())
                 .padding({0, 0, 0, column_gap});
  tk::Row<ChatMessage> conversation;
  conversation.width(Length::fill()).height(Length::fill());
  conversation.push(conversation_area(state, pane, height));
  conversation.push(tk::stowable(std::move(beside)));
  tk::Row<ChatMessage> panes;
  panes.spacing(column_gap).width(Length::fill()).height(Length::fill());
  panes.push(left_column(state, left));
  panes.push(Element(conversation));
  Element body = tk::container(Element(panes))
                     .width(Length::fill())
                     .height(Length::fill())
                     .padding({0, edge_gap, edge_gap, edge_gap});
  tk::Column<ChatMessage> column;
  column.push(top_bar_view(state));
  column.push(std::move(body));
  if (auto dock = call_dock_view(state, width)) column.push(std::move(*dock));
  return tk::container(Element(column))
      .width(Length::fill())
      .height(Length::fill())
      .style(&ui::page_background_style);
}

}  // namespace tegul::chat::views
