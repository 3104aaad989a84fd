// "Meu perfil neste servidor": the nickname, photo and bio the user shows in
// one server, beside a preview of how its members see them.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/admin_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = ServerProfileBookMessage::Kind;

// The preview column takes a fixed 190 and stands 18 from the fields, which fill the rest: 560 -
// 190 - 18 leaves them at most 352, before any padding the dialog adds.
constexpr float width = 560;
constexpr float preview_width = 190;
constexpr float photo_side = 84;
constexpr float badge_side = 26;
constexpr float field_height = 42;
constexpr float field_radius = 12;

// The title row, the cancel button and the modal frame all send this one message, so every way of
// closing built here takes the same path. It names no server, unlike those made by book().
const ChatMessage close_editor = message(MessageTag::escape);

// A message of the editor of the server's profile; the handler takes only
// those of the server whose editor is open.
ChatMessage book(const Id& server, Kind kind, std::string text = {}) {
  // Kinds that are plain actions, such as save or pick_avatar, leave the text empty: a save
  // carries no draft, only the server's id.
  ServerProfileBookMessage m;
  m.kind = kind;
  m.server = server;
  m.text = std::move(text);
  return message(MessageTag::server_profile_book, std::move(m));
}

Element field(std::string title, std::string hint, tk::TextInput<ChatMessage> input) {
  // The input is drawn bare and without padding because the box around it supplies the frame, the
  // height and the 14 of side padding. Handlers must already be set on the input when it comes in,
  // since it is moved into the box here.
  Element box = tk::container(Element(input.size(15).padding(0).width(Length::fill()).style(&ui::bare_input_style)))
                    .width(Length::fill())
                    .height(Length::fixed(field_height))
                    .padding({0, 14})
                    .center_y()
                    .style(ui::quiet_input_box_style(field_radius));
  return tk::column<ChatMessage>({label(std::move(title), 13, true), std::move(box), plain(std::move(hint), 12).style(&ui::muted_text_style)})
      .spacing(7)
      .width(Length::fill());
}

// Mixes two sources: nickname and bio follow the draft as it is typed, while the photo follows
// what is stored. With a general name "Ana", typing " Nina " previews "Nina", and clearing the
// field brings "Ana" back.
Element preview(const ChatState& s, const ServerProfileEditor& e, bool editable) {
  // A copy, so that laying the server's values over it leaves the user's general profile
  // untouched.
  UserProfile shown = s.own_user;
  if (e.stored) {
    if (std::string_view nick = trim(e.nickname); !nick.empty()) shown.display_name = std::string(nick);
    if (e.stored->avatar_url) shown.avatar_url = e.stored->avatar_url;
  }
  // The draft wins, then the general bio. When both are blank or the general profile is absent,
  // this stays empty and the card gets no line for it.
  std::optional<std::string> bio;
  if (std::string_view own = trim(e.bio); !own.empty()) {
    bio = std::string(own);
  } else if (s.own_profile && s.own_profile->bio && !trim(*s.own_profile->bio).empty()) {
    bio = std::string(trim(*s.own_profile->bio));
  }
  Element photo = avatar_view(shown, photo_side);
  // While loading or busy the photo stays a plain picture, so a press on it sends nothing.
  if (editable) {
    Element badge = tk::container(Element(icon(assets::icon_image, 13)))
                        .width(Length::fixed(badge_side))
                        .height(Length::fixed(badge_side))
                        .center()
                        .style(&ui::edit_badge_style);
    // The badge's wrapper has the photo's own size, so aligning to both ends puts the badge in the
    // lower right corner, 84 - 26 = 58 from the left and the top.
    photo = tk::button(Element(tk::stack<ChatMessage>({std::move(photo), tk::container(std::move(badge))
                                                                              .width(Length::fixed(photo_side))
                                                                              .height(Length::fixed(photo_side))
                                                                              .align_x(Alignment::End)
                                                                              .align_y(Alignment::End)})))
                .padding(0)
                .style(&tk::style::text_button)
                .on_press(book(e.target, Kind::pick_avatar));
  }
  tk::Column<ChatMessage> card;
  card.spacing(6).width(Length::fill()).align_items(Alignment::Center);
  card.push(std::move(photo));
  card.push(label(shown.display_name, 16, true));
  card.push(plain("@" + shown.username, 12.5f).style(&ui::muted_text_style));
  if (bio) card.push(plain(*bio, 12.5f));
  // Offered only for a photo stored for this server; one that comes from the general profile has
  // nothing to remove here.
  if (editable && e.stored && e.stored->avatar_url) {
    card.push(tk::button(Element(plain(tr("Tirar foto do servidor"), 12.5f)))
                  .padding({4, 8})
                  .style(&tk::style::text_button)
                  .on_press(book(e.target, Kind::remove_avatar)));
  }
  return tk::column<ChatMessage>({label(tr("Assim os outros veem você aqui"), 12, true).style(&ui::muted_text_style),
                                  tk::container(Element(card)).width(Length::fill()).padding({14, 12}).style(&ui::card_well_style)})
      .spacing(8)
      .width(Length::fixed(preview_width));
}

}  // namespace

// Yields nothing unless layer_record finds the editor. Otherwise the whole dialog is built from
// the state, and what the user does leaves it only as messages.
std::optional<Element> server_profile_layer(const ChatState& s) {
  const ServerProfileEditor* editor = layer_record(s, LayerKind::server_profile, s.server_profile_editor);
  if (!editor) return std::nullopt;
  const ServerProfileEditor& e = *editor;
  const bool loaded = e.stored.has_value();
  // The one gate for typing, submitting and the photo's buttons; Save and reset add their own
  // conditions to it.
  const bool editable = loaded && e.busy == 0;
  // Judged by what is stored, not by the draft: a nickname typed but not saved does not enable the
  // reset. Testing loaded first keeps the empty optional from being read.
  const bool overridden = loaded && (e.stored->display_name || e.stored->avatar_url || e.stored->bio);
  // An absent override counts as empty text. With "Nina" stored, the draft "Nina " is unchanged,
  // while an empty draft is a change. The photo takes no part, having messages of its own.
  const bool changed = loaded && (std::string(trim(e.nickname)) != e.stored->display_name.value_or("") ||
                                  std::string(trim(e.bio)) != e.stored->bio.value_or(""));
  auto server = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == e.target; });
  // A server no longer in the list gives an empty name instead of reading past the end.
  const std::string server_name = server == s.servers.end() ? std::string() : server->name;

  // The placeholder is the general name, which is what an empty nickname falls back to.
  auto nickname = tk::text_input<ChatMessage>(s.own_user.display_name, e.nickname).id("server-nickname-input");
  auto bio = tk::text_input<ChatMessage>(tr("Igual ao perfil geral"), e.bio).id("server-bio-input");
  if (editable) {
    // The handlers hold their own copy of the id because they run after this function has
    // returned, when the editor it came from may have changed.
    const Id server_id = e.target;
    nickname.on_input([server_id](std::string text) { return book(server_id, Kind::nickname, std::move(text)); })
        .on_submit(book(server_id, Kind::save));
    bio.on_input([server_id](std::string text) { return book(server_id, Kind::bio, std::move(text)); })
        .on_submit(book(server_id, Kind::save));
  }
  tk::Column<ChatMessage> fields;
  fields.spacing(14).width(Length::fill());
  fields.push(field(tr("Apelido neste servidor"), tr("De 2 a 32 caracteres. Vazio usa o nome do perfil geral."), std::move(nickname)));
  fields.push(field(tr("Recado neste servidor"), tr("Até 190 caracteres. Vazio usa o recado do perfil geral."), std::move(bio)));
  // Shown until either the stored profile or an error arrives; after a failed load the error line
  // below the form takes its place.
  if (!loaded && !e.error) fields.push(plain(tr("Carregando…"), 12.5f).style(&ui::muted_text_style));

  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Meu perfil neste servidor"), close_editor));
  body.push(plain(i18n::fill_placeholders(tr("Neste servidor ({servidor}) você pode ter outro apelido, outra foto e outro recado. "
                                              "Nas outras conversas continua o seu perfil geral."),
                                           {{"servidor", server_name}}),
                  13.5f)
                .line_height(1.4f)
                .style(&ui::muted_text_style));
  body.push(tk::row<ChatMessage>({preview(s, e, editable), Element(fields)}).spacing(18).width(Length::fill()));
  if (e.error) body.push(plain(*e.error, 13).style(&ui::danger_text_style));

  auto reset = tk::button(Element(label(tr("Voltar ao perfil geral"), 14, true)
                                      .style(overridden ? tk::TextStyleFn(&ui::danger_text_style) : &ui::muted_text_style)))
                   .padding({8, 4})
                   .style(&tk::style::text_button);
  // Attached under the same conditions as editable, plus a stored override; without it the button
  // stays in place, muted when nothing is overridden, and sends nothing.
  if (loaded && e.busy == 0 && overridden) reset.on_press(book(e.target, Kind::reset));
  std::vector<Element> buttons;
  // Cancel has no condition, so the dialog can be left while it loads or is busy.
  buttons.push_back(cancel_button(close_editor));
  // Without a message to send, the Save button is given nullopt, which happens until the draft
  // differs from what is stored.
  buttons.push_back(action_button(assets::icon_check, tr("Salvar"), editable && changed ? std::optional(book(e.target, Kind::save)) : std::nullopt,
                                  false));
  Element card = dialog_with_actions({tr("Perfil"), assets::icon_user, false}, std::move(body), std::move(reset), std::move(buttons), width);
  return modal_frame(s, LayerKind::server_profile, std::move(card), close_editor,
                     ModalPlacement::centered(16));
}

}  // namespace tegul::chat::views
