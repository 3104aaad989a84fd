// "Enviar um arquivo para …": the staged files as square tiles, three to a
// row, a caption (the composer's text), their total size, and Send. While
// the upload runs nothing can be removed and Send waits.

#include "assets/icons.hpp"
#include "media/intake.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/container_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Lays out the staged files as a grid of tiles above a caption field, with the total size and the
// buttons at the foot. The dialog is drawn from the state each time: tiles come from staged_files,
// the caption from draft, and uploading decides whether the remove and send buttons carry a
// message. Tiles are identified by their position in staged_files, so the grid must follow that
// list's order. Closing by the title row, the cancel button or the backdrop discards the staged
// files through one shared message.
constexpr float width = 560;
constexpr float tile_side = 150;
constexpr float tile_gap = 10;
// Three tiles and two gaps take 3 × 150 + 2 × 10 = 470, which fits the dialog's 560 with room for
// its padding; raise the count, the tile side or the gap only with the width in mind.
constexpr std::size_t tiles_per_row = 3;
constexpr std::size_t tile_name_chars = 16;
constexpr float caption_height = 42;
constexpr float hint_size = 13.5f;

// The ellipsis is part of the limit: a name of 16 characters stays whole, and one of 17 becomes
// its first 15 plus the ellipsis. The cut is at the end, so a long name loses its extension.
std::string tile_name(const std::string& name) {
  if (count_chars(name) <= tile_name_chars) return name;
  return truncate_chars(name, tile_name_chars - 1) + "…";
}

// Names the destination for the title. Server channels are searched first and get a “#” before the
// name; other conversations use their own title. With nothing open, or an id found in neither
// place, the general wording keeps the title readable.
std::string recipient(const ChatState& s) {
  if (!s.open_conversation) return tr("a conversa");
  for (const auto& [server, channels] : s.server_channels)
    for (const Channel& c : channels)
      if (c.id == *s.open_conversation) return "#" + c.name;
  for (const Channel& c : s.conversations)
    if (c.id == *s.open_conversation) return conversation_title(s, c);
  return tr("a conversa");
}

// One staged file, 150 px square: its thumbnail or a placeholder glyph, the
// name on a dark chip at the lower left and the remove button at the upper
// right, which does nothing while the files go up.
Element staged_file_tile(std::uint64_t index, const StagedFile& file, bool uploading) {
  // A thumbnail needs both a preview and a decoded image in it, and the tests run in that order so
  // that a missing preview is not dereferenced. Videos show the glyph even when they have a
  // preview. Both branches have the same fixed size, which keeps the grid even.
  Element picture =
      file.preview && file.preview->image && file.kind != media::MediaKind::video
          ? Element(tk::image(toolkit_image(file.preview->image))
                        .width(Length::fixed(tile_side))
                        .height(Length::fixed(tile_side))
                        .content_fit(tk::ContentFit::Contain))
          : Element(tk::container(Element(icon(file.kind == media::MediaKind::video ? assets::icon_video : assets::icon_image, 28)
                                               .style(&ui::muted_text_style)))
                        .width(Length::fixed(tile_side))
                        .height(Length::fixed(tile_side))
                        .center()
                        .style(&ui::surface_box_small_style));
  auto remove = tk::button(Element(tk::container(Element(icon(assets::icon_x, 13)))
                                       .width(Length::fixed(26))
                                       .height(Length::fixed(26))
                                       .center()))
                    .style(&tk::style::text_button);
  // The payload is the tile's position in staged_files, put into a MessageId to fit the message,
  // and not the id of a chat message. It is right only for the list this tile was drawn from.
  // Without on_press the button stays visible but sends nothing.
  if (!uploading) remove.on_press(message(MessageTag::remove_attachment, MessageId{index}));
  // Filling the width gives the right alignment room to act; the layer would otherwise have no
  // spare space to push the button across.
  Element remove_layer = tk::container(Element(tk::container(Element(remove)).style(&ui::media_label_style)))
                             .width(Length::fill())
                             .padding(6)
                             .align_x(Alignment::End)
                             .align_y(Alignment::Start);
  // The name is shortened before isolated_name handles it, so the cut cannot remove anything that
  // call adds around the name. Filling the height is what lets the chip sink to the bottom.
  Element name_layer = tk::container(Element(tk::container(Element(plain(isolated_name(tile_name(file.name)), 11.5f)))
                                                 .padding({2, 6})
                                                 .style(&ui::media_label_style)))
                           .height(Length::fill())
                           .padding(8)
                           .align_x(Alignment::Start)
                           .align_y(Alignment::End);
  // The picture comes first in the stack, so the button and the name are drawn over it.
  return tk::stack<ChatMessage>({std::move(picture), std::move(remove_layer), std::move(name_layer)})
      .width(Length::fixed(tile_side))
      .height(Length::fixed(tile_side));
}

}  // namespace

std::optional<Element> file_send_confirmation_overlay(const ChatState& s) {
  // Both conditions are needed: files may be staged while the dialog is not shown, and an empty
  // list would leave a dialog without tiles.
  if (!s.attachments_shown || s.staged_files.empty()) return std::nullopt;
  const ChatMessage discard = message(MessageTag::discard_staged);
  const std::size_t count = s.staged_files.size();
  std::string title = count == 1 ? i18n::fill_placeholders(tr("Enviar um arquivo para {to}"), {{"to", recipient(s)}})
                                 : i18n::fill_placeholders(tr("Enviar {count} arquivos para {to}"),
                                                           {{"count", std::to_string(count)}, {"to", recipient(s)}});
  tk::Column<ChatMessage> tiles;
  tiles.spacing(tile_gap);
  std::uint64_t total = 0;
  // Steps through the files one row at a time, and the min stops a short last row at the end of
  // the list. Seven files start rows at 0, 3 and 6 and give rows of three, three and one. The
  // index passed on is the position in the whole list, not in the row.
  for (std::size_t first = 0; first < count; first += tiles_per_row) {
    tk::Row<ChatMessage> row;
    row.spacing(tile_gap);
    for (std::size_t i = first; i < std::min(count, first + tiles_per_row); ++i)
      row.push(staged_file_tile(i, s.staged_files[i], s.uploading));
    tiles.push(std::move(row));
  }
  // A file whose bytes are not present counts as zero, so the total covers just the contents held
  // in memory.
  for (const StagedFile& f : s.staged_files) total += f.bytes ? f.bytes->size() : 0;

  // The field edits s.draft through the same draft_changed message that carries the text, so the
  // caption has no copy of its own to keep in step.
  Element caption = tk::container(Element(tk::text_input<ChatMessage>("", s.draft)
                                              .id("caption-input")
                                              .on_input([](std::string text) {
                                                return message(MessageTag::draft_changed, std::move(text));
                                              })
                                              .on_submit(message(MessageTag::send))
                                              .size(14.5f)
                                              .line_height(1.3f)
                                              .padding(0)
                                              .width(Length::fill())
                                              .style(&ui::bare_input_style)))
                        .width(Length::fill())
                        .height(Length::fixed(caption_height))
                        .padding({0, 12})
                        .center_y()
                        .style(&ui::rounded_well_style);

  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(std::move(title), discard));
  body.push(dialog_paragraph(tr("O tipo é conferido pelo conteúdo do arquivo no servidor."), hint_size));
  body.push(std::move(tiles));
  body.push(tk::column<ChatMessage>({label(tr("Legenda"), 12.5f, true), std::move(caption)}).spacing(6).width(Length::fill()));
  Element size = plain(i18n::fill_placeholders(tr("{size} no total"), {{"size", media::file_size_label(total)}}), 12.5f)
                     .style(&ui::muted_text_style);
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(discard));
  // During the upload the button changes its text and is given no message, so pressing it again
  // does not start a second send.
  buttons.push_back(action_button(assets::icon_send, s.uploading ? tr("Enviando…") : tr("Enviar"),
                                  s.uploading ? std::nullopt : std::optional(message(MessageTag::send)), false));
  return dialog_backdrop(
      dialog_with_actions({tr("Enviar"), assets::icon_send, false}, std::move(body), std::move(size), std::move(buttons), width),
      discard);
}

}  // namespace tegul::chat::views
