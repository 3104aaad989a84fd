// A gallery of the kit for people to look at, in the build folder
// (pictures/kit/): buttons, rows, containers, chips, notices, overlays and
// controls in each built-in palette, in rich and light graphics; and the
// brand art (logos of every collection, the small icons, the mascot's poses,
// the supporter badge and the dividers) at the sizes the views use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/fonts.hpp"
#include "assets/icons.hpp"
#include "settings/display.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"
#include "ui/colors.hpp"
#include "ui/dividers.hpp"
#include "ui/fields.hpp"
#include "ui/icons.hpp"
#include "ui/logo.hpp"
#include "ui/mascot.hpp"
#include "ui/styles.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::ui {
namespace {

using Msg = int;
using E = tk::Element<Msg>;
using tk::Length;
using tk::Padding;

// The style goes in as a function, so the muted colour comes from the palette in force when the
// text is styled, not when the caption is built.
E caption(const std::string& s) { return tk::text(s).size(12).style(&muted_text_style); }

// Items that do not fit on one line wrap onto the next, so a section can hold more samples than
// the window is wide.
E section(const std::string& title, std::vector<E> items) {
  return tk::column<Msg>({tk::text(title).font(label_font()).size(14).into<Msg>(),
                          tk::row<Msg>(std::move(items)).spacing(10).wrap(10).into()})
      .spacing(8);
}

// The sections one under another on the palette's page background.
E page(std::vector<E> sections, float spacing) {
  // The page fills the window and holds its content 24 in from the edges. The palette test reads
  // the pixel at (4, 4) and relies on this: it must show the background and no sample.
  return tk::container<Msg>(tk::column<Msg>(std::move(sections)).spacing(spacing).into())
      .padding(24)
      .width(Length::fill())
      .height(Length::fill())
      .style(&page_background_style);
}

E button_sample(const std::string& label, tk::ButtonStyleFn style, bool enabled = true) {
  auto b = tk::button<Msg>(tk::text(label).size(13)).padding(Padding(8, 14)).style(std::move(style));
  // A button without a press message is the disabled one, which is how "Desativado" gets its look.
  // The value 1 carries no meaning, since nothing here handles the messages.
  if (enabled) b.on_press(1);
  return b;
}

E box_sample(const std::string& label, tk::ContainerStyleFn style, float width = 150) {
  return tk::container<Msg>(tk::text(label).size(12))
      .width(Length::fixed(width))
      .padding(Padding(12, 12))
      .style(std::move(style));
}

// Builds the whole page anew at each call and moves the samples into it, so one function serves
// the eight pictures of the palette test. That test looks up the label "Sair da chamada", so the
// two must change together.
E gallery() {
  // A style without choices is passed by address; one with choices is called here with its
  // arguments and returns the style function to use.
  std::vector<E> buttons = {
      button_sample("Principal", primary_button_style(8)),
      button_sample("Desativado", primary_button_style(8), false),
      button_sample("Acento", &accent_button_style),
      button_sample("Suave", &soft_accent_button_style),
      button_sample("Contorno", &accent_outline_button_style),
      button_sample("Secundário", secondary_button_style(false)),
      button_sample("Excluir", secondary_button_style(true)),
      button_sample("Perigo", &danger_button_style),
      button_sample("Aceitar", &success_button_style),
      button_sample("Tingido", tinted_button_style(false, true)),
      button_sample("Fantasma", ghost_button_style(false)),
      button_sample("Link", &accent_link_button_style),
      button_sample("Sair da chamada", &leave_call_button_style),
      button_sample("Moldura", &neutral_frame_button_style),
      button_sample("Flutuante", &floating_control_button_style),
      button_sample("Tom", tone_button_style(3)),
  };
  // The argument true gives the selected look. List rows and tabs appear both ways, so the
  // selected and the resting look can be compared.
  std::vector<E> rows = {
      button_sample("Linha selecionada", list_row_button_style(true)),
      button_sample("Linha", list_row_button_style(false)),
      button_sample("Navegação", nav_row_button_style(true)),
      button_sample("Aba", tab_button_style(true)),
      button_sample("Aba", tab_button_style(false)),
      button_sample("Pílula", pill_choice_button_style(true)),
      button_sample("Opção", option_button_style(true)),
      button_sample("Menu", menu_row_button_style(true)),
      button_sample("Ícone ativo", active_icon_button_style(true)),
      button_sample("Reação 3", reaction_chip_button_style(true)),
      button_sample("Chip", selectable_chip_button_style(true)),
  };
  std::vector<E> containers = {
      box_sample("Painel de vidro", &glass_panel_style),
      box_sample("Cartão de vidro", &glass_card_style),
      box_sample("Moldura", &surface_frame_style),
      box_sample("Cartão", &panel_card_style),
      box_sample("Elevado", &raised_card_style),
      box_sample("Com sombra", &shadowed_panel_style),
      box_sample("Diálogo", &dialog_card_style),
      box_sample("Poço do cartão", &card_well_style),
      box_sample("Bloco de código", &code_block_style),
      box_sample("Zona de perigo", &danger_zone_style),
      box_sample("Poço", &well_box_style),
  };
  std::vector<E> chips = {
      box_sample("Acento", kind_chip_style(ChipKind::accent_outline), 90),
      box_sample("Neutro", kind_chip_style(ChipKind::neutral_outline), 90),
      box_sample("Cheio", kind_chip_style(ChipKind::accent_filled), 90),
      box_sample("Perigo", kind_chip_style(ChipKind::danger_outline), 90),
      box_sample("Apagado", &muted_chip_style, 90),
      box_sample("Superfície", &surface_chip_style, 90),
      box_sample("Etiqueta", &accent_tag_style, 90),
      box_sample("AL", avatar_initials_style(44, 0), 60),
      box_sample("MB", avatar_initials_style(44, 5), 60),
      box_sample("Grupo", tone_chip_style(2), 90),
  };
  std::vector<E> notices = {
      box_sample("Atenção: atualização pronta", &warning_banner_style, 220),
      box_sample("Pedido enviado", &success_notice_style, 160),
      box_sample("Não foi possível salvar", &danger_notice_style, 190),
      box_sample("O efeito de fundo falhou", &effect_error_box_style, 200),
      box_sample("Senha incorreta", &login_error_style, 160),
      box_sample("Dica em destaque", &accent_callout_style, 160),
      box_sample("Caixa tingida", &accent_tint_box_style, 150),
      box_sample("Aviso elevado", &raised_notice_style, 150),
  };
  // The second argument of the bubbles tells the user's own message from another person's. The
  // last sample sets a dialog on the backdrop with 16 of padding, so a frame of the backdrop shows
  // around the card.
  std::vector<E> overlays = {
      box_sample("Cartão pequeno", &small_card_style, 150),
      box_sample("Dica de ferramenta", &tooltip_style, 150),
      box_sample("Roda do mouse dá zoom", &viewer_hint_bar_style, 190),
      box_sample("imagem.png", &media_label_style, 110),
      box_sample("Ana falando", &video_label_style, 120),
      box_sample("Oi! Tudo certo por aí?", message_bubble_style(false, false, true), 190),
      box_sample("Tudo ótimo, e você?", message_bubble_style(false, true, true), 190),
      tk::container<Msg>(box_sample("Diálogo sobre o fundo", &dialog_card_style, 190))
          .padding(16)
          .style(&backdrop_style),
  };
  // Checkbox and toggler appear both on and off. The slider and the input sit in fixed-width
  // containers, which set how much of the row they take.
  std::vector<E> controls = {
      tk::checkbox<Msg>("Marcado", true).style(&checkbox_style).on_toggle([](bool) { return 1; }),
      tk::checkbox<Msg>("Desmarcado", false).style(&checkbox_style).on_toggle([](bool) { return 1; }),
      tk::toggler<Msg>(true).label("Ligado").style(&toggler_style).on_toggle([](bool) { return 1; }),
      tk::toggler<Msg>(false).label("Desligado").style(&toggler_style).on_toggle([](bool) { return 1; }),
      tk::container<Msg>(tk::slider<Msg>(0.0, 100.0, 40.0, [](double) { return 1; }).style(&accent_slider_style))
          .width(Length::fixed(180)),
      tk::container<Msg>(
          decorated_input<Msg>(assets::icon_at_sign,
                               tk::text_input<Msg>("Nome de usuário", "").on_input([](std::string) { return 1; })))
          .width(Length::fixed(220)),
      supporter_badge<Msg>(22),
      logo_image(3, 40).into<Msg>(),
      mascot_image(5, 90).into<Msg>(),
  };
  // The vectors are moved from here, so nothing after this statement may use them.
  return page({section("Botões", std::move(buttons)), divider_horizontal<Msg>(),
               section("Linhas e abas", std::move(rows)), section("Contêineres", std::move(containers)),
               section("Chips e avatares", std::move(chips)), section("Avisos", std::move(notices)),
               section("Sobreposições", std::move(overlays)), section("Controles", std::move(controls))},
              18);
}


// One collection's logo at the sizes the views ask for, then its small
// icon files at their own sizes.
E logo_row(std::uint8_t collection) {
  std::vector<E> items;
  for (float size : {16.0f, 24.0f, 34.0f, 48.0f, 72.0f}) items.push_back(logo_image(collection, size));
  // With the row's spacing of 14 on both sides, the gap between logos and icon files is 14 + 24 +
  // 14 = 52.
  items.push_back(tk::space(tk::Length::fixed(24), tk::Length::fixed(1)).into<Msg>());
  // These are the exact sizes of the icon files. A size in between would get the next larger file
  // (17 gives the one of 20), and the row would show the same picture twice.
  for (std::uint32_t size : {16u, 20u, 24u, 32u, 40u, 48u}) {
    auto icon = brand_icon_image(collection, size);
    // ASSERT_TRUE cannot stand here, because it returns without a value and this function returns
    // an element. The failure is recorded instead, and the next line skips the icon so that it is
    // not dereferenced. The cast to int prints the collection as a number rather than as a
    // character.
    EXPECT_TRUE(icon) << int(collection) << " at " << size;
    if (!icon) continue;
    // The icons are square, so the width serves for both sides. Drawing at the file's own size
    // shows its pixels without scaling.
    items.push_back(tk::image(tk::Image::from_rgba(icon->width, icon->width, icon->rgba))
                        .width(Length::fixed(float(icon->width)))
                        .height(Length::fixed(float(icon->width)))
                        .into<Msg>());
  }
  return tk::row<Msg>(std::move(items)).spacing(14).align_items(tk::Alignment::Center);
}

E brand_gallery() {
  std::vector<E> logos;
  // Collections run from 0 to 6. A number beyond them gives the built-in icon again rather than a
  // failure, so this bound has to grow along with the collections.
  for (std::uint8_t collection = 0; collection < 7; ++collection) logos.push_back(logo_row(collection));
  std::vector<E> poses;
  // The caption's number is the pose's index, so the last one reads "pose 7", which the brand test
  // looks up.
  for (std::uint8_t pose = 0; pose < 8; ++pose)
    poses.push_back(tk::column<Msg>({mascot_image(pose, 132).into<Msg>(), caption("pose " + std::to_string(pose))})
                        .spacing(6)
                        .align_items(tk::Alignment::Center));
  E name_with_badge = tk::row<Msg>({tk::text("Ana Lima").size(15).into<Msg>(), supporter_badge<Msg>(16)})
                          .spacing(6)
                          .align_items(tk::Alignment::Center);
  // The column's width of 160 bounds the horizontal divider, and the container's height of 72
  // bounds the vertical one.
  E dividers = tk::container<Msg>(tk::row<Msg>({tk::column<Msg>({caption("acima"), divider_horizontal<Msg>(),
                                                                 caption("abaixo")})
                                                     .spacing(8)
                                                     .width(Length::fixed(160)),
                                                 divider_vertical<Msg>(), caption("ao lado")})
                                      .spacing(12))
                   .height(Length::fixed(72))
                   .padding(Padding(10, 14))
                   .style(&panel_card_style);
  // Put together by hand because section() lays its items out in one wrapping row, while here each
  // collection keeps a line of its own.
  E logo_section = tk::column<Msg>({tk::text("Logotipos e ícones").font(label_font()).size(14).into<Msg>(),
                                   tk::column<Msg>(std::move(logos)).spacing(8).into()})
                       .spacing(8);
  return page({std::move(logo_section), section("Mascote", std::move(poses)),
               section("Selo e divisórias", {std::move(name_with_badge), supporter_badge<Msg>(22), std::move(dividers)})},
              22);
}

// The program's fonts, as start-up registers them.
void use_program_fonts() {
  // The order matters: the application is set up before fonts are registered, and the default font
  // is named once its family is known.
  tk::testing::ensure_application();
  // Being static, this registers the fonts once per process although both tests come through here.
  // The result is kept, so a failed registration is reported in each of them.
  static const bool fonts = static_cast<bool>(assets::register_fonts());
  EXPECT_TRUE(fonts);
  tk::set_default_font(tk::Font::named(std::string(assets::family_instrument_sans)), 16);
}

TEST(KitGallery, EveryPaletteInBothGraphicsModes) {
  use_program_fonts();
  // This scope puts the appearance back when the test ends. The graphics mode is saved and
  // restored by hand below.
  settings::DisplayPreviewScope keep;
  auto& display = settings::display_settings();
  const bool rich_before = display.rich_graphics;
  // Indexed by the appearance value, whose bit 1 means light and bit 2 high contrast: 3 is both,
  // hence "claro-contraste".
  const char* names[] = {"escuro", "claro", "escuro-contraste", "claro-contraste"};
  std::vector<tk::Color> corners;
  for (std::uint8_t mode = 0; mode < 4; ++mode) {
    display.appearance = mode;
    for (bool rich : {true, false}) {
      display.rich_graphics = rich;
      // The settings are changed before the view and the toolkit theme are made, since the styles
      // read them when they are called.
      auto h = tk::testing::for_view<Msg>([] { return gallery(); }, {1280, 1000}, product_toolkit_theme(default_accent));
      EXPECT_TRUE(h.find_text("Sair da chamada"));
      // Mode 2 in light graphics, for example, gives kit/kit-escuro-contraste-leve.png.
      const std::string file = std::string("kit/kit-") + names[mode] + (rich ? "-bonito" : "-leve") + ".png";
      EXPECT_TRUE(h.save_png(h.main(), tk::testing::output_path(file)));
      // Taken in the rich pass alone, so there is one entry per mode and the index into corners is
      // the appearance value.
      if (rich) corners.push_back(h.pixel(h.main(), {4, 4}));
    }
  }
  // The checks above are EXPECT rather than ASSERT, so a failed one still lets the test reach this
  // line.
  display.rich_graphics = rich_before;
  // The page follows the palette: dark, light, dark, light.
  EXPECT_LT(corners[0].r, 0.2f);
  // The red channel is enough to tell the palettes apart. Slot 0 of the built-in tables has red
  // 0x16 / 255 = 0.09 in the dark one and 0xf6 / 255 = 0.96 in the light one, and high contrast
  // leaves that slot unchanged.
  EXPECT_GT(corners[1].r, 0.9f);
  EXPECT_LT(corners[2].r, 0.2f);
  EXPECT_GT(corners[3].r, 0.9f);
}

TEST(KitGallery, BrandArtInTheDarkAndLightPalettes) {
  use_program_fonts();
  settings::DisplayPreviewScope keep;
  auto& display = settings::display_settings();
  // Two names for modes 0 and 1; the loop bound and this list must stay the same length. The
  // graphics mode is left as it was, so there is nothing to restore by hand.
  const char* names[] = {"escuro", "claro"};
  for (std::uint8_t mode = 0; mode < 2; ++mode) {
    display.appearance = mode;
    auto h = tk::testing::for_view<Msg>([] { return brand_gallery(); }, {1280, 1000}, product_toolkit_theme(default_accent));
    EXPECT_TRUE(h.find_text("pose 7"));
    EXPECT_TRUE(h.save_png(h.main(), tk::testing::output_path(std::string("kit/marca-") + names[mode] + ".png")));
  }
}

}  // namespace
}  // namespace tegul::ui
