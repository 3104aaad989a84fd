#include "screens/chat/views/root/layout.hpp"

#include <algorithm>

#include "screens/chat/views/call/dock.hpp"
#include "screens/chat/views/call/panel.hpp"
#include "screens/chat/views/conversation/pane.hpp"
#include "screens/chat/views/conversation/top_bar.hpp"
#include "screens/chat/views/rail/rail.hpp"
#include "screens/chat/views/sidebar/sidebar.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/card_styles.hpp"
#include "ui/panel_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Length;

constexpr float left_column_share = 0.25f;
constexpr float left_column_min = 224;
constexpr float left_column_max = 300;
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

// A quarter of the window, between 224 and 300 px.
float left_column_width(float window_width) {
  return std::clamp(left_column_share * window_width, left_column_min, left_column_max);
}

Element left_column(const ChatState& state, float width) {
  return tk::column<ChatMessage>({sidebar_view(state, width), server_rail_view(state)})
      .width(Length::fixed(width))
      .height(Length::fill());
}

}  // namespace

Element top_bar_view(const ChatState& state) { return switcher_box_view(state); }

Element main_layout_view(const ChatState& state, float width, float height) {
  const float left = left_column_width(width);
  const float pane = std::max(width - left - column_gap - 2 * edge_gap, 0.0f);
  Element panes = tk::row<ChatMessage>({left_column(state, left), conversation_area(state, pane, height)})
                      .spacing(column_gap)
                      .width(Length::fill())
                      .height(Length::fill());
  Element body = tk::container(std::move(panes))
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
