/*
 * Draws the offline screen from the Offline state alone: the mascot, a title and explanation, the
 * retry status, the retry button and a card with tips. It keeps no state of its own, so the
 * countdown moves because the tick handler changes the state and the view is built again. The one
 * message it can send is offline_retry, from the button.
 */
#include "app/offline_view.hpp"

#include <string>
#include <utility>

#include "i18n/tr.hpp"
#include "tk/widgets.hpp"
#include "ui/mascot.hpp"
#include "ui/styles.hpp"

namespace tegul::app {

namespace {

using Element = tk::Element<AppMessage>;
using i18n::tr;

constexpr float column_width = 540;
// Narrower than the column, so the explanation wraps into shorter lines than the column would
// allow.
constexpr float body_width = 460;
constexpr float mascot_width = 270;
constexpr std::uint8_t mascot_pose = 7;

// Glyphs of the embedded icon font.
constexpr const char* glyph_retrying = "\xee\x84\x8a";  // U+E10A
// The bytes are the UTF-8 form of the code point noted beside them, so the two have to be changed
// together.
constexpr const char* glyph_waiting = "\xee\x82\x87";   // U+E087
constexpr const char* glyph_retry = "\xee\x85\x85";     // U+E145
constexpr const char* glyph_tips = "\xee\x86\xaf";      // U+E1AF
constexpr const char* glyph_bullet = "\xee\x81\xac";    // U+E06C

// The glyph strings use private-use code points, which have no standard shape; they have to be
// drawn with this font.
const tk::Font icons = tk::Font::named("lucide");
const tk::Font heading = tk::Font::named("Bricolage Grotesque", tk::Weight::Bold);
const tk::Font label = tk::Font::named("Instrument Sans", tk::Weight::Bold);

// Holds the untranslated texts. They go through tr() when the view is built, so these constants do
// not depend on the interface language.
struct Texts {
  const char* title;
  const char* body;
  const char* tips;
  const char* first_tip;
  const char* second_tip;
};

// Filled by position, and all five fields have the same type: the compiler would not notice two
// texts swapped.
constexpr Texts no_internet{"Caiu a conexão",
                            "Seu computador está sem internet. O Tegul volta sozinho assim que ela voltar.",
                            "Sem internet", "Confira o Wi-Fi ou o cabo de rede.",
                            "Se usa VPN ou proxy, tente desligar e abrir de novo."};
constexpr Texts server_down{
    "O Tegul não respondeu",
    "Sua internet está funcionando, mas não conseguimos falar com o servidor do Tegul. Pode ser uma manutenção "
    "rápida.",
    "Servidor fora do ar", "Não precisa fazer nada: tentamos de novo sozinhos.",
    "Suas mensagens e conversas estão guardadas."};

tk::Text glyph(const char* code, float size) {
  return tk::text(code).font(icons).size(size).align_x(tk::Alignment::Center);
}

Element muted(tk::Text t) { return t.style(&ui::muted_text_style); }

Element retry_line(const screen::Offline& o) {
  // The placeholders are named, so a translation may put them in another order. With 8 s left on
  // attempt 2 the line reads "Tentando de novo em 8 s · tentativa 2".
  std::string status = o.probing ? tr("Tentando conectar…")
                                 : i18n::fill_placeholders(tr("Tentando de novo em {s} s · tentativa {n}"),
                                                           {{"s", std::to_string(o.retry_in)},
                                                            {"n", std::to_string(o.attempt)}});
  return tk::row<AppMessage>({muted(glyph(o.probing ? glyph_retrying : glyph_waiting, 14)),
                              muted(tk::text(std::move(status)).size(13))})
      .spacing(8)
      .align_items(tk::Alignment::Center);
}

Element retry_button(const screen::Offline& o) {
  Element content = tk::container(tk::row<AppMessage>({glyph(glyph_retry, 16),
                                                       tk::text(tr("Tentar agora")).font(label).size(14)})
                                      .spacing(7)
                                      .align_items(tk::Alignment::Center)
                                      .into())
                        .height(tk::Length::fixed(40))
                        .align_y(tk::Alignment::Center);
  std::optional<AppMessage> press;
  // While an attempt runs, the button is given no message and cannot be pressed. on_offline_retry
  // makes the same test, which covers a press that was already on its way.
  if (!o.probing) press = plain(AppMessageKind::offline_retry);
  Element button = tk::button(std::move(content))
                       .on_press_maybe(std::move(press))
                       .padding(tk::Padding(0, 16))
                       .style(ui::primary_button_style(8));
  return tk::container(std::move(button)).padding(tk::Padding(8, 0, 0, 0));
}

Element tip(const char* text) {
  // Translates here, so callers pass the untranslated text; passing a translated one would look it
  // up a second time.
  return tk::row<AppMessage>({muted(glyph(glyph_bullet, 14)), muted(tk::text(tr(text)).size(13))})
      .spacing(8)
      .align_items(tk::Alignment::Center);
}

Element tips_card(const Texts& t) {
  Element list = tk::column<AppMessage>({tk::row<AppMessage>({glyph(glyph_tips, 15),
                                                              tk::text(tr(t.tips)).font(label).size(13)})
                                             .spacing(8)
                                             .align_items(tk::Alignment::Center),
                                         tip(t.first_tip), tip(t.second_tip)})
                     .spacing(6);
  Element card = tk::container(std::move(list))
                     .width(tk::Length::fill())
                     .padding(tk::Padding(12, 16))
                     .style(&ui::app_frame_style);
  // A second container, because the card's own padding lies inside its frame while this space has
  // to lie outside it.
  return tk::container(std::move(card)).padding(tk::Padding(14, 0, 0, 0));
}

}  // namespace

tk::Element<AppMessage> offline_view(const screen::Offline& offline) {
  // The flag holds the last probe's answer. If the probe got through, the user's connection works
  // and the text speaks of the server; otherwise it speaks of the network.
  const Texts& t = offline.server_down ? server_down : no_internet;
  return tk::column<AppMessage>(
             {ui::mascot_image(mascot_pose, mascot_width),
              tk::container<AppMessage>(tk::text(tr(t.title)).font(heading).size(28)).padding(tk::Padding(6, 0, 0, 0)),
              muted(tk::text(tr(t.body))
                        .size(15)
                        .line_height(1.5f)
                        .align_x(tk::Alignment::Center)
                        .width(tk::Length::fixed(body_width))),
              retry_line(offline), retry_button(offline), tips_card(t)})
      .width(tk::Length::fixed(column_width))
      .spacing(10)
      .align_items(tk::Alignment::Center);
}

}  // namespace tegul::app
