#include "screens/chat/views/kit/backdrop.hpp"

#include "tk/widget/container.hpp"
#include "tk/widget/focus_scope.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/opaque.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/mark_styles.hpp"

namespace tegul::chat::views {

using tk::Length;

// How far a card keeps from the window's edges when it would not fit: clear
// of the window's own buttons above and as far from the bottom, so that it
// stays centred.
constexpr tk::Padding card_margin{48, 16};

Element dialog_backdrop(Element dialog, ChatMessage close) {
  Element dim = tk::container(Element(tk::space(Length::fill(), Length::fill())))
                    .width(Length::fill())
                    .height(Length::fill())
                    .style(&ui::backdrop_style);
  Element card = tk::container(Element(tk::opaque(Element(tk::focus_scope(std::move(dialog))))))
                     .width(Length::fill())
                     .height(Length::fill())
                     .padding(card_margin)
                     .center();
  return tk::stack<ChatMessage>({tk::mouse_area(std::move(dim)).on_press(std::move(close)), std::move(card)})
      .width(Length::fill())
      .height(Length::fill());
}

Element jump_target_wrap(const ChatState& s, MessageId message, Element row) {
  return jump_target_wrap(s.scroll_target == message, s.highlighted_message == message, std::move(row));
}

Element jump_target_wrap(bool target, bool reached, Element row) {
  if (!reached && !target) return row;
  const Length height = row.widget().size().height.is_fill() ? Length::fill() : Length::shrink();
  return tk::container(std::move(row))
      .id("jump-target")
      .width(Length::fill())
      .height(height)
      .style(ui::jump_highlight_style(reached));
}

}  // namespace tegul::chat::views
