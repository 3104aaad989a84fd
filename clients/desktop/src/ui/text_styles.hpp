#pragma once
// The colours of texts, chosen while drawing from the palette in force
// (attach with tk::Text::style), so a view never writes a colour itself.

#include "tk/widget/text.hpp"

namespace tegul::ui {

// Body text (`text`).
tk::TextStyle body_text_style(const tk::Theme& theme);
// Captions, labels and secondary lines (`text_muted`).
tk::TextStyle muted_text_style(const tk::Theme& theme);
// Accent-tinted text (`accent_soft`).
tk::TextStyle accent_soft_text_style(const tk::Theme& theme);
// The accent itself (the theme's primary colour).
tk::TextStyle accent_text_style(const tk::Theme& theme);
// Errors and destructive labels (`danger_red`).
tk::TextStyle danger_text_style(const tk::Theme& theme);
// Fenced code in messages: one light grey on the code box in every theme.
tk::TextStyle code_text_style(const tk::Theme& theme);
// Confirmations (`success_green`).
tk::TextStyle success_text_style(const tk::Theme& theme);
// Text laid over the program's dark pictures (the login backdrop), in every palette.
tk::TextStyle on_picture_text_style(const tk::Theme& theme);

}  // namespace tegul::ui
