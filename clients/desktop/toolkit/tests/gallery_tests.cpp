// A gallery of every widget family, rendered into the build folder in a
// light and a dark theme for people to look at (pictures/gallery_light.png
// and pictures/gallery_dark.png), with a few pixels and texts checked.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace {

using namespace tk;
using Msg = std::string;

// Renders one page of widgets as a small application and drives it with simulated input, once per
// theme. Widgets send plain strings as messages; the update function in open_gallery picks the
// known prefixes out of them and writes a Page, and gallery rebuilds the whole element tree from
// that Page. The test clicks, types, scrolls and hovers first, then looks up texts, draws a frame,
// saves the picture and samples pixels. Ids, labels and paddings in gallery are therefore relied
// on by the test: changing one can break a lookup or move a sampled pixel.
ContainerStyle box(Background bg, Border border = {}, Shadow shadow = {}) {
  ContainerStyle s;
  s.background = bg;
  s.border = border;
  s.shadow = shadow;
  return s;
}

// The grey is fixed rather than taken from the theme, so captions have the same colour in both
// pictures.
Element<Msg> label(const std::string& t) { return text(t).size(12).color(Color{0.5f, 0.5f, 0.55f, 1}); }

Element<Msg> section(const std::string& title, Element<Msg> body) {
  return column<Msg>({label(title), body}).spacing(6).into();
}

// The image is a function-local static, made from the pixels of the first call; later calls hand
// back that same image, so every use in the gallery shares it.
Image picture() {
  // A 64×48 picture: a diagonal gradient with a white frame.
  std::vector<std::uint8_t> px(64 * 48 * 4);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Rows are stored one after another with four bytes a pixel: x = 2, y = 1 starts at byte (64
      // + 2) * 4 = 264.
      auto* p = &px[std::size_t((y * 64 + x) * 4)];
      // Three pixels on every side: columns 0 to 2 and 61 to 63, rows 0 to 2 and 45 to 47.
      bool frame = x < 3 || y < 3 || x > 60 || y > 44;
      // The gradient must stay within a byte. Inside the frame x runs from 3 to 60, giving 69 to
      // 240 here, and y from 3 to 44, giving 99 to 222 for green; a larger picture would need
      // gentler slopes.
      p[0] = frame ? 255 : std::uint8_t(60 + x * 3);
      p[1] = frame ? 255 : std::uint8_t(90 + y * 3);
      p[2] = frame ? 255 : 200;
      p[3] = 255;
    }
  static Image img = Image::from_rgba(64, 48, std::move(px));
  return img;
}

// A microphone line icon in a 24-unit view box, crossed out in red when asked.
void microphone(paint::Frame& f, Color color, bool crossed) {
  const Color red = Color::rgb8(255, 93, 93);
  // Scales by width alone, so a 24 px canvas draws at 1:1 and a 48 px one at double size. The
  // height is not consulted; the canvas should be square for the icon to fit.
  f.with_transform(Transformation{f.width() / 24, {}}, [&] {
    Stroke line = Stroke::round(crossed ? red : color, 2);
    Path body;
    body.rounded_rectangle({9, 2, 6, 12}, Radius(3));
    f.stroke(body, line);
    Path stand;
    // Half a turn from (19, 10) to (5, 10). With y growing downwards it passes through (12, 17),
    // exactly where the stem below begins.
    stand.arc({12, 10}, 7, 0, 3.14159265f);
    stand.move_to({12, 17}).line_to({12, 22});
    f.stroke(stand, line);
    if (crossed) {
      Path slash;
      slash.move_to({2, 2}).line_to({22, 22});
      // Widened after the body and the stand have been stroked, so the slash alone gets the
      // thicker line.
      line.width = 2.5f;
      f.stroke(slash, line);
    }
  });
}

// The state the view is built from. Name, search, device, seen and entries change through
// messages; the other fields keep these initial values for the whole run. The initial device must
// equal one of the pick list's options, as the test opens the list by clicking that text.
struct Page {
  std::string name = "Ana", secret = "senha", search;
  float volume = 0.62f;
  bool notices = true, keep = true;
  std::optional<std::string> device = "Padrão do sistema";
  std::string seen;  // the size the watched box was first shown at
  int entries = 0;   // times the cursor entered the mouse area
};

// The time of the feed's row i: a message a minute from 8:00.
std::string clock_time(std::size_t i) {
  char out[8];
  // The hour wraps at midnight, so "HH:MM" and its terminator take six of the eight bytes. Row 0
  // gives 08:00 and row 499 gives 16:19 (499 / 60 = 8, 499 % 60 = 19). Times repeat only after
  // 1440 rows, so within the feed a time names exactly one row.
  std::snprintf(out, sizeof out, "%02zu:%02zu", (8 + i / 60) % 24, i % 60);
  return out;
}

// A feed of chat-like rows in a virtual list at its newest end, each row
// memoised by its index.
Element<Msg> feed() {
  // Static, so the row builders can use both arrays without capturing them, even after feed() has
  // returned.
  static const char* const names[] = {"Ana", "Bruno", "Carla"};
  static const char* const bodies[] = {"bom dia!", "alguém viu a chamada de ontem?", "vou mandar a foto já já",
                                       "combinado, até mais tarde"};
  auto message = [](std::size_t i) -> Element<Msg> {
    // The index is the whole memo key, which holds because a row's content depends on nothing
    // else. Anything further a row comes to show must join the key, or the row would stay stale
    // when it changes.
    return lazy(i, [i] {
      // Takes the first byte of the name as its initial, so the names must start with an ASCII
      // letter; a first letter of several bytes would be cut apart.
      auto avatar = container<Msg>(text(std::string(1, names[i % 3][0])).size(12).font(Font::bold()))
                        .center()
                        .width(Length::fixed(26))
                        .height(Length::fixed(26))
                        .style([i](const Theme& t, ContainerStatus) {
                          // Picked by the same i % 3 as the name, so a sender keeps one colour
                          // throughout the feed.
                          const Color hues[] = {t.palette().primary, t.palette().success, t.palette().warning};
                          // A radius of 13 is half the 26 px side, which makes the square a
                          // circle.
                          auto s = box(hues[i % 3], {Color::transparent(), 0, Radius(13)});
                          s.text_color = Color::rgb8(0x1c, 0x1c, 0x1f);
                          return s;
                        });
      auto head = row<Msg>({text(names[i % 3]).size(13).font(Font::bold()),
                            text(clock_time(i)).size(11).style([](const Theme& t) {
                              return TextStyle{t.palette().text.with_alpha(0.55f)};
                            })})
                      .spacing(6)
                      .align_items(Alignment::End);
      return row<Msg>({avatar.into(), column<Msg>({head.into(), text(bodies[i % 4]).size(13).into<Msg>()}).spacing(1).into()})
          .spacing(8)
          .padding(Padding(4, 8))
          .into();
    });
  };
  // Rows are keyed by index, which is stable because the 500 rows never move. Anchoring at the
  // bottom starts the view at row 499, as the test checks.
  return virtual_list<Msg>(500, [](std::size_t i) { return ElementKey(i); }, message)
      .anchor_bottom()
      .id("feed")
      .width(Length::fill())
      .height(Length::fill())
      .into();
}

// Style callbacks read colours from the theme they are handed, so the same tree serves both
// pictures; the other theme is needed for the local preview alone.
Element<Msg> gallery(const Page& page, const Theme& other) {
  const Color accent = Color::rgb8(0xff, 0x7a, 0x45);
  auto texts = column<Msg>({
      text("Texto de 22 px, título").size(22).font(Font::bold()),
      text("Corpo de 15 px com altura de linha 1.56, que quebra em palavras quando não cabe na largura.")
          .size(15)
          .line_height(1.56f)
          .width(340),
      row<Msg>({text("10.5 px").size(10.5f), text("13.5 px").size(13.5f), text("mono 13").size(13).font(Font::mono()),
                text("😀👍🏽 🇧🇷 こんにちは").size(16)})
          .spacing(12)
          .align_items(Alignment::End),
  });
  auto rich = rich_text<Msg>({span<Msg>("Olá "), span<Msg>("@ana").highlight({accent.with_alpha(0.25f), Radius(4), 3}),
                              span<Msg>(", veja "), span<Msg>("este link").link("link").underline().color(accent),
                              span<Msg>(" e o "), span<Msg>("negrito").font(Font::bold()),
                              span<Msg>(" e o "), span<Msg>("achado").highlight({Color{1, 0.85f, 0.2f, 0.55f}, Radius(4), 3})})
                  .size(15);
  Gradient own(2.2f);
  own.add_stop(0, Color::rgb8(0xff, 0x8a, 0x55)).add_stop(1, Color::rgb8(0xff, 0x6a, 0x2b));
  auto bubbles = row<Msg>({
      container<Msg>(text("a bolha do outro").size(14)).padding(Padding(8, 12)).style([](const Theme& t, ContainerStatus) {
        auto s = box(t.extended().background.weak.color, {t.extended().background.strong.color, 1, Radius(8, 18, 18, 6)});
        return s;
      }),
      container<Msg>(text("a minha bolha").size(14)).padding(Padding(8, 12)).style([own](const Theme&, ContainerStatus) {
        // The other bubble's radii with the values of each pair swapped: 8, 18 becomes 18, 8 and
        // 18, 6 becomes 6, 18.
        auto s = box(own, {Color::transparent(), 0, Radius(18, 8, 6, 18)});
        s.text_color = Color::rgb8(0x1c, 0x1c, 0x1f);
        return s;
      }),
  }).spacing(10);
  auto shadows = row<Msg>({
      container<Msg>(text("blur 9").size(12)).padding(14).style([](const Theme& t, ContainerStatus) {
        return box(t.extended().background.weak.color, {Color::transparent(), 0, Radius(8)},
                   {Color::black().with_alpha(0.16f), 0, 3, 9});
      }),
      container<Msg>(text("blur 24").size(12)).padding(14).style([](const Theme& t, ContainerStatus) {
        return box(t.extended().background.weak.color, {Color::transparent(), 0, Radius(12)},
                   {Color::black().with_alpha(0.3f), 0, 8, 24});
      }),
      container<Msg>(text("cartão: blur 64").size(12)).padding(Padding(18, 28)).style([](const Theme& t, ContainerStatus) {
        // The test samples this shadow below the card, so its offset, its blur and the row's 40 px
        // bottom padding belong together with those sample points.
        return box(t.extended().background.weak.color, {t.extended().background.strong.color, 1, Radius(4, 20, 20, 20)},
                   {Color::black().with_alpha(0.55f), 0, 26, 64});
      }),
  }).spacing(40).padding(Padding(4, 8, 40, 8));
  // The button without on_press is the disabled example. The messages of the others match nothing
  // in update, so pressing them leaves the page as it was.
  auto buttons = row<Msg>({
      button<Msg>(text("Primário")).on_press("p"),
      button<Msg>(text("Sob o cursor")).on_press("h"),
      button<Msg>(text("Desativado")),
      button<Msg>(text("Texto")).on_press("t").style(&style::text_button),
      tooltip<Msg>(button<Msg>(text("Com dica")).on_press("tip"), text("Uma dica acima"), TooltipPosition::Above).gap(4),
  }).spacing(10).align_items(Alignment::Center);
  // Name and search tag their text with a prefix that update strips again. The last field has no
  // on_input, which makes it the read-only example.
  auto inputs = column<Msg>({
      text_input<Msg>("Nome de usuário", page.name).id("name").on_input([](std::string v) { return "name:" + v; }).width(260),
      text_input<Msg>("Senha", page.secret).secure().on_input([](std::string v) { return v; }).width(260),
      text_input<Msg>("Buscar", page.search)
          .id("search")
          .icon({"⌕", {}, 17, 9})
          .on_input([](std::string v) { return "search:" + v; })
          .width(260),
      text_input<Msg>("Somente leitura", "não editável").width(260),
  }).spacing(8);
  Column<Msg> list;
  // Twelve rows of about 23 px (a 16.9 px line plus 6 px of padding) come to some 275 px in a 110
  // px viewport, which leaves ample room for the test's 40 px scroll.
  for (int i = 0; i < 12; ++i) list.push(i, container<Msg>(text("linha " + std::to_string(i)).size(13)).padding(Padding(3, 8)));
  auto scroller = container<Msg>(scrollable<Msg>(list.width(Length::fill())).id("list").width(160).height(110))
                      .style([](const Theme& t, ContainerStatus) {
                        return box(Color::transparent(), {t.extended().background.strong.color, 1, Radius(6)});
                      })
                      .padding(1);
  // The second picture is a circle, its radius of 36 being half its side. The third enlarges a 32
  // × 24 crop to 64 × 48, so under nearest filtering each source pixel becomes a hard 2 × 2 block.
  auto pictures = row<Msg>({image(picture()).width(96).height(72).border_radius(Radius(10)),
                            image(picture()).width(72).height(72).content_fit(ContentFit::Cover).border_radius(Radius(36)),
                            image(picture()).crop({16, 12, 32, 24}).width(64).height(48).filter(FilterMethod::Nearest)})
                      .spacing(10);
  auto preview = themer<Msg>(other, container<Msg>(column<Msg>({text("Prévia em outro tema").size(13),
                                                                 button<Msg>(text("Botão")).on_press("x")})
                                                       .spacing(6))
                                        .padding(10)
                                        .style([](const Theme& t, ContainerStatus) {
                                          // This style runs inside the themer, so both colours
                                          // come from the other theme and not from the page's own.
                                          return box(t.palette().background, {t.palette().primary, 1, Radius(8)});
                                        }));
  // A field and its negation feed neighbouring togglers and checkboxes, so the on and off looks
  // both appear whatever the field holds. Those without on_toggle are the disabled examples.
  auto controls = column<Msg>({
      slider<Msg>(0.f, 1.f, page.volume, [](float v) { return "volume:" + std::to_string(v); }).width(260),
      row<Msg>({toggler<Msg>(page.notices).on_toggle([](bool) { return Msg("notices"); }).size(22),
                toggler<Msg>(!page.notices).label("Rótulo").on_toggle([](bool) { return Msg("notices"); }).size(22),
                toggler<Msg>(false).label("Desativado").size(22)})
          .spacing(16)
          .align_items(Alignment::Center),
      row<Msg>({checkbox<Msg>("Manter conectado", page.keep).on_toggle([](bool) { return Msg("keep"); }).size(18).spacing(10).text_size(13),
                checkbox<Msg>("Não marcado", !page.keep).on_toggle([](bool) { return Msg("keep"); }).size(18).spacing(10).text_size(13),
                checkbox<Msg>("Desativado", true).size(18).spacing(10).text_size(13)})
          .spacing(16),
      pick_list<Msg>({"Padrão do sistema", "Fone de ouvido USB", "Microfone embutido"}, page.device,
                     [](std::string d) { return "device:" + d; })
          .text_size(14)
          .width(260),
  }).spacing(12);
  auto drawings = row<Msg>({
      canvas([](paint::Frame& f, const Theme& t) { microphone(f, t.palette().text, false); }).width(24).height(24).into<Msg>(),
      canvas([](paint::Frame& f, const Theme& t) { microphone(f, t.palette().text, true); }).width(24).height(24).into<Msg>(),
      canvas([](paint::Frame& f, const Theme& t) {
        Path ring, dot;
        ring.circle(f.center(), f.width() / 2);
        // The ring goes down first as a full disc and the dot is painted over it, so swapping the
        // two fills would hide the dot.
        f.fill(ring, t.palette().background);
        // In the 17 px canvas the radius is 8.5 * 0.647 = 5.5, a dot 11 px across with a 3 px ring
        // around it.
        dot.circle(f.center(), f.width() / 2 * 0.647f);
        f.fill(dot, Color::rgb8(0x44, 0xc7, 0x95));
      }).width(17).height(17).into<Msg>(),
      canvas([](paint::Frame& f, const Theme& t) {
        Path disc;
        disc.circle(f.center(), f.width() / 2);
        f.fill(disc, t.palette().primary);
        paint::Text n;
        n.content = "42";
        n.position = f.center();
        n.size = 13;
        n.color = Color::rgb8(0x1c, 0x1c, 0x1f);
        // Both alignments are needed for the position to mean the middle of the number rather than
        // an edge of it.
        n.align_x = n.align_y = Alignment::Center;
        f.fill_text(n);
      }).width(28).height(28).into<Msg>(),
      canvas([](paint::Frame& f, const Theme& t) {
        Path line;
        // Half a pixel down is the middle of the 1 px high canvas, so the stroke lies evenly over
        // that single row.
        line.move_to({0, 0.5f}).line_to({f.width(), 0.5f});
        Stroke dashed;
        dashed.color = t.palette().text.with_alpha(0.5f);
        dashed.dash = {4, 3};
        f.stroke(line, dashed);
      }).width(160).height(1).into<Msg>(),
  }).spacing(14).align_items(Alignment::Center);
  auto chip = [](std::string t) {
    return container<Msg>(text(std::move(t)).size(13)).padding(Padding(3, 10)).style([](const Theme& th, ContainerStatus) {
      return box(th.extended().background.weak.color, {th.extended().background.strong.color, 1, Radius(12)});
    });
  };
  auto badge = container<Msg>(space(Length::fixed(12), Length::fixed(12)))
                   .style([](const Theme& th, ContainerStatus) {
                     // The border in the page's background colour cuts the badge out from the
                     // picture beneath it.
                     return box(Color::rgb8(0x44, 0xc7, 0x95), {th.palette().background, 2, Radius(6)});
                   });
  auto layers = row<Msg>({
      stack<Msg>({image(picture()).width(48).height(48).border_radius(Radius(12)).into<Msg>(),
                  container<Msg>(badge).width(48).height(48).align_x(Alignment::End).align_y(Alignment::End).into()}),
      row<Msg>({chip("👍 3"), floating<Msg>(chip("❤️ 2").into()).scale(1.28f).into(), chip("🎉 1")}).spacing(6),
      floating<Msg>(chip("entrando").into()).translate({10, 8}).into(),
      inert<Msg>(true, button<Msg>(text("Inerte")).on_press("inert").into()).into(),
      container<Msg>(responsive<Msg>([](Size s) -> Element<Msg> {
                       // The size passed in is the room the element is given, so this text follows
                       // the 110 px container around it and not the window.
                       return text("cabem " + std::to_string(int(s.width)) + " px").size(12).into<Msg>();
                     }).height(Length::fixed(18)))
          .width(110),
  }).spacing(18).align_items(Alignment::Center);
  Row<Msg> tags;
  for (const char* t : {"geral", "anúncios", "jogos", "música", "off-topic", "arte", "programação", "filmes"})
    tags.push(chip(t));
  auto wrapped = tags.spacing(6).wrap(6).width(260);
  // The padding of 1 equals the border's width and keeps the content from covering the line.
  auto framed = [](Element<Msg> content) {
    return container<Msg>(content).padding(1).style([](const Theme& t, ContainerStatus) {
      return box(Color::transparent(), {t.extended().background.strong.color, 1, Radius(6)});
    });
  };
  // Starts as "ainda não visto"; on_show then sends the size, update stores it and the next view
  // shows it. The fixed width of 170 keeps the box from changing size with its text, so the
  // reported size stays true after the change.
  auto watched =
      sensor<Msg>(container<Msg>(text(page.seen.empty() ? "ainda não visto" : "visto com " + page.seen).size(13))
                      .id("watched")
                      .width(170)
                      .padding(Padding(8, 12))
                      .style(&style::rounded_box)
                      .into())
          .on_show([](Size s) { return "seen:" + std::to_string(int(s.width)) + " × " + std::to_string(int(s.height)); });
  // The count is part of the label, so the test can find this area by "0×" only while the cursor
  // has not yet entered it.
  auto area = mouse_area<Msg>(container<Msg>(text("o cursor entrou " + std::to_string(page.entries) + "×").size(13))
                                  .padding(Padding(8, 12))
                                  .style([](const Theme& t, ContainerStatus) {
                                    return box(t.palette().success.with_alpha(0.18f), {t.palette().success, 1, Radius(8)});
                                  })
                                  .into())
                  .on_enter("entered")
                  .interaction(Interaction::Pointer);
  // A small dialog: an opaque card over a dimmed backdrop that takes presses.
  auto dialog = stack<Msg>({mouse_area<Msg>(container<Msg>(space(Length::fill(), Length::fill()))
                                                .style([](const Theme&, ContainerStatus) {
                                                  return box(Color::black().with_alpha(0.4f), {Color::transparent(), 0, Radius(6)});
                                                })
                                                .into())
                                .on_press("backdrop")
                                .into(),
                            container<Msg>(opaque<Msg>(container<Msg>(text("cartão opaco").size(12))
                                                           .padding(Padding(5, 12))
                                                           .style([](const Theme& t, ContainerStatus) {
                                                             // The opaque wrapper goes around the card alone. The
                                                             // centring container outside it fills the whole 150
                                                             // × 48, and wrapping that instead would keep presses
                                                             // beside the card from the backdrop.
                                                             return box(t.palette().background,
                                                                        {t.extended().background.strong.color, 1, Radius(6)},
                                                                        {Color::black().with_alpha(0.3f), 0, 3, 9});
                                                           })
                                                           .into())
                                                .into())
                                .center()
                                .width(Length::fill())
                                .height(Length::fill())
                                .into()})
                    .width(150)
                    .height(48);
  // The feed fills whatever height it gets, so its frame must set one. Of the 150 px, 148 are left
  // inside the padding, about three and a half rows of 43 px, which keeps the oldest row far out
  // of view.
  auto areas = column<Msg>({row<Msg>({watched.into(), area.into(), dialog.into()}).spacing(14).align_items(Alignment::Center).into(),
                            framed(feed()).width(Length::fill()).height(150).into()})
                   .spacing(10);
  auto left = column<Msg>({section("Textos", texts), section("Texto rico", rich), section("Bolhas", bubbles),
                           section("Sombras", shadows), section("Botões", buttons), section("Desenhos", drawings),
                           section("Camadas", layers), section("Áreas, medidas e lista virtual", areas)})
                  .spacing(18)
                  .width(560);
  auto right = column<Msg>({section("Campos", inputs), section("Controles", controls), section("Rolagem", scroller), section("Imagens", pictures),
                            section("Fileira que quebra", wrapped),
                            section("Tema local", preview)})
                   .spacing(18);
  // In the 1100 px window, 24 px margins, the 560 px left column and the 40 px gap leave 452 px
  // for the right column.
  return container<Msg>(row<Msg>({left.into(), right.into()}).spacing(40)).padding(24);
}

// Differs from dark() in its name and its first two colours, background and text; the remaining
// four are the same in both.
Theme light() {
  return Theme("Claro", {Color::rgb8(0xf6, 0xf2, 0xee), Color::rgb8(0x1f, 0x1b, 0x18), Color::rgb8(0xff, 0x7a, 0x45),
                         Color::rgb8(0x44, 0xc7, 0x95), Color::rgb8(0xf0, 0xb4, 0x29), Color::rgb8(0xff, 0x5d, 0x5d)});
}
Theme dark() {
  return Theme("Escuro", {Color::rgb8(0x16, 0x19, 0x1d), Color::rgb8(0xf6, 0xef, 0xe8), Color::rgb8(0xff, 0x7a, 0x45),
                          Color::rgb8(0x44, 0xc7, 0x95), Color::rgb8(0xf0, 0xb4, 0x29), Color::rgb8(0xff, 0x5d, 0x5d)});
}

// The callbacks hold copies of both themes, because the harness outlives the references passed in
// here, which the test binds to temporaries.
tk::testing::Harness open_gallery(const Theme& theme, const Theme& other) {
  Application<Page, Msg> app;
  app.boot = [] {
    window::Settings s;
    s.size = {1100, 940};
    // Opening the window yields a result the page has no use for; discarding it gives a task of
    // the application's message type.
    return std::pair{Page{}, window::open(s).discard<Msg>()};
  };
  app.update = [](Page& p, Msg m) {
    // rfind with position 0 matches at the start only, so it is a prefix test. Each substr skips
    // exactly its prefix: "name:Bia" drops 5 characters and stores "Bia", while "search:" and
    // "device:" drop 7. Messages with no known prefix fall through and change nothing.
    if (m.rfind("name:", 0) == 0) p.name = m.substr(5);
    if (m.rfind("search:", 0) == 0) p.search = m.substr(7);
    if (m.rfind("device:", 0) == 0) p.device = m.substr(7);
    if (m.rfind("seen:", 0) == 0) p.seen = m.substr(5);
    if (m == "entered") ++p.entries;
    return Task<Msg>();
  };
  app.view = [other](Page& p, WindowId) { return gallery(p, other); };
  app.theme = [theme](const Page&, WindowId) { return theme; };
  return tk::testing::Harness(app);
}

TEST(Gallery, LightWithASelectionAndDarkWithAComposition) {
  for (bool is_light : {true, false}) {
    // The themes are passed in opposite order on the two passes, so the local preview contrasts
    // with its page each time.
    auto h = open_gallery(is_light ? light() : dark(), is_light ? dark() : light());
    WindowId w = h.main();
    Rect name = *h.find_id("name");
    if (is_light) {
      // A focused field with its value selected.
      h.click(name.center());
      Modifiers ctrl;
      ctrl.ctrl = true;
      h.press_key(Key::character("a"), ctrl);
    } else {
      // A composition under way in the search field.
      h.click(h.find_id("search")->center());
      // Typed before the composition begins, so the field shows an entered value and a composition
      // together.
      h.type_text("ja ");
      h.preedit("にほんご", 6);
    }
    h.scroll(h.find_id("list")->center(), {ScrollDelta::Unit::Pixels, 0, -40});
    if (!is_light) {
      // The pick list's menu open, an entry under the cursor.
      ASSERT_TRUE(h.click_text("Padrão do sistema"));
      // This entry exists as text only while the menu is open, which is why the click has to come
      // first.
      h.move_to(h.find_text("Microfone embutido")->center());
    }
    // The cursor passes through the mouse area on its way, which counts it.
    h.move_to(h.find_text("o cursor entrou 0×")->center());
    // The cursor rests on a button, which shows its hovered look (in the
    // light gallery the one with a tooltip, which then shows above it).
    h.move_to(h.find_text(is_light ? "Com dica" : "Sob o cursor")->center());
    if (is_light) {
      EXPECT_TRUE(h.find_text("Uma dica acima"));
    }
    // Exactly one entry: moving on to the button leaves the area, and leaving sends nothing.
    EXPECT_TRUE(h.find_text("o cursor entrou 1×"));
    // Once drawn, the watched box reports the size it was shown at; the feed
    // shows its newest rows only.
    EXPECT_TRUE(h.find_text("ainda não visto"));
    // The size is reported during this frame, so the check for the unseen text must stay above it
    // and the checks for the reported size below.
    h.frame();
    Rect watched = *h.find_id("watched");
    // The size is cut to whole numbers here just as in on_show, so a height of 32.9 reads 32 on
    // both sides; rounding in one place alone would break the match.
    EXPECT_TRUE(h.find_text("visto com " + std::to_string(int(watched.width)) + " × " +
                            std::to_string(int(watched.height))));
    EXPECT_TRUE(h.find_text(clock_time(499)));
    EXPECT_FALSE(h.find_text(clock_time(0)));
    const std::string file = is_light ? "gallery_light.png" : "gallery_dark.png";
    // Saved before the pixel checks, so the picture is there to look at even when one of them
    // fails. A failed save ends the test, the second theme included.
    ASSERT_TRUE(h.save_png(w, tk::testing::output_path(file)));

    const Color bg = (is_light ? light() : dark()).palette().background;
    // The big card's blurred shadow darkens the ground below it, fading out.
    Rect card = *h.find_text("cartão: blur 64");
    // Measured from the card's text, which ends 18 px above the card's edge: the samples lie 22
    // and 52 px below the card. The next section's caption starts 76 px below the text (18 + 40 +
    // 18), so the farther sample still falls on bare ground.
    Color near = h.pixel(w, {card.center().x, card.bottom() + 40});
    Color far = h.pixel(w, {card.center().x, card.bottom() + 70});
    // The small tolerance lets the two samples be equal; the next check is the strict one, asking
    // for about 5 of 255 levels below the background. In the dark theme that takes red from 22 to
    // below 17.
    EXPECT_LT(near.r, far.r + 0.001f);
    EXPECT_LT(near.r, bg.r - 0.02f);
    if (is_light) {
      // The selection shows behind the value.
      Color selected = h.pixel(w, {name.x + 8, name.center().y - 6});
      // Red and blue differences are added as absolute values, so a tint counts whether it
      // lightens or darkens the ground. The threshold is about 13 of 255 levels over both
      // channels.
      EXPECT_GT(std::abs(selected.r - bg.r) + std::abs(selected.b - bg.b), 0.05f);
    }
  }
}

}  // namespace
