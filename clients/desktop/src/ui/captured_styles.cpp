/*
 * Makes container looks from values the caller already holds, such as a colour, a size, a tone or
 * a few flags. Each public function captures these by value and returns a closure that produces
 * the style for a theme and status. Simple fills in a known colour go through `filled()`, which
 * ignores the theme; the rest read palette, accent or appearance inside the closure and so follow
 * theme changes. An absent optional colour means either no fill or a palette default, depending on
 * the function.
 */
#include "ui/captured_styles.hpp"

#include "ui/style_parts.hpp"

namespace tegul::ui {

using namespace parts;
using tk::Color;
using tk::ContainerStatus;
using tk::ContainerStyleFn;
using tk::Radius;
using tk::Theme;

namespace {

constexpr Color scrim = rgb(0x050607);

// A fill of the colour with rounded corners and no line.
ContainerStyleFn filled(Color color, Radius radius) {
  // Both values are copied into the closure, so nothing of the caller's has to stay alive. A
  // single number passed as the radius applies to all four corners.
  return [color, radius](const Theme&, ContainerStatus) { return box(color, corners(radius)); };
}

}  // namespace

ContainerStyleFn tone_icon_box_style(bool danger) {
  return [danger](const Theme& theme, ContainerStatus) {
    return box((danger ? danger_red : accent_of(theme)).with_alpha(0.13f), corners(10));
  };
}

ContainerStyleFn accent_field_box_style(bool problem) {
  return [problem](const Theme& theme, ContainerStatus) {
    return box(colors_of(theme).bg_app(), edge(problem ? danger_red : accent_of(theme), 1, 14));
  };
}

ContainerStyleFn circle_swatch_style(Color color, float size) { return filled(color, size / 2); }

// Draws only a line; the empty background lets whatever lies beneath show through. `size / 2`
// gives a circle if the box is `size` on both sides.
ContainerStyleFn ring_outline_style(float alpha, float size) {
  return [alpha, size](const Theme& theme, ContainerStatus) {
    return box(std::nullopt, edge(colors_of(theme).text_muted().with_alpha(alpha), 1, size / 2));
  };
}

// Gives the same look as `layout_thumbnail_style` in call_tile_styles.cpp, so a change to one
// should be made to the other.
ContainerStyleFn layout_thumb_style(bool selected) {
  return [selected](const Theme& theme, ContainerStatus) {
    return box(selected ? accent_of(theme) : colors_of(theme).surface_hi(), corners(2));
  };
}

// Only kind 1 takes the accent; every other value falls to the fixed blue.
ContainerStyleFn profile_tag_style(std::uint8_t kind) {
  return [kind](const Theme& theme, ContainerStatus) {
    return box(kind == 1 ? accent_of(theme) : rgb(0x5b8def), corners(4));
  };
}

ContainerStyleFn top_rounded_fill_style(Color color, float radius) {
  return filled(color, Radius(radius, radius, 0, 0));
}

// A silent ring keeps its 2 pixel line and makes it transparent, so starting to speak changes the
// colour alone.
ContainerStyleFn speaking_ring_style(bool speaking) {
  return [speaking](const Theme&, ContainerStatus) {
    return box(std::nullopt, edge(speaking ? success_green : Color::transparent(), 2, 10));
  };
}

ContainerStyleFn tile_speaking_style(Color color, bool speaking) {
  return [color, speaking](const Theme&, ContainerStatus) {
    // Unlike `speaking_ring_style`, a silent tile has no line at all; both branches use radius 12,
    // so the outline keeps its shape.
    return box(color, speaking ? edge(success_green, 2, 12) : corners(12));
  };
}

ContainerStyleFn tile_fill_style(Color color) { return filled(color, 16); }

// `plain` overrides the other flags and leaves the row without a background, even when selected.
// Otherwise selection outranks hover and mark: a row both selected and hovered is painted as
// selected.
ContainerStyleFn channel_row_style(bool selected, bool plain, bool hovered, bool marked) {
  return [=](const Theme& theme, ContainerStatus) {
    const PaletteColors c = colors_of(theme);
    std::optional<tk::Background> background;
    if (selected && !plain)
      background = c.selected_row();
    else if (!plain && (hovered || marked))
      background = c.surface();
    return box(background, corners(9));
  };
}

ContainerStyleFn crop_frame_style(float corner_size) {
  return [corner_size](const Theme& theme, ContainerStatus) {
    // The frame's radius is 3 more than the corner size passed in, so 12 becomes 15.
    return box(std::nullopt, edge(accent_of(theme), 2, corner_size + 3));
  };
}

// An overload of the function in call_styles.cpp that takes a bool. Here the presence of a colour
// marks the source as highlighted and also supplies the line, which then grows from 1 to 2.
ContainerStyleFn share_preview_style(std::optional<Color> color) {
  return [color](const Theme& theme, ContainerStatus) {
    const tk::Border line = color ? edge(*color, 2, 10) : edge(colors_of(theme).border(), 1, 10);
    return box(rgb(0x0b0d10), line);
  };
}

ContainerStyleFn colour_card_style(Color color) { return filled(color, 12); }

ContainerStyleFn choice_card_style(std::optional<Color> color) {
  return [color](const Theme& theme, ContainerStatus) {
    const PaletteColors c = colors_of(theme);
    // The one optional drives both parts: with a colour the card gets the selected fill and a line
    // in that colour, without it the neutral fill and a transparent line of the same width.
    return box(color ? c.selected_row() : c.surface(), edge(color.value_or(Color::transparent()), 2, 12));
  };
}

ContainerStyleFn optional_fill_style(std::optional<Color> color) {
  return [color](const Theme&, ContainerStatus) {
    return box(color ? std::optional<tk::Background>(*color) : std::nullopt, corners(3));
  };
}

ContainerStyleFn top_rounded_banner_style(Color color) { return filled(color, Radius(16, 16, 0, 0)); }

ContainerStyleFn optional_swatch_style(std::optional<Color> color) {
  return [color](const Theme& theme, ContainerStatus) {
    return box(color.value_or(colors_of(theme).surface_hi()), corners(2));
  };
}

// The two flags are independent: `selected` changes only the fill and `ringed` only the line, so
// all four combinations are possible.
ContainerStyleFn effect_tile_style(bool selected, bool ringed) {
  return [selected, ringed](const Theme& theme, ContainerStatus) {
    const PaletteColors c = colors_of(theme);
    return box(selected ? c.selected_row() : c.surface_hi(), ringed ? edge(accent_of(theme), 2, 14) : corners(14));
  };
}

ContainerStyleFn coloured_text_style(Color color) {
  return [color](const Theme&, ContainerStatus) { return box(std::nullopt, {}, color); };
}

ContainerStyleFn card_preset_style(CardLook look) {
  return [look](const Theme& theme, ContainerStatus) {
    // Kind 1 brings its own background, line and radius, taken over unchanged. Any other kind
    // ignores those fields and gets the standard raised card.
    if (look.kind == 1) return box(look.background, edge(look.border_color, look.border_width, look.radius));
    const PaletteColors c = colors_of(theme);
    return box(c.raised(), edge(c.raised_edge(), 1, 12));
  };
}

ContainerStyleFn colour_fill_style(Color color) { return filled(color, 0); }

// Half the height as radius rounds the ends fully: a bar 24 high gets corners of 12. The value
// must match the height really laid out.
ContainerStyleFn rounded_fill_style(Color color, float height) { return filled(color, height / 2); }

// `alpha` fades the fill and the initials together, but not the speaking ring, which keeps its
// full green. The corners follow the size, so 50 gives a radius of 11.
ContainerStyleFn speaker_avatar_style(float size, float alpha, std::uint8_t tone, bool speaking) {
  return [=](const Theme&, ContainerStatus) {
    const AvatarTone t = avatar_tone(tone);
    const Radius r(size * 0.22f);
    return box(t.dark.with_alpha(alpha), speaking ? edge(success_green, 2.5f, r) : corners(r),
               t.light.with_alpha(alpha));
  };
}

ContainerStyleFn speaker_plate_style(float alpha, float radius) { return filled(rgb(0x101215, alpha), radius); }

ContainerStyleFn server_banner_fill_style(Color color) { return filled(color.with_alpha(0.4f), Radius(16, 16, 0, 0)); }

ContainerStyleFn modal_scrim_factor_style(float factor) {
  return [factor](const Theme& theme, ContainerStatus) {
    // The factor scales the scrim's full strength, as when it fades in: 0.5 gives 0.19 in a light
    // appearance and 0.36 in a dark one.
    return box(scrim.with_alpha(factor * (appearance_of(theme).light() ? 0.38f : 0.72f)), {});
  };
}

ContainerStyleFn small_colour_fill_style(Color color) { return filled(color, 4); }

// `dark` picks a darkening or a lightening tint; the theme itself is not consulted, so the caller
// has to know what the tint lies on.
ContainerStyleFn reply_tint_style(bool dark) {
  return filled(dark ? Color::black().with_alpha(0.14f) : Color::white().with_alpha(0.05f), 8);
}

ContainerStyleFn message_bubble_style(bool plain, bool own, bool full_corner) {
  return [=](const Theme& theme, ContainerStatus) -> tk::ContainerStyle {
    // A plain message gets a default style, without bubble, line or text colour. The braces here
    // are why the lambda names its return type.
    if (plain) return {};
    const float corner = full_corner ? 18.0f : 8.0f;
    if (own) {
      tk::Gradient gradient(2.2f);
      gradient.add_stop(0, rgb(0xff8a55)).add_stop(1, rgb(0xff6a2b));
      // Own and other bubbles mirror each other: swapping the first two and the last two corners
      // turns one shape into the other. `full_corner` changes just one of them, from 8 to 18. The
      // own bubble's gradient is fixed and does not follow the accent.
      return box(gradient, corners(Radius(18, corner, 6, 18)), on_accent_text);
    }
    const PaletteColors c = colors_of(theme);
    return box(c.surface_hi(), edge(c.border(), 1, Radius(corner, 18, 18, 6)), c.text());
  };
}

ContainerStyleFn reply_bar_style(bool on_accent) {
  return [on_accent](const Theme& theme, ContainerStatus) {
    // On an accent fill a bar in the accent would disappear, so it takes the colour of text on
    // accent instead.
    return box(on_accent ? on_accent_text : accent_of(theme), corners(Radius(8, 0, 0, 8)));
  };
}

ContainerStyleFn profile_card_style(CardLook look, ContainerStyleFn fallback) {
  return [look, fallback = std::move(fallback)](const Theme& theme, ContainerStatus status) {
    // Without a look of its own the card defers to the fallback, passing theme and status on. The
    // check is needed because calling an empty function object would throw; in that case a default
    // style is returned.
    if (look.kind != 1) return fallback ? fallback(theme, status) : tk::ContainerStyle{};
    const tk::Shadow shadow = look.flat ? tk::Shadow{} : drop_shadow(appearance_of(theme), 0.5f, 14, 40);
    return box(look.background, edge(look.border_color, look.border_width, look.radius), std::nullopt, shadow);
  };
}

ContainerStyleFn avatar_initials_style(float size, std::uint8_t tone) {
  return [size, tone](const Theme&, ContainerStatus) {
    const AvatarTone t = avatar_tone(tone);
    return box(t.dark, corners(size * 0.22f), t.light);
  };
}

// Differs from `avatar_initials_style` only in the fill, which is the family's mid tone instead of
// its dark one.
ContainerStyleFn initials_color_style(float size, std::uint8_t tone) {
  return [size, tone](const Theme&, ContainerStatus) {
    const AvatarTone t = avatar_tone(tone);
    return box(t.mid, corners(size * 0.22f), t.light);
  };
}

ContainerStyleFn optional_surface_style(bool shown) {
  return [shown](const Theme& theme, ContainerStatus) {
    return box(shown ? std::optional<tk::Background>(colors_of(theme).surface()) : std::nullopt, corners(8));
  };
}

ContainerStyleFn tone_chip_style(std::uint8_t tone) {
  return [tone](const Theme& theme, ContainerStatus) {
    // Every mid tone is dark: a light palette's dark text would vanish on
    // it, so there the chip's text takes the family's light tone.
    const tk::Color text = appearance_of(theme).light() ? avatar_tone(tone).light : colors_of(theme).text();
    return box(avatar_tone(tone).mid, corners(12), text);
  };
}

ContainerStyleFn tone_banner_style(std::uint8_t tone) {
  // The tone is brightened once, when the style is made, since it does not depend on the theme.
  return filled(brighten(avatar_tone(tone).dark, 1.08f), Radius(13, 13, 0, 0));
}

}  // namespace tegul::ui
