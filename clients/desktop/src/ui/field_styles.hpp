#pragma once
// The look of text fields: a sunken `well` with a `border` line that takes
// the accent while the field has the focus.

#include "tk/widget/text_input.hpp"

namespace tegul::ui {

tk::TextInputStyle field_input_style(const tk::Theme& theme, tk::TextInputStatus status);

}  // namespace tegul::ui
