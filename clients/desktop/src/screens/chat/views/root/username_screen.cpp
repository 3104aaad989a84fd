/*
 * Draws the card on which an account that still needs a username types one and confirms it. The
 * view keeps nothing itself: each drawing reads the form, the own profile and the submitting flag
 * from ChatState, and what the person does goes back as a UsernameFormMessage under a single tag.
 * The state then changes and the next drawing shows the result, be it the typed text, the feedback
 * on the name, an error or the saving label.
 */
#include "screens/chat/views/root/username_screen.hpp"

#include "screens/chat/text.hpp"
#include "settings/display.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/card_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/fields.hpp"
#include "ui/fonts.hpp"
#include "ui/logo.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float logo_size = 44;
constexpr float card_max_width = 524;
constexpr float card_padding = 32;
constexpr float screen_padding = 24;
constexpr tk::Padding field_padding{2, 12};
constexpr tk::Padding input_padding{10, 4};
constexpr tk::Padding button_padding{11, 16};

// Typing and picking a suggestion carry the name in text. A submit leaves it empty, so the name to
// save has to come from the form already in the state.
ChatMessage form(UsernameFormMessage::Kind kind, std::string text = {}) {
  UsernameFormMessage m;
  m.kind = kind;
  m.text = std::move(text);
  return message(MessageTag::username_form, std::move(m));
}

}  // namespace

std::optional<Element> username_migration_view(const ChatState& s) {
  // The own profile may be absent, so it is tested before needs_username is read. Past this line
  // both the form and the profile can be dereferenced.
  if (!s.username_form || !s.own_profile || !s.own_profile->needs_username) return std::nullopt;
  const UsernameForm& f = *s.username_form;
  const bool saving = s.username_submitting;

  tk::Column<ChatMessage> column;
  column.spacing(16).width(Length::fill());
  column.push(Element(ui::logo_image(settings::icon_collection_in_use(), logo_size)));
  column.push(tk::text(tr("Escolha o seu nome de usuário")).font(ui::heading_font()).size(26).line_height(1.3f));
  // The display name goes in after the translation, so a translated sentence may put
  // {display_name} wherever its grammar wants it.
  column.push(plain(i18n::fill_placeholders(tr("O Tegul não usa mais o #0000. Agora cada pessoa tem um nome de usuário só "
                                               "dela, e é por ele que os amigos te adicionam. O nome que aparece nas "
                                               "conversas continua {display_name}."),
                                            {{"display_name", s.own_user.display_name}}),
                    14)
                  .line_height(1.5f)
                  .style(&ui::muted_text_style)
                  .width(Length::fill()));

  // The input shows the value held in the state, so a typed letter stays only if the input message
  // stores it there. Enter sends the same submit as the button below.
  Element input = tk::text_input<ChatMessage>("nome.de.usuario", f.field.value)
                      .id("username-input")
                      .on_input([](std::string text) { return form(UsernameFormMessage::Kind::input, std::move(text)); })
                      .on_submit(form(UsernameFormMessage::Kind::submit))
                      .size(16)
                      .padding(input_padding)
                      .width(Length::fill())
                      .style(&ui::bare_input_style);
  // The "@" is a text beside the input and never part of its value. The input is drawn bare and
  // the frame belongs to this container, so both look like one field.
  Element field = tk::container(Element(tk::row<ChatMessage>({plain("@", 16).style(&ui::muted_text_style), std::move(input)})
                                            .spacing(2)
                                            .align_items(Alignment::Center)))
                      .width(Length::fill())
                      .padding(field_padding)
                      .style(&ui::rounded_field_style);
  tk::Column<ChatMessage> block;
  block.spacing(8).width(Length::fill());
  block.push(std::move(field));
  // Without feedback nothing is pushed, so the block gets no empty line with its 8 px of spacing.
  if (auto feedback = ui::username_feedback_view<ChatMessage>(f.field, [](std::string name) {
        return form(UsernameFormMessage::Kind::suggestion_picked, std::move(name));
      }))
    block.push(std::move(*feedback));
  if (f.error) block.push(plain(*f.error, 13).style(&ui::danger_text_style).width(Length::fill()));
  column.push(std::move(block));
  // This text only tells the rules and nothing in this view checks them: a change to the limits
  // has to be made here too.
  column.push(plain(tr("Letras sem acento, números, ponto e sublinhado, de 3 a 20 caracteres. Dá para trocar depois, "
                       "uma vez a cada 30 dias."),
                    12.5f)
                  .line_height(1.45f)
                  .style(&ui::muted_text_style)
                  .width(Length::fill()));
  auto confirm = tk::button(Element(tk::container(Element(label(saving ? tr("Salvando…") : tr("Confirmar"), 15, true)))
                                        .width(Length::fill())
                                        .center_x()))
                     .width(Length::fill())
                     .padding(button_padding);
  // While a save is under way the button gets no press message, so a second click cannot submit
  // the name again.
  if (!saving) confirm.on_press(form(UsernameFormMessage::Kind::submit));
  column.push(std::move(confirm));

  Element card = tk::container(Element(column))
                     .padding(card_padding)
                     .max_width(card_max_width)
                     .style(&ui::floating_card_style);
  // Fills the whole area and centres the card. The padding keeps the card off the edges when the
  // window is narrower than the card's maximum width.
  return Element(tk::container(std::move(card))
                     .width(Length::fill())
                     .height(Length::fill())
                     .padding(screen_padding)
                     .center());
}

}  // namespace tegul::chat::views
