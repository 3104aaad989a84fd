// "Perfil": the display name and the note, the photo, the banner, the card
// style, and a preview of the card as others see it.
#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/people/card_styles.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/people/shared.hpp"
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
#include "ui/admin_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// From this page width up the form and the preview stand side by side; at 699 they stack.
constexpr float wide_width = 700;
// The preview's pane takes 10 of 23 shares of the width left after the 18 px gap. At a page of 984
// px that is 966 × 10 / 23 = 420, so the cap takes hold from there on.
constexpr float preview_max = 420;
constexpr float name_box_height = 42;
constexpr float bio_box_height = 80;
constexpr float name_size = 14.5f, bio_size = 14;
constexpr float field_line = 1.3f;  // a text input's line height
constexpr float field_side = 12, bio_top = 10;
// Each input fills its box, so a press anywhere in the box, not only on its
// line of text, puts the caret there; at larger text the box holds the input
// in and the line keeps its place.
constexpr float name_rim = (name_box_height - name_size * field_line) / 2;
// The input's top padding, line and rest add up to the box: 10 + 14 × 1.3 + 51.8 = 80. In the same
// way name_rim comes to (42 − 18.85) / 2 = 11.575 on each side of the line. Changing a box height
// or a text size moves these with it.
constexpr float bio_rest = bio_box_height - bio_top - bio_size * field_line;
constexpr float photo_size = 64;
constexpr float swatch_side = 30;
constexpr float preview_width = 320;
constexpr float preview_banner = 80;
constexpr float preview_banner_gap = 36;
constexpr float preview_avatar = 72;
// The avatar ends where the space under the banner ends: 44 + 72 = 80 + 36 = 116. Its upper 36 px
// lie over the banner and its lower 36 px below it. Change one of the four numbers and the others
// have to follow, or the text under the avatar moves too close or too far.
constexpr float preview_avatar_top = 44;
constexpr float preview_radius = 16;
constexpr float preview_name_size = 19;
constexpr float tile_width = 78;
// The sample fills the tile between its paddings: 78 − 2 × 6 = 66. A tile widened for larger text
// keeps this sample size and centres it.
constexpr float tile_sample_width = 66, tile_sample_height = 46;
constexpr float tile_sample_text = 15;
constexpr float counter_size = 13;
// Fills the {n} in the placeholder of the note's input.
constexpr std::size_t bio_chars = 190;

// Wraps an edit as the one message tag the banner and style controls share. Leaving the value out
// has a meaning of its own: color_picked without a value asks for the default colour, and
// style_picked without one for the default look.
ChatMessage edit(ProfileEditorMessage::Kind kind, std::optional<std::string> value = std::nullopt) {
  ProfileEditorMessage m;
  m.kind = kind;
  m.value = std::move(value);
  return message(MessageTag::profile_editor, m);
}

Element caption(std::string text) { return label(std::move(text), 12.5f, true).line_height(1.3f).style(&ui::muted_text_style); }
// Fills the width, unlike caption, so a long hint wraps under its field.
Element hint(std::string text) {
  return plain(std::move(text), 12.5f).line_height(1.3f).style(&ui::muted_text_style).width(Length::fill());
}

// A field's box; a one-line field sits in the middle of it.
Element input_box(Element input, float height, tk::Padding padding, bool one_line) {
  // The height is fixed with the padding counted in it, so an input whose own padding adds up to
  // the box's height covers it from top to bottom.
  auto box = tk::container(std::move(input)).width(Length::fill()).height(Length::fixed(height)).padding(padding);
  if (one_line) box.center_y();
  return box.style(&ui::card_well_style);
}

// Passes an absent press on to small_button, which then draws the button disabled.
Element editor_button(char32_t glyph, std::string text, std::optional<ChatMessage> press) {
  return small_button(glyph, std::move(text), std::move(press));
}

// Both inputs are built from the text held in the state, and each change goes out as a message
// carrying the whole new text. The preview reads the same two fields, which is how it follows the
// typing.
Element identity_card(const ChatState& s) {
  Element name = tk::text_input<ChatMessage>(tr("O nome que aparece nas conversas"), s.display_name_input)
                     .on_input([](std::string text) { return message(MessageTag::display_name_input, std::move(text)); })
                     .size(name_size)
                     .padding({name_rim, 0})
                     .id("profile-name")
                     .style(&ui::bare_input_style)
                     .width(Length::fill());
  // Counts the text as typed, with the spaces at its ends still in it, whereas preview_card trims
  // the name before showing it.
  Element count = plain(std::to_string(count_chars(s.display_name_input)) + "/32", counter_size).style(&ui::muted_text_style);
  Element name_row = tk::row<ChatMessage>({std::move(name), std::move(count)}).spacing(9).align_items(Alignment::Center);
  // This input carries the side padding itself and its box has none, so the whole box takes a
  // press. The name's box pads the sides instead, because the input shares its row with the
  // counter.
  Element bio = tk::text_input<ChatMessage>(
                    i18n::fill_placeholders(tr("Conte um pouco sobre você (até {n} caracteres)"), {{"n", bio_chars}}), s.bio_input)
                    .on_input([](std::string text) { return message(MessageTag::bio_input, std::move(text)); })
                    .size(bio_size)
                    .padding({bio_top, field_side, bio_rest, field_side})
                    .id("profile-bio")
                    .style(&ui::bare_input_style)
                    .width(Length::fill());
  Element content = tk::column<ChatMessage>(
                        {tk::column<ChatMessage>({caption(tr("Nome exibido")), input_box(std::move(name_row), name_box_height, {0, field_side}, true),
                                                  hint(tr("De 2 a 32 caracteres. Outras pessoas podem usar o mesmo."))})
                             .spacing(6)
                             .width(Length::fill()),
                         tk::column<ChatMessage>({caption(tr("Recado")), input_box(std::move(bio), bio_box_height, 0, false)})
                             .spacing(6)
                             .width(Length::fill())})
                        .spacing(14)
                        .width(Length::fill());
  return titled_section_card(tr("Identidade"), tr("O nome e o recado que aparecem no seu cartão."), std::move(content));
}

// The avatar's colour callback asks the theme it is given for the panel colour, so no colour is
// fixed when the card is built.
Element photo_card(const ChatState& s) {
  // Decides only whether the photo can be removed: without one, that button gets no message and is
  // disabled, while the button for changing the photo stays enabled.
  const bool has_photo = s.own_user.avatar_url.has_value();
  Element avatar = people::profile_avatar_view(s, s.own_user, photo_size,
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

// A pending colour wins over the saved one, so the swatches and the preview show a pick before it
// is saved. An empty result means there is no colour to mark or to reset.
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
    // Compares the texts, not the parsed colours, so a colour spelled differently from the list
    // marks no swatch. The same goes for a colour that is not in the list; the reset below stays
    // enabled for it all the same.
    const bool chosen = current && *current == colour;
    // The button's content is an empty space, so its size comes from the fixed sides and its
    // colour from the style. A press sends the same text the comparison above uses, which is what
    // marks the swatch once that colour is current.
    swatches.push(tk::button(Element(tk::space()))
                      .width(Length::fixed(swatch_side))
                      .height(Length::fixed(swatch_side))
                      .padding(0)
                      .style(ui::colour_swatch_button_style(ui::rgb(parse_card_color(colour)), chosen))
                      .on_press(edit(Kind::color_picked, std::string(colour))));
  }
  // Sends the pick without a value, which stands for the default colour, and is disabled when no
  // colour is set.
  Element reset = tk::button(Element(label(tr("Voltar à cor padrão"), 12.5f, true).style(&ui::accent_soft_text_style)))
                      .padding(0)
                      .style(&tk::style::text_button)
                      .on_press_maybe(current ? std::optional(edit(Kind::color_picked)) : std::nullopt);
  // Looks at the saved banner alone, so a pending colour does not disable the button that removes
  // the picture.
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
  // Two of the three colours go in here, the first for the card and the second for the outline.
  // The third is the text's: style_tile paints its sample with it.
  return {1, look->colours.first, look->colours.second, look->outline, radius, true};
}

// A tile is 78 px wide (wider with larger text): where a language's name
// of a style is one word longer than that, the tile has a word of its own with a soft hyphen.
// No preset: the default look.
std::string style_tile_name(const ProfileStylePreset* preset) {
  // The part before the bar is a context for the translators, so the style's name can be
  // translated apart from the same word used elsewhere.
  if (!preset) return i18n::tr_with_context("estilo|Padrão");
  // Matches on the preset's key, which stays the same in each language, and not on its displayed
  // name. The presets without a case here fall through to the plain translation of their name.
  if (preset->key == "jabuticaba") return i18n::tr_with_context("estilo|Jabuticaba");
  if (preset->key == "maresia") return i18n::tr_with_context("estilo|Maresia");
  return tr(std::string(preset->name));
}

// A tile of the style: "Aa" in the style's colours, then its name, with a
// check on the chosen one.
Element style_tile(std::string name, float width, bool selected, std::optional<StyleLook> look, ChatMessage press) {
  // Kept as a text until its colour is decided, since the colour is set on the text and not on the
  // finished element. Without a look it keeps the colour it would have anyway.
  tk::Text sample = label("Aa", tile_sample_text, true);
  if (look) sample.color(look->colours.third);
  Element box = tk::container(Element(std::move(sample)))
                    .width(Length::fixed(tile_sample_width))
                    .height(Length::fixed(tile_sample_height))
                    .center()
                    .style(ui::card_preset_style(card_look(look, look ? look->radius : 0)));
  // The check stands above a name that leaves it no room beside.
  tk::Row<ChatMessage> caption_row;
  caption_row.spacing(4).align_items(Alignment::Center).wrap(2);
  if (selected) caption_row.push(icon(assets::icon_check, 11).style(&ui::accent_soft_text_style));
  caption_row.push(plain(std::move(name), 12));
  Element column = tk::column<ChatMessage>({std::move(box), Element(caption_row)})
                       .spacing(5)
                       .align_items(Alignment::Center)
                       .width(Length::fill());
  return tk::button(std::move(column))
      .width(Length::fixed(width))
      .padding(6)
      .style(ui::choice_tile_button_style(selected))
      .on_press(std::move(press));
}

// Draws the default tile first and then one for each preset. The selection is worked out from the
// state's own style key on each build, so the tiles hold no selection themselves.
Element style_card(const ChatState& s) {
  using Kind = ProfileEditorMessage::Kind;
  const std::optional<std::string> key = own_style_key(s);
  // Null when there is no key, and a null here is what marks the default tile as selected.
  const ProfileStylePreset* chosen = key ? profile_style_preset(*key) : nullptr;
  tk::Row<ChatMessage> tiles;
  tiles.spacing(8).wrap(8);
  const float width = text_room(s.prefs.text_scale, tile_width);
  tiles.push(style_tile(style_tile_name(nullptr), width, !chosen, std::nullopt, edit(Kind::style_picked)));
  // The chosen preset is recognised by its address, so the loop has to go by reference, over the
  // same presets that profile_style_preset points into. With a copy in the loop no address would
  // match and no preset's tile would be marked.
  for (const ProfileStylePreset& preset : profile_style_presets()) {
    tiles.push(style_tile(style_tile_name(&preset), width, chosen == &preset, preset_look(preset),
                          edit(Kind::style_picked, std::string(preset.key))));
  }
  tk::Column<ChatMessage> content;
  content.spacing(6).width(Length::fill());
  content.push(caption(tr("Estilo do cartão")));
  content.push(hint(tr("Cor do cartão, do contorno e do nome no seu perfil.")));
  content.push(Element(tiles));
  // Either condition alone brings up the notice. The tiles stay enabled under it, so a style can
  // still be picked while it does not show in this app.
  if (s.prefs.high_contrast || custom_theme_applied(s)) {
    content.push(tk::row<ChatMessage>({icon(assets::icon_info, 14).style(&ui::accent_soft_text_style),
                                       hint(tr("Com um tema da loja ou o Alto contraste, o estilo não aparece no seu app. "
                                               "Quem usa o visual do Tegul o vê normalmente."))})
                     .spacing(7)
                     .align_items(Alignment::Start)
                     .width(Length::fill()));
  }
  return titled_section_card(tr("Estilo do cartão"), std::nullopt, Element(content));
}

// Reads the values being edited, namely the typed name and note, the pending banner colour and the
// current style key, so the card changes before anything is saved. The photo, the username and the
// banner picture come from what is stored.
Element preview_card(const ChatState& s) {
  const std::optional<StyleLook> look = profile_style_colors(s, own_style_key(s));
  std::optional<NameStyle> name_style;
  if (look) name_style = look->colours;
  // A name of spaces alone counts as empty and falls back to the account's current name, so the
  // card is not left nameless. Typing " Ana " shows "Ana".
  const std::string name = trim(s.display_name_input).empty() ? s.own_user.display_name : std::string(trim(s.display_name_input));
  // The transparent colour only fills the variable when there is no look; the callback below then
  // answers with the theme's background instead.
  const tk::Color card_colour = look ? look->colours.first : tk::Color::transparent();
  // The callback captures the look and colour by copy, because it can be called with a theme after
  // this function has returned and its locals are gone.
  Element avatar = people::profile_avatar_view(s, s.own_user, preview_avatar,
                                              [look, card_colour](const tk::Theme& theme) {
                                                return look ? card_colour : ui::colors_of(theme).bg_app();
                                              },
                                              user_presence(s, s.own_user.id));
  // The banner's corners follow the card's inner edge.
  const float banner_radius = look ? std::max(0.0f, look->radius - look->outline) : preview_radius;
  const std::optional<std::string> colour = current_banner_color(s);
  // The saved banner picture while no other colour is being tried.
  std::optional<Element> art;
  // With a pending colour the picture is skipped and the coloured band shows that colour. Without
  // one the picture is shown if there is one, and otherwise the band in the saved colour.
  if (!s.pending_banner_color) art = people::banner_art_view(s, s.own_user.id, people::BannerSize::card);
  Element banner = art ? std::move(*art) : banner_band(ui::rgb(parse_card_color(colour)), preview_banner, banner_radius);
  // The first layer sets the height, 80 for the band and 36 of empty space, and the avatar's layer
  // has to come after it to be drawn over the banner.
  Element top = tk::stack<ChatMessage>(
                    {tk::column<ChatMessage>({std::move(banner),
                                              Element(tk::space(Length::fill(), Length::fixed(preview_banner_gap)))})
                         .width(Length::fill()),
                     tk::container(std::move(avatar)).padding({preview_avatar_top, 0, 0, 16})})
                    .width(Length::fill());
  const std::string bio(trim(s.bio_input));
  tk::Column<ChatMessage> text;
  text.spacing(4).padding({8, 16, 16, 16}).width(Length::fill());
  text.push(name_with_badge(name, preview_name_size, name_style));
  text.push(plain("@" + s.own_user.username, 12.5f).style(&ui::muted_text_style));
  text.push(plain(bio.empty() ? tr("Assim os outros veem seu cartão.") : bio, 13).style(&ui::muted_text_style).width(Length::fill()));
  // Inside the card's outline, so the banner does not cover it.
  Element card = tk::container(Element(tk::column<ChatMessage>({std::move(top), Element(text)}).width(Length::fill())))
                     .width(Length::fixed(preview_width))
                     .padding(look ? look->outline : 1)
                     .clip(true)
                     .id("profile-preview")
                     .style(ui::profile_card_style(card_look(look, look ? look->radius : 0), ui::quiet_input_box_style(preview_radius)));
  return titled_section_card(tr("Prévia"), tr("Assim os outros veem o seu cartão. Muda na hora."), std::move(card));
}

}  // namespace

// Builds the form once and places it in one of two layouts by the page's width. Both hold the same
// cards in the same order, with the preview after the form.
Element profile_editor_view(const ChatState& s, float width) {
  Element editing = settings_column({identity_card(s), photo_card(s), banner_card(s), style_card(s)}, 14);
  // The narrow layout is a plain column with no scroll area of its own, and the preview comes
  // under the last form card.
  if (width < wide_width) return settings_column({std::move(editing), preview_card(s)}, 14);
  // Only the form scrolls, so the preview stays in sight while a card further down is being
  // edited. The 14 px of padding at the right keeps the cards clear of the scrollbar.
  Element left = tk::scrollable(Element(tk::container(std::move(editing)).padding({0, 14, 0, 0}).width(Length::fill())))
                     .id("settings-scroll")
                     .vertical_scrollbar(tk::Scrollbar{10, 0, 10})
                     .width(Length::fill_portion(13))
                     .height(Length::fill());
  // The shares are 13 for the form and 10 for the preview until the preview reaches its maximum
  // width.
  Element right = tk::container(preview_card(s)).width(Length::fill_portion(10)).max_width(preview_max);
  // The row fills the height so that the scroll area inside it has a bounded height to scroll
  // within.
  return tk::row<ChatMessage>({std::move(left), std::move(right)}).spacing(18).width(Length::fill()).height(Length::fill());
}

}  // namespace tegul::chat::views
