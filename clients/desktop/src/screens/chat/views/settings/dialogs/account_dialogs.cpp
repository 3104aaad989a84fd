// The dialogs over the settings screen: changing the user name or the
// password, deleting the account, downloading one's data, and, when none of
// them is open, the open-source licences or the blocked people.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/looks/licences.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/fields.hpp"
#include "ui/fonts.hpp"
#include "ui/mascot.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using ui::FieldFrame;

// Builds at most one dialog over the settings screen, chosen from ChatState by
// account_dialogs_overlay. The builders only read the state: typed text and presses leave as
// messages, and the inputs draw whatever values the state holds. Each builder fills a body column,
// makes its buttons and hands both to on_backdrop, with one close message for every way out. An
// action that must not run now gets an empty optional instead of a message. The user name,
// password and deletion dialogs share one flag, passwords_visible, so showing a password in one
// shows it in the others too.
constexpr float field_height = 44;
constexpr float field_text = 15;
// The eye's button is a 28 px square around a 16 px glyph, which widens the area to press and
// still fits in the 44 px field.
constexpr float eye_side = 28;
constexpr float username_width = 480;
constexpr float delete_width = 500;
constexpr float password_width = 460;
constexpr float export_width = 460;
constexpr float licences_width = 520;
constexpr float licences_list_height = 440;
constexpr float blocked_width = 460;
constexpr float blocked_avatar = 36;
constexpr float mascot_size = 240;
constexpr float meter_height = 4;

// Packs a press or typed text into an AccountMessage whose number tells which control sent it: 4,
// 5 and 6 carry the text of the three inputs of password_dialog, and 7 submits them. The number is
// all that separates two such messages with equal text, so a number changed here has to change in
// the receiver too. The middle optional stays empty; message 17 in delete_dialog needs it for a
// server's id and is therefore built by hand.
ChatMessage account(std::uint8_t form, std::string text = {}) {
  return message(MessageTag::account_section, AccountMessage{form, std::nullopt, std::move(text)});
}

// The text matters for the kinds that carry input or a picked suggestion; close and submit leave
// it empty, since the form's values are already in the state.
ChatMessage username_form(UsernameFormMessage::Kind kind, std::string text = {}) {
  UsernameFormMessage m;
  m.kind = kind;
  m.text = std::move(text);
  return message(MessageTag::username_form, m);
}

Element hint(std::string text) { return settings_note(std::move(text), 12.5f, 1.45f); }

// Dereferences the optional without a test, so callers must check that there is an error first, as
// the three dialogs with an error line do.
Element error_line(const std::optional<std::string>& error) {
  return plain(*error, 13).style(&ui::danger_text_style).width(Length::fill());
}

Element captioned(std::string caption, Element field) {
  return tk::column<ChatMessage>({account_caption(std::move(caption)), std::move(field)}).spacing(8).width(Length::fill());
}

// A password input with its glyph and the eye that shows or masks every
// password of the account dialogs at once.
Element password_field(char32_t glyph, const std::string& value, bool shown, ChatMessage submit, FieldFrame frame,
                       std::function<ChatMessage(std::string)> on_input, const char* id) {
  // The input is masked by the shared flag and not by a state of its own. The id has to differ
  // between fields, because password_dialog puts three of these in one dialog.
  Element input = tk::text_input<ChatMessage>("", value)
                      .on_input(std::move(on_input))
                      .on_submit(std::move(submit))
                      .secure(!shown)
                      .size(field_text)
                      .line_height(1.3f)
                      .padding(5)
                      .id(id)
                      .style(&ui::bare_input_style)
                      .width(Length::fill());
  // The glyph shows what a press will do, not the present state: the crossed eye appears while the
  // passwords are readable. The press sends 16 without naming a field, which is why one eye
  // switches them all.
  Element eye = tk::button(Element(tk::container(Element(icon(shown ? assets::icon_eye_off : assets::icon_eye, 16)
                                                             .style(&ui::muted_text_style)))
                                       .width(Length::fill())
                                       .height(Length::fill())
                                       .center()))
                    .width(Length::fixed(eye_side))
                    .height(Length::fixed(eye_side))
                    .padding(0)
                    .style(&tk::style::text_button)
                    .on_press(account(16));
  Element row = tk::row<ChatMessage>({icon(glyph, 16).style(&ui::muted_text_style), std::move(input), std::move(eye)})
                    .spacing(10)
                    .align_items(Alignment::Center)
                    .width(Length::fill());
  // The frame is drawn by this container, since the input itself uses the bare style; glyph, input
  // and eye thus look like one field of fixed height.
  return tk::container(std::move(row))
      .width(Length::fill())
      .height(Length::fixed(field_height))
      .padding({0, 10})
      .center_y()
      .style(ui::field_frame_style(frame));
}

// Turns a condition into a frame, for dialogs that move the emphasis from field to field as they
// are filled in.
FieldFrame frame_if(bool emphasised) { return emphasised ? FieldFrame::emphasised : FieldFrame::plain; }

// The last step of every dialog here. The close message given to the backdrop should be the same
// one the title row and the buttons carry, so that all ways out clear the same state.
Element on_backdrop(DialogHeading heading, tk::Column<ChatMessage> body, std::optional<std::string> footer_hint,
                    std::vector<Element> buttons, float width, ChatMessage close) {
  return dialog_backdrop(confirm_dialog(heading, std::move(body), std::move(footer_hint), std::move(buttons), width),
                         std::move(close));
}

// The two buttons of a form: cancel, then the action.
std::vector<Element> form_buttons(ChatMessage close, Element action) {
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(std::move(close)));
  buttons.push_back(std::move(action));
  return buttons;
}

// Draws the form from the field's status, which is worked out elsewhere and only read here. The
// same status decides the frame, the check icon, the third rule mark and whether the button can be
// pressed, so these parts agree within one drawing.
Element username_dialog(const ChatState& s, const UsernameForm& form) {
  using Kind = UsernameFormMessage::Kind;
  using username::UsernameStatus;
  const UsernameField& field = form.field;
  // Kept const and copied into the title row, the cancel button and the backdrop; moving it into
  // the first of them would leave the others with a moved-from message.
  const ChatMessage close = username_form(Kind::close);
  // Only these two statuses paint the box as refused. A check that failed says nothing about the
  // name itself, so it keeps the emphasised frame.
  const bool refused = field.status == UsernameStatus::Problem || field.status == UsernameStatus::Taken;
  tk::Row<ChatMessage> box_row;
  box_row.spacing(1).align_items(Alignment::Center).width(Length::fill());
  // The @ is drawn beside the input and is not part of field.value. The length count, the
  // character test and the button's label all rely on the value coming without it.
  box_row.push(plain("@", field_text).line_height(1.3f).style(&ui::muted_text_style));
  box_row.push(tk::text_input<ChatMessage>(tr("nome.de.usuario"), field.value)
                   .on_input([](std::string text) { return username_form(Kind::input, std::move(text)); })
                   .on_submit(username_form(Kind::submit))
                   .size(field_text)
                   .padding(0)
                   .id("username-input")
                   .style(&ui::bare_input_style)
                   .width(Length::fill()));
  // The icon joins the row only for a free name; the input fills the remaining width, so it gives
  // up a little room when the icon appears.
  if (field.status == UsernameStatus::Free)
    box_row.push(icon(assets::icon_circle_check, 17).style(&ui::success_text_style));
  Element name_box = tk::container(Element(box_row))
                         .width(Length::fill())
                         .height(Length::fixed(field_height))
                         .padding({0, 14})
                         .center_y()
                         .style(ui::field_frame_style(refused ? FieldFrame::refused : FieldFrame::emphasised));

  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Trocar nome de usuário"), close));
  // Built by hand rather than with captioned, because the feedback below has to join the same 8 px
  // block when there is some.
  tk::Column<ChatMessage> name_block;
  name_block.spacing(8).width(Length::fill());
  name_block.push(account_caption(tr("Novo nome de usuário")));
  name_block.push(std::move(name_box));
  // A picked suggestion travels under its own kind and not as typed input, so the receiver can
  // tell the two apart.
  const std::function<ChatMessage(std::string)> pick = [](std::string name) {
    return username_form(Kind::suggestion_picked, std::move(name));
  };
  // The feedback is optional; without any, nothing is pushed and no empty gap is left under the
  // box.
  if (auto feedback = ui::username_feedback_view<ChatMessage>(field, pick)) name_block.push(std::move(*feedback));
  body.push(Element(name_block));

  const std::string& name = field.value;
  const std::size_t chars = count_chars(name);
  // Tests byte by byte, while the length above comes from count_chars. Each byte of a non-ASCII
  // letter falls outside these ranges, so "ação" fails, and so does "Ana" for its capital. The
  // empty test is needed because all_of is true for an empty range and would tick the rule before
  // anything is typed.
  const bool allowed = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
  });
  // The marks only inform; the button follows the status further down. With "ab" the first mark is
  // off, since 2 is below 3, and the second is on. Both ends of the range count, so 3 and 20
  // characters pass.
  body.push(tk::row<ChatMessage>({check_mark_line(chars >= 3 && chars <= 20, tr("De 3 a 20 caracteres")),
                                  check_mark_line(allowed, tr("Só a-z, 0-9, ponto e sublinhado")),
                                  check_mark_line(field.status == UsernameStatus::Free, tr("Ninguém mais usa"))})
                .spacing(12)
                .wrap(6));
  // Submitting from this input sends the same message as submitting from the name box, so the form
  // can be sent from either one.
  body.push(captioned(tr("Sua senha"),
                      password_field(assets::icon_key_round, form.password, s.account_dialogs.passwords_visible,
                                     username_form(Kind::submit), FieldFrame::plain,
                                     [](std::string text) { return username_form(Kind::password_input, std::move(text)); },
                                     "username-password")));
  body.push(hint(tr("Pedimos a senha porque o @ é como as pessoas te acham.")));
  body.push(hint(tr("Só dá para trocar uma vez a cada 30 dias. O nome antigo fica livre para outra pessoa.")));
  if (form.error) body.push(error_line(form.error));

  // The wording goes from the most to the least pressing case: a running request hides the name,
  // then a typed name such as "ana" gives "Trocar para @ana", and an empty box keeps the short
  // label. Inside this function the variable hides the label() helper.
  std::string label = tr("Trocar");
  if (s.username_submitting) {
    label = tr("Trocando…");
  } else if (!name.empty()) {
    label = i18n::fill_placeholders(tr("Trocar para @{nome}"), {{"nome", name}});
  }
  // The button needs a password, no request under way and a status of Free or CheckFailed. A
  // failed check lets the attempt go ahead, so that trouble with the check alone does not lock the
  // form; Problem and Taken hold it back.
  const bool ready = !s.username_submitting && !form.password.empty() &&
                     (field.status == UsernameStatus::Free || field.status == UsernameStatus::CheckFailed);
  // Left empty unless ready, which gives the action button no message to send.
  std::optional<ChatMessage> submit;
  if (ready) submit = username_form(Kind::submit);
  return on_backdrop({tr("Conta"), assets::icon_at_sign, false}, std::move(body), std::nullopt,
                     form_buttons(close, action_button(std::nullopt, std::move(label), std::move(submit), false)),
                     username_width, close);
}

// Has two shapes. While the user still owns a server, a notice with a link to it takes the place
// of the password field and the action carries no message; otherwise the password is asked for and
// the action sends 13.
Element delete_dialog(const ChatState& s) {
  const AccountDialogs& d = s.account_dialogs;
  const ChatMessage close = account(14);
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Excluir conta"), close));
  body.push(dialog_paragraph(tr("Isso não dá para desfazer. Se quiser só um tempo longe, saia da conta ou silencie as "
                                "notificações.")));
  tk::Column<ChatMessage> list;
  list.spacing(8).width(Length::fill());
  // Elements of a braced list are const, so each text is copied into the loop variable, and it is
  // that copy which is moved into the line.
  for (std::string text : {tr("Seu perfil, amizades e configurações somem."), tr("Você sai de todos os grupos e servidores."),
                           tr("Suas mensagens continuam nas conversas dos outros, assinadas como \"Conta excluída\"."),
                           i18n::fill_placeholders(tr("O @{usuario} fica livre para um novo cadastro."),
                                                   {{"usuario", s.own_user.username}})})
    list.push(glyph_text_line(assets::icon_x, &ui::danger_text_style, std::move(text)));
  body.push(Element(list));

  // Stops at the first server whose owner is this user. Someone who owns several sees one at a
  // time: once the first is gone from the list or has another owner, the next drawing names the
  // following one.
  const auto owned = std::find_if(s.servers.begin(), s.servers.end(),
                                  [&](const Guild& g) { return g.owner_id == s.own_user.id; });
  if (owned != s.servers.end()) {
    // Sends 17 with the server's id in the middle field, so the receiver knows which server to
    // open.
    Element open = tk::button(Element(label(tr("Abrir o servidor"), 13.5f, true).style(&ui::accent_soft_text_style)))
                       .padding(0)
                       .style(&tk::style::text_button)
                       .on_press(message(MessageTag::account_section, AccountMessage{17, owned->id, {}}));
    Element text = tk::column<ChatMessage>(
                       {plain(i18n::fill_placeholders(tr("O servidor {servidor} ainda é seu. Transfira ou apague o "
                                                         "servidor antes."),
                                                      {{"servidor", owned->name}}),
                              13.5f)
                            .line_height(1.4f)
                            .width(Length::fill()),
                        std::move(open)})
                       .spacing(4)
                       .width(Length::fill());
    body.push(tk::container(Element(tk::row<ChatMessage>(
                                        {icon(assets::icon_triangle_alert, 16).style(&ui::danger_text_style), std::move(text)})
                                        .spacing(10)))
                  .padding({12, 14})
                  .width(Length::fill())
                  .style(&ui::danger_notice_style));
  } else {
    // The field sends its text as 11 and its submit as 13, the same message the action button
    // sends.
    body.push(captioned(tr("Sua senha, para confirmar"),
                        password_field(assets::icon_key_round, d.delete_password, d.passwords_visible, account(13),
                                       FieldFrame::emphasised,
                                       [](std::string text) { return account(11, std::move(text)); }, "delete-password")));
  }
  // Stands outside the branch above, so an error from an earlier attempt is shown in both shapes
  // of the dialog.
  if (d.delete_error) body.push(error_line(d.delete_error));

  const bool owns = owned != s.servers.end();
  std::string text = d.delete_busy ? tr("Excluindo…") : tr("Excluir minha conta");
  // An owned server wins over the busy flag: the button then has neither icon nor message.
  // Wrapping account(13) in std::optional gives both sides of the inner choice one common type,
  // which std::nullopt and a bare message would not have.
  Element action = owns ? action_button(std::nullopt, std::move(text), std::nullopt, false)
                        : action_button(assets::icon_trash, std::move(text),
                                        d.delete_busy ? std::nullopt : std::optional(account(13)), true);
  return on_backdrop({tr("Cuidado"), assets::icon_trash, true}, std::move(body), std::nullopt,
                     form_buttons(close, std::move(action)), delete_width, close);
}

// Draws four bars and a word for a level from 1 to 4. The caller leaves the meter out at level 0.
Element strength_meter(std::uint8_t level) {
  tk::Row<ChatMessage> bars;
  bars.spacing(4).width(Length::fill());
  for (std::uint8_t i = 1; i <= 4; ++i) {
    // Lit bars all take the style of the whole level, not of their own position. At level 2, bars
    // 1 and 2 get style 2 while bars 3 and 4 get style 0, so the lit part has a single colour.
    bars.push(tk::container(Element(tk::space()))
                  .width(Length::fill())
                  .height(Length::fixed(meter_height))
                  .style(ui::strength_bar_style(level >= i ? level : 0)));
  }
  // A level without a text falls back to an empty string, which keeps value_or from failing where
  // value() would throw.
  tk::Text text = plain(password_strength_text(level).value_or(std::string()), 12.5f).line_height(1.3f);
  // The word is red at 1, amber at 2 and green from 3 upwards, so levels 3 and 4 differ in their
  // bars and wording but not in this colour.
  if (level == 1) text.style(&ui::danger_text_style);
  if (level == 2) text.color(ui::warning_amber);
  if (level >= 3) text.style(&ui::success_text_style);
  return tk::column<ChatMessage>({Element(bars), Element(text)}).spacing(6).width(Length::fill());
}

// Three fields share one submit message, 7, and one visibility flag. Strength and equality are
// worked out anew from the state on each drawing, so nothing has to be reset when a field changes.
Element password_dialog(const ChatState& s) {
  const AccountDialogs& d = s.account_dialogs;
  const ChatMessage close = account(15);
  const bool shown = d.passwords_visible;
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Alterar senha"), close));
  // The emphasis points to the next step when the form is filled from top to bottom. It sits here
  // while the new password is empty, moves to the second field once that has text, and to the
  // third as soon as the repeat has text. What the current password holds plays no part.
  body.push(captioned(tr("Senha atual"),
                      password_field(assets::icon_lock, d.current_password, shown, account(7), frame_if(d.new_password.empty()),
                                     [](std::string text) { return account(4, std::move(text)); }, "current-password")));
  body.push(captioned(tr("Nova senha"),
                      password_field(assets::icon_key_round, d.new_password, shown, account(7),
                                     frame_if(!d.new_password.empty() && d.repeat_password.empty()),
                                     [](std::string text) { return account(5, std::move(text)); }, "new-password")));
  // Level 0 draws no meter at all, so the dialog grows by a block when the first rated text is
  // typed.
  if (const std::uint8_t level = password_strength(d.new_password); level != 0) body.push(strength_meter(level));
  body.push(captioned(tr("Repita a nova senha"),
                      password_field(assets::icon_key_round, d.repeat_password, shown, account(7),
                                     frame_if(!d.repeat_password.empty()),
                                     [](std::string text) { return account(6, std::move(text)); }, "repeat-password")));
  // Waits for the first repeated character, so an untouched field is not called a mismatch. From
  // then on the test is exact: with "abc" as the new password, "ab" shows the mismatch until the
  // last letter is typed.
  if (!d.repeat_password.empty()) {
    const bool same = d.repeat_password == d.new_password;
    body.push(plain(same ? tr("As duas senhas são iguais.") : tr("A confirmação não bate com a nova senha."), 12.5f)
                  .style(same ? tk::TextStyleFn(&ui::success_text_style) : &ui::danger_text_style));
  }
  body.push(hint(tr("De 10 a 128 caracteres. Trocar encerra a conta nos outros aparelhos.")));
  if (d.password_error) body.push(error_line(d.password_error));
  // Only the busy flag takes the message away here; unlike in username_dialog, the contents of the
  // fields do not affect the button.
  Element action = action_button(std::nullopt, d.password_busy ? tr("Alterando…") : tr("Alterar senha"),
                                 d.password_busy ? std::nullopt : std::optional(account(7)), false);
  return on_backdrop({tr("Conta"), assets::icon_lock, false}, std::move(body), std::nullopt,
                     form_buttons(close, std::move(action)), password_width, close);
}

// Needs no input: it lists what the download holds and sends 8 to start it. Nothing here writes
// the file.
Element export_dialog(const ChatState& s) {
  const ChatMessage close = account(10);
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Baixar seus dados"), close));
  body.push(plain(tr("Um arquivo JSON que você pode abrir ou levar para outro lugar."), 14)
                .line_height(1.3f)
                .style(&ui::muted_text_style)
                .width(Length::fill()));
  struct Line {
    char32_t glyph;
    std::string_view text;
  };
  // The texts stay untranslated so that the array can be constexpr; tr turns them into the user's
  // language in the loop below. The size has to match the entries: a 5 raised to 6 without a new
  // entry would draw a line with a zero glyph and no text.
  constexpr std::array<Line, 5> lines{{{assets::icon_user, "Perfil e nome de usuário"},
                                       {assets::icon_server, "Servidores de que você participa"},
                                       {assets::icon_users, "Amizades e bloqueios"},
                                       {assets::icon_smartphone, "Aparelhos conectados"},
                                       {assets::icon_message_square, "Mensagens que você enviou"}}};
  tk::Column<ChatMessage> list;
  list.spacing(8).width(Length::fill());
  for (const Line& line : lines) list.push(glyph_text_line(line.glyph, &ui::accent_soft_text_style, tr(line.text)));
  body.push(Element(list));
  body.push(hint(tr("Mensagens dos outros, fotos em tamanho original e senha não entram. Até 3 pedidos por hora.")));
  // While the export runs the button loses its message but keeps its wording, as the label names
  // the file and not the action's progress.
  Element action = action_button(assets::icon_download, tr("Salvar tegul-meus-dados.json"),
                                 s.account_dialogs.export_busy ? std::nullopt : std::optional(account(8)), false);
  return on_backdrop({tr("Conta"), assets::icon_download, false}, std::move(body), std::nullopt,
                     form_buttons(close, std::move(action)), export_width, close);
}

// The only button of the dialogs that have nothing to confirm: the licences and the blocked
// people.
Element close_only(ChatMessage close) { return secondary_action_button(tr("Fechar"), std::move(close)); }

// The name, licence and home page are copied into strings, so the row does not depend on the entry
// after it is built. The version is looked up through lockfile_package_version instead of being
// read from a field of the entry.
CardRow licence_row(const LicenceEntry& entry) {
  Element name = tk::row<ChatMessage>({plain(std::string(entry.name), 14).line_height(1.3f),
                                       plain(std::string(lockfile_package_version(entry)), 12)
                                           .line_height(1.3f)
                                           .style(&ui::muted_text_style)})
                     .spacing(6)
                     .align_items(Alignment::Center);
  Element text = tk::column<ChatMessage>({std::move(name), plain(std::string(entry.licence), 12.5f).style(&ui::muted_text_style)})
                     .spacing(2)
                     .width(Length::fill());
  Element row = tk::row<ChatMessage>({std::move(text), icon(assets::icon_chevron_right, 16).style(&ui::muted_text_style)})
                    .spacing(10)
                    .padding({9, 14})
                    .align_items(Alignment::Center)
                    .width(Length::fill());
  return flat_row(std::move(row), message(MessageTag::open_link, std::string(entry.home_page)));
}

// The search text doubles as the open flag: account_dialogs_overlay shows this dialog while the
// optional holds a string, even an empty one. Clearing the box therefore lists without a search
// and does not close the dialog.
Element licences_dialog(const std::string& search) {
  // Closing uses the same tag as typing, but with an empty optional where typing sends a filled
  // one. Both carry std::optional<std::string>, so the payload has one type.
  const ChatMessage close = message(MessageTag::note, std::optional<std::string>());
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Licenças de código aberto"), close));
  Element input = tk::text_input<ChatMessage>(tr("Buscar biblioteca"), search)
                      .on_input([](std::string text) { return message(MessageTag::note, std::optional(std::move(text))); })
                      .size(14)
                      .padding(0)
                      .id("licences-search")
                      .style(&ui::bare_input_style)
                      .width(Length::fill());
  body.push(tk::container(Element(tk::row<ChatMessage>({icon(assets::icon_search, 15).style(&ui::muted_text_style), std::move(input)})
                                      .spacing(10)
                                      .align_items(Alignment::Center)))
                .width(Length::fill())
                .height(Length::fixed(38))
                .padding({0, 14})
                .center_y()
                .style(&ui::card_well_style));
  std::vector<CardRow> rows;
  // The filter yields pointers to entries; each is read at once and none is kept in the rows.
  for (const LicenceEntry* entry : licence_list_filter(search)) rows.push_back(licence_row(*entry));
  // The height is fixed, so the dialog keeps its size while a search shortens the list.
  body.push(tk::scrollable(divided_card(std::move(rows)))
                .id("licences-list")
                .vertical_scrollbar(tk::Scrollbar{4, 0, 4})
                .width(Length::fill())
                .height(Length::fixed(licences_list_height)));
  std::vector<Element> buttons;
  buttons.push_back(close_only(close));
  return on_backdrop({tr("Sobre"), assets::icon_file_text, false}, std::move(body),
                     tr("A lista completa, com cada versão, está no arquivo de pacotes do código-fonte."), std::move(buttons),
                     licences_width, close);
}

// Carries the wanted state in flag rather than toggling, so sending the same message twice has the
// same result as sending it once. The dialog uses it with false to close.
ChatMessage blocked_list(bool open) {
  PeopleMessage m;
  m.kind = PeopleMessage::Kind::show_blocked;
  m.flag = open;
  return message(MessageTag::people_action, m);
}

// Shows either a placeholder with the mascot or one row per blocked person, straight from
// s.blocked_users. A row goes away when its person leaves that list, not by the press itself.
Element blocked_dialog(const ChatState& s) {
  const ChatMessage close = blocked_list(false);
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Pessoas bloqueadas"), close));
  if (s.blocked_users.empty()) {
    body.push(tk::column<ChatMessage>(
                  {Element(ui::mascot_image(6, mascot_size).into<ChatMessage>()),
                   tk::text(tr("Ninguém bloqueado")).font(ui::heading_font()).size(17).line_height(1.3f),
                   plain(tr("Quem você bloquear aparece aqui. Dá para desbloquear a qualquer momento."), 13.5f)
                       .line_height(1.4f)
                       .center()
                       .style(&ui::muted_text_style)
                       .width(Length::fill())})
                  .spacing(10)
                  .align_items(Alignment::Center)
                  .width(Length::fill()));
  } else {
    tk::Column<ChatMessage> rows;
    rows.spacing(6).width(Length::fill());
    for (const UserProfile& user : s.blocked_users) {
      // Each row gets a message of its own with the person's id, so the button does not depend on
      // the row's position or on a name that may change.
      PeopleMessage unblock;
      unblock.kind = PeopleMessage::Kind::unblock;
      unblock.user = user.id;
      Element names = tk::column<ChatMessage>({label(user.display_name, 14, true).line_height(1.3f),
                                               plain("@" + user.username, 12).line_height(1.3f).style(&ui::muted_text_style)})
                          .width(Length::fill());
      rows.push(tk::row<ChatMessage>({avatar_view(user, blocked_avatar), std::move(names),
                                      small_button(std::nullopt, tr("Desbloquear"), message(MessageTag::people_action, unblock))})
                    .spacing(10)
                    .padding({2, 10})
                    .align_items(Alignment::Center)
                    .width(Length::fill()));
    }
    body.push(Element(rows));
    // Comes only with the rows, because the placeholder has its own explanation.
    body.push(hint(tr("Desbloquear não refaz a amizade nem reabre conversas sozinho. Para bloquear alguém, abra o cartão "
                      "ou o perfil da pessoa e escolha Bloquear.")));
  }
  std::vector<Element> buttons;
  buttons.push_back(close_only(close));
  return on_backdrop({tr("Privacidade"), assets::icon_ban, false}, std::move(body), std::nullopt, std::move(buttons),
                     blocked_width, close);
}

}  // namespace

// Returns the dialog to draw, or nothing. The tests run from the highest precedence to the lowest
// and the first match wins. The user name form comes first, unless the profile is loaded and still
// needs a name; in that case the form is passed over and the tests below go on.
std::optional<Element> account_dialogs_overlay(const ChatState& s) {
  // Without an open settings section no dialog is drawn, even if its flag is still set; such a
  // dialog would be back when settings open again.
  if (!s.settings_section) return std::nullopt;
  const AccountDialogs& d = s.account_dialogs;
  // The first user name is chosen on the screen that asks for it, not here.
  if (s.username_form && !(s.own_profile && s.own_profile->needs_username)) return username_dialog(s, *s.username_form);
  // The end of one session asks in the root's session confirmation.
  if (d.end_session_confirm) return std::nullopt;
  // These flags are not exclusive by themselves; the order decides. If delete_open and
  // password_open were both set, only the deletion would be drawn, and the password dialog would
  // follow once delete_open is cleared.
  if (d.delete_open) return delete_dialog(s);
  if (d.password_open) return password_dialog(s);
  if (d.export_details_open) return export_dialog(s);
  // Tests whether the optional holds a value, not whether the text is empty, so the list stays
  // open before anything is searched.
  if (s.licences_filter) return licences_dialog(*s.licences_filter);
  if (s.blocked_list_open) return blocked_dialog(s);
  return std::nullopt;
}

}  // namespace tegul::chat::views
