#pragma once
// The dialog kit of the chat screen: a card with its heading, the body and
// footer layout of confirmations, the title row with its close button and
// the footer buttons. Dialogs build on these and never style themselves;
// every text they are given is already translated.

#include <optional>
#include <string>
#include <vector>

#include "screens/chat/views/common.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/text_input.hpp"

namespace tegul::chat::views {

// The small line above a dialog's body: a glyph and a label, in the accent
// colour or, for a danger dialog, in red.
struct DialogHeading {
  std::string label;
  char32_t glyph = 0;
  bool danger = false;
};

// The card of the width, the heading over the body.
Element dialog_card(const DialogHeading& heading, Element body, float width);
// What a card holds, as it holds it: given less room than it needs, the card
// keeps its frame and this scrolls inside it, its bar thin in the card's side.
Element card_content(Element content);
// A card whose body column (given its spacing and padding here) is followed,
// under a divider, by a footer: the extra element at the left and the
// buttons 10 px apart at the right.
Element dialog_with_actions(const DialogHeading& heading, tk::Column<ChatMessage> body, Element extra,
                            std::vector<Element> buttons, float width);
// The same with the hint (12.5 px, muted) as the footer's extra element.
Element confirm_dialog(const DialogHeading& heading, tk::Column<ChatMessage> body, std::optional<std::string> hint,
                       std::vector<Element> buttons, float width);

// The dialog's title with a 34 px close button at its end.
Element dialog_title_row(std::string title, ChatMessage close);
// The same with the 30 px close button of the small danger confirmations.
Element compact_dialog_title_row(std::string title, ChatMessage close);
// A dialog's explanation: 14 px, line height 1.45, muted.
Element dialog_paragraph(std::string text);
// The same at a size of its own (a hint below a title).
Element dialog_paragraph(std::string text, float size);

// A text field at 14 px in a well box of the height, 12 px in from its edges,
// with the count of what it holds at the box's foot. The field reaches down
// to the box's padding, so a press anywhere in the box types into it; its
// line stays at the top and the count lies over its foot. The box keeps its
// height at every text size: a larger text's line takes from the reach.
Element counted_text_box(tk::TextInput<ChatMessage> field, std::string count, float height, std::uint16_t text_scale);

// A footer button, 38 px high: an optional glyph and the label, red for
// danger, else in the accent; disabled without a message.
Element action_button(std::optional<char32_t> glyph, std::string label, std::optional<ChatMessage> message,
                      bool danger);
// The neutral footer button with its label; "Cancelar" for cancel_button.
Element secondary_action_button(std::string label, ChatMessage message);
Element cancel_button(ChatMessage message);

}  // namespace tegul::chat::views
