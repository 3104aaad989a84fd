// "Enviar este GIF?": the GIF picked on the picker's GIF tab, playing, with
// the provider's credit, a favourite toggle, "Voltar" and "Enviar".

#include "assets/icons.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/feed/gif.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/stack.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Builds the confirmation shown after a GIF is picked, from the picker state and the user's
// favourites. The overlay shows the chosen GIF through media(), which plays decoded frames from
// the cache or hands over to the GIF view until there are some. The controls emit messages made by
// gif(), and going back, marking a favourite and sending change nothing here.
constexpr float width = 460;
constexpr float media_height = 260;
constexpr float favourite_side = 38;

// GifBox takes the message through a shared pointer, so the fields must be set before m is moved
// into it.
ChatMessage gif(GifMessage::Kind kind, std::string text = {}) {
  auto m = std::make_shared<GifMessage>();
  m->kind = kind;
  m->text = std::move(text);
  return message(MessageTag::gif_picker, GifBox(std::move(m)));
}

Element media(const ChatState& s, const GifResult& chosen) {
  const GifPickerState& g = s.gifs;
  auto it = g.cache.find(chosen.gif_url);
  // The frame list must be loaded, present and not empty, because a frame is indexed below. The
  // raw pointer is borrowed from the cache in s and used only within this call.
  const GifFrames* frames = it != g.cache.end() && it->second.kind == GifCacheEntry::Kind::loaded && it->second.frames &&
                                    !it->second.frames->frames.empty()
                                ? it->second.frames.get()
                                : nullptr;
  // Until it is decoded, the GIF view's loading card (nothing once it failed).
  Element content = frames ? Element(tk::image(toolkit_image(frames->frames[gif_frame_now(s, chosen.gif_url, *frames)]))
                                         .height(Length::fixed(media_height))
                                         .border_radius(10))
                           : gif_viewer_view(s, chosen.gif_url, std::nullopt);
  // The height is the same for the loading card and the playing image, so the dialog doesn't jump
  // when decoding ends; clipping cuts what exceeds the box.
  Element well = tk::container(std::move(content))
                     .width(Length::fill())
                     .height(Length::fixed(media_height))
                     .center()
                     .clip(true)
                     .style(&ui::surface_box_small_style);
  Element badge = tk::container(Element(tk::container(Element(label("GIF", 11, true))).padding({2, 7}).style(&ui::media_label_style)))
                      .padding(10);
  // The badge comes after the well because a stack draws later children on top.
  return tk::stack<ChatMessage>({std::move(well), std::move(badge)}).width(Length::fill()).height(Length::fixed(media_height));
}

}  // namespace

std::optional<Element> gif_send_confirmation_overlay(const ChatState& s) {
  // All three must hold, so closing the picker or changing its tab hides the dialog even while
  // selected is still set.
  if (!s.picker_open || s.picker_tab != picker_tab_gifs || !s.gifs.selected) return std::nullopt;
  const GifResult& chosen = *s.gifs.selected;
  const auto& favourites = s.prefs.palette.gif_favorites;
  // Favourites are matched by the GIF's id, while the frame cache in media() is keyed by its URL.
  const bool favourite = std::find(favourites.begin(), favourites.end(), chosen.id) != favourites.end();
  const ChatMessage back = gif(GifMessage::Kind::close_viewer);

  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Enviar este GIF?"), back));
  body.push(media(s, chosen));
  body.push(tk::container(Element(plain("Powered By GIPHY", 12).style(&ui::muted_text_style))).width(Length::fill()).center_x());

  tk::Text heart = icon(assets::icon_heart, 16);
  // The colour has to be set before heart is moved into the button below.
  if (favourite) heart.style(&ui::accent_text_style);
  Element toggle = tk::button(Element(tk::container(Element(std::move(heart))).width(Length::fill()).height(Length::fill()).center()))
                       .width(Length::fixed(favourite_side))
                       .height(Length::fixed(favourite_side))
                       .padding(0)
                       .style(ui::secondary_radius_button_style(8))
                       .on_press(gif(GifMessage::Kind::favourite, chosen.id));
  // The tooltip names what a press will do, so a GIF that is already a favourite offers to take it
  // out.
  Element extra = with_tooltip(std::move(toggle), favourite ? tr("Tirar dos favoritos") : tr("Favoritar"));

  std::vector<Element> buttons;
  buttons.push_back(secondary_action_button(tr("Voltar"), back));
  // Without an open conversation the button has no message and can't send. The message carries no
  // id, so the GIF sent has to come from the selection in the state.
  buttons.push_back(action_button(assets::icon_send, tr("Enviar"),
                                  s.open_conversation ? std::optional(gif(GifMessage::Kind::send_selected)) : std::nullopt,
                                  false));
  return dialog_backdrop(
      dialog_with_actions({tr("Enviar"), assets::icon_image, false}, std::move(body), std::move(extra), std::move(buttons), width),
      back);
}

}  // namespace tegul::chat::views
