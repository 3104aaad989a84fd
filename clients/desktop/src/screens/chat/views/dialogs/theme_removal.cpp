// "Voltar ao padrão?": removing the applied theme or background asks first,
// naming what goes and the default look that comes back. A card of its own,
// without the kit's heading.

#include <memory>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "settings/display.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/fonts.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// The card fills the width it is given up to this cap, so a narrower window gets a narrower card
// instead of a clipped one.
constexpr float max_width = 400;

// Wraps a kind in the shared message that the buttons and the backdrop send. The kind has to be
// set before the message goes into the LookBox, since the pointer is moved away there.
ChatMessage look(LookMessage::Kind kind) {
  auto m = std::make_shared<LookMessage>();
  m->kind = kind;
  return message(MessageTag::look, LookBox(std::move(m)));
}

// Tests the light bit alone with a mask, so other bits set in the appearance value do not change
// the answer.
bool light_mode() {
  return (settings::display_settings().appearance.load(std::memory_order_relaxed) & settings::appearance_light) != 0;
}

// What goes and what comes back, in the light or dark default.
std::string theme_removal_notice(bool theme, bool background, bool light) {
  // With no theme to remove, the text speaks of the background alone and names no default look, so
  // the light flag has no effect here.
  if (!theme) return tr("O seu fundo sai de trás das conversas. Você pode escolher o arquivo de novo quando quiser.");
  const std::string look_name = light ? tr("Claro do Tegul") : tr("Escuro do Tegul");
  // The sentence stays whole for the translator, with {padrao} as the slot for the look. With
  // light true and no background it ends up saying that Tegul "volta ao Claro do Tegul".
  const std::string text =
      background ? tr("O tema e o fundo saem e o Tegul volta ao {padrao}. Você pode escolher o arquivo do tema de novo quando quiser.")
                 : tr("O tema sai e o Tegul volta ao {padrao}. Você pode escolher o arquivo do tema de novo quando quiser.");
  return i18n::fill_placeholders(text, {{"padrao", look_name}});
}

}  // namespace

std::optional<Element> theme_removal_confirmation_overlay(const ChatState& s) {
  // The overlay exists just while reset_confirm is set. Otherwise there is no element at all, not
  // an empty card.
  if (!s.look.reset_confirm) return std::nullopt;
  // Kept as a named constant because it is used twice, by the cancel button and by the backdrop,
  // so both ways out send the same message.
  const ChatMessage cancel = look(LookMessage::Kind::cancel_reset);
  // The leading space takes the spare width and pushes the two buttons to the end of the row.
  Element buttons = tk::row<ChatMessage>({tk::space(Length::fill(), Length::shrink()), cancel_button(cancel),
                                          action_button(assets::icon_rotate_ccw, tr("Voltar ao padrão"),
                                                        look(LookMessage::Kind::confirm_reset), false)})
                        .spacing(10)
                        .align_items(Alignment::Center);
  // The notice is worked out from the current preferences each time the view is built, so it names
  // what is applied at that moment.
  Element column = tk::column<ChatMessage>(
                       {tk::text(tr("Voltar ao padrão?")).font(ui::heading_font()).size(19).line_height(1.3f),
                        dialog_paragraph(theme_removal_notice(s.prefs.look.theme.has_value(),
                                                              s.prefs.look.background.has_value(), light_mode())),
                        std::move(buttons)})
                       .spacing(14);
  Element card = tk::container(std::move(column))
                     .width(Length::fill())
                     .max_width(max_width)
                     .padding({20, 22})
                     .style(&ui::dialog_card_style);
  return dialog_backdrop(std::move(card), cancel);
}

}  // namespace tegul::chat::views
