// "Perfil": the display name and the note, the photo, the banner, the card
// style, and a preview of the card as others see it.
#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/people/card_styles.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/names.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "screens/chat/views/settings/profile_look.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float wide_width = 700;
constexpr float preview_max = 420;
constexpr float name_box_height = 42;
constexpr float bio_box_height = 80;
constexpr float photo_size = 64;
constexpr float swatch_side = 30;
constexpr float preview_banner = 96;
constexpr float preview_avatar = 72;
constexpr std::size_t bio_chars = 190;

ChatMessage edit(ProfileEditorMessage::Kind kind, std::optional<std::string> value = std::nullopt) {
  ProfileEditorMessage m;
  m.kind = kind;
  m.value = std::move(value);
  return message(MessageTag::profile_editor, m);
}

Element caption(std::string text) { return label(std::move(text), 12.5f, true).line_height(1.3f).style(&ui::muted_text_style); }
Element hint(std::string text) {
  return plain(std::move(text), 12.5f).line_height(1.3f).style(&ui::muted_text_style).width(Length::fill());
}

// A field's box; a one-line field sits in the middle of it.
Element input_box(Element input, float height, tk::Padding padding, bool one_line) {
  auto box = tk::container(std::move(input)).width(Length::fill()).height(Length::fixed(height)).padding(padding);
  if (one_line) box.center_y();
  return box.style(&ui::card_well_style);
}

Element editor_button(char32_t glyph, std::string text, std::optional<ChatMessage> press) {
  return small_button(glyph, std::move(text), std::move(press));
}

Element identity_card(const ChatState& s) {
  Element name = tk::text_input<ChatMessage>(tr("O nome que aparece nas conversas"), s.display_name_input)
                     .on_input([](std::string text) { return message(MessageTag::display_name_input, std::move(text)); })
                     .size(14.5f)
                     .padding(0)
                     .id("profile-name")
                     .style(&ui::bare_input_style)
                     .width(Length::fill());
  Element count = plain(std::to_string(count_chars(s.display_name_input)) + "/32", 12).style(&ui::muted_text_style);
  Element name_row = tk::row<ChatMessage>({std::move(name), std::move(count)}).spacing(9).align_items(Alignment::Center);
  Element bio = tk::text_input<ChatMessage>(
                    i18n::fill_placeholders(tr("Conte um pouco sobre você (até {n} caracteres)"), {{"n", bio_chars}}), s.bio_input)
                    .on_input([](std::string text) { return message(MessageTag::bio_input, std::move(text)); })
                    .size(14)
                    .padding(0)
                    .id("profile-bio")
                    .style(&ui::bare_input_style)
                    .width(Length::fill());
  Element content = tk::column<ChatMessage>(
                        {tk::column<ChatMessage>({caption(tr("Nome exibido")), input_box(std::move(name_row), name_box_height, {0, 12}, true),
                                                  hint(tr("De 2 a 32 caracteres. Outras pessoas podem usar o mesmo."))})
                             .spacing(6)
                             .width(Length::fill()),
                         tk::column<ChatMessage>({caption(tr("Recado")), input_box(std::move(bio), bio_box_height, {10, 12}, false)})
                             .spacing(6)
                             .width(Length::fill())})
                        .spacing(14)
                        .width(Length::fill());
  return titled_section_card(tr("Identidade"), tr("O nome e o recado que aparecem no seu cartão."), std::move(content));
}

Element photo_card(const ChatState& s) {
  const bool has_photo = s.own_user.avatar_url.has_value();
  Element avatar = avatar_with_presence(avatar_view(s.own_user, photo_size), photo_size,
                                        [](const tk::Theme& theme) { return ui::colors_of(theme).panel(); },
                                        user_presence(s, s.own_user.id));
  Element buttons = tk::row<ChatMessage>({editor_button(assets::icon_camera, tr("Trocar foto"), message(MessageTag::crop_pick_another)),
                                          editor_button(assets::icon_trash, tr("Remover"),
                                                        has_photo ? std::optional(message(MessageTag::remove_avatar)) : std::nullopt)})
                        .spacing(8)
                        .wrap(8);
  return titled_section_card(tr("Foto de perfil"), tr("Abre o editor: arraste, aproxime e veja como fica antes de salvar."),
                             tk::row<ChatMessage>({std::move(avatar), std::move(buttons)})
                                 .spacing(16)
                                 .align_items(Alignment::Center));
}

std::optional<std::string> current_banner_color(const ChatState& s) {
  if (s.pending_banner_color) return *s.pending_banner_color;
  return s.saved_banner.banner_color;
}

Element banner_card(const ChatState& s) {
  using Kind = ProfileEditorMessage::Kind;
  const std::optional<std::string> current = current_banner_color(s);
  tk::Row<ChatMessage> swatches;
  swatches.spacing(8).wrap(8);
  for (std::string_view colour : banner_swatches()) {
    const bool chosen = current && *current == colour;
    swatches.push(tk::button(Element(tk::space()))
                      .width(Length::fixed(swatch_side))
                      .height(Length::fixed(swatch_side))
                      .padding(0)
                      .style(ui::colour_swatch_button_style(ui::rgb(parse_card_color(colour)), chosen))
                      .on_press(edit(Kind::color_picked, std::string(colour))));
  }
  Element reset = tk::button(Element(label(tr("Voltar à cor padrão"), 12.5f, true).style(&ui::accent_soft_text_style)))
                      .padding(0)
                      .style(&tk::style::text_button)
                      .on_press_maybe(current ? std::optional(edit(Kind::color_picked)) : std::nullopt);
  const bool has_picture = s.saved_banner.banner_url.has_value();
  Element pictures = tk::row<ChatMessage>({editor_button(assets::icon_image_plus, tr("Escolher imagem"), edit(Kind::pick_banner_image)),
                                           editor_button(assets::icon_trash, tr("Remover imagem"),
                                                         has_picture ? std::optional(edit(Kind::remove_banner_image)) : std::nullopt)})
                         .spacing(8)
                         .wrap(8);
  return titled_section_card(tr("Banner"), std::nullopt,
                             tk::column<ChatMessage>({caption(tr("Cor")), Element(swatches), std::move(reset),
                                                      caption(tr("Imagem")), std::move(pictures)})
                                 .spacing(8)
                                 .width(Length::fill()));
}

// The card look of a style: its card colour, outline and radius; the
// default look without a style.
ui::CardLook card_look(const std::optional<StyleLook>& look, float radius) {
  if (!look) return {};
  return {1, look->colours.first, look->colours.second, look->outline, radius, true};
}

Element style_tile(std::string name, bool selected, std::optional<StyleLook> look, ChatMessage press) {
  Element sample = tk::container(Element(tk::space()))
                       .width(Length::fixed(28))
                       .height(Length::fixed(18))
                       .style(ui::profile_card_style(card_look(look, 6), &ui::card_well_style));
  Element column = tk::column<ChatMessage>({std::move(sample), plain(std::move(name), 12)})
                       .spacing(6)
                       .align_items(Alignment::Center);
  return tk::button(std::move(column)).padding({8, 10}).style(ui::mode_tile_button_style(selected)).on_press(std::move(press));
}

Element style_card(const ChatState& s) {
  using Kind = ProfileEditorMessage::Kind;
  const std::optional<std::string> key = own_style_key(s);
  tk::Row<ChatMessage> tiles;
  tiles.spacing(8).wrap(8);
  tiles.push(style_tile(tr("Padrão"), !key, std::nullopt, edit(Kind::style_picked)));
  for (const ProfileStylePreset& preset : profile_style_presets()) {
    const std::string preset_key(preset.key);
    tiles.push(style_tile(tr(preset.name), key == preset_key, profile_style_colors(s, preset_key),
                          edit(Kind::style_picked, preset_key)));
  }
  return titled_section_card(tr("Estilo do cartão"), tr("Cores do seu cartão de perfil, para quem abrir."), Element(tiles));
}

Element preview_card(const ChatState& s) {
  const std::optional<StyleLook> look = profile_style_colors(s, own_style_key(s));
  std::optional<NameStyle> name_style;
  if (look) name_style = look->colours;
  const std::string name = trim(s.display_name_input).empty() ? s.own_user.display_name : std::string(trim(s.display_name_input));
  Element avatar = avatar_with_presence(avatar_view(s.own_user, preview_avatar), preview_avatar,
                                        [](const tk::Theme& theme) { return ui::colors_of(theme).panel(); },
                                        user_presence(s, s.own_user.id));
  const std::optional<std::string> colour = current_banner_color(s);
  Element top = tk::stack<ChatMessage>(
                    {tk::column<ChatMessage>({banner_band(ui::rgb(parse_card_color(colour)), preview_banner, 12),
                                              Element(tk::space(Length::fill(), Length::fixed(40)))})
                         .width(Length::fill()),
                     tk::container(std::move(avatar)).padding({60, 0, 0, 16})})
                    .width(Length::fill());
  tk::Column<ChatMessage> text;
  text.spacing(4).padding({6, 16, 16, 16}).width(Length::fill());
  text.push(name_with_badge(name, 18, name_style));
  text.push(plain("@" + s.own_user.username, 12.5f).style(&ui::muted_text_style));
  if (!s.status_text_input.empty()) text.push(plain(s.status_text_input, 13));
  if (!trim(s.bio_input).empty()) text.push(plain(s.bio_input, 13).style(&ui::muted_text_style).width(Length::fill()));
  Element card = tk::container(Element(tk::column<ChatMessage>({std::move(top), Element(text)}).width(Length::fill())))
                     .width(Length::fill())
                     .clip(true)
                     .style(ui::profile_card_style(card_look(look, look ? look->radius : 0), &ui::card_well_style));
  return titled_section_card(tr("Prévia"), tr("Assim seu cartão aparece para os outros."), std::move(card));
}

}  // namespace

Element profile_editor_view(const ChatState& s, float width) {
  Element editing = settings_column({identity_card(s), photo_card(s), banner_card(s), style_card(s)}, 14);
  if (width < wide_width) return settings_column({std::move(editing), preview_card(s)}, 14);
  Element left = tk::scrollable(Element(tk::container(std::move(editing)).padding({0, 14, 0, 0}).width(Length::fill())))
                     .id("settings-scroll")
                     .vertical_scrollbar(tk::Scrollbar{10, 0, 10})
                     .width(Length::fill_portion(13))
                     .height(Length::fill());
  Element right = tk::container(preview_card(s)).width(Length::fill_portion(10)).max_width(preview_max);
  return tk::row<ChatMessage>({std::move(left), std::move(right)}).spacing(18).width(Length::fill()).height(Length::fill());
}

}  // namespace tegul::chat::views
