#pragma once
// Form fields shared by the login screen and the account forms: a text
// input dressed with the kit's field look and an optional leading icon, a
// label above a field, and the status line and suggestions under a username
// input.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/tr.hpp"
#include "screens/username/username.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/text.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/field_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::ui {

// The input with padding 11 by 12, text of 14.5 px and, with a glyph, that
// icon of the icon font at 17 px, 9 px before the text.
template <class M>
tk::TextInput<M> decorated_input(std::optional<char32_t> glyph, tk::TextInput<M> input) {
  input.padding(tk::Padding(11, 12)).size(14.5f).style(&field_input_style);
  if (glyph) input.icon(tk::TextInputIcon{icon_text(*glyph), icon_font(), 17, 9});
  return input;
}

// The label (bold, 12.5 px, muted) 6 px above the field, as wide as the room.
template <class M>
tk::Element<M> labelled_field(std::string label, tk::Element<M> field) {
  return tk::column<M>({tk::text(std::move(label))
                            .font(label_font())
                            .size(12.5f)
                            .line_height(1.3f)
                            .style(&muted_text_style)
                            .into<M>(),
                        std::move(field)})
      .spacing(6)
      .width(tk::Length::fill());
}

// The status line of a username field ("Conferindo…", "@ana está livre.",
// a problem) and the service's suggestions, each a button that sends
// `on_pick` with its name; nothing while the field is idle or the check failed.
template <class M>
std::optional<tk::Element<M>> username_feedback_view(const username::UsernameField& field,
                                                     const std::function<M(std::string)>& on_pick) {
  const std::string line = username::username_status_text(field);
  if (line.empty()) return std::nullopt;
  using username::UsernameStatus;
  tk::TextStyleFn colour = &muted_text_style;
  if (field.status == UsernameStatus::Problem || field.status == UsernameStatus::Taken) colour = &danger_text_style;
  if (field.status == UsernameStatus::Free) colour = &success_text_style;
  tk::Column<M> out({tk::text(line).size(12.5f).line_height(1.3f).style(colour).into<M>()});
  if (!field.suggestions.empty()) {
    tk::Row<M> row({tk::text(i18n::tr("Que tal:")).size(13).line_height(1.3f).style(&muted_text_style).into<M>()});
    row.spacing(6).align_items(tk::Alignment::Center);
    for (const std::string& name : field.suggestions) {
      row.push(tk::button<M>(tk::text("@" + name).size(13).line_height(1.3f).into<M>())
                   .padding(tk::Padding(4, 10))
                   .style(selectable_chip_button_style(false))
                   .on_press(on_pick(name)));
    }
    out.push(row.wrap(4));
  }
  return out.spacing(4);
}

}  // namespace tegul::ui
