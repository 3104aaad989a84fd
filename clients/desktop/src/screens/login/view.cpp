/*
 * Builds the login screen's element tree from a LoginState and the window's size, and keeps
 * nothing between calls. login_view stacks the backdrop, the card and the brand mark; card gathers
 * its rows from the small functions above it, with register_ choosing which rows appear and what
 * they say. Values go down from the state and come back up as messages: an edit or a press changes
 * nothing here, it sends a LoginMessage, and the result shows once the view is built again from
 * the new state.
 */
#include "screens/login/view.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/login/backdrop.hpp"
#include "tk/widgets.hpp"
#include "ui/card_styles.hpp"
#include "ui/fields.hpp"
#include "ui/fonts.hpp"
#include "ui/logo.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::login {

namespace {

using i18n::tr;
using tk::Length;
using tk::Padding;

// Sizes of the login screen, in logical pixels.
constexpr float card_width_sign_in = 440;
constexpr float card_width_register = 520;
constexpr float wide_from = 960;    // the card moves to the right from this width
constexpr float right_margin = 96;  // between the card and the right edge
constexpr float tall_from = 640;    // below this height the form scrolls
// The eye is centred in this height and not in the input itself, so it has to follow the decorated
// input's height or the eye drifts off level.
constexpr float field_height = 42;  // the password field, for the eye button's row
constexpr float button_height = 46;
constexpr float logo_size = 24;

// Without a style the text's own default stays untouched.
Element text_line(std::string s, float size, float line_height, tk::TextStyleFn style = nullptr) {
  tk::Text t = tk::text(std::move(s)).size(size).line_height(line_height);
  if (style) t.style(std::move(style));
  return t;
}

Element header(const LoginState& s) {
  Element title =
      tk::text(tr(s.register_ ? "Vem pra tegul." : "Chega mais.")).font(ui::heading_font()).size(34).line_height(1.05f);
  Element subtitle = text_line(tr(s.register_ ? "Crie sua conta em um minuto." : "Entre para continuar de onde parou."),
                               15, 1.3f, &ui::muted_text_style);
  // The bottom padding adds to the card's spacing of 14, so the gap under the subtitle is 24 when
  // registering and 26 when signing in.
  return tk::container<LoginMessage>(
             tk::column<LoginMessage>({std::move(title), std::move(subtitle)}).spacing(6).into())
      .padding(Padding(0, 0, s.register_ ? 10 : 12, 0));
}

// A labelled, decorated input whose edits and Enter send their messages.
Element field(std::string label, std::optional<char32_t> icon, std::string placeholder, const std::string& value,
              std::function<LoginMessage(std::string)> on_input, bool secure = false) {
  auto input = tk::text_input<LoginMessage>(std::move(placeholder), value)
                   .on_input(std::move(on_input))
                   .on_submit(message::Submit{})
                   .secure(secure);
  return ui::labelled_field<LoginMessage>(std::move(label), ui::decorated_input<LoginMessage>(icon, std::move(input)));
}

Element names_row(const LoginState& s) {
  Element display_name = field(tr("Nome exibido"), std::nullopt, tr("Como aparece nas conversas"), s.display_name,
                               [](std::string v) { return LoginMessage{message::DisplayNameChanged{std::move(v)}}; });
  // Kept as a Column rather than an Element so that the feedback can still be pushed under the
  // input.
  tk::Column<LoginMessage> username(
      {field(tr("Nome de usuário"), assets::icon_at_sign, tr("seu.nome"), s.username.value,
             [](std::string v) { return LoginMessage{message::UsernameChanged{std::move(v)}}; })});
  const std::function<LoginMessage(std::string)> pick = [](std::string name) {
    return LoginMessage{message::UsernameSuggestionPicked{std::move(name)}};
  };
  // With no feedback nothing is pushed, so no empty child adds the column's spacing of 5 under the
  // input.
  if (auto feedback = ui::username_feedback_view<LoginMessage>(s.username, pick)) username.push(std::move(*feedback));
  return tk::row<LoginMessage>({tk::container<LoginMessage>(std::move(display_name)).width(Length::fill()).into(),
                                tk::container<LoginMessage>(username.spacing(5).width(Length::fill()).into())
                                    .width(Length::fill())
                                    .into()})
      .spacing(14);
}

// Put together by hand instead of through field(), because the eye button has to be stacked over
// the input before the label goes on. The state's show_password drives both the masking and the
// eye's glyph, so the two cannot disagree.
Element password_block(const LoginState& s) {
  auto input = tk::text_input<LoginMessage>(tr("Sua senha"), s.password)
                   .on_input([](std::string v) { return LoginMessage{message::PasswordChanged{std::move(v)}}; })
                   .on_submit(message::Submit{})
                   .secure(!s.show_password);
  // The eye sits over the right end of the input, level with it.
  const char32_t eye_glyph = s.show_password ? assets::icon_eye_off : assets::icon_eye;
  Element eye = tk::button<LoginMessage>(tk::text(ui::icon_text(eye_glyph))
                                             .font(ui::icon_font())
                                             .size(17)
                                             .line_height(1.3f)
                                             .style(&ui::muted_text_style)
                                             .center())
                    .padding(Padding(0))
                    .style(&tk::style::text_button)
                    .on_press(message::ShowPasswordToggled{});
  // The row spans the whole input so that the end alignment can push the eye to the right, 12
  // pixels from the edge.
  Element eye_row = tk::container<LoginMessage>(std::move(eye))
                        .width(Length::fill())
                        .height(Length::fixed(field_height))
                        .padding(Padding(0, 12, 0, 0))
                        .align_x(tk::Alignment::End)
                        .center_y();
  // Later children of the stack lie over earlier ones, so the eye's row must come after the input.
  Element field = tk::stack<LoginMessage>(
                      {ui::decorated_input<LoginMessage>(assets::icon_lock, std::move(input)), std::move(eye_row)})
                      .width(Length::fill());
  tk::Column<LoginMessage> block({ui::labelled_field<LoginMessage>(tr("Senha"), std::move(field))});
  // The hint only informs: the length is not checked here.
  if (s.register_)
    block.push(
        text_line(tr("10 a 128 caracteres. Frases longas são as mais fortes."), 12.5f, 1.3f, &ui::muted_text_style));
  return block.spacing(5).width(Length::fill());
}

// The text is shown as it comes, without tr, so whoever sets the state's error supplies the
// wording the user reads.
Element error_box(const std::string& error) {
  return tk::container<LoginMessage>(text_line(error, 14, 1.3f, &ui::danger_text_style))
      .width(Length::fill())
      .padding(Padding(10, 14))
      .style(&ui::login_error_style);
}

// The tick follows the state, and a toggle only sends the wanted value; the box stays as it was
// unless the state takes that value over.
Element keep_signed_in(const LoginState& s) {
  return tk::checkbox<LoginMessage>(tr("Manter conectado neste computador"), s.keep_signed_in)
      .size(18)
      .spacing(10)
      .text_size(13)
      .line_height(1.3f)
      .on_toggle([](bool on) { return LoginMessage{message::KeepSignedInSet{on}}; });
}

Element submit_button(const LoginState& s) {
  // Busy is tested first, so a running request shows the waiting label in both modes.
  std::string label = s.busy ? tr("Aguarde…") : s.register_ ? tr("Criar conta") : i18n::tr_with_context("login|Entrar");
  Element content =
      tk::container<LoginMessage>(tk::text(std::move(label)).font(ui::label_font()).size(14).line_height(1.3f))
          .width(Length::fill())
          .height(Length::fixed(button_height))
          .center();
  // While busy this stays empty and the button gets no message to send, so a second click cannot
  // submit again.
  std::optional<LoginMessage> press;
  if (!s.busy) press = message::Submit{};
  return tk::button<LoginMessage>(std::move(content))
      .width(Length::fill())
      .height(Length::fixed(button_height))
      .padding(Padding(0, 16))
      .style(&ui::login_submit_style)
      .on_press_maybe(std::move(press));
}

// Offers the mode the card is not in: signing in shows "Ainda não tem conta?" with "Criar conta",
// registering shows "Já tem conta?" with "Entrar". The message carries no mode, so its handler has
// to flip the current one.
Element mode_switch(const LoginState& s) {
  Element question =
      text_line(tr(s.register_ ? "Já tem conta?" : "Ainda não tem conta?"), 13.5f, 1.3f, &ui::muted_text_style);
  Element link =
      tk::button<LoginMessage>(tk::text(s.register_ ? i18n::tr_with_context("login|Entrar") : tr("Criar conta"))
                                   .font(ui::label_font())
                                   .size(13.5f)
                                   .line_height(1.3f))
          .padding(Padding(2))
          .style(&ui::login_switch_link_style)
          .on_press(message::ModeToggled{});
  return tk::container<LoginMessage>(tk::row<LoginMessage>({std::move(question), std::move(link)})
                                         .spacing(6)
                                         .align_items(tk::Alignment::Center)
                                         .into())
      .width(Length::fill())
      .center_x();
}

// The order of the pushes is the order on the screen from top to bottom. The names row and the
// terms line belong to registration, the keep-signed-in box to signing in; the other rows serve
// both modes.
Element card(const LoginState& s) {
  std::vector<Element> parts;
  parts.push_back(header(s));
  if (s.register_) parts.push_back(names_row(s));
  parts.push_back(field(tr("E-mail"), assets::icon_mail, tr("voce@exemplo.com"), s.email,
                        [](std::string v) { return LoginMessage{message::EmailChanged{std::move(v)}}; }));
  parts.push_back(password_block(s));
  // Without an error the row is left out altogether, so the rows below move down when one appears.
  if (s.error) parts.push_back(error_box(*s.error));
  if (!s.register_) parts.push_back(keep_signed_in(s));
  // A space is a child like the others and gets the spacing of 14 on both sides, so the gap above
  // the button is 14 + 8 + 14 = 36, and below it 14 + 4 + 14 = 32.
  parts.push_back(tk::space(Length::shrink(), Length::fixed(8)));
  parts.push_back(submit_button(s));
  parts.push_back(tk::space(Length::shrink(), Length::fixed(4)));
  if (s.register_)
    parts.push_back(text_line(tr("Ao criar a conta, você aceita os Termos de uso e a Política de privacidade."), 12.5f,
                              1.5f, &ui::muted_text_style));
  parts.push_back(mode_switch(s));
  // Tab steps between the form's fields; none is focused before a click.
  Element form = tk::column<LoginMessage>(std::move(parts)).spacing(14).width(Length::fill()).into();
  return tk::container<LoginMessage>(tk::focus_scope<LoginMessage>(std::move(form)).focus_first(false).into())
      .width(Length::fixed(s.register_ ? card_width_register : card_width_sign_in))
      .padding(Padding(34, 38))
      .style(&ui::login_card_style);
}

// Width and height are decided apart from each other: a 1200 by 600 window has the card at the
// right and scrolls. At 1280 wide the sign-in card's left edge is at 1280 - 96 - 440 = 744.
Element placed(Element card, float width, float height) {
  Element across = width >= wide_from
                       ? tk::row<LoginMessage>({tk::horizontal_space(), std::move(card),
                                                tk::space(Length::fixed(right_margin), Length::shrink())})
                             .into()
                       : tk::container<LoginMessage>(std::move(card)).width(Length::fill()).center_x().into();
  // Strictly below the limit: at exactly 640 the card is still centred. The padding of 24 keeps
  // the card off the window's edges at both ends of the scroll.
  if (height < tall_from) {
    return tk::scrollable<LoginMessage>(
               tk::container<LoginMessage>(std::move(across)).width(Length::fill()).padding(Padding(24, 0)).into())
        .height(Length::fill());
  }
  // The uneven padding puts the card's middle (44 - 12) / 2 = 16 pixels below the window's: in a
  // height of 800 it is at 416, not 400.
  return tk::container<LoginMessage>(std::move(across))
      .width(Length::fill())
      .height(Length::fill())
      .padding(Padding(44, 0, 12, 0))
      .center_y();
}

// Over the picture (dark in every palette) the brand word is light; over
// the plain fill it takes the palette's text colour.
Element brand_mark(bool over_picture) {
  tk::Text word = tk::text("tegul").font(ui::heading_font()).size(16).line_height(1.3f);
  if (over_picture) word.style(&ui::on_picture_text_style);
  return tk::container<LoginMessage>(
             tk::row<LoginMessage>({ui::login_logo_image(logo_size).into<LoginMessage>(), std::move(word)})
                 .spacing(8)
                 .align_items(tk::Alignment::Center)
                 .into())
      .padding(Padding(10, 0, 0, 22));
}

}  // namespace

Element login_view(const LoginState& state, float width, float height) {
  // Asked with the same size the backdrop is rendered at, so the brand word's colour fits what is
  // really behind it.
  const bool picture = login_backdrop_image(width, height).has_value();
  // The brand mark comes last and outside the scrollable, so it stays in place above a card that
  // scrolls under it.
  return tk::stack<LoginMessage>(
             {login_backdrop_render(width, height), placed(card(state), width, height), brand_mark(picture)})
      .width(Length::fill())
      .height(Length::fill());
}

}  // namespace tegul::login
