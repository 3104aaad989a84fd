#pragma once
// The looks of the side panel beside the conversation that the other style
// groups lack: the person banner of the details panel, the dimmed lines of
// absent members, the soft red of the details menu's dangerous rows and the
// owner's crown. The panel card itself is glass_panel_style.

#include <cstdint>

#include "tk/color.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/text.hpp"

namespace tegul::ui {

// The owner's crown in the member lists.
inline constexpr tk::Color owner_gold = tk::Color::rgb8(0xf2, 0xb8, 0x4b);

// A person's banner in the details panel: the banner tone of the index
// (0..7) brightened by 1.08, top corners 13.
tk::ContainerStyleFn person_banner_style(std::uint8_t index);

// The lines of a member who is away from the list's present ones: `text`,
// `text_muted` and the green of a voice room, each at half its alpha.
tk::TextStyle dimmed_text_style(const tk::Theme& theme);
tk::TextStyle dimmed_muted_text_style(const tk::Theme& theme);
tk::TextStyle dimmed_success_text_style(const tk::Theme& theme);
// The dangerous rows of the details panel's menu: a soft red over the dark
// palettes, the danger red over the light ones (where the soft one fades
// into the white).
tk::TextStyle soft_danger_text_style(const tk::Theme& theme);
// The close button over a person's banner: dark glass at 0.45, 0.7 under
// the pointer, corners 9; its glyph light in every palette, as it always
// lies on the banner's dark colour.
tk::ButtonStyle banner_close_button_style(const tk::Theme& theme, tk::ButtonStatus status);

}  // namespace tegul::ui
