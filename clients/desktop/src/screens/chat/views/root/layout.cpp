#include "screens/chat/views/root/layout.hpp"

#include <algorithm>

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

constexpr float sidebar_width = 302;
constexpr float column_gap = 12;
constexpr float edge_gap = 12;

Element conversation_area(const ChatState& state, float width) {
  return tk::container(conversation_view(state, width, true))
      .id("conversation-pane")
      .width(Length::fill())
      .height(Length::fill())
      .style(&ui::glass_chat_panel_style);
}

Element left_column(const ChatState& state) {
  return tk::column<ChatMessage>({sidebar_view(state, sidebar_width), server_rail_view(state)})
      .width(Length::fixed(sidebar_width))
      .height(Length::fill());
}

}  // namespace

Element top_bar_view(const ChatState& state) { return switcher_box_view(state); }

Element main_layout_view(const ChatState& state, float width, float) {
  Element panes = tk::row<ChatMessage>({left_column(state), conversation_area(state, std::max(width - sidebar_width - column_gap - 2 * edge_gap, 0.0f))})
                      .spacing(column_gap)
                      .width(Length::fill())
                      .height(Length::fill());
  Element body = tk::container(std::move(panes))
                     .width(Length::fill())
                     .height(Length::fill())
                     .padding({0, edge_gap, edge_gap, edge_gap});
  return tk::container(Element(tk::column<ChatMessage>({top_bar_view(state), std::move(body)})))
      .width(Length::fill())
      .height(Length::fill())
      .style(&ui::page_background_style);
}

}  // namespace tegul::chat::views
