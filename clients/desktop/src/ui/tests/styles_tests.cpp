/*
 * Calls the style functions directly, without a window, and compares the colours, borders and
 * shadows they return with worked-out values. A look depends on the toolkit theme, which carries
 * the accent, and on the process-wide display settings for palette, glass and graphics mode, read
 * at the moment of the call. The tests therefore change those settings between calls, and the
 * fixture sets a known start and puts the old values back. Styles with choices work in two steps:
 * the first call captures the choices, and the second takes theme and status and gives the look.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "settings/display.hpp"
#include "ui/colors.hpp"
#include "ui/palette.hpp"
#include "ui/styles.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::ui {
namespace {

using tk::ButtonStatus;
using tk::Color;
using tk::ContainerStatus;

// The loops over statuses below use this list, so a status missing here would go unchecked.
constexpr ButtonStatus all_statuses[] = {ButtonStatus::Active, ButtonStatus::Hovered, ButtonStatus::Pressed,
                                         ButtonStatus::Disabled};

// For colours that come out of arithmetic, where rounding makes an exact comparison too strict.
// Alpha counts as well. Colours read straight from a table are compared with EXPECT_EQ instead.
bool near(Color a, Color b) {
  return std::abs(a.r - b.r) < 1e-5f && std::abs(a.g - b.g) < 1e-5f && std::abs(a.b - b.b) < 1e-5f &&
         std::abs(a.a - b.a) < 1e-5f;
}

// Puts the four channels into a failure message.
std::string show(Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// The flat colour of a style's background; black-transparent for none.
std::optional<Color> fill_of(const std::optional<tk::Background>& b) {
  // The result is nullopt both for no background and for a gradient. Tests that dereference it
  // directly therefore depend on the style having a flat fill.
  if (!b) return std::nullopt;
  if (const Color* c = std::get_if<Color>(&*b)) return *c;
  return std::nullopt;
}

// The process's appearance values, put back after each test.
class Styles : public ::testing::Test {
 protected:
  // Starts every test in the plain dark palette, without theme or background picture and with rich
  // graphics. The member keep is constructed before this runs, so it holds the values from before
  // these changes.
  void SetUp() override {
    // Must be read before the last line of this method overwrites it; TearDown writes it back.
    rich_before = display().rich_graphics.load();
    set_mode(0);
    display().applied_theme = nullptr;
    display().background_shown = false;
    display().glass_pct = 82;
    display().chat_overlay = true;
    display().rich_graphics = true;
  }
  void TearDown() override { display().rich_graphics = rich_before; }

  static settings::DisplaySettings& display() { return settings::display_settings(); }
  // Bit 1 is light and bit 2 high contrast, so 0 to 3 are dark, light, dark high contrast and
  // light high contrast.
  static void set_mode(std::uint8_t mode) { display().appearance = mode; }
  static tk::Theme theme(Color accent = default_accent) { return product_toolkit_theme(accent); }
  // Reads a table by name of slot whatever the current mode, so expected values do not pass
  // through the choice that is being tested.
  static PaletteColors builtin(std::size_t which) { return PaletteColors(BUILTIN_PALETTES[which]); }

  settings::DisplayPreviewScope keep;
  bool rich_before = false;
};

TEST_F(Styles, ColourOperationsFollowTheirRules) {
  const Color c{0.2f, 0.4f, 0.8f, 0.5f};
  // lighten moves each channel towards 1 by the given share: 0.2 + 0.14 * (1 - 0.2) = 0.312. Alpha
  // stays.
  EXPECT_TRUE(near(lighten(c, 0.14f), {0.312f, 0.484f, 0.828f, 0.5f})) << show(lighten(c, 0.14f));
  // darken multiplies by what is left: 0.2 * (1 - 0.09) = 0.182.
  EXPECT_TRUE(near(darken(c, 0.09f), {0.182f, 0.364f, 0.728f, 0.5f})) << show(darken(c, 0.09f));
  // brighten multiplies and stops at 1: 0.95 * 1.08 would be 1.026. The alpha of 0.3 is not
  // scaled.
  EXPECT_TRUE(near(brighten({0.5f, 0.95f, 0.0f, 0.3f}, 1.08f), {0.54f, 1.0f, 0.0f, 0.3f}));
  // Multiplies the alpha it finds, 0.5 * 0.42 = 0.21, rather than replacing it.
  EXPECT_TRUE(near(scale_alpha(c, 0.42f), {0.2f, 0.4f, 0.8f, 0.21f}));
  // Tones wrap rather than read past the table.
  EXPECT_EQ(avatar_tone(3).light, rgb(0x8ceaef));
  EXPECT_EQ(avatar_tone(3).mid, rgb(0x005a5e));
  EXPECT_EQ(avatar_tone(3).dark, rgb(0x034649));
  // 11 lies 8 beyond 3 and comes round to the same tone.
  EXPECT_EQ(avatar_tone(11).mid, avatar_tone(3).mid);
}

TEST_F(Styles, AccentFillHasFixedShadesOnlyForTheDefaultAccent) {
  struct Case {
    Color accent;
    ButtonStatus status;
    Color expected;
  };
  const Color blue{0.2f, 0.4f, 0.8f, 1.0f};
  // One step of blue away from the default 0xff7a45, which is enough to lose the fixed shades.
  const Color nearly_default = rgb(0xff7a46);
  // Has the default's red, green and blue, so it shows that alpha takes part in the comparison.
  const Color translucent = default_accent.with_alpha(0.5f);
  for (const Case& c : std::vector<Case>{
           {default_accent, ButtonStatus::Active, default_accent},
           {default_accent, ButtonStatus::Hovered, rgb(0xff8c5e)},
           {default_accent, ButtonStatus::Pressed, rgb(0xe8693a)},
           {default_accent, ButtonStatus::Disabled, default_accent.with_alpha(0.42f)},
           {blue, ButtonStatus::Hovered, {0.312f, 0.484f, 0.828f, 1.0f}},
           {blue, ButtonStatus::Pressed, {0.182f, 0.364f, 0.728f, 1.0f}},
           {nearly_default, ButtonStatus::Hovered, lighten(nearly_default, 0.14f)},
           // Not the default (its alpha differs), and the alpha survives.
           {translucent, ButtonStatus::Hovered, lighten(translucent, 0.14f)},
           {translucent, ButtonStatus::Pressed, darken(translucent, 0.09f)},
       }) {
    // Both buttons are checked against the same value, since they share the accent fill and differ
    // in their line.
    const tk::ButtonStyle primary = primary_button_style(9)(theme(c.accent), c.status);
    const tk::ButtonStyle accent = accent_button_style(theme(c.accent), c.status);
    EXPECT_TRUE(near(*fill_of(primary.background), c.expected)) << show(c.accent) << int(c.status);
    EXPECT_TRUE(near(*fill_of(accent.background), c.expected)) << show(c.accent) << int(c.status);
  }
  // Disabled: fill and label fade, the accent line of the accent button stays whole.
  const tk::ButtonStyle off = accent_button_style(theme(), ButtonStatus::Disabled);
  // The label colour is opaque at rest, so its alpha here is the fade factor itself.
  EXPECT_FLOAT_EQ(off.text_color.a, 0.42f);
  EXPECT_EQ(off.border.color, default_accent);
  EXPECT_EQ(off.border.width, 1.0f);
  // The login button is that button without its line, with corners 10.
  const tk::ButtonStyle login = login_submit_style(theme(), ButtonStatus::Hovered);
  EXPECT_EQ(*fill_of(login.background), rgb(0xff8c5e));
  EXPECT_EQ(login.border.width, 0.0f);
  EXPECT_EQ(login.border.color.a, 0.0f);
  EXPECT_EQ(login.border.radius, tk::Radius(10));
}

TEST_F(Styles, StylesReadTheAppearanceAtEveryCall) {
  // One style function kept across two frames follows the appearance change.
  const tk::ContainerStyleFn frame = &app_frame_style;
  // Made once in the dark mode and kept while the mode changes, which shows that the palette is
  // looked up in the settings and not frozen in the toolkit theme.
  const tk::Theme t = theme();
  EXPECT_EQ(fill_of(frame(t, ContainerStatus::Active).background), builtin(builtin_dark).bg_app());
  set_mode(settings::appearance_light);
  EXPECT_EQ(fill_of(frame(t, ContainerStatus::Active).background), builtin(builtin_light).bg_app());
  // High contrast strengthens the lines, not the fills.
  set_mode(settings::appearance_light | settings::appearance_high_contrast);
  // Both bits are set here, which makes mode 3, light high contrast.
  const tk::ContainerStyle hc = frame(t, ContainerStatus::Active);
  EXPECT_EQ(hc.border.color, builtin(builtin_light_high_contrast).border());
  // The expected fill comes from the plain light table on purpose: high contrast leaves the
  // background slot as it is.
  EXPECT_EQ(fill_of(hc.background), builtin(builtin_light).bg_app());
  EXPECT_EQ(divider_fill_style(t, ContainerStatus::Active).background, std::optional<tk::Background>(rgb(0x8a817a)));
}

TEST_F(Styles, AScopedThemeWinsOverTheProcessAppearance) {
  settings::AppliedTheme custom;
  // Filling all slots with one colour makes a value from this theme recognisable whichever slot a
  // style reads.
  custom.dark.fill({0.1f, 0.2f, 0.3f, 1.0f});
  custom.light.fill({0.9f, 0.8f, 0.7f, 1.0f});
  Appearance preview;
  preview.mode = settings::appearance_light;
  preview.applied_theme = &custom;
  // The appearance travels inside the toolkit theme, so a preview can show another look while the
  // process stays dark.
  const tk::Theme scoped = scoped_theme(preview, default_accent);

  EXPECT_EQ(appearance_of(scoped), preview);
  // Light was chosen through preview.mode, hence the colour of custom.light and not that of
  // custom.dark.
  EXPECT_EQ(fill_of(app_background_style(scoped, ContainerStatus::Active).background), (Color{0.9f, 0.8f, 0.7f, 1.0f}));
  EXPECT_EQ(scoped.palette().background, (Color{0.9f, 0.8f, 0.7f, 1.0f}));
  // The process's own palette is untouched, and an unscoped theme reads it.
  EXPECT_EQ(fill_of(app_background_style(theme(), ContainerStatus::Active).background), builtin(builtin_dark).bg_app());
  // The same style function gives two results in a row, depending on nothing but the theme it
  // receives.
  EXPECT_EQ(muted_text_style(scoped).color, (Color{0.9f, 0.8f, 0.7f, 1.0f}));
  EXPECT_EQ(muted_text_style(theme()).color, builtin(builtin_dark).text_muted());
}

TEST_F(Styles, GlassFadesThePanelsByItsAmount) {
  struct Case {
    bool active;
    std::uint8_t pct;
    bool overlay;
    float panel, chat_panel, app;  // alpha factors
  };
  // With a picture shown, the alpha is the amount divided by 100. The chat overlay lifts the chat
  // panel alone: at 40 the others have 0.4 and it has 0.97. Without a picture neither the amount
  // nor the overlay matters.
  for (const Case& c : std::vector<Case>{
           {false, 40, true, 1, 1, 1},  // no picture: no fading at all
           {true, 0, false, 0, 0, 0},   // fully see-through
           {true, 100, false, 1, 1, 1},
           {true, 40, false, 0.4f, 0.4f, 0.4f},
           {true, 40, true, 0.4f, 0.97f, 0.4f},
           {true, 255, false, 1, 1, 1},  // a hand-edited amount above 100 counts as 100
       }) {
    display().background_shown = c.active;
    display().glass_pct = c.pct;
    display().chat_overlay = c.overlay;
    // Made after the settings are in place, like a frame that is drawn with them.
    const tk::Theme t = theme();
    const std::string label = std::to_string(c.active) + "/" + std::to_string(c.pct) + "/" + std::to_string(c.overlay);
    // The palette's colours are opaque, so the alpha found here is the factor itself.
    EXPECT_FLOAT_EQ(fill_of(glass_panel_style(t, ContainerStatus::Active).background)->a, c.panel) << label;
    EXPECT_FLOAT_EQ(fill_of(glass_card_style(t, ContainerStatus::Active).background)->a, c.panel) << label;
    EXPECT_FLOAT_EQ(fill_of(glass_chat_panel_style(t, ContainerStatus::Active).background)->a, c.chat_panel) << label;
    EXPECT_FLOAT_EQ(fill_of(app_glass_background_style(t, ContainerStatus::Active).background)->a, c.app) << label;
    // The page background does not follow the amount: it gives way entirely once a picture is
    // shown, even at 100.
    EXPECT_FLOAT_EQ(fill_of(page_background_style(t, ContainerStatus::Active).background)->a, c.active ? 0.0f : 1.0f)
        << label;
  }
}

TEST_F(Styles, ShadowsExistOnlyInRichGraphics) {
  const tk::Theme t = theme();
  struct Case {
    const char* name;
    std::function<tk::Shadow()> shadow;
    tk::Shadow rich;
  };
  const Color black = Color::black();
  // Each case holds a function rather than a shadow, so the same list can be asked again after the
  // graphics mode has changed.
  const std::vector<Case> cases = {
      {"glass_panel",
       [&] { return glass_panel_style(t, ContainerStatus::Active).shadow; },
       {black.with_alpha(0.12f), 0, 4, 14}},
      {"glass_card",
       [&] { return glass_card_style(t, ContainerStatus::Active).shadow; },
       {black.with_alpha(0.14f), 0, 8, 24}},
      {"shadowed_panel",
       [&] { return shadowed_panel_style(t, ContainerStatus::Active).shadow; },
       {black.with_alpha(0.12f), 0, 4, 14}},
      {"floating_panel",
       [&] { return floating_panel_style(t, ContainerStatus::Active).shadow; },
       {black.with_alpha(0.25f), 0, 6, 18}},
      {"profile_card",
       [&] {
         // The last value is the flat flag: false here, so that the card can have a shadow, and
         // true in the check at the end.
         return profile_card_style({1, {}, {}, 1, 8, false}, nullptr)(t, ContainerStatus::Active).shadow;
       },
       {black.with_alpha(0.5f), 0, 14, 40}},
      {"floating_control",
       [&] { return floating_control_button_style(t, ButtonStatus::Active).shadow; },
       {black.with_alpha(0.3f), 0, 6, 18}},
      {"small_card",
       [&] { return small_card_style(t, ContainerStatus::Active).shadow; },
       {black.with_alpha(0.13f), 0, 3, 9}},
      {"login_card",
       [&] { return login_card_style(t, ContainerStatus::Active).shadow; },
       {black.with_alpha(0.45f), 0, 14, 40}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shadow(), c.rich) << c.name;
  display().rich_graphics = false;
  // A default-made shadow is what the styles give for none.
  for (const Case& c : cases) EXPECT_EQ(c.shadow(), tk::Shadow{}) << c.name;
  // A flat card never has one.
  display().rich_graphics = true;
  EXPECT_EQ(profile_card_style({1, {}, {}, 1, 8, true}, nullptr)(t, ContainerStatus::Active).shadow, tk::Shadow{});
}

TEST_F(Styles, ScrimsFollowOnlyTheLightBit) {
  const tk::Theme t = theme();
  for (std::uint8_t mode = 0; mode < 4; ++mode) {
    set_mode(mode);
    // Bit 2, high contrast, plays no part: modes 0 and 2 expect the same strength, and so do 1 and
    // 3.
    const bool light = (mode & 1) != 0;
    EXPECT_FLOAT_EQ(fill_of(backdrop_style(t, ContainerStatus::Active).background)->a, light ? 0.38f : 0.72f);
    // The modal scrim is the backdrop at 0.7 of its strength: 0.38 * 0.7 = 0.266 and 0.72 * 0.7 =
    // 0.504. The variant with a factor must agree when it is given 0.7.
    EXPECT_NEAR(fill_of(modal_scrim_style(t, ContainerStatus::Active).background)->a, light ? 0.266f : 0.504f, 1e-6f);
    EXPECT_NEAR(fill_of(modal_scrim_factor_style(0.7f)(t, ContainerStatus::Active).background)->a,
                light ? 0.266f : 0.504f, 1e-6f);
    // Overlay labels stay white whatever the palette's text colour.
    EXPECT_EQ(media_label_style(t, ContainerStatus::Active).text_color, Color::white());
    EXPECT_EQ(viewer_hint_bar_style(t, ContainerStatus::Active).text_color, Color::white());
  }
}

TEST_F(Styles, ButtonsLookAsTheirStatusSays) {
  const tk::Theme t = theme();
  const PaletteColors c = builtin(builtin_dark);
  // A disabled destructive secondary button: opaque red label on a faded surface.
  const tk::ButtonStyle secondary = secondary_button_style(true)(t, ButtonStatus::Disabled);
  // The red is expected at full alpha, so the fade of a disabled button reaches the surface and
  // not this label.
  EXPECT_EQ(secondary.text_color, danger_red);
  EXPECT_FLOAT_EQ(fill_of(secondary.background)->a, 0.42f);
  // The green button never fades.
  EXPECT_EQ(*fill_of(success_button_style(t, ButtonStatus::Disabled).background), success_green);
  // Danger wins over the accent tint.
  const tk::ButtonStyle tinted = tinted_button_style(true, true)(t, ButtonStatus::Active);
  EXPECT_EQ(tinted.border.color, danger_red);
  // The second argument asks for the accent tint as well; the red fill and line show that it gives
  // way.
  EXPECT_EQ(*fill_of(tinted.background), danger_red.with_alpha(0.13f));
  // Mode tiles: a 1 px dim outline unselected, no visible outline selected.
  EXPECT_EQ(mode_tile_button_style(false)(t, ButtonStatus::Active).border, (tk::Border{c.dim(), 1, 6}));
  EXPECT_EQ(mode_tile_button_style(true)(t, ButtonStatus::Active).border.width, 0.0f);
  // A pressed floating control shows `raised`; the leave button has one colour but hovered.
  EXPECT_EQ(*fill_of(floating_control_button_style(t, ButtonStatus::Pressed).background), c.raised());
  // Hovered is left out because that status has a shade of its own.
  for (ButtonStatus s : {ButtonStatus::Active, ButtonStatus::Pressed, ButtonStatus::Disabled})
    EXPECT_EQ(*fill_of(leave_call_button_style(t, s).background), rgb(0xc74743));
  // The soft accent replaces the accent's alpha for its fill but keeps it on its line.
  const Color half = default_accent.with_alpha(0.5f);
  const tk::ButtonStyle soft = soft_accent_button_style(theme(half), ButtonStatus::Hovered);
  // Were the alpha multiplied instead, a half-transparent accent would not come out at 0.16.
  EXPECT_FLOAT_EQ(fill_of(soft.background)->a, 0.16f);
  EXPECT_FLOAT_EQ(soft.border.color.a, 0.5f);
  // Selected and disabled: the accent look at 0.42 with corners 7.
  const tk::ButtonStyle chosen = selectable_neutral_button_style(true)(t, ButtonStatus::Disabled);
  // The accent is opaque, so the fade factor 0.42 appears unchanged as the fill's alpha.
  EXPECT_FLOAT_EQ(fill_of(chosen.background)->a, 0.42f);
  EXPECT_EQ(chosen.border.radius, tk::Radius(7));
  // The accent text button has a background only while hovered.
  for (ButtonStatus s : all_statuses)
    EXPECT_EQ(accent_text_button_style(t, s).background.has_value(), s == ButtonStatus::Hovered) << int(s);
}

TEST_F(Styles, SelectedRowsHoldTheirLookInEveryStatus) {
  const tk::Theme t = theme();
  const PaletteColors c = builtin(builtin_dark);
  struct Case {
    const char* name;
    // Takes the selected flag and returns the style function, so ten different row styles can go
    // through the same checks.
    std::function<tk::ButtonStyleFn(bool)> style;
  };
  const std::vector<Case> rows = {
      {"list_row", &list_row_button_style},
      {"nav_row", &nav_row_button_style},
      {"icon_toggle", &icon_toggle_button_style},
      {"menu_row", &menu_row_button_style},
      {"selectable_chip", &selectable_chip_button_style},
      {"active_icon", &active_icon_button_style},
      {"pill_choice", &pill_choice_button_style},
      {"option", &option_button_style},
      {"tab", &tab_button_style},
      {"notification_row", &notification_row_button_style},
  };
  for (const Case& row : rows) {
    const tk::ButtonStyleFn selected = row.style(true), plain = row.style(false);
    for (ButtonStatus s : all_statuses) {
      // The comparison is with the row's own active look, so each style may have its own colours
      // as long as the status does not change them.
      EXPECT_EQ(selected(t, s).background, selected(t, ButtonStatus::Active).background) << row.name << int(s);
      EXPECT_EQ(selected(t, s).text_color, selected(t, ButtonStatus::Active).text_color) << row.name << int(s);
    }
    // The unselected row has to answer to the pointer; when disabled it falls back to its resting
    // background.
    EXPECT_NE(plain(t, ButtonStatus::Hovered).background, plain(t, ButtonStatus::Active).background) << row.name;
    EXPECT_EQ(plain(t, ButtonStatus::Disabled).background, plain(t, ButtonStatus::Active).background) << row.name;
  }
  // Selected and danger: the selected fill with the red label.
  const tk::ButtonStyle nav = sidebar_nav_button_style(true, true)(t, ButtonStatus::Hovered);
  // Hovered is passed in, so this also shows that the selected fill is not replaced by a hover
  // fill.
  EXPECT_EQ(*fill_of(nav.background), c.selected_row());
  EXPECT_EQ(nav.text_color, danger_red);
  // A reaction darkens to the border colour when pressed, own or not.
  for (bool mine : {true, false})
    EXPECT_EQ(*fill_of(reaction_chip_button_style(mine)(t, ButtonStatus::Pressed).background), c.border());
  // Transparent rather than nothing at rest, unmarked.
  EXPECT_EQ(status_row_button_style(false)(t, ButtonStatus::Active).background,
            std::optional<tk::Background>(Color::transparent()));
  // The toggle chip ignores the status.
  for (ButtonStatus s : all_statuses)
    EXPECT_EQ(toggle_chip_button_style(false)(t, s).background, std::nullopt) << int(s);
  // In high contrast the outlined rows take the stronger lines.
  set_mode(settings::appearance_high_contrast);
  // t was made before the mode changed, so the stronger edge can come only from the settings read
  // at this call.
  EXPECT_EQ(nav_row_button_style(true)(t, ButtonStatus::Active).border.color,
            builtin(builtin_dark_high_contrast).selected_edge());
}

TEST_F(Styles, CapturedValuesShapeTheirContainers) {
  const tk::Theme t = theme();
  const PaletteColors c = builtin(builtin_dark);
  // The radius is half the size, which makes a circle: 30 gives 15. A size of 0 must give 0 and
  // nothing below it.
  EXPECT_EQ(circle_swatch_style(Color::white(), 0)(t, ContainerStatus::Active).border.radius, tk::Radius(0));
  EXPECT_EQ(ring_outline_style(0.5f, 0)(t, ContainerStatus::Active).border.radius, tk::Radius(0));
  EXPECT_EQ(circle_swatch_style(Color::white(), 30)(t, ContainerStatus::Active).border.radius, tk::Radius(15));
  // An invisible speaker: tile and initials gone, a speaking ring still whole.
  const tk::ContainerStyle speaker = speaker_avatar_style(40, 0, 2, true)(t, ContainerStatus::Active);
  EXPECT_EQ(fill_of(speaker.background)->a, 0.0f);
  EXPECT_EQ(speaker.text_color->a, 0.0f);
  EXPECT_EQ(speaker.border.color, success_green);
  // 8.8 is 0.22 of the size 40.
  EXPECT_FLOAT_EQ(speaker.border.radius.top_left, 8.8f);
  // Selected but plain: no background.
  EXPECT_EQ(channel_row_style(true, true, true, true)(t, ContainerStatus::Active).background, std::nullopt);
  EXPECT_EQ(*fill_of(channel_row_style(false, false, false, true)(t, ContainerStatus::Active).background), c.surface());
  // No colour: a transparent 2 px line, so choosing shifts nothing.
  EXPECT_EQ(choice_card_style(std::nullopt)(t, ContainerStatus::Active).border,
            (tk::Border{Color::transparent(), 2, 12}));
  // The same rule as for the card: the line keeps its width of 2 whether it shows or not.
  EXPECT_EQ(selection_ring_style(false)(t, ContainerStatus::Active).border, (tk::Border{Color::transparent(), 2, 18}));
  // A speaking tile grows its line by one pixel in green.
  EXPECT_EQ(call_tile_frame_style(Color::black(), 12, false)(t, ContainerStatus::Active).border,
            (tk::Border{c.border(), 1, 12}));
  EXPECT_EQ(call_tile_frame_style(Color::black(), 12, true)(t, ContainerStatus::Active).border,
            (tk::Border{success_green, 2, 12}));
  // The three bytes are those of the default accent, 0xff7a45.
  EXPECT_EQ(colour_swatch_style(255, 122, 69)(t, ContainerStatus::Active).background,
            std::optional<tk::Background>(default_accent));
  // Starts from the mid shade of tone 5 and multiplies its channels by 1.08.
  EXPECT_EQ(*fill_of(tone_banner_style(5)(t, ContainerStatus::Active).background), brighten(rgb(0x233f5b), 1.08f));
  // A tone chip keeps its text readable on the dark mid tone in every palette.
  EXPECT_EQ(tone_chip_style(2)(t, ContainerStatus::Active).text_color, c.text());
  // In the light palette the text colour is nearly black (0x1f1b18) and would be lost on the
  // chip's dark fill, so the light shade of the same tone is expected instead.
  set_mode(1);
  const tk::ContainerStyle light_chip = tone_chip_style(2)(theme(), ContainerStatus::Active);
  EXPECT_EQ(*fill_of(light_chip.background), rgb(0x5e4b0c));
  EXPECT_EQ(light_chip.text_color, rgb(0xeed592));
}

// Code keeps its fixed grey on the dark palettes and reads as text on the light ones.
TEST_F(Styles, CodeTextStaysReadableInEveryPalette) {
  EXPECT_EQ(code_text_style(theme()).color, code_text);
  set_mode(1);
  const tk::Theme light = theme();
  // colors_of() gives the palette that belongs to this theme, so the expected colour follows the
  // mode set above.
  EXPECT_EQ(code_text_style(light).color, colors_of(light).text());
  // Guards against the palette's text happening to equal the fixed grey, which would make the
  // check above prove nothing.
  EXPECT_NE(code_text_style(light).color, code_text);
}

// The minimise and maximise marks keep their grey on the dark palettes and
// stand out as well as the close glyph does on the light ones.
TEST_F(Styles, WindowMarksStayVisibleInEveryPalette) {
  const Color grey = rgb(0xb7c0c6);
  for (std::uint8_t mode : {0, 1, 2, 3}) {
    set_mode(mode);
    const tk::Theme t = theme();
    // One mark is drawn as a filled bar and the other as an outlined square, so two separate
    // styles have to arrive at the same colour.
    const Color bar = *fill_of(window_mark_fill_style(t, ContainerStatus::Active).background);
    const Color square = window_mark_outline_style(t, ContainerStatus::Active).border.color;
    EXPECT_EQ(bar, square) << int(mode);
    // Even modes are the dark palettes, with and without high contrast.
    if (mode % 2 == 0) {
      EXPECT_EQ(bar, grey) << int(mode);
    } else {
      EXPECT_EQ(bar, window_control_button_style(1)(t, ButtonStatus::Active).text_color) << int(mode) << ": as the close glyph";
      EXPECT_NE(bar, grey) << int(mode);
    }
  }
}

TEST_F(Styles, MessageBubbles) {
  // A blue accent, so that an own bubble following the accent would show up against the fixed
  // orange stops.
  const tk::Theme t = theme({0.2f, 0.4f, 0.8f, 1.0f});
  // With the first argument true the bubble has no look of its own, even though the second marks
  // it as the user's.
  const tk::ContainerStyle plain = message_bubble_style(true, true, true)(t, ContainerStatus::Active);
  EXPECT_FALSE(plain.background);
  EXPECT_EQ(plain.border, tk::Border{});

  // The own bubble: the fixed gradient in every mode and whatever the accent.
  for (std::uint8_t mode = 0; mode < 4; ++mode) {
    set_mode(mode);
    const tk::ContainerStyle own = message_bubble_style(false, true, false)(t, ContainerStatus::Active);
    // The own bubble's background is a gradient, for which fill_of() would give nothing, so it is
    // read from the variant here.
    const auto* gradient = std::get_if<tk::Gradient>(&*own.background);
    ASSERT_TRUE(gradient);
    EXPECT_FLOAT_EQ(gradient->angle, 2.2f);
    EXPECT_EQ(gradient->stops[0]->color, rgb(0xff8a55));
    EXPECT_EQ(gradient->stops[1]->color, rgb(0xff6a2b));
    // With the third argument false, the second corner shrinks from 18 to 8. The third corner is 6
    // either way.
    EXPECT_EQ(own.border.radius, tk::Radius(18, 8, 6, 18));
    EXPECT_EQ(own.text_color, on_accent_text);
  }
  set_mode(0);
  EXPECT_EQ(message_bubble_style(false, true, true)(t, ContainerStatus::Active).border.radius,
            tk::Radius(18, 18, 6, 18));
  const tk::ContainerStyle other = message_bubble_style(false, false, true)(t, ContainerStatus::Active);
  // Mirrored for another person: the small corner of 6 is the fourth, and with a false third
  // argument it is the first that shrinks to 8.
  EXPECT_EQ(other.border, (tk::Border{builtin(builtin_dark).border(), 1, tk::Radius(18, 18, 18, 6)}));
  EXPECT_EQ(message_bubble_style(false, false, false)(t, ContainerStatus::Active).border.radius,
            tk::Radius(8, 18, 18, 6));
}

TEST_F(Styles, AccentMarksTakeTheThemesPrimaryColour) {
  // A built-in toolkit theme in place of the program's own.
  const tk::Theme light = tk::Theme::light();
  const Color primary = light.palette().primary;
  EXPECT_EQ(radio_ring_style(true)(light, ContainerStatus::Active).border.color, primary);
  EXPECT_EQ(checkbox_box_style(true)(light, ContainerStatus::Active).background,
            std::optional<tk::Background>(primary));
  EXPECT_EQ(selection_ring_style(true)(light, ContainerStatus::Active).border.color, primary);
  EXPECT_EQ(accent_chip_style(true)(light, ContainerStatus::Active).background, std::optional<tk::Background>(primary));
  // The chip's label is also taken from the toolkit theme, not from the program's palette.
  EXPECT_EQ(accent_chip_style(true)(light, ContainerStatus::Active).text_color, light.palette().text);
  EXPECT_EQ(accent_dot_style(light, ContainerStatus::Active).background, std::optional<tk::Background>(primary));
  // Their neutral parts follow the palette, high contrast included.
  set_mode(settings::appearance_high_contrast);
  EXPECT_EQ(radio_ring_style(false)(light, ContainerStatus::Active).border.color,
            builtin(builtin_dark_high_contrast).text_muted());
  EXPECT_EQ(accent_bordered_dot_style(light, ContainerStatus::Active).border.color,
            builtin(builtin_dark_high_contrast).panel());
  // The slider's rail takes the accent up to the handle; the rest and the knob follow the palette.
  const tk::SliderStyle slider = accent_slider_style(theme({0.2f, 0.4f, 0.8f, 1.0f}), tk::SliderStatus::Dragged);
  EXPECT_EQ(slider.rail.before, tk::Background(Color{0.2f, 0.4f, 0.8f, 1.0f}));
  EXPECT_EQ(slider.rail.after, tk::Background(builtin(builtin_dark_high_contrast).surface_hi()));
  EXPECT_EQ(slider.handle.background, tk::Background(builtin(builtin_dark_high_contrast).knob()));
  EXPECT_EQ(slider.rail.border.radius, tk::Radius(2));
  EXPECT_EQ(slider.handle.radius, 8.0f);
}

TEST_F(Styles, ChipsByKind) {
  const PaletteColors c = builtin(builtin_dark);
  const Color accent = default_accent;
  struct Case {
    ChipKind kind;
    std::optional<Color> background;
    tk::Border border;
    Color text;
  };
  // The filled chip still has a border in the accent colour, but of width 0. The whole border is
  // compared, so its colour counts even where it does not show.
  for (const Case& k : std::vector<Case>{
           {ChipKind::accent_outline, std::nullopt, {accent, 2, 11}, c.accent_soft()},
           {ChipKind::neutral_outline, std::nullopt, {c.border(), 1.5f, 11}, c.text_muted()},
           {ChipKind::accent_filled, accent, {accent, 0, 11}, on_accent_text},  // no visible outline
           {ChipKind::danger_outline, std::nullopt, {danger_red, 2, 11}, danger_red},
       }) {
    const ChipLook look = chip_look(c, k.kind, accent);
    // nullopt on both sides means that an outlined chip has no background.
    EXPECT_EQ(fill_of(look.style.background), k.background) << int(k.kind);
    EXPECT_EQ(look.style.border, k.border) << int(k.kind);
    EXPECT_EQ(look.text, k.text) << int(k.kind);
    // The container style must agree with chip_look() on the text, as views may use either one.
    EXPECT_EQ(kind_chip_style(k.kind)(theme(), ContainerStatus::Active).text_color, k.text) << int(k.kind);
  }
  // An active segment keeps its tint in every status.
  for (ButtonStatus s : all_statuses)
    EXPECT_EQ(*fill_of(segment_button_style(theme(), s, true).background), c.accent_soft().with_alpha(0.18f));
  // An inactive segment has a background that is fully transparent rather than absent; the
  // dereference relies on that.
  EXPECT_FLOAT_EQ(fill_of(segment_button_style(theme(), ButtonStatus::Disabled, false).background)->a, 0.0f);
}

}  // namespace
}  // namespace tegul::ui
