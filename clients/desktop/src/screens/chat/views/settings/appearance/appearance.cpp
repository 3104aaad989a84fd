// "Aparência": the theme in use, the theme store, the own background, how
// a background moves and how see-through the panels are, the app icon, and
// the general look settings.
#include <algorithm>
#include <cmath>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/looks/look_texts.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "screens/chat/views/settings/profile_look.hpp"
#include "settings/display.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/slider.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/accent_styles.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/container_styles.hpp"
#include "ui/control_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/fonts.hpp"
#include "ui/logo.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/panel_styles.hpp"
#include "ui/text_styles.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Builds the appearance page from the chat state and the page's width: a column of cards, where a
// card with nothing to show is left out. The controls change nothing themselves; they send
// messages that carry small option numbers, and the next build shows the new state. The graphics
// mode is read from two places, the saved choice and the mode the process runs in, and a restart
// is offered while they differ. What counts as an animated background, and whether it may move, is
// decided once by shared helpers, so that the tags, notices and switches of the different cards
// agree.
constexpr float side_by_side_width = 860;
constexpr float preview_width = 236;
constexpr float preview_height = 136;
constexpr float store_card_width = 240;
constexpr float store_picture_height = 135;
constexpr float background_preview_width = 320;
constexpr float background_preview_height = 184;
constexpr float icon_tile_width = 84;
constexpr float icon_mark = 44;
constexpr float swatch_side = 32;
constexpr float text_slider_width = 200;
// Below this page width the general card's wide choices go under their
// texts, which keep their words whole beside nothing.
constexpr float general_beside_width = 600;
constexpr float stacked_bottom = 12;
// The icon card draws one tile for each number from 0 to 6, and each number is handed on to the
// logo, the name and the message. Raising this needs a logo and a name for the added number.
constexpr std::uint8_t icon_collections = 7;
constexpr float tag_inset = 6;
constexpr float picker_max_width = 460;
constexpr float picker_tile = 42;

// The option number says which setting set_option changes: 0 the fit, 1 the opacity, 2 the blur, 3
// the animation, 4 the panels' glass, 5 the animation without focus, 6 the chat overlay. The value
// is a double so that it can carry a switch's 0 or 1, a whole number or a fraction alike. Kinds
// that need no option, such as pick_theme, leave both at 0.
ChatMessage look(LookMessage::Kind kind, std::uint8_t option = 0, double value = 0) {
  auto m = std::make_shared<LookMessage>();
  m->kind = kind;
  m->option = option;
  m->value = value;
  return message(MessageTag::look, LookBox(std::move(m)));
}

// Kinds that concern no single theme, such as open_store and dismiss_notice, leave the id at its
// default.
ChatMessage store(ThemeStoreMessage::Kind kind, Id theme = {}) {
  auto m = std::make_shared<ThemeStoreMessage>();
  m->kind = kind;
  m->theme_id = theme;
  return message(MessageTag::theme_gallery, std::move(m));
}

// The kinds sent from this page are 0 for the accent, 1 for the text size, 2 for reduced motion, 3
// for the doodles and 10 for the app icon. The text size travels in scale, as a percentage, with
// value at 0; the others use value, where a switch becomes 0 or 1.
ChatMessage appearance(std::uint8_t kind, std::uint8_t value, float scale = 0) {
  return message(MessageTag::appearance_setting, AppearanceSetting{kind, value, scale});
}

bool light_mode() {
  // The appearance is a word of flags and one bit of it is tested here. The load is relaxed
  // because this value is used by itself and orders no other memory.
  return (settings::display_settings().appearance.load(std::memory_order_relaxed) & settings::appearance_light) != 0;
}
// The mode the process runs in now, which can differ from s.prefs.graphics after the user has
// chosen another. Texts about what is on the screen must ask this one.
bool running_rich() { return settings::display_settings().rich_graphics.load(std::memory_order_relaxed); }
// The limits that come from outside the background's own settings. The switch look.animate is left
// out on purpose of the callers, which test it apart to tell a background the user stopped from
// one that may not move.
bool motion_allowed(const ChatState& s) { return running_rich() && !s.prefs.reduce_motion; }

const themes::ImageHandle* shown_background(const ChatState& s) {
  // The own image comes before the theme's, but only once it is ready; until then a ready theme
  // image is the answer. The pointer leads into the state, and null means neither is ready. High
  // contrast is not considered here, so callers test it themselves.
  if (s.look.own_image.kind == BackgroundSlot::Kind::ready) return &s.look.own_image.picture.still;
  if (s.look.theme_image.kind == BackgroundSlot::Kind::ready) return &s.look.theme_image.picture.still;
  return nullptr;
}

// Whether the background shown moves: never under high contrast; the own
// one when it is loaded and its file is animated (even when only its first
// frame was decoded); else the theme's, when it came with its frames.
bool background_animated(const ChatState& s) {
  if (s.prefs.high_contrast) return false;
  // An own animation decoded as one frame (in the light mode) still counts.
  if (s.look.own_image.kind == BackgroundSlot::Kind::ready) {
    // Once the own image is ready the theme's is not asked: a still own picture over an animated
    // theme gives false. The saved duration stands in for missing frames, so a file of 4000 ms
    // with no frames decoded gives true.
    return !s.look.own_image.picture.frames.empty() ||
           (s.prefs.look.background && s.prefs.look.background->duration_ms.has_value());
  }
  return s.look.theme_image.kind == BackgroundSlot::Kind::ready && !s.look.theme_image.picture.frames.empty();
}

// The tag of the previews: none for a still background, else "Animado"
// while it may move and "Parado" when it may not.
enum class MotionTag : std::uint8_t { animated = 0, still = 1, none = 2 };
MotionTag preview_tag(const ChatState& s) {
  if (!background_animated(s)) return MotionTag::none;
  return motion_allowed(s) && s.prefs.look.animate ? MotionTag::animated : MotionTag::still;
}

// The buttons that pick, reset or remove get no message while a pick is pending, which disables
// them. Both theme and background buttons ask this, so waiting for a theme file also blocks
// choosing a background.
bool picker_idle(const ChatState& s) { return s.look.pending_pick == PendingPick::none; }

// A small chip of a glyph and a bold label in one colour.
Element tag(char32_t glyph, std::string text, tk::TextStyleFn colour) {
  Element row = tk::row<ChatMessage>({icon(glyph, 11.5f).style(colour), label(std::move(text), 11.5f, true).style(colour)})
                    .spacing(5)
                    .align_items(Alignment::Center);
  return tk::container(std::move(row)).padding({3, 8}).style(&ui::surface_chip_style);
}

// The picture with its motion tag in the top right corner.
Element animated_tag_overlay(Element picture, MotionTag kind) {
  if (kind == MotionTag::none) return picture;
  const bool moving = kind == MotionTag::animated;
  Element chip = tag(moving ? assets::icon_play : assets::icon_pause, moving ? tr("Animado") : tr("Parado"), &ui::body_text_style);
  // The chip's container fills the whole stack, so that its End and Start alignment lead to the
  // picture's corner; without the fill there would be no room to align in. The picture goes first,
  // as later layers lie on top.
  return tk::stack<ChatMessage>({std::move(picture), tk::container(std::move(chip))
                                                         .width(Length::fill())
                                                         .height(Length::fill())
                                                         .padding(tag_inset)
                                                         .align_x(Alignment::End)
                                                         .align_y(Alignment::Start)});
}

// The motion notice of an animated background: whether it moves, and the
// switch to stop or restart it; nothing for a still one.
std::optional<Element> motion_notice(const ChatState& s) {
  if (!background_animated(s)) return std::nullopt;
  std::string text;
  std::optional<ChatMessage> toggle;
  std::string button;
  // The order of the tests picks the reason shown. Light mode comes first; after it,
  // motion_allowed can fail through reduced motion alone, so the next text is true. Neither of
  // these branches sets a toggle, because stopping or restarting would change nothing on the
  // screen.
  if (!running_rich()) {
    text = tr("No modo Leve o fundo fica no primeiro quadro.");
  } else if (!motion_allowed(s)) {
    text = tr("Reduzir movimento está ligado: o fundo fica parado.");
  } else if (s.prefs.look.animate) {
    text = tr("O fundo está animando");
    button = tr("Parar de animar");
    // This is the same option 3 that the "Animar o fundo" switch sends; 0 stops the background and
    // 1 below starts it again.
    toggle = look(LookMessage::Kind::set_option, 3, 0);
  } else {
    text = tr("O fundo está parado");
    button = tr("Voltar a animar");
    toggle = look(LookMessage::Kind::set_option, 3, 1);
  }
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center).width(Length::fill());
  row.push(icon(assets::icon_film, 15).style(&ui::muted_text_style));
  row.push(plain(std::move(text), 13).width(Length::fill()));
  if (toggle) row.push(small_button(std::nullopt, std::move(button), std::move(toggle)));
  return tk::container(Element(row)).width(Length::fill()).padding({10, 12}).style(&ui::card_well_style);
}

// A small picture of the app in the current palette and the accent in effect.
Element appearance_mock(const ChatState& s) {
  // The accent is the one in effect, which is the value the swatches further down mark as chosen
  // too.
  const tk::Color accent = ui::accent_color(s.effective_accent);
  const auto bar = [](float width, tk::ContainerStyleFn style) {
    // A bar is a box around empty space, so its style is all there is to see of it.
    return Element(tk::container(Element(tk::space())).width(Length::fixed(width)).height(Length::fixed(8)).style(std::move(style)));
  };
  Element side = tk::column<ChatMessage>({bar(44, &ui::divider_fill_style), bar(36, &ui::divider_fill_style),
                                          bar(40, &ui::divider_fill_style)})
                     .spacing(8)
                     .padding(10)
                     .height(Length::fill());
  Element chat = tk::column<ChatMessage>({bar(120, &ui::divider_fill_style), bar(90, &ui::divider_fill_style),
                                          tk::container(bar(80, ui::rounded_fill_style(accent, 8))).width(Length::fill()).align_x(Alignment::End)})
                     .spacing(10)
                     .padding(12)
                     .width(Length::fill())
                     .height(Length::fill());
  Element inner = tk::row<ChatMessage>({tk::container(std::move(side)).height(Length::fill()).style(&ui::surface_panel_style),
                                        std::move(chat)})
                      .width(Length::fill())
                      .height(Length::fill());
  return tk::container(std::move(inner))
      .width(Length::fixed(preview_width))
      .height(Length::fixed(preview_height))
      .clip(true)
      .style(&ui::card_well_style);
}

Element current_theme_card(const ChatState& s, float width) {
  const auto& theme = s.prefs.look.theme;
  // A theme may be saved without being the one applied. The name, the author and the tag follow
  // custom, while the reset button below follows the saved theme itself, so a theme that is not in
  // effect can still be cleared. The lines that read theme-> rely on custom being true only with a
  // theme saved.
  const bool custom = custom_theme_applied(s);
  // A theme opened from a file is no store theme: only one the catalogue
  // lists by its package says where it came from.
  const bool from_store = custom && std::any_of(s.theme_store.themes.begin(), s.theme_store.themes.end(),
                                                [&](const records::StoreTheme& t) { return t.package_sha256 == theme->hash; });
  std::string name = light_mode() ? tr("Claro do Tegul") : tr("Escuro do Tegul");
  std::string author = "Tegul";
  if (custom) {
    name = theme->name;
    // An author made of spaces alone counts as not given. The trimmed view points into the saved
    // theme, so it is copied into the string.
    const std::string_view trimmed = trim(theme->author);
    author = trimmed.empty() ? tr("autor não informado") : std::string(trimmed);
  }
  const std::string caption = i18n::fill_placeholders(tr("Prévia do app com o tema {nome}, modo {modo}"),
                                                      {{"nome", name}, {"modo", light_mode() ? tr("Claro") : tr("Escuro")}});
  Element preview = with_tooltip(animated_tag_overlay(appearance_mock(s), preview_tag(s)), caption, true);
  tk::Row<ChatMessage> title;
  title.spacing(10).align_items(Alignment::Center).wrap(6);
  title.push(tk::text(name).font(ui::heading_font()).size(20).line_height(1.3f));
  // There are three outcomes: a tag for the store, a tag for the built-in look, and none for an
  // applied theme the catalogue does not list. While the catalogue is empty, a theme taken from
  // the store falls into the last group.
  if (from_store) {
    title.push(tag(assets::icon_sparkles, tr("Da loja"), &ui::accent_soft_text_style));
  } else if (!custom) {
    title.push(tag(assets::icon_sparkles, tr("Padrão do Tegul"), &ui::muted_text_style));
  }
  const bool idle = picker_idle(s);
  // The label turns to "Abrindo…" for a pending theme pick alone. A pending background pick also
  // disables the button but leaves its words as they are.
  Element choose = tk::button(Element(tk::row<ChatMessage>({icon(assets::icon_palette, 15),
                                                             label(s.look.pending_pick == PendingPick::theme ? tr("Abrindo…")
                                                                                                            : tr("Escolher tema"),
                                                                   13.5f, true)})
                                          .spacing(8)
                                          .align_items(Alignment::Center)))
                       .padding({9, 16})
                       .style(ui::primary_button_style(8))
                       .on_press_maybe(idle ? std::optional(look(LookMessage::Kind::pick_theme)) : std::nullopt);
  tk::Row<ChatMessage> buttons;
  buttons.spacing(10).wrap(10);
  buttons.push(std::move(choose));
  // The button appears as soon as there is something to go back from, be it a saved theme, an own
  // background or both.
  if (theme || s.prefs.look.background) {
    buttons.push(tk::button(Element(tk::row<ChatMessage>({icon(assets::icon_rotate_ccw, 15), label(tr("Voltar ao padrão"), 13, true)})
                                        .spacing(6)
                                        .align_items(Alignment::Center)))
                     .padding({6, 8})
                     .style(&ui::muted_frame_button_style)
                     .on_press_maybe(idle ? std::optional(look(LookMessage::Kind::ask_reset)) : std::nullopt));
  }
  Element details = tk::column<ChatMessage>(
                        {Element(std::move(title)),
                         plain(i18n::fill_placeholders(tr("Feito por {autor}"), {{"autor", author}}), 13).style(&ui::muted_text_style),
                         Element(buttons)})
                        .spacing(8)
                        .width(Length::fill());
  // A page 860 wide puts the preview beside the details and one of 859 puts it above them. Both
  // arms move the same elements, which works because just one of them runs.
  Element top = width < side_by_side_width
                    ? Element(tk::column<ChatMessage>({std::move(preview), std::move(details)}).spacing(14).width(Length::fill()))
                    : Element(tk::row<ChatMessage>({std::move(preview), std::move(details)}).spacing(20).width(Length::fill()));
  tk::Column<ChatMessage> content;
  content.spacing(14).width(Length::fill());
  content.push(std::move(top));
  // The theme card tells of the motion only while no own background covers it.
  if (!s.prefs.look.background)
    if (auto notice = motion_notice(s)) content.push(std::move(*notice));
  return titled_section_card(tr("Tema atual"), std::nullopt, Element(content));
}

// A null press makes a button that cannot be pressed, which is how "Em uso" and "Baixando…" show a
// state in the place of an action.
Element store_button(char32_t glyph, std::string text, std::optional<ChatMessage> press, bool accent) {
  Element content = tk::row<ChatMessage>({icon(glyph, 14), label(std::move(text), 13.5f, true)})
                        .spacing(7)
                        .align_items(Alignment::Center);
  // The function's address is wrapped in ButtonStyleFn so that both arms of the choice have a type
  // in common.
  return tk::button(std::move(content))
      .padding({8, 14})
      .style(accent ? ui::primary_button_style(8) : tk::ButtonStyleFn(&ui::muted_frame_button_style))
      .on_press_maybe(std::move(press));
}

Element store_picture(const ChatState& s, const records::StoreTheme& theme) {
  // A theme without an entry is treated like one whose picture is not ready. The pictures and the
  // signs that stand in for them have the same 240 by 135 box, so a card keeps its size when its
  // picture arrives.
  const auto found = s.theme_store.card_images.find(theme.id);
  if (found != s.theme_store.card_images.end() && found->second.kind == ThemeCardImage::Kind::ready) {
    return tk::container(Element(tk::image(toolkit_image(found->second.image))
                                     .width(Length::fixed(store_card_width))
                                     .height(Length::fixed(store_picture_height))))
        .clip(true);
  }
  const bool failed = found != s.theme_store.card_images.end() && found->second.kind == ThemeCardImage::Kind::failed;
  return tk::container(Element(icon(failed ? assets::icon_image_plus : assets::icon_image, 26).style(&ui::muted_text_style)))
      .width(Length::fixed(store_card_width))
      .height(Length::fixed(store_picture_height))
      .center()
      .style(&ui::surface_frame_style);
}

Element theme_store_card_view(const ChatState& s, const records::StoreTheme& theme) {
  const auto& saved = s.prefs.look.theme;
  // The package's hash tells whether this card is the theme in use, and the theme must also be
  // applied: one that is saved but not in effect keeps its "Usar" button.
  const bool in_use = saved && custom_theme_applied(s) && saved->hash == theme.package_sha256;
  const bool downloading = s.theme_store.download == theme.id;
  // Being in use comes before downloading. While any theme downloads, the "Usar" of the other
  // cards has no message, so a second download cannot be started from here; the preview button
  // stays open throughout.
  Element state_button = in_use        ? store_button(assets::icon_check, tr("Em uso"), std::nullopt, false)
                         : downloading ? store_button(assets::icon_download, tr("Baixando…"), std::nullopt, false)
                                       : store_button(assets::icon_palette, tr("Usar"),
                                                      s.theme_store.download ? std::nullopt
                                                                             : std::optional(store(ThemeStoreMessage::Kind::use_theme, theme.id)),
                                                      true);
  // The card keeps its width in every language: a tag or a button that does
  // not fit beside the one before it goes to the next line whole.
  tk::Row<ChatMessage> author;
  author.spacing(6).align_items(Alignment::Center).wrap(6);
  // An official theme shows the team's tag in place of the author's name, so author_name is not
  // shown for it.
  if (theme.official) {
    author.push(tag(assets::icon_sparkles, tr("Equipe Tegul"), &ui::muted_text_style));
  } else {
    author.push(plain(i18n::fill_placeholders(tr("Feito por {autor}"), {{"autor", theme.author_name}}), 12.5f)
                    .line_height(1.3f)
                    .style(&ui::muted_text_style));
  }
  if (theme.has_background) author.push(tag(assets::icon_image, tr("Com fundo"), &ui::muted_text_style));
  Element text = tk::column<ChatMessage>(
                     {tk::row<ChatMessage>({plain(theme.name, 16).line_height(1.3f).width(Length::fill()),
                                            tag(assets::icon_gift, tr("Grátis"), &ui::accent_soft_text_style)})
                          .spacing(8)
                          .align_items(Alignment::Center),
                      Element(author),
                      tk::row<ChatMessage>({std::move(state_button),
                                            store_button(assets::icon_eye, tr("Prévia"),
                                                         store(ThemeStoreMessage::Kind::open_preview, theme.id), false)})
                          .spacing(8)
                          .wrap(8)})
                     .spacing(8)
                     .padding({12, 14})
                     .width(Length::fill());
  return tk::container(Element(tk::column<ChatMessage>({store_picture(s, theme), std::move(text)})))
      .width(Length::fixed(store_card_width))
      .clip(true)
      .style(&ui::card_well_style);
}

Element theme_store_card(const ChatState& s) {
  tk::Column<ChatMessage> content;
  content.spacing(14).width(Length::fill());
  // The notice stands above the catalogue and does not replace it: the themes stay usable until
  // the user closes it.
  if (const auto& notice = s.theme_store.notice) {
    Element close = tk::button(Element(icon(assets::icon_x, 13)))
                        .padding(4)
                        .style(&ui::muted_frame_button_style)
                        .on_press(store(ThemeStoreMessage::Kind::dismiss_notice));
    content.push(tk::container(Element(tk::row<ChatMessage>({icon(assets::icon_circle_alert, 15),
                                                             plain(*notice, 13).width(Length::fill()), std::move(close)})
                                           .spacing(10)
                                           .align_items(Alignment::Center)))
                     .width(Length::fill())
                     .padding({10, 12})
                     .style(&ui::card_well_style));
  }
  const auto& themes = s.theme_store.themes;
  // The order decides what wins. Themes already at hand are shown even if an error is set or a
  // load is running; with none, the error comes before the loading text; and the store is called
  // empty only when there is neither an error nor a load.
  if (!themes.empty()) {
    tk::Row<ChatMessage> grid;
    grid.spacing(14).wrap(14);
    for (const auto& theme : themes) grid.push(theme_store_card_view(s, theme));
    content.push(Element(grid));
  } else if (s.theme_catalogue_error) {
    // The retry button sends open_store, and this block stays until the error is cleared or themes
    // arrive.
    content.push(tk::column<ChatMessage>(
                     {plain(*s.theme_catalogue_error, 13.5f).style(&ui::muted_text_style).width(Length::fill()),
                      tk::button(Element(label(tr("Tentar de novo"), 13.5f, true)))
                          .padding({7, 14})
                          .style(&ui::muted_frame_button_style)
                          .on_press(store(ThemeStoreMessage::Kind::open_store))})
                     .spacing(10)
                     .width(Length::fill()));
  } else if (!s.theme_catalogue_loading) {
    content.push(plain(tr("Ainda não há temas na loja."), 13.5f).style(&ui::muted_text_style));
  } else {
    content.push(plain(tr("Carregando a loja…"), 13.5f).style(&ui::muted_text_style));
  }
  return titled_section_card(tr("Loja de temas"), tr("Temas prontos, com cores e fundo. Escolha um e use na hora."),
                             Element(content));
}

// "Imagem parada · 1,3 de 4 MiB" or "Animado · 2,1 de 3 MiB · 4 s".
std::string background_size_label(const settings::SavedBackground& b) {
  const std::string mib = background_mib_text(b.bytes);
  // A duration marks the saved file as animated, the same sign background_animated goes by. The 3
  // and 4 MiB are only words of the label; nothing here holds a file to them.
  if (b.duration_ms) {
    // Seconds are rounded up: 3200 ms gives 4199 / 1000 = 4 and 4000 ms also gives 4. So a very
    // short animation reads as 1 s and not as 0 s.
    const std::uint64_t seconds = (*b.duration_ms + 999) / 1000;
    return i18n::fill_placeholders(tr("Animado · {mib} de 3 MiB · {s} s"), {{"mib", mib}, {"s", seconds}});
  }
  return i18n::fill_placeholders(tr("Imagem parada · {mib} de 4 MiB"), {{"mib", mib}});
}

// The clamp keeps the knob on the track when a saved value lies outside the range; the saved value
// stays as it is until the user moves the slider. Dimming changes the look alone, so a caller that
// wants a slider without effect must also pass a change that does nothing.
Element slider_of(int min, int max, int value, std::function<ChatMessage(int)> change, bool dimmed) {
  return tk::slider<ChatMessage>(min, max, std::clamp(value, min, max), std::move(change))
      .step(1)
      .height(Length::fixed(16))
      .width(Length::fill())
      .style(dimmed ? tk::SliderStyleFn(&ui::dimmed_slider_style) : &ui::accent_slider_style);
}

Element background_controls(const ChatState& s, const settings::SavedBackground& b) {
  using Kind = LookMessage::Kind;
  const bool rich = running_rich();
  const bool idle = picker_idle(s);
  // A value that is not finite is replaced first, because a NaN passes through clamp and has no
  // whole number to round to. The rest is held to 0 to 0.5 and turned into the slider's 0 to 50:
  // 0.3 gives 30 and 0.8 gives 50. Rounding keeps a product just under a whole number from losing
  // one.
  const int opacity = static_cast<int>(std::lround(std::clamp(std::isfinite(b.opacity) ? b.opacity : 0.3f, 0.0f, 0.5f) * 100));
  tk::Column<ChatMessage> column;
  column.spacing(12).width(Length::fill());
  column.push(tk::row<ChatMessage>({icon(assets::icon_image, 15).style(&ui::muted_text_style),
                                    plain(background_size_label(b), 12.5f).style(&ui::muted_text_style)})
                  .spacing(8)
                  .align_items(Alignment::Center));
  // Two choices for the fit: any value but cover marks "Ajustar". The message carries 0 for cover
  // and 1 for the other.
  const bool cover = b.fit == settings::BackgroundFit::cover;
  column.push(tk::column<ChatMessage>({account_caption(tr("Ajuste")),
                                       choice_strip({{tr("Preencher"), cover, look(Kind::set_option, 0, 0)},
                                                     {tr("Ajustar"), !cover, look(Kind::set_option, 0, 1)}},
                                                    true)})
                  .spacing(8)
                  .width(Length::fill()));
  column.push(labelled_value_row(tr("Opacidade"), std::to_string(opacity) + "%", false));
  // The slider counts in percent and the setting is a fraction, so 30 is sent as 0.3. The divisor
  // must be 100.0, since dividing by a whole 100 would give 0 for the entire range.
  column.push(slider_of(0, 50, opacity, [](int v) { return look(Kind::set_option, 1, v / 100.0); }, false));
  column.push(labelled_value_row(tr("Desfoque"), std::to_string(b.blur_px) + " px", !rich));
  // In light mode the slider stays in sight, dimmed, and sends idle_12 in place of a blur option,
  // so moving it does not ask for another blur. Both lambdas are wrapped in std::function because
  // each has a type of its own and the choice needs one in common.
  column.push(slider_of(0, 20, b.blur_px,
                        rich ? std::function<ChatMessage(int)>([](int v) { return look(Kind::set_option, 2, std::clamp(v, 0, 20)); })
                             : std::function<ChatMessage(int)>([](int) { return message(MessageTag::idle_12); }),
                        !rich));
  // The note is for a blur that is saved but not drawn; at 0 px there is nothing missing to
  // explain.
  if (!rich && b.blur_px > 0)
    column.push(settings_note(tr("O desfoque só existe no modo Bonito. Você está no Leve.")));
  if (auto notice = motion_notice(s)) column.push(std::move(*notice));
  column.push(tk::row<ChatMessage>({small_button(assets::icon_upload, tr("Trocar imagem"),
                                                 idle ? std::optional(look(Kind::pick_background)) : std::nullopt),
                                    small_button(assets::icon_trash, tr("Remover fundo"),
                                                 idle ? std::optional(look(Kind::remove_background)) : std::nullopt, true)})
                  .spacing(10)
                  .wrap(10));
  return column;
}

// The own background's picture over a framed box, 1 px inside its line,
// with the motion tag.
Element background_preview(const ChatState& s, float width) {
  // The same width that places the controls under the picture lets the picture take the whole row;
  // beside them it has a fixed 320.
  const Length w = width < side_by_side_width ? Length::fill() : Length::fixed(background_preview_width);
  Element frame = tk::container(Element(tk::space())).width(Length::fill()).height(Length::fill()).style(&ui::card_well_style);
  // A background can be saved while its picture is not ready. The sign then fills the same area,
  // so the box keeps its size.
  Element picture = s.look.own_image.kind == BackgroundSlot::Kind::ready
                        ? Element(tk::image(toolkit_image(s.look.own_image.picture.still))
                                      .content_fit(tk::ContentFit::Cover)
                                      .width(Length::fill())
                                      .height(Length::fill())
                                      .border_radius(11))
                        : Element(tk::container(Element(icon(assets::icon_image, 26).style(&ui::muted_text_style)))
                                      .width(Length::fill())
                                      .height(Length::fill())
                                      .center());
  // The frame is the lower layer and the picture's padding of 1 leaves its line in view; swapping
  // the two would draw the frame's fill over the picture.
  Element stack = tk::stack<ChatMessage>({std::move(frame), tk::container(std::move(picture))
                                                                .width(Length::fill())
                                                                .height(Length::fill())
                                                                .padding(1)
                                                                .clip(true)})
                      .width(Length::fill())
                      .height(Length::fill());
  return tk::container(animated_tag_overlay(std::move(stack), preview_tag(s)))
      .width(w)
      .height(Length::fixed(background_preview_height));
}

// No own background yet: the files it may be, and the button that picks one.
Element background_image_picker_view(bool enabled) {
  Element tile = tk::container(Element(icon(assets::icon_image_plus, 20)))
                     .width(Length::fixed(picker_tile))
                     .height(Length::fixed(picker_tile))
                     .center()
                     .style(&ui::surface_card_style);
  // The column stops at 460 so that the text breaks into short centred lines, while the drop area
  // around it still fills the page.
  Element column = tk::column<ChatMessage>(
                       {std::move(tile),
                        plain(tr("PNG, JPEG, GIF ou WebP. Imagem parada até 4 MiB; animada até 3 MiB e 10 segundos."), 13)
                            .line_height(1.4f)
                            .center()
                            .style(&ui::muted_text_style),
                        small_button(assets::icon_upload, tr("Escolher do computador"),
                                     enabled ? std::optional(look(LookMessage::Kind::pick_background)) : std::nullopt)})
                       .spacing(12)
                       .align_items(Alignment::Center)
                       .max_width(picker_max_width);
  return tk::container(std::move(column)).width(Length::fill()).padding({26, 18}).center_x().style(&ui::drop_area_style);
}

Element own_background_card(const ChatState& s, float width) {
  using Kind = LookMessage::Kind;
  const bool idle = picker_idle(s);
  tk::Column<ChatMessage> content;
  content.spacing(14).width(Length::fill());
  // A failed pick shows up here and not at the top of the page. With a background already saved,
  // the notice stands above its preview and controls. With none it takes the picker's place, as it
  // has a pick button of its own and two would be one too many.
  const bool refused = s.look.notice && s.look.notice->kind == LookNotice::Kind::background_failed;
  if (refused) {
    content.push(tk::container(Element(tk::column<ChatMessage>(
                                           {label(tr("Esse arquivo não deu certo"), 14, true).style(&ui::danger_text_style),
                                            plain(s.look.notice->text, 13).width(Length::fill()),
                                            small_button(assets::icon_upload, tr("Escolher do computador"),
                                                         idle ? std::optional(look(Kind::pick_background)) : std::nullopt)})
                                           .spacing(8)
                                           .width(Length::fill())))
                     .width(Length::fill())
                     .padding({10, 12})
                     .style(&ui::card_well_style));
  }
  if (const auto& b = s.prefs.look.background) {
    Element preview = background_preview(s, width);
    Element controls = background_controls(s, *b);
    content.push(width < side_by_side_width
                     ? Element(tk::column<ChatMessage>({std::move(preview), std::move(controls)}).spacing(14).width(Length::fill()))
                     : Element(tk::row<ChatMessage>({std::move(preview), std::move(controls)}).spacing(20).width(Length::fill())));
  } else if (!refused) {
    content.push(background_image_picker_view(idle));
  }
  content.push(tk::row<ChatMessage>({icon(assets::icon_lock, 13).style(&ui::muted_text_style),
                                     plain(tr("Seu fundo fica só neste computador. Ele nunca é enviado ao Tegul nem a ninguém."),
                                           12.5f)
                                         .style(&ui::muted_text_style)
                                         .width(Length::fill())})
                   .spacing(8)
                   .align_items(Alignment::Center));
  return titled_section_card(tr("Meu fundo"), tr("Uma imagem ou GIF seu atrás de todo o Tegul."), Element(content));
}

// The lines become one description with a break between them: "a" and "b" give "a\nb", and an
// empty list gives an empty description. The break is added before a line, once there is text, so
// none is left at the end.
Element lines_row(std::string title, std::vector<std::string> lines, Element control) {
  std::string description;
  for (std::string& line : lines) {
    if (!description.empty()) description += "\n";
    description += line;
  }
  return settings_row(std::nullopt, std::move(title), std::move(description), std::move(control));
}

std::optional<Element> background_and_panels_card(const ChatState& s) {
  const themes::ImageHandle* shown = shown_background(s);
  // The card needs a background to act on, the own one or the theme's. High contrast is tested
  // here because shown_background leaves it out and would still return a loaded picture.
  if (s.prefs.high_contrast || !shown) return std::nullopt;
  using Kind = LookMessage::Kind;
  const auto& l = s.prefs.look;
  tk::Column<ChatMessage> content;
  content.spacing(2).width(Length::fill());
  // The two motion switches are offered for an animated background alone; the overlay and the
  // transparency below apply to a still one as well.
  if (background_animated(s)) {
    std::vector<std::string> lines{tr("Vale em todas as telas: início, conversas e configurações.")};
    // The reasons come in the same order as in motion_notice, so both places name the same one.
    // The switch still works while a reason holds: it changes the saved wish, which counts again
    // once the reason is gone.
    if (!running_rich()) {
      lines.push_back(tr("No modo Leve o fundo fica no primeiro quadro."));
    } else if (!motion_allowed(s)) {
      lines.push_back(tr("Reduzir movimento está ligado: o fundo fica parado."));
    }
    content.push(lines_row(tr("Animar o fundo"), std::move(lines),
                           kit_switch(l.animate, [](bool on) { return look(Kind::set_option, 3, on); })));
    content.push(lines_row(tr("Continuar com a janela em segundo plano"),
                           {tr("Mantém o fundo se mexendo mesmo sem foco. Gasta mais processador e bateria.")},
                           kit_switch(l.animate_unfocused, [](bool on) { return look(Kind::set_option, 5, on); })));
  }
  content.push(lines_row(tr("Sobreposição no chat"),
                         {tr("Deixa as conversas e as páginas sobre o fundo, para ele não aparecer se mexendo atrás do texto."),
                          tr("Desligada, o fundo aparece mesclado com o chat.")},
                         kit_switch(l.chat_overlay, [](bool on) { return look(Kind::set_option, 6, on); })));
  // The setting holds how solid the panels are and the page shows the opposite, so 85 appears as
  // 15%. Values over 100 count as fully solid, which keeps the result from going below 0. The
  // slider turns the number back: at 15 it sends 100 - 15 = 85, and its range of 0 to 40 sends 100
  // down to 60.
  const int transparency = l.glass_pct > 100 ? 0 : 100 - l.glass_pct;
  content.push(tk::column<ChatMessage>(
                   {tk::row<ChatMessage>({plain(tr("Transparência dos painéis"), 14).width(Length::fill()),
                                          plain(std::to_string(transparency) + "%", 12.5f).style(&ui::muted_text_style)}),
                    slider_of(0, 40, transparency, [](int v) { return look(Kind::set_option, 4, 100 - v); }, false),
                    plain(tr("Dos painéis laterais e da doca; do chat também, com a sobreposição desligada. O texto continua "
                             "legível."),
                          12.5f)
                        .line_height(1.35f)
                        .style(&ui::muted_text_style)
                        .width(Length::fill())})
                   .spacing(8)
                   .padding({12, 0})
                   .width(Length::fill()));
  return titled_section_card(tr("Fundo e painéis"), tr("Como o fundo aparece e se mexe, em todas as telas."), Element(content));
}

// One number serves the whole tile: it picks the logo, gives the name and is sent as the value
// when the tile is pressed.
Element icon_collection_tile(std::uint8_t collection, bool selected, float width) {
  tk::Row<ChatMessage> mark;
  mark.spacing(4).align_items(Alignment::Start);
  mark.push(Element(ui::logo_image(collection, icon_mark).into<ChatMessage>()));
  if (selected) mark.push(icon(assets::icon_check, 11).style(&ui::accent_soft_text_style));
  Element column = tk::column<ChatMessage>({Element(mark), plain(theme_display_name(collection), 12)})
                       .spacing(6)
                       .align_items(Alignment::Center)
                       .width(Length::fill());
  return tk::button(std::move(column))
      .width(Length::fixed(width))
      .padding(8)
      .style(ui::mode_tile_button_style(selected))
      .on_press(appearance(10, collection));
}

Element app_icon_card(const ChatState& s) {
  tk::Row<ChatMessage> tiles;
  tiles.spacing(8).wrap(8);
  // Larger text keeps the names whole in wider tiles.
  const float width = text_room(s.prefs.text_scale, icon_tile_width);
  // The saved collection is compared as a number; one outside 0 to 6 would leave all the tiles
  // unmarked.
  for (std::uint8_t c = 0; c < icon_collections; ++c)
    tiles.push(icon_collection_tile(c, static_cast<std::uint8_t>(s.prefs.icon_collection) == c, width));
  return titled_section_card(tr("Ícone do app"),
                             tr("Troca o ícone da janela, o da bandeja e a marca da barra do topo. O ícone do programa "
                                "instalado não muda."),
                             Element(tiles));
}

Element accent_swatches(const ChatState& s) {
  tk::Row<ChatMessage> row;
  row.spacing(8).wrap(8);
  // The loop's number is cast to Accent for the colour and sent as it is when pressed, so the
  // swatches follow the order of the enum's values 0 to 5.
  for (std::uint8_t a = 0; a < 6; ++a) {
    // The mark follows the accent in effect. The press sends the swatch's number, and the mark
    // moves once effective_accent has changed to it.
    const bool chosen = static_cast<std::uint8_t>(s.effective_accent) == a;
    const tk::Color colour = ui::accent_color(static_cast<settings::Accent>(a));
    Element mark = chosen ? Element(icon(assets::icon_check, 16).color(ui::on_accent_text)) : Element(tk::space());
    Element swatch = tk::button(Element(tk::container(std::move(mark))
                                            .width(Length::fixed(swatch_side - 2))
                                            .height(Length::fixed(swatch_side - 2))
                                            .center()))
                         .width(Length::fixed(swatch_side))
                         .height(Length::fixed(swatch_side))
                         .padding(2)
                         .style(ui::accent_swatch_button_style(colour, chosen))
                         .on_press(appearance(0, a));
    row.push(with_tooltip(std::move(swatch), accent_name(a), true));
  }
  return row;
}

Element graphics_choice(const ChatState& s, Alignment align) {
  // The tiles show the saved choice, so a press lights the other tile as soon as the preference
  // changes, even though the process goes on drawing in its old mode.
  const bool rich = s.prefs.graphics == settings::GraphicsMode::rich;
  const auto option = [](std::string text, bool selected, bool value, std::string tip) {
    Element button = tk::button(Element(label(std::move(text), 13.5f, true)))
                         .padding({7, 12})
                         .style(ui::mode_tile_button_style(selected))
                         .on_press(message(MessageTag::rich_graphics, value));
    return with_tooltip(std::move(button), std::move(tip), true);
  };
  Element frame = tk::container(Element(tk::row<ChatMessage>(
                                            {option(tr("Bonito"), rich, true, tr("Usa a placa de vídeo: sombras e animações. Padrão.")),
                                             option(tr("Leve"), !rich, false, tr("Desenha sem a placa de vídeo. Gasta bem menos memória."))})
                                            .spacing(4)))
                      .padding(3)
                      .style(&ui::outline_box_style);
  tk::Column<ChatMessage> column;
  column.spacing(10).align_items(align);
  column.push(std::move(frame));
  // The restart is offered while the choice and the running mode differ; choosing the running mode
  // again takes the button away.
  if (rich != running_rich()) column.push(small_button(assets::icon_refresh_cw, tr("Reiniciar agora"), message(MessageTag::restart_now)));
  return column;
}

// A row of the general card: its control beside its texts, or under them
// when stacked.
Element general_row(std::string title, std::vector<std::string> lines, Element control, bool stacked) {
  if (!stacked) return lines_row(std::move(title), std::move(lines), std::move(control));
  // The stacked form reuses the ordinary row with an empty control of no size, so that the texts
  // look the same in both forms. The real control then goes below, and the padding under it keeps
  // it off the next divider.
  Element texts = lines_row(std::move(title), std::move(lines), Element(tk::space(Length::shrink(), Length::shrink())));
  return tk::column<ChatMessage>({std::move(texts), std::move(control)}).padding({0, 0, stacked_bottom, 0}).width(Length::fill());
}

Element general_card(const ChatState& s, float width) {
  const bool stacked = width < general_beside_width;
  const auto& p = s.prefs;
  // The rows are gathered before any are drawn, so that the optional first one needs no special
  // care with the dividers added at the end.
  std::vector<Element> rows;
  if (p.high_contrast) {
    rows.push_back(tk::row<ChatMessage>({icon(assets::icon_info, 15).style(&ui::accent_soft_text_style),
                                         plain(tr("O Alto contraste usa as próprias cores. O tema volta quando você desligar."), 13)
                                             .style(&ui::muted_text_style)
                                             .width(Length::fill())})
                       .spacing(8)
                       .padding({10, 0})
                       .align_items(Alignment::Center));
  }
  rows.push_back(general_row(tr("Modo"), {}, choice_strip(theme_mode_choices(static_cast<std::uint8_t>(p.theme)), false), stacked));
  rows.push_back(general_row(tr("Cor de destaque"), {tr("Vale para o Escuro e o Claro do Tegul; um tema pode trazer a dele.")},
                             accent_swatches(s), stacked));
  rows.push_back(general_row(tr("Mensagens"), {}, choice_strip(density_choices(static_cast<std::uint8_t>(p.density)), false),
                             stacked));
  std::vector<std::string> performance{tr("Leve gasta menos memória, mas não anima o fundo nem desfoca.")};
  // The condition is the one that shows the restart button in graphics_choice, so the text and the
  // button come and go together.
  if ((p.graphics == settings::GraphicsMode::rich) != running_rich()) performance.push_back(tr("Vale ao reabrir o Tegul"));
  rows.push_back(general_row(tr("Desempenho"), std::move(performance),
                             graphics_choice(s, stacked ? Alignment::Start : Alignment::End), stacked));
  const int scale = static_cast<int>(p.text_scale);
  // The slider has ten stops, 85 to 130 in steps of 5. A scale outside that range puts the knob at
  // the nearer end, while the label above it shows the number as saved, without its fraction.
  Element text_size = tk::column<ChatMessage>(
                          {plain(std::to_string(scale) + "%", 12.5f).style(&ui::muted_text_style),
                           tk::slider<ChatMessage>(85, 130, std::clamp(scale, 85, 130),
                                                   [](int v) { return appearance(1, 0, static_cast<float>(v)); })
                               .step(5)
                               .height(Length::fixed(16))
                               .width(Length::fixed(text_slider_width))
                               .style(&ui::accent_slider_style)})
                          .spacing(6)
                          .align_items(Alignment::End);
  // This row stays in the form with the control beside the text at any page width, as its slider
  // is a fixed 200 wide.
  rows.push_back(settings_row(std::nullopt, tr("Tamanho do texto"), {}, std::move(text_size)));
  rows.push_back(settings_row(std::nullopt, tr("Reduzir movimento"), tr("Para as animações e deixa o fundo parado."),
                              kit_switch(p.reduce_motion, [](bool on) { return appearance(2, on); })));
  std::vector<std::string> doodles{tr("Desenhos discretos atrás das mensagens, quando não há fundo. Só no modo Bonito.")};
  // The line appears when the loaded background takes the doodles' place. The high contrast test
  // is needed because shown_background does not make it. The switch below keeps working and shows
  // the saved choice, not whether doodles are drawn now.
  if (!p.high_contrast && shown_background(s)) doodles.push_back(tr("Desligado enquanto houver um fundo"));
  rows.push_back(lines_row(tr("Fundo de desenhos"), std::move(doodles),
                           kit_switch(p.doodles, [](bool on) { return appearance(3, on); })));
  tk::Column<ChatMessage> content;
  content.width(Length::fill());
  // A divider goes before each row, the first included, so it also parts the rows from the card's
  // title, and none is left under the last.
  for (Element& row : rows) {
    content.push(ui::divider_horizontal<ChatMessage>());
    content.push(std::move(row));
  }
  return titled_section_card(tr("Geral"), std::nullopt, Element(content));
}

std::optional<Element> look_file_notice(const ChatState& s) {
  // One notice is held at a time, and its kind decides both its look and where it is shown. The
  // button of either form sends dismiss_notice, which names no notice because there is just the
  // one.
  if (!s.look.notice) return std::nullopt;
  const LookNotice& n = *s.look.notice;
  if (n.kind == LookNotice::Kind::theme_failed) {
    return tk::container(Element(tk::column<ChatMessage>(
                                     {label(tr("Não deu para usar esse tema"), 14, true).style(&ui::danger_text_style),
                                      plain(n.text, 13).width(Length::fill()),
                                      small_button(std::nullopt, tr("Entendi"), look(LookMessage::Kind::dismiss_notice))})
                                     .spacing(8)
                                     .width(Length::fill())))
        .width(Length::fill())
        .padding({12, 14})
        .style(&ui::danger_notice_style);
  }
  if (n.kind == LookNotice::Kind::colors_adjusted) {
    return tk::container(Element(tk::row<ChatMessage>(
                                     {icon(assets::icon_info, 16).style(&ui::accent_soft_text_style),
                                      plain(contrast_fix_notice(n.count), 13).width(Length::fill()),
                                      small_button(std::nullopt, tr("Entendi"), look(LookMessage::Kind::dismiss_notice))})
                                     .spacing(10)
                                     .align_items(Alignment::Center)))
        .width(Length::fill())
        .padding({10, 14})
        .style(&ui::accent_callout_style);
  }
  // Other kinds draw nothing here; background_failed is told by the own background's card, next to
  // the button that tries again.
  return std::nullopt;
}

}  // namespace

// The order of the calls is the order on the page, with a notice about a theme above everything
// else. A card that returns nothing is not added, so it leaves no empty gap in the column. The
// width goes to the cards that change their layout with it.
Element appearance_view(const ChatState& s, float width) {
  std::vector<Element> blocks;
  if (auto notice = look_file_notice(s)) blocks.push_back(std::move(*notice));
  blocks.push_back(current_theme_card(s, width));
  blocks.push_back(theme_store_card(s));
  blocks.push_back(own_background_card(s, width));
  if (auto card = background_and_panels_card(s)) blocks.push_back(std::move(*card));
  blocks.push_back(app_icon_card(s));
  blocks.push_back(general_card(s, width));
  return settings_column(std::move(blocks), 16);
}

}  // namespace tegul::chat::views
