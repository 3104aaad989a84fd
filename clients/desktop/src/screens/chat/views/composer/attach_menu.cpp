/*
 * Builds the card that lists what can be added to a message, and the entry rows it is made of.
 * Both are computed from their arguments alone: the view reads one flag of the chat state, and
 * each entry carries the message its press sends, so nothing is changed here. The GIF entry is put
 * together apart from the others because its message needs a filled-in request, not just a tag.
 */
#include "screens/chat/views/composer/attach_menu.hpp"

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/opaque.hpp"
#include "tk/widget/row.hpp"
#include "ui/dividers.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float menu_width = 330;

// The request has the same kind and value as the one behind the composer's own GIF button, so both
// ways open the picker for the same target.
Element gif_entry() {
  PickerMessage p;
  p.kind = PickerMessage::Kind::open_gifs;
  p.value = 0;  // for the composer
  return attach_menu_item(assets::icon_sticker, tr("GIF"), {}, message(MessageTag::picker, std::move(p)));
}

}  // namespace

// The label fills the free width, which pushes the key hint to the right edge; an empty hint
// leaves that place blank. The press is optional down to on_press_maybe, so one function serves
// both live and disabled entries.
Element attach_menu_item(char32_t glyph, std::string text, std::string hint, std::optional<ChatMessage> press) {
  tk::Font mono;
  mono.monospace = true;
  Element row = tk::row<ChatMessage>({icon(glyph, 16), plain(std::move(text), 14).width(Length::fill()),
                                      tk::text(std::move(hint)).font(mono).size(11).line_height(1.3f).style(&ui::muted_text_style)})
                    .spacing(12)
                    .align_items(Alignment::Center);
  return tk::button(std::move(row))
      .width(Length::fill())
      .padding({8, 12})
      .style(ui::menu_row_button_style(false))
      .on_press_maybe(std::move(press));
}

std::optional<Element> attach_menu_view(const ChatState& s) {
  if (!s.attach_menu_open) return std::nullopt;
  Element hint = tk::container(Element(plain(tr("Também dá para arrastar arquivos para a conversa ou colar com Ctrl V."), 11.5f)
                                           .style(&ui::muted_text_style)))
                     .width(Length::fill())
                     .padding({6, 12});
  Element column =
      tk::column<ChatMessage>(
          {attach_menu_item(assets::icon_image_plus, tr("Foto ou vídeo"), "Ctrl U", message(MessageTag::open_attachment_picker)),
           // The clip tool is the desktop's own, with its own keys: no key to name here.
           attach_menu_item(assets::icon_scan, tr("Captura de tela"), {}, message(MessageTag::screen_clip)),
           tk::container(ui::hairline_divider<ChatMessage>()).width(Length::fill()).padding({4, 8}), gif_entry(),
           std::move(hint)})
          .spacing(2)
          .width(Length::fixed(menu_width));
  Element card = tk::container(std::move(column)).id("attach-menu").padding(6).style(&ui::tooltip_box_style);
  // Only the card is inside the opaque wrapper; the outer padding, which sets it off from the
  // edges, stays outside it.
  return tk::container(Element(tk::opaque(std::move(card)))).padding({0, 24, 6, 24});
}

}  // namespace tegul::chat::views
