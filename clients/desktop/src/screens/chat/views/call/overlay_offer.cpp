/*
 * Builds a small card that asks the user to turn on the game overlay, and decides whether it is
 * due at all. The view reads the call state and two overlay preferences, and gives nothing back
 * unless all the conditions hold. It keeps no record of its own: each button sends an
 * overlay_setting message, and the card goes away on the next build in which either preference
 * reads true.
 */
#include "screens/chat/views/call/overlay_offer.hpp"

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/call_styles.hpp"
#include "ui/panel_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float card_width = 380;
constexpr float glyph_tile = 36;
constexpr std::uint8_t answer_offer = 10;

// Packs the reply into two bytes: the fixed code answer_offer, then 1 for yes or 0 for no. So
// answer(true) carries {10, 1} and answer(false) carries {10, 0}.
ChatMessage answer(bool on) { return message(MessageTag::overlay_setting, TwoBytes{answer_offer, std::uint8_t(on ? 1 : 0)}); }

}  // namespace

std::optional<Element> overlay_offer_view(const ChatState& s) {
  // call_ui is tested first because the later tests read through it. A call that is still dialing
  // gets no card even if its snapshot says connected.
  if (!s.call_ui || !s.call_ui->snapshot.connected || s.call_ui->dialing) return std::nullopt;
  if (s.prefs.overlay.enabled || s.prefs.overlay.asked) return std::nullopt;
  Element tile = tk::container(Element(icon(assets::icon_gamepad, 17).style(&ui::accent_text_style)))
                     .width(Length::fixed(glyph_tile))
                     .height(Length::fixed(glyph_tile))
                     .center()
                     .style(&ui::accent_icon_tile_style);
  Element text = tk::column<ChatMessage>({label(tr("Ver quem fala sem sair do jogo?"), 14.5f, true),
                                          plain(tr("Quando um jogo estiver na frente, uma faixa pequena no canto mostra quem está "
                                                   "na chamada e quem está falando. Só no computador, e o Tegul não entra no jogo."),
                                                12)
                                              .style(&ui::muted_text_style)})
                     .spacing(2)
                     .width(Length::fill());
  // The cross sends the same answer(false) as the "Agora não" button, so closing the card counts
  // as a refusal and not as a delay.
  Element close = tk::container(Element(tk::button(Element(icon(assets::icon_x, 14).center()))
                                            .padding(4)
                                            .style(ui::ghost_icon_button_style(false))
                                            .on_press(answer(false))))
                      .id("overlay-offer-close");
  Element top = tk::row<ChatMessage>({std::move(tile), std::move(text), std::move(close)}).spacing(12);
  // The empty space takes the spare width and pushes both buttons to the right edge.
  Element bottom = tk::row<ChatMessage>({tk::space(Length::fill(), Length::shrink()),
                                         tk::container(secondary_action_button(tr("Agora não"), answer(false))).id("overlay-offer-later"),
                                         tk::container(action_button(assets::icon_check, tr("Ativar"), answer(true), false)).id("overlay-offer-on")})
                       .spacing(8)
                       .align_items(Alignment::Center);
  return tk::container(Element(tk::column<ChatMessage>({std::move(top), std::move(bottom)}).spacing(8)))
      .id("overlay-offer")
      .width(Length::fixed(card_width))
      .padding(12)
      .style(&ui::glass_panel_style);
}

}  // namespace tegul::chat::views
