/*
 * Builds the pieces that the panels beside the conversation are put together from: the card, its
 * header and buttons, list headings, the owner's crown and the member rows. The functions keep no
 * state; they turn their arguments into elements, and a press goes out as the message the caller
 * gave or, for a member row, as the opening of that person's card. A member row is drawn wholly
 * from its model, which is what lets the kept variant reuse a row until the model changes.
 */
#include "screens/chat/views/people/panel_parts.hpp"

#include <utility>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/canvas.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/tooltip.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/palette.hpp"
#include "ui/panel_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/side_panel_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views::people {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float header_height = 60;
constexpr float caption_side = 34;
constexpr float close_side = 28;
constexpr float owner_mark = 14;
constexpr float crown_aspect = 1.15f;

// The bubble draws its own box, so the tooltip around it is made transparent; otherwise a second
// background could show behind it.
Element tip(Element control, std::string text, tk::TooltipPosition where) {
  Element bubble = tk::container(Element(plain(std::move(text), 12))).padding({4, 8}).style(&ui::tooltip_box_style);
  return tk::tooltip(std::move(control), std::move(bubble), where).style(&tk::style::transparent);
}

}  // namespace

// The 1 px padding holds the content just inside the card's edge, and clipping cuts off whatever
// would run past it.
Element side_panel_card(Element content, float width, std::string id) {
  return tk::container(std::move(content))
      .id(std::move(id))
      .width(Length::fixed(width))
      .height(Length::fill())
      .padding(1)
      .clip(true)
      .style(&ui::glass_panel_style);
}

Element panel_header(std::string title, std::vector<Element> buttons) {
  tk::Row<ChatMessage> row;
  row.spacing(2).align_items(Alignment::Center).width(Length::fill());
  // One line; where the buttons leave it too little room (larger text, a
  // long count), it ends in "…" before them.
  row.push(label(std::move(title), 17, true).width(Length::fill()).wrapping(tk::Wrapping::None).elide());
  // Without buttons the title has 18 px on both sides. With them the right side drops to 10,
  // because an 18 px glyph centred in a 34 px caption button already has 8 px around it: 10 + 8
  // puts the last glyph 18 px from the edge, like the title on the left.
  const bool bare = buttons.empty();
  for (Element& b : buttons) row.push(std::move(b));
  return tk::container(Element(row))
      .width(Length::fill())
      .height(Length::fixed(header_height))
      .padding({0, bare ? 18.0f : 10.0f, 0, 18})
      .center_y();
}

// The glyph's container fills the button so that it is centred in the whole square. The outermost
// container is there to carry the id, around button and tooltip together.
Element caption_button(char32_t glyph, std::string text, ChatMessage press, bool highlighted, std::string id) {
  Element face = tk::container(Element(icon(glyph, 18))).width(Length::fill()).height(Length::fill()).center();
  Element button = tk::button(std::move(face))
                       .width(Length::fixed(caption_side))
                       .height(Length::fixed(caption_side))
                       .padding(0)
                       .style(ui::icon_toggle_button_style(highlighted))
                       .on_press(std::move(press));
  return tk::container(tip(std::move(button), std::move(text), tk::TooltipPosition::Below)).id(std::move(id));
}

Element panel_heading(std::string text) {
  return tk::container(Element(label(std::move(text), 12, true).style(&ui::muted_text_style)))
      .width(Length::fill())
      .padding({14, 8, 6, 8});
}

// The crown is drawn, not taken from the icons, in fractions of the frame, so it scales with
// `size`: 14 gives a frame of 16.1 × 14 px.
Element owner_badge(float size) {
  Element crown = tk::canvas([](tk::paint::Frame& f, const tk::Theme&) {
                    const float w = f.width(), h = f.height();
                    tk::Path outline;
                    // Goes from the bottom left up to the left point, through the two valleys and
                    // the higher middle point, and down on the right. The x values mirror each
                    // other around 0.5, so moving one point means moving its twin.
                    outline.move_to({0.08f * w, 0.82f * h})
                        .line_to({0.02f * w, 0.22f * h})
                        .line_to({0.3f * w, 0.48f * h})
                        .line_to({0.5f * w, 0.08f * h})
                        .line_to({0.7f * w, 0.48f * h})
                        .line_to({0.98f * w, 0.22f * h})
                        .line_to({0.92f * w, 0.82f * h})
                        .close();
                    f.fill(outline, ui::owner_gold);
                    // The band under the crown. It starts at 0.88 of the height while the crown's
                    // body ends at 0.82, which leaves a thin gap, and it ends exactly at the
                    // frame's bottom edge.
                    f.fill(tk::Path().rectangle({0.08f * w, 0.88f * h, 0.84f * w, 0.12f * h}), ui::owner_gold);
                  })
                      .width(Length::fixed(crown_aspect * size))
                      .height(Length::fixed(size));
  Element bubble = tk::container(Element(plain(tr("Dono"), 12))).padding({4, 9}).style(&ui::tooltip_box_style);
  return tk::tooltip(std::move(crown), std::move(bubble), tk::TooltipPosition::Above).style(&tk::style::transparent);
}

// Made like a caption button but smaller, never lit and without a tooltip.
Element panel_close_button(ChatMessage press, std::string id) {
  Element face = tk::container(Element(icon(assets::icon_x, 15))).width(Length::fill()).height(Length::fill()).center();
  return tk::container(Element(tk::button(std::move(face))
                                   .width(Length::fixed(close_side))
                                   .height(Length::fixed(close_side))
                                   .padding(0)
                                   .style(ui::icon_toggle_button_style(false))
                                   .on_press(std::move(press))))
      .id(std::move(id));
}

Element member_row(const MemberRowModel& m) {
  // The ring's colour is asked of the theme when drawing instead of being stored, so it goes along
  // with a change of theme.
  auto panel_ring = [](const tk::Theme& theme) { return ui::colors_of(theme).panel(); };
  Element picture = avatar_with_presence(avatar_view(m.shown, member_row_avatar, m.picture), member_row_avatar, panel_ring, m.presence);
  tk::Text name = label(m.name, 14, true).elide();
  if (m.dimmed) name.style(&ui::dimmed_text_style);
  tk::Text status = plain(m.status, 12).elide();
  // Green and dimmed are independent, so the status has four styles; a dimmed voice room stays
  // green at reduced strength instead of turning muted.
  if (m.green) {
    status.style(m.dimmed ? &ui::dimmed_success_text_style : &ui::success_text_style);
  } else {
    status.style(m.dimmed ? &ui::dimmed_muted_text_style : &ui::muted_text_style);
  }
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center).width(Length::fill());
  row.push(std::move(picture));
  // The names take all the width left over, which pushes the crown to the right edge and gives
  // long names a limit at which to end in "…".
  row.push(tk::column<ChatMessage>({Element(name), Element(status)}).spacing(1).width(Length::fill()));
  if (m.owner) row.push(owner_badge(owner_mark));
  // Sends `person`, not `shown`: the picture may come from another profile than the one the card
  // is opened for. The press hands over the row's bounds, so that the card can be placed beside
  // it.
  return tk::button(Element(row))
      .width(Length::fill())
      .padding({6, 8})
      .style(ui::list_row_button_style(false))
      .on_press_bounds(open_card_beside(m.person));
}

// The model is both the key compared and the data drawn. Anything new that member_row shows has to
// become a field of MemberRowModel, or a kept row would go on showing the old value. The closure
// captures its own copy, since it can run after this function has returned.
Element kept_member_row(MemberRowModel model) {
  return Element(tk::lazy<ChatMessage>(model, [model] { return member_row(model); }).width(Length::fill()));
}

}  // namespace tegul::chat::views::people
