// "Emojis e figurinhas" of the server settings: what went wrong last, the
// state of the lists, then the server's emoji and its stickers, each with
// its count against the limit, the form of a picked file and one row per
// item that turns in place into its rename form or its delete question.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/pickers/art.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/rows.hpp"
#include "screens/chat/views/servers/sections.hpp"
#include "themes/resources.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/admin_styles.hpp"
#include "ui/field_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = ArtMessage::Kind;

// Both kinds of picture sit centred in the same 32 px box, so the names beside them line up: a 22
// px emoji leaves 5 px free on each side, a 32 px sticker fills the box.
constexpr float image_box = 32;
constexpr float emoji_side = 22;
constexpr float sticker_side = 32;
constexpr float manager_spacing = 10;
constexpr float list_spacing = 6;
constexpr float section_spacing = 20;

// All the messages of this section travel under the art_fetched tag, the clicks included, and are
// told apart by kind. The sticker flag and the item matter where a button has to say what it acts
// on; messages about an open form or a pending question leave them at their defaults, since the
// state already knows the item.
ChatMessage art(Kind kind, bool sticker = false, std::optional<Id> item = std::nullopt) {
  ArtMessage m;
  m.kind = kind;
  m.art_kind = sticker ? 1 : 0;
  m.id = item;
  return message(MessageTag::art_fetched, std::move(m));
}

// A message that carries the input's whole text.
std::function<ChatMessage(std::string)> typed(Kind kind) {
  // The kind is captured by value because the input calls this function long after typed() has
  // returned.
  return [kind](std::string text) {
    ArtMessage m;
    m.kind = kind;
    m.text = std::move(text);
    return message(MessageTag::art_fetched, std::move(m));
  };
}

tk::Text muted(std::string text, float size) { return plain(std::move(text), size).style(&ui::muted_text_style); }

// A bold 13 px label on a button of the style, answering only with a message.
Element text_button(std::string text, std::optional<ChatMessage> m, tk::ButtonStyleFn style,
                    tk::Padding padding = {6, 12}) {
  auto b = tk::button(Element(label(std::move(text), 13, true))).padding(padding).style(std::move(style));
  // Without a message the button gets no press handler: it stays in its place and sends nothing.
  // Callers pass nullopt to switch it off.
  if (m) b.on_press(std::move(*m));
  return b;
}

// The value comes from the state on each drawing, and on_input sends the new text back to it.
// on_submit is a fixed message without the text, so the state must already hold what was typed
// when Enter arrives.
Element art_input(std::string placeholder, std::string value, const char* id, Kind on_input, Kind on_submit,
                  tk::Padding padding) {
  return tk::text_input<ChatMessage>(std::move(placeholder), std::move(value))
      .id(id)
      .size(14)
      .padding(padding)
      .width(Length::fill())
      .style(&ui::field_input_style)
      .on_input(typed(on_input))
      .on_submit(art(on_submit));
}

// The item's picture, or an empty box of its size until it arrives, in a 32 px box.
Element art_image(bool sticker, const Id& item) {
  const float side = sticker ? sticker_side : emoji_side;
  const auto kind = sticker ? themes::ArtKind::sticker : themes::ArtKind::emoji;
  Element picture = Element(tk::space(Length::fixed(side), Length::fixed(side)));
  // Both tests are needed: the cache may have no entry for the item, or an entry without its small
  // picture. Either way the space made above stays, with the picture's size, so the row does not
  // shift once the picture is there.
  if (auto pictures = themes::art_cache_get(kind, item.bytes); pictures && pictures->small) {
    picture = tk::image(toolkit_image(pictures->small)).width(Length::fixed(side)).height(Length::fixed(side));
  }
  return tk::container(std::move(picture)).width(Length::fixed(image_box)).height(Length::fixed(image_box)).center();
}

// Keeps the order of the list and copies no records. The pointers lead into the items passed in,
// so they hold only while that vector is unchanged; here they are used up within one drawing.
template <class T>
std::vector<const T*> of_server(const std::vector<T>& items, const Id& server) {
  std::vector<const T*> out;
  for (const T& item : items)
    if (item.guild_id == server) out.push_back(&item);
  return out;
}

// The row of an item while it is being renamed. The texts come from the edit and not from the
// stored item, so closing the edit brings the old name back. The field ids are fixed, which works
// because the state holds a single edit at a time.
Element art_row_edit(const ChatState& s, const ArtEdit& edit, bool sticker, const Id& item) {
  // The server is read from the open settings, hence the test before it. With no settings open,
  // the name counts as free.
  const bool taken = s.server_settings &&
                     art_name_taken(s, s.server_settings->server_id, edit.kind, edit.name, edit.id);
  // A name of one character gives no error line, only a Save button that does nothing: "a" cannot
  // be saved, "ab" can if it is free and no request is running. This governs the button alone;
  // Enter in a field sends save_edit regardless.
  const bool savable = !taken && count_chars(edit.name) >= 2 && !s.art_busy;
  tk::Column<ChatMessage> fields;
  fields.spacing(6).width(Length::fill());
  fields.push(art_input(tr("Nome"), edit.name, "art-edit-name", Kind::edit_name, Kind::save_edit, {6, 10}));
  if (edit.kind == ArtKind::sticker) {
    fields.push(art_input(tr("Descrição curta (opcional)"), edit.description, "art-edit-description",
                          Kind::edit_description, Kind::save_edit, {6, 10}));
  }
  if (taken) fields.push(plain(tr("Já existe um com esse nome."), 12.5f).style(&ui::danger_text_style));
  Element row = tk::row<ChatMessage>(
                    {art_image(sticker, item), Element(fields),
                     text_button(tr("Salvar"), savable ? std::optional(art(Kind::save_edit)) : std::nullopt,
                                 ui::secondary_radius_button_style(8)),
                     text_button(tr("Cancelar"), art(Kind::close_edit), ui::secondary_radius_button_style(8))})
                    .spacing(10)
                    .align_items(Alignment::Center)
                    .width(Length::fill());
  return tk::container(std::move(row)).width(Length::fill()).padding({8, 10}).style(&ui::channel_card_style);
}

}  // namespace

// One item of either list, in one of three shapes: the rename form, the delete question, or the
// name with its edit and delete buttons. The name is shown between colons, so gato reads :gato:.
// Emoji come with an empty description, which adds no second line.
Element server_art_row_view(const ChatState& s, bool sticker, const Id& item, const std::string& name,
                            const std::string& description) {
  // The edit is looked at first, so an item that is being renamed shows its form even if a delete
  // question is pending for it.
  if (s.art_edit && s.art_edit->id == item) return art_row_edit(s, *s.art_edit, sticker, item);
  tk::Column<ChatMessage> texts;
  texts.spacing(1).width(Length::fill());
  texts.push(plain(":" + name + ":", 14));
  if (!description.empty()) texts.push(muted(description, 12));
  const ArtKind kind = sticker ? ArtKind::sticker : ArtKind::emoji;
  // Kind and id are compared together, so the question appears only on the row it was asked for.
  // The confirming message carries no id: this pending pair is what names the item to delete.
  const bool confirming = s.art_delete_pending && *s.art_delete_pending == std::pair{kind, item};
  Element actions =
      confirming
          ? Element(tk::row<ChatMessage>(
                        {muted(tr("Apagar? As mensagens antigas ficam só com o texto."), 12.5f),
                         text_button(tr("Apagar"), s.art_busy ? std::nullopt : std::optional(art(Kind::confirm_delete)),
                                     &ui::danger_section_button_style),
                         text_button(tr("Manter"), art(Kind::cancel_delete), ui::secondary_radius_button_style(8))})
                        .spacing(8)
                        .align_items(Alignment::Center))
          : Element(tk::row<ChatMessage>(
                        {tk::container(emoji_edit_icon_button(assets::icon_pencil, art(Kind::open_edit, sticker, item), false))
                             .id(std::string(sticker ? "sticker" : "emoji") + "-edit-" + name),
                         tk::container(emoji_edit_icon_button(assets::icon_trash, art(Kind::ask_delete, sticker, item), true))
                             .id(std::string(sticker ? "sticker" : "emoji") + "-delete-" + name)})
                        .spacing(2));
  Element row = tk::row<ChatMessage>({art_image(sticker, item), Element(texts), std::move(actions)})
                    .spacing(12)
                    .align_items(Alignment::Center)
                    .width(Length::fill());
  return tk::container(std::move(row)).width(Length::fill()).padding({6, 10}).style(&ui::channel_card_style);
}

// Draws the whole block of one kind: the heading with the count and the upload button, the form of
// a picked file, and the rows. The section calls it twice, and the sticker flag picks the list,
// the limit, the texts and the messages.
Element server_emoji_manager_view(const ChatState& s, const Id& server, bool sticker) {
  const std::size_t limit = sticker ? server_sticker_limit : server_emoji_limit;
  // Only the list this manager shows is gathered.
  const auto emojis = sticker ? std::vector<const records::CustomEmoji*>() : of_server(s.own_emojis, server);
  const auto stickers = sticker ? of_server(s.own_stickers, server) : std::vector<const records::Sticker*>();
  const std::size_t count = sticker ? stickers.size() : emojis.size();
  // There is one upload and one busy flag for both kinds, so an open emoji form also switches off
  // the sticker button. The limit itself is the last allowed count: with a limit of 50, the button
  // works at 49 items and stops at 50.
  const bool can_upload = !s.art_upload && !s.art_busy && count < limit;
  Element upload = tk::button(Element(tk::row<ChatMessage>({icon(assets::icon_plus, 14),
                                                            label(sticker ? tr("Enviar figurinha") : tr("Enviar emoji"), 13.5f, true)})
                                          .spacing(8)
                                          .align_items(Alignment::Center)))
                       .padding({8, 14})
                       .style(ui::secondary_radius_button_style(8))
                       .on_press_maybe(can_upload ? std::optional(art(Kind::add_art, sticker)) : std::nullopt);
  tk::Column<ChatMessage> column;
  column.spacing(manager_spacing).width(Length::fill());
  // The stretching space between the count and the button takes the free width and pushes the
  // button to the right edge.
  column.push(tk::row<ChatMessage>(
                  {tk::text(sticker ? tr("Figurinhas") : tr("Emojis")).font(ui::heading_font()).size(16).line_height(1.3f),
                   muted(i18n::fill_placeholders(tr("{count} de {max}"), {{"count", count}, {"max", limit}}), 12.5f),
                   tk::space(Length::fill(), Length::shrink()), std::move(upload)})
                  .spacing(10)
                  .align_items(Alignment::Center)
                  .width(Length::fill()));
  // The form belongs to the manager of its own kind only. With an emoji picked, the comparison
  // gives false == false in the emoji manager, which draws it, and false == true in the sticker
  // one, which does not. The fixed field ids below therefore appear once on the screen.
  if (s.art_upload && (s.art_upload->kind == ArtKind::sticker) == sticker) {
    const ArtUpload& up = *s.art_upload;
    // One result does two jobs: it is the red line under the fields, and while it is there the
    // send button has no message.
    const std::optional<std::string> error = art_name_error(s);
    tk::Column<ChatMessage> form;
    form.spacing(10).width(Length::fill());
    form.push(muted(i18n::fill_placeholders(tr("{name} ({width}×{height})"),
                                            {{"name", up.file.file_name}, {"width", up.file.width}, {"height", up.file.height}}),
                    12.5f));
    form.push(art_input(tr("Nome (letras minúsculas, números e _)"), up.name, "art-upload-name", Kind::upload_name,
                        Kind::submit_upload, {8, 10}));
    if (sticker) {
      form.push(art_input(tr("Descrição curta (opcional)"), up.description, "art-upload-description",
                          Kind::upload_description, Kind::submit_upload, {8, 10}));
    }
    if (error) form.push(plain(*error, 12.5f).style(&ui::danger_text_style));
    // While the request runs, both buttons are off and the first one reads "Enviando…". Cancel is
    // off as well, so it cannot close the form in the middle of an upload.
    form.push(tk::row<ChatMessage>(
                  {action_button(assets::icon_plus, s.art_busy ? tr("Enviando…") : tr("Enviar"),
                                 !error && !s.art_busy ? std::optional(art(Kind::submit_upload)) : std::nullopt, false),
                   text_button(tr("Cancelar"), s.art_busy ? std::nullopt : std::optional(art(Kind::close_upload)),
                               ui::secondary_radius_button_style(8), {9, 16})})
                  .spacing(8)
                  .align_items(Alignment::Center));
    column.push("form", tk::container(Element(form)).width(Length::fill()).padding(14).style(&ui::channel_card_style));
  }
  // Rows are shown whenever there are some, even if the lists are not marked as loaded. The text
  // for an empty list waits for own_art_loaded, so that a list still on its way is not called
  // empty.
  if (count > 0) {
    tk::Column<ChatMessage> list;
    list.spacing(list_spacing).width(Length::fill());
    if (sticker) {
      for (const records::Sticker* st : stickers) list.push(server_art_row_view(s, true, st->id, st->name, st->description));
    } else {
      for (const records::CustomEmoji* e : emojis) list.push(server_art_row_view(s, false, e->id, e->name, {}));
    }
    // The key lets the list be recognised as the same one when the form opens or closes above it,
    // and with it the fields of a row being renamed.
    column.push("list", Element(list));
  } else if (s.own_art_loaded) {
    column.push(muted(sticker ? tr("Nenhuma figurinha ainda. PNG, JPEG, GIF ou WebP, até 512 KB e 320 pixels de lado.")
                          : tr("Nenhum emoji ainda. PNG, JPEG, GIF ou WebP, até 256 KB e 128 pixels de lado."),
                  13));
  }
  return column;
}

// The lines above the managers speak for both kinds: the last error, and the state of the lists,
// which are loaded or fail together. The managers are drawn in every case, so a failed load still
// leaves the known items on the screen.
Element server_emoji_section(const ChatState& s, const ServerSettings& ss) {
  tk::Column<ChatMessage> column;
  column.spacing(section_spacing).width(Length::fill());
  column.push(muted(tr("Todo membro usa os emojis do próprio servidor."), 12.5f).line_height(1.45f));
  if (s.art_form_error) column.push(plain(*s.art_form_error, 13).style(&ui::danger_text_style));
  // Failure is tested before loading, so a load that failed with nothing loaded offers the retry
  // button instead of showing "Carregando…" for good.
  if (s.own_art_failed) {
    column.push(tk::row<ChatMessage>({muted(tr("Não consegui carregar a lista."), 13),
                                      text_button(tr("Tentar de novo"), art(Kind::reload_own_art),
                                                  ui::secondary_radius_button_style(8), {6, 14})})
                    .spacing(12)
                    .align_items(Alignment::Center));
  } else if (!s.own_art_loaded) {
    column.push(muted(tr("Carregando…"), 13));
  }
  // Keyed, so that a line appearing above them keeps their fields' state
  // (the keys, the caret) where it is.
  column.push("emoji", server_emoji_manager_view(s, ss.server_id, false));
  column.push("stickers", server_emoji_manager_view(s, ss.server_id, true));
  return column;
}

}  // namespace tegul::chat::views
