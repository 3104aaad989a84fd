// The server entrance ("Seu próximo lugar": create a server of one's own or
// join one with an invitation) and the dialog that shows an opened
// invitation's server before joining it.

#include <algorithm>

#include "assets/icons.hpp"
#include "config/build_settings.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/servers/dialogs.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "screens/chat/views/servers/pieces.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/admin_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/field_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// This and accept_width are starting values: both go through text_room with the user's text scale
// before they reach the dialog.
constexpr float entrance_width = 520;
constexpr float accept_width = 400;
constexpr float icon_tile_side = 72;
constexpr float icon_tile_radius = 14;
constexpr float template_height = 76;
constexpr float preview_tile_side = 52;
constexpr float accept_icon_side = 64;
constexpr float banner_height = 110;
// The count sizes the table of texts, limits the stored choice and drives the loop that draws the
// tiles, so a new template needs a new row in the table as well.
constexpr std::uint8_t template_count = 3;

// The title row, the cancel button and the modal frame share this message, so each of them closes
// the entrance in the same way.
const ChatMessage close_entrance = message(MessageTag::close_join);

// It returns the text widget and not a finished element, so callers can still adjust it, as
// accept_preview does with the line height.
tk::Text muted(std::string text, float size) { return plain(std::move(text), size).style(&ui::muted_text_style); }

// A server's initials on the tile of its colour, as the invitation previews
// show them (never the icon picture).
Element initials_tile(const Id& server, std::string_view name, float side, float text_size) {
  // The colour comes from the low three bits of byte 15 of the id, a number from 0 to 7: a byte of
  // 45 gives 5. It depends on the id alone, so renaming the server changes the initials but not
  // the colour.
  return tk::container(Element(label(name_initials(name), text_size, true)))
      .width(Length::fixed(side))
      .height(Length::fixed(side))
      .center()
      .style(ui::initials_color_style(side, server.bytes[15] & 7));
}

// The field comes back without an input handler on purpose: each form adds its own, and only while
// no request is running.
tk::TextInput<ChatMessage> form_input(std::string placeholder, const std::string& value, const char* id) {
  auto field = tk::text_input<ChatMessage>(std::move(placeholder), value);
  field.id(id).size(14).padding(10).width(Length::fill()).style(&ui::field_input_style);
  return field;
}

// The column shows the picked picture or an invitation to pick one, and below it the way to remove
// it and any error. Whether a picture is picked is read from icon_preview alone.
Element icon_column(const JoinDialog& d) {
  const bool picked = static_cast<bool>(d.icon_preview);
  Element content = picked ? Element(tk::image(toolkit_image(d.icon_preview))
                                         .width(Length::fixed(icon_tile_side))
                                         .height(Length::fixed(icon_tile_side))
                                         .border_radius(icon_tile_radius))
                           : Element(tk::column<ChatMessage>({icon(assets::icon_image, 20), plain(tr("Ícone"), 11)})
                                         .spacing(4)
                                         .align_items(Alignment::Center));
  auto tile = tk::button(Element(
                      tk::container(std::move(content)).id("server-icon-tile").width(Length::fill()).height(Length::fill()).center()))
                  .width(Length::fixed(icon_tile_side))
                  .height(Length::fixed(icon_tile_side))
                  .padding(0)
                  .style(ui::template_tile_style(picked));
  // The flag in the message tells the two uses apart: true asks for a picture, false, sent by the
  // link below, takes it away. While the dialog is busy the tile has no press at all.
  if (!d.busy) tile.on_press(message(MessageTag::pick_server_icon, true));
  tk::Column<ChatMessage> column;
  column.spacing(4).align_items(Alignment::Center);
  column.push(std::move(tile));
  // Removing makes sense only with a picture in place, and it is withheld during a request so that
  // the icon does not change under it.
  if (picked && !d.busy) {
    column.push(tk::button(Element(plain(tr("Remover"), 11.5f)))
                    .padding({1, 4})
                    .style(&tk::style::text_button)
                    .on_press(message(MessageTag::pick_server_icon, false)));
  }
  if (d.icon_error) column.push(plain(*d.icon_error, 11.5f).style(&ui::danger_text_style));
  return column;
}

Element name_column(const JoinDialog& d) {
  auto field = form_input(tr("Nome do servidor"), d.server_name, "server-name-input");
  field.on_submit(message(MessageTag::create_server));
  // Without the handler typing changes nothing, so the name stays as it was while the request
  // runs; the box still shows it from the dialog's record.
  if (!d.busy) field.on_input([](std::string text) { return message(MessageTag::join_server_name, std::move(text)); });
  return tk::column<ChatMessage>({form_field_label(tr("Nome do servidor")), Element(field),
                                  muted(tr("2 a 100 caracteres. Dá para trocar depois."), 12)})
      .spacing(6)
      .width(Length::fill());
}

// The tile's number is what the press sends and what the stored choice is compared with, so the
// order of the texts below fixes the meaning of each value.
Element template_tile(const JoinDialog& d, std::uint8_t which, float height) {
  // Each row holds a title and a line on what the template contains. They are kept untranslated
  // and go through tr when the tile is drawn.
  static constexpr std::array<std::array<const char*, 2>, template_count> texts{{
      {"Amigos", "#geral, #fotos e uma sala de voz"},
      {"Estudos", "#avisos, #dúvidas e sala de estudo"},
      {"Do zero", "Só o #geral"},
  }};
  // A stored choice beyond the last template counts as the last one: 7 becomes 2 and marks "Do
  // zero". That way exactly one tile is always marked.
  const bool chosen = std::min<std::uint8_t>(d.second_choice, template_count - 1) == which;
  Element text = tk::column<ChatMessage>({label(tr(texts[which][0]), 13.5f, true), muted(tr(texts[which][1]), 11.5f)})
                     .spacing(3);
  auto tile = tk::button(std::move(text))
                  .width(Length::fill())
                  .height(Length::fixed(height))
                  .padding({10, 12})
                  .style(ui::template_tile_style(chosen));
  if (!d.busy) tile.on_press(message(MessageTag::join_second_choice, which));
  return tk::container(Element(tile)).width(Length::fill()).id("server-template-" + std::to_string(which));
}

// The text scale is handed down only for the height of the tiles, whose height is fixed and would
// not grow with the text by itself.
Element create_form(const JoinDialog& d, std::uint16_t text_scale) {
  tk::Row<ChatMessage> templates;
  templates.spacing(10).width(Length::fill());
  // Larger text keeps the tiles' lines in a wider card and taller tiles.
  for (std::uint8_t i = 0; i < template_count; ++i) templates.push(template_tile(d, i, text_room(text_scale, template_height)));
  return tk::column<ChatMessage>({tk::row<ChatMessage>({icon_column(d), name_column(d)}).spacing(16).width(Length::fill()),
                                  tk::column<ChatMessage>({form_field_label(tr("Comece com")), muted(tr("Dá para mudar tudo depois"), 12)})
                                      .spacing(2),
                                  Element(templates)})
      .spacing(14)
      .width(Length::fill());
}

// This is the small preview inside the join form, built from the preview record alone; the dialog
// for an opened invitation uses accept_preview instead, which can show the icon.
Element preview_card(const records::InvitePreview& p) {
  Element names = tk::column<ChatMessage>({muted(tr("Convite para"), 12), label(p.guild_name, 17, true),
                                           muted(participant_count_label(p.member_count), 12.5f)})
                      .width(Length::fill());
  Element row = tk::row<ChatMessage>({initials_tile(p.guild_id, p.guild_name, preview_tile_side, 19), std::move(names)})
                    .spacing(12)
                    .align_items(Alignment::Center);
  return tk::container(Element(tk::container(std::move(row)).id("invite-preview").width(Length::fill()).padding(12).style(
                           &ui::card_well_style)))
      .width(Length::fill())
      .padding({8, 0});
}

// The form shows the typed text, a hint on how it was read and, below, the state of the lookup.
// The lookup itself happens elsewhere and reaches this function through the dialog's record.
Element join_form(const JoinDialog& d) {
  // The placeholder shows the shape of a full link, with the host taken from the build's settings
  // so that it fits the site this client was built for.
  const std::string example = std::string(config::web_site_host()) + "/convite/K7M2QX9P";
  auto field = form_input(example, d.code_text, "invite-code-input");
  field.on_submit(message(MessageTag::join_paste_code));
  if (!d.busy) field.on_input([](std::string text) { return message(MessageTag::join_code, std::move(text)); });
  // The text is parsed again on each build, so the hint follows what is in the box and not what
  // was last looked up.
  const std::optional<std::string> code = parse_invite_code(d.code_text);
  // The code is named only when the text holds more than the code: a pasted link that yields
  // K7M2QX9P gets a hint with that code, while typing K7M2QX9P alone gets the general hint, as
  // repeating it would tell nothing.
  const std::string hint = code && trim(d.code_text) != *code
                               ? i18n::fill_placeholders(tr("Código do convite: {code}"), {{"code", *code}})
                               : tr("Também funciona colar só o código.");
  tk::Column<ChatMessage> column;
  column.spacing(6).width(Length::fill());
  column.push(form_field_label(tr("Link ou código do convite")));
  column.push(Element(field));
  column.push(muted(hint, 12));
  // At most one of the three is shown, and the order matters: an error hides a preview still in
  // the record, and a preview hides the notice that a search is pending.
  if (d.preview_error) {
    column.push(plain(*d.preview_error, 12.5f).style(&ui::danger_text_style));
  } else if (d.preview) {
    column.push(preview_card(*d.preview));
  } else if (d.pending_code) {
    column.push(muted(tr("Procurando o convite…"), 12));
  }
  return column;
}

// An empty result leaves the main button without a press. A choice of 1 means joining and any
// other value means creating, the same split that the label and the body use.
std::optional<ChatMessage> entrance_submit(const JoinDialog& d) {
  if (d.busy) return std::nullopt;
  if (d.choice == 1) {
    // The parsed code is used only as a test. The message does not carry it, so the handler has to
    // read it from the dialog's text again.
    if (!parse_invite_code(d.code_text)) return std::nullopt;
    return message(MessageTag::join_paste_code);
  }
  // Surrounding spaces do not count towards the two characters: " a " is one character and holds
  // the button back.
  if (count_chars(trim(d.server_name)) < 2) return std::nullopt;
  return message(MessageTag::create_server);
}

// The label goes through the same cases as entrance_submit and should change along with it, so
// that the words name what the press does.
std::string entrance_submit_label(const JoinDialog& d) {
  if (d.busy) return tr("Aguarde…");
  if (d.choice != 1) return tr("Criar servidor");
  // The server's name is known only once a preview has arrived; until then the button speaks of
  // joining in general, though a code that parses can already be sent.
  if (!d.preview) return tr("Entrar no servidor");
  return i18n::fill_placeholders(tr("Entrar no {name}"), {{"name", d.preview->guild_name}});
}

// The view stacks title, tabs, the form of the chosen tab and an error if there is one, then adds
// the buttons. What was typed under one tab is kept in the dialog's record, so it is still there
// after a look at the other.
Element server_entrance_view(const ChatState& s, const JoinDialog& d) {
  tk::Column<ChatMessage> body;
  body.width(Length::fill());
  body.push(dialog_title_row(tr("Seu próximo lugar"), close_entrance));
  // The last argument is the value of d.choice that each tab stands for; 1 has to remain the
  // invitation, since the form, the label and the submit all test for it.
  Element tabs = tk::row<ChatMessage>({entrance_choice_button(d, tr("Criar o meu"), 0),
                                       entrance_choice_button(d, tr("Tenho um convite"), 1)})
                     .spacing(2)
                     .width(Length::fill());
  body.push(tk::container(std::move(tabs)).width(Length::fill()).padding(3).style(&ui::card_well_style));
  body.push(tk::container(d.choice == 1 ? join_form(d) : create_form(d, s.prefs.text_scale)).width(Length::fill()).padding({14, 0}));
  if (d.error) body.push(plain(*d.error, 13).style(&ui::danger_text_style));
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close_entrance));
  buttons.push_back(action_button(std::nullopt, entrance_submit_label(d), entrance_submit(d), false));
  Element card = confirm_dialog({tr("Criar"), assets::icon_server, false}, std::move(body), std::nullopt,
                                std::move(buttons), text_room(s.prefs.text_scale, entrance_width));
  return modal_frame(s, LayerKind::join_dialog, std::move(card), close_entrance,
                     ModalPlacement::centered(0));
}

// Being a member is judged by the loaded list of servers, and the answer changes both the
// explaining line and the button of the invitation dialog.
bool is_listed(const ChatState& s, const Id& server) {
  return std::any_of(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == server; });
}

// The preview is passed apart from the invitation so that the caller tests for it once and this
// function can count on having it.
Element accept_preview(const ChatState& s, const AcceptInvite& d, const records::InvitePreview& p) {
  // The icon arrives apart from the preview data, so the initials stand in for it at the same size
  // and the row does not shift when the picture comes.
  Element picture = d.art.icon ? Element(tk::image(toolkit_image(d.art.icon))
                                             .width(Length::fixed(accept_icon_side))
                                             .height(Length::fixed(accept_icon_side)))
                               : initials_tile(p.guild_id, p.guild_name, accept_icon_side, 24);
  tk::Column<ChatMessage> names;
  names.spacing(2).width(Length::fill());
  names.push(tk::text(p.guild_name).font(ui::heading_font()).size(20).line_height(1.3f));
  names.push(muted(participant_count_label(p.member_count), 13));
  // An invitation without an expiry date gets no line about it. The date shown is the day in the
  // user's local time.
  if (p.expires_at) {
    const std::string date = long_date_label(local_day(*p.expires_at), i18n::current_language());
    names.push(muted(i18n::fill_placeholders(tr("Vale até {data}"), {{"data", date}}), 12.5f));
  }
  Element row = tk::row<ChatMessage>({std::move(picture), Element(names)}).spacing(14).align_items(Alignment::Center);
  const std::string line = is_listed(s, p.guild_id) ? tr("Você já está neste servidor.")
                                                    : tr("Ao entrar, você passa a ver as conversas do servidor.");
  return tk::column<ChatMessage>({std::move(row), muted(line, 13).line_height(1.4f)}).spacing(12).width(Length::fill());
}

// The dialog has to make sense at each stage: loading, previewed, joining or failed. Banner,
// preview and error are tested separately, so each shows as soon as it is there.
Element invite_accept_view(const ChatState& s, const AcceptInvite& d) {
  const ChatMessage close = message(MessageTag::close_accept_invite);
  tk::Column<ChatMessage> body;
  body.spacing(12).width(Length::fill());
  body.push(dialog_title_row(tr("Convite para um servidor"), close));
  if (d.art.banner) {
    body.push(tk::image(toolkit_image(d.art.banner))
                  .width(Length::fill())
                  .height(Length::fixed(banner_height))
                  .content_fit(tk::ContentFit::Cover));
  }
  // A preview already held wins over the loading notice, so loading again does not take the
  // server's details off the screen.
  if (d.preview) {
    body.push(accept_preview(s, d, *d.preview));
  } else if (d.loading) {
    body.push(tk::row<ChatMessage>({icon(assets::icon_refresh_cw, 15).style(&ui::muted_text_style),
                                    muted(tr("Carregando o convite…"), 13)})
                  .spacing(8)
                  .align_items(Alignment::Center));
  }
  if (d.error) body.push(plain(*d.error, 13).style(&ui::danger_text_style));
  // The button starts with the general words and no message, which is how it stays until a preview
  // arrives; the branches below change one or both.
  std::string primary = tr("Entrar no servidor");
  std::optional<ChatMessage> confirm;
  // Joining is tested first: the preview is normally still there at that point, and testing it
  // first would let a second press send accept_invite again.
  if (d.joining) {
    primary = tr("Entrando…");
  } else if (d.preview) {
    // For a server already in the list only the words change. The press sends the same
    // accept_invite, so telling opening from joining is left to its handler.
    if (is_listed(s, d.preview->guild_id)) primary = tr("Abrir servidor");
    confirm = message(MessageTag::accept_invite);
  }
  std::vector<Element> buttons;
  buttons.push_back(secondary_action_button(tr("Agora não"), close));
  buttons.push_back(action_button(std::nullopt, std::move(primary), std::move(confirm), false));
  Element card = confirm_dialog({tr("Convidar"), assets::icon_user_plus, false}, std::move(body), std::nullopt,
                                std::move(buttons), text_room(s.prefs.text_scale, accept_width));
  return modal_frame(s, LayerKind::accept_invite, std::move(card), close,
                     ModalPlacement::centered(0));
}

}  // namespace

// A null record means that this layer has nothing to show, and the empty result tells the caller
// to skip it.
std::optional<Element> server_entrance_layer(const ChatState& s) {
  const JoinDialog* dialog = layer_record(s, LayerKind::join_dialog, s.join_dialog);
  if (!dialog) return std::nullopt;
  return server_entrance_view(s, *dialog);
}

// The invitation has its own layer and record, separate from those of the entrance, so neither
// dialog depends on the other being open.
std::optional<Element> invite_accept_layer(const ChatState& s) {
  const AcceptInvite* invite = layer_record(s, LayerKind::accept_invite, s.accept_invite);
  if (!invite) return std::nullopt;
  return invite_accept_view(s, *invite);
}

}  // namespace tegul::chat::views
