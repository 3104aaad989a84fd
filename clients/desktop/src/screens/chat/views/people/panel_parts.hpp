#pragma once
// What the side panels beside the conversation share: the card they sit in,
// their header with its caption buttons, the small headings of their lists,
// the owner's crown and the member row of the server and group lists, built
// from a small model of everything it shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"
#include "tk/widget/scrollable.hpp"

namespace tegul::chat::views::people {

// The scroll bar of the member lists: rail and handle 4 px wide.
inline constexpr tk::Scrollbar thin_scrollbar{4, 0, 4};

// The card of a side panel: `width` wide, filling the height, in the glass
// panel look.
Element side_panel_card(Element content, float width, std::string id);
// A panel's header: the title (17 px bold) filling the width, then the
// buttons 2 px apart, in a row 60 px high.
Element panel_header(std::string title, std::vector<Element> buttons);
// A 34 px glyph button with its label in a tooltip below it; lit while
// `highlighted`.
Element caption_button(char32_t glyph, std::string label, ChatMessage press, bool highlighted, std::string id = {});
// A list heading: 12 px bold, muted, padded 14/8/6/8.
Element panel_heading(std::string text);
// The owner's mark: a crown 1.15 × size wide and size high, "Dono" in a tooltip.
Element owner_badge(float size);
// A small glyph button (28 × 28) that closes a call panel.
Element panel_close_button(ChatMessage press, std::string id);

// The side of a member row's picture, which its model's picture is fetched for.
inline constexpr float member_row_avatar = 34;

// Everything a member row shows.
struct MemberRowModel {
  UserProfile person;  // sent when the row is pressed
  UserProfile shown;   // whose picture the row shows
  themes::ImageHandle picture;
  std::string name;
  std::string status;
  std::uint8_t presence = 0;
  bool green = false;   // the status is a voice room
  bool dimmed = false;  // name and status at half strength
  bool owner = false;
  friend bool operator==(const MemberRowModel&, const MemberRowModel&) = default;
};
// The row: the 34 px picture with the presence dot, the name over the
// status line, the crown of the owner; pressing opens the person's card.
Element member_row(const MemberRowModel& model);
// The same, kept while the model stays the same.
Element kept_member_row(MemberRowModel model);

}  // namespace tegul::chat::views::people
