#pragma once
// Small leaf builders many chat views share: unread counters, key caps,
// captions and notes, the "Grupo" tag, the radio and check-box marks, the
// quotation bar and a plain rounded bar. None handles input: the row or
// button around a mark carries the message. Callers pass translated texts.

#include <cstdint>
#include <string>

#include "screens/chat/views/common.hpp"
#include "tk/color.hpp"

namespace tegul::chat::views {

// The count below 10, else "9+": bold 11 px on the counter pill.
Element count_pill_9(std::uint64_t count);
// The count below 100, else "99+": bold 11 px on the accent pill.
Element count_pill_99(std::uint32_t count);
// The same in `text_muted` on a grey pill: a muted conversation's count.
Element count_pill_99_muted(std::uint32_t count);
// The same at 10.5 px on the counter pill: the sidebar's and the filter chips'.
Element count_pill_small(std::uint32_t count);

// A key such as "Ctrl K" on a key cap.
Element shortcut_keycap(const std::string& key);
// Captions over lists: of a card's sections, of the sidebar and of the switcher.
Element section_caption(std::string text);
Element sidebar_section_caption(std::string text);
Element switcher_section_caption(std::string text);
Element switcher_hint_text(const std::string& text);
Element muted_note(const std::string& text);
// "Grupo" on a small chip.
Element group_tag();

// An 18 px ring, with an accent dot inside when selected.
Element radio_indicator(bool selected);
// A 20 px box, filled with a check when checked.
Element checkbox_indicator(bool checked);
// The accent bar, 3 px wide and as high as what it stands beside.
Element quote_bar();
// A pill (a dot when square) of the size in the colour.
Element rounded_bar(float width, float height, tk::Color color);

}  // namespace tegul::chat::views
