// The theme store's large preview of one theme: its name and author, the
// demonstration scenes, dark or light, the demonstration chat screen drawn
// with the theme at 1280×800 and scaled into the card, and the button that
// uses it. The demonstration chat is a chat screen of its own and never
// holds a preview, so drawing it cannot draw this card again.

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "screens/chat/looks/theme_demo.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "screens/chat/views/root/root.hpp"
#include "settings/display.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/showcase.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = ThemeStoreMessage::Kind;

constexpr tk::Size design_size{1280, 800};
constexpr float card_max_width = 1120;
constexpr float card_max_height = 860;
constexpr tk::Padding card_padding{18, 20};
constexpr float outer_padding = 16;
constexpr std::uint8_t preview_glass_pct = 82;
constexpr tk::Padding chip_padding{4, 10};
constexpr tk::Padding use_padding{8, 16};
constexpr tk::Padding retry_padding{7, 14};
constexpr std::uint8_t scene_count = 5;

ChatMessage store(Kind kind, Id theme = {}) {
  auto m = std::make_shared<ThemeStoreMessage>();
  m->kind = kind;
  m->theme_id = theme;
  return message(MessageTag::theme_gallery, ThemeStoreBox(std::move(m)));
}
ChatMessage scene(std::uint8_t value) {
  auto m = std::make_shared<ThemeStoreMessage>();
  m->kind = Kind::preview_scene;
  m->scene = value;
  return message(MessageTag::theme_gallery, ThemeStoreBox(std::move(m)));
}
ChatMessage mode(bool light) {
  auto m = std::make_shared<ThemeStoreMessage>();
  m->kind = Kind::preview_mode;
  m->light = light;
  return message(MessageTag::theme_gallery, ThemeStoreBox(std::move(m)));
}

// A glyph and a short muted text side by side.
Element icon_chip(char32_t glyph, std::string text) {
  return tk::row<ChatMessage>({icon(glyph, 13).style(&ui::muted_text_style), plain(std::move(text), 12.5f).style(&ui::muted_text_style)})
      .spacing(5)
      .align_items(Alignment::Center);
}

Element chip(std::optional<char32_t> glyph, std::string text, bool selected, ChatMessage press) {
  tk::Row<ChatMessage> content;
  content.spacing(6).align_items(Alignment::Center);
  if (glyph) content.push(icon(*glyph, 13));
  content.push(label(std::move(text), 13, true));
  return tk::button(Element(content))
      .padding(chip_padding)
      .style(ui::selectable_chip_button_style(selected))
      .on_press(std::move(press));
}

// The demonstration chat as the scene shows it: its conversation, a server,
// the home screen, the own profile card or the settings.
ChatState make_demo(std::uint8_t which) {
  ChatState demo = theme_demo_state();
  demo.theme_store.live_preview.reset();
  switch (which) {
    case 1:
      if (!demo.servers.empty()) {
        demo.home_selected = false;
        demo.selected_server = demo.servers.front().id;
      }
      break;
    case 2:
      demo.home_selected = true;
      demo.open_conversation.reset();
      break;
    case 3: demo.user_card = demo.own_user; break;
    case 4: demo.settings_section = 0; break;
    default: break;
  }
  return demo;
}

// The demonstration chat of a scene in the language in use. The feed lays
// out its rows from the state after the view has returned, so each one is
// kept for the rest of the run: one per scene and language at most.
const ChatState& demo_for(std::uint8_t which) {
  static std::map<std::pair<std::uint8_t, std::uint8_t>, std::unique_ptr<const ChatState>> kept;
  if (which >= scene_count) which = 0;
  std::unique_ptr<const ChatState>& demo = kept[{which, i18n::current_language()}];
  if (!demo) demo = std::make_unique<const ChatState>(make_demo(which));
  return *demo;
}

// The demonstration chat screen drawn with the previewed palette: built with
// the preview's appearance in force and laid out and drawn under it, the
// program's own appearance back in place as soon as it is built.
Element rendered_preview(const LivePreview& preview) {
  const std::uint8_t appearance = preview.light ? settings::appearance_light : 0;
  Element screen = [&] {
    settings::DisplayPreviewScope keep;
    settings::DisplaySettings& d = settings::display_settings();
    d.appearance.store(appearance, std::memory_order_relaxed);
    d.applied_theme.store(preview.content.palettes, std::memory_order_relaxed);
    d.background_shown.store(false, std::memory_order_relaxed);
    d.glass_pct.store(preview_glass_pct, std::memory_order_relaxed);
    d.chat_overlay.store(true, std::memory_order_relaxed);
    return chat_view(demo_for(preview.scene), design_size.width, design_size.height);
  }();
  Element frame = ui::showcase<ChatMessage>(preview.content.palettes, appearance, preview_glass_pct, false, true,
                                            std::move(screen), design_size);
  // The frame takes the room the chip below it leaves.
  Element framed = tk::container(Element(tk::container(std::move(frame)).style(&ui::outline_box_style)))
                       .width(Length::fill())
                       .height(Length::fill())
                       .center_x();
  return tk::column<ChatMessage>({std::move(framed), icon_chip(assets::icon_eye, tr("Simulação de aparência"))})
      .spacing(6)
      .width(Length::fill())
      .height(Length::fill())
      .align_items(Alignment::Center);
}

Element preview_area(const LivePreview& preview) {
  auto centred = [](Element e) {
    return Element(tk::container(std::move(e)).width(Length::fill()).height(Length::fill()).center());
  };
  switch (preview.content.kind) {
    case PreviewContent::Kind::loading:
      return centred(plain(tr("Preparando a prévia…"), 13.5f).style(&ui::muted_text_style));
    case PreviewContent::Kind::failed: {
      Element retry = tk::button(Element(label(tr("Tentar de novo"), 13.5f, true)))
                          .padding(retry_padding)
                          .style(ui::quiet_button_style(8))
                          .on_press(store(Kind::open_preview, preview.theme_id));
      return centred(tk::column<ChatMessage>({plain(preview.content.error, 13.5f).style(&ui::muted_text_style), std::move(retry)})
                         .spacing(10)
                         .align_items(Alignment::Center));
    }
    case PreviewContent::Kind::ready: break;
  }
  // The demonstration screen is scaled down into the room the card leaves it.
  return tk::container(rendered_preview(preview)).width(Length::fill()).height(Length::fill()).center_x();
}

Element use_button(const ChatState& s, const records::StoreTheme& theme) {
  const bool in_use = s.prefs.look.theme && s.prefs.look.theme->hash == theme.package_sha256 &&
                      s.look.pending_pick != PendingPick::theme;
  const bool downloading_this = s.theme_store.download == theme.id;
  std::string text = in_use ? tr("Em uso") : downloading_this ? tr("Baixando…") : tr("Usar tema");
  auto button = tk::button(Element(label(std::move(text), 13.5f, true))).padding(use_padding);
  if (in_use || downloading_this) return button.style(ui::quiet_button_style(8));
  button.style(ui::primary_button_style(8));
  if (!s.theme_store.download) button.on_press(store(Kind::use_theme, theme.id));
  return button;
}

}  // namespace

std::optional<Element> theme_preview_overlay(const ChatState& s) {
  const auto& preview = s.theme_store.live_preview;
  if (!preview) return std::nullopt;
  const auto& themes = s.theme_store.themes;
  auto theme = std::find_if(themes.begin(), themes.end(), [&](const records::StoreTheme& t) { return t.id == preview->theme_id; });
  if (theme == themes.end()) return std::nullopt;
  const ChatMessage close = store(Kind::close_preview);

  tk::Row<ChatMessage> byline;
  byline.spacing(10).align_items(Alignment::Center);
  byline.push(theme->official ? icon_chip(assets::icon_sparkles, tr("Equipe Tegul"))
                              : Element(plain(i18n::fill_placeholders(tr("Feito por {autor}"), {{"autor", theme->author_name}}), 12.5f)
                                            .style(&ui::muted_text_style)));
  if (theme->description)
    byline.push(plain(*theme->description, 13).wrapping(tk::Wrapping::None).style(&ui::muted_text_style));
  tk::Row<ChatMessage> name_row;
  name_row.spacing(10).align_items(Alignment::Center);
  name_row.push(tk::text(theme->name).font(ui::heading_font()).size(19).line_height(1.3f));
  if (theme->background_animated) name_row.push(icon_chip(assets::icon_film, tr("Fundo animado")));
  Element title = tk::column<ChatMessage>({Element(name_row), Element(byline)}).spacing(6);

  tk::Row<ChatMessage> scenes;
  scenes.spacing(6);
  const std::string scene_names[] = {tr("Conversa"), tr("Servidor"), tr("Início"), tr("Perfil"), tr("Configurações")};
  for (std::uint8_t i = 0; i < scene_count; ++i) scenes.push(chip(std::nullopt, scene_names[i], preview->scene == i, scene(i)));
  Element modes = tk::row<ChatMessage>({chip(assets::icon_moon, tr("Escuro"), !preview->light, mode(false)),
                                        chip(assets::icon_sun, tr("Claro"), preview->light, mode(true))})
                      .spacing(6);
  Element tabs = tk::row<ChatMessage>({Element(scenes), std::move(modes)}).spacing(10).align_items(Alignment::Start);

  tk::Column<ChatMessage> column;
  column.spacing(12).width(Length::fill()).height(Length::fill());
  column.push(std::move(title));
  column.push(std::move(tabs));
  column.push(preview_area(*preview));
  if (theme->background_animated) {
    column.push(plain(tr("O fundo deste tema é animado. Aqui aparece um quadro parado e reduzido."), 12)
                    .style(&ui::muted_text_style));
  }
  if (s.prefs.high_contrast)
    column.push(plain(tr("Com o Alto contraste ligado, temas não são aplicados ao seu Tegul."), 12).style(&ui::muted_text_style));
  Element fechar = secondary_action_button(tr("Fechar"), close);
  column.push(tk::row<ChatMessage>({plain(tr("Prévia de aparência com dados de demonstração. Seu Tegul não foi alterado."), 12)
                                        .style(&ui::muted_text_style)
                                        .width(Length::fill()),
                                    std::move(fechar), use_button(s, *theme)})
                  .spacing(12)
                  .align_items(Alignment::Center));

  Element card = tk::container(Element(column))
                     .width(Length::fill())
                     .height(Length::fill())
                     .max_width(card_max_width)
                     .max_height(card_max_height)
                     .padding(card_padding)
                     .style(&ui::dialog_card_style);
  // No wider than the card and its margin, so a press beside it reaches the backdrop.
  Element outer = tk::container(std::move(card))
                      .width(Length::fill())
                      .height(Length::fill())
                      .max_width(card_max_width + 2 * outer_padding)
                      .padding(outer_padding)
                      .center_x();
  return dialog_backdrop(std::move(outer), close);
}

}  // namespace tegul::chat::views
