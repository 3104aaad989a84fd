/*
 * Draws one GIF in two steps: gif_shown reads the cache, the enlarged set and the animation clock
 * into a GifShown, and gif_view turns that value into elements without touching the state.
 * gif_viewer_view runs both for callers that hold no GifShown. Presses and pointer moves leave as
 * GifMessages, apart from opening a link, which has a message tag of its own.
 */
#include "screens/chat/views/feed/gif.hpp"

#include <algorithm>

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/pickers/animation.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/card_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float loading_width = 200;
constexpr float loading_height = 150;
constexpr float picture_radius = 10;
constexpr float enlarged_width = 520;
constexpr float enlarged_most = 2;
constexpr float badge_inset = 6;
constexpr float link_radius = 8;

// Presses carry their key or address in text, while hover uses the key field, where no value means
// the pointer has left the GIF.
ChatMessage gif_about(GifMessage::Kind kind, std::string text, std::optional<std::string> key = std::nullopt) {
  GifMessage m;
  m.kind = kind;
  m.text = std::move(text);
  m.key = std::move(key);
  return views::gif_message(std::move(m));
}

Element loading_card() {
  Element content = tk::row<ChatMessage>({icon(assets::icon_loader, 16).style(&ui::muted_text_style),
                                          plain(tr("Carregando GIF…"), 12).style(&ui::muted_text_style)})
                        .spacing(8)
                        .align_items(Alignment::Center);
  // The size is fixed because the picture's own is not known until its frames are decoded.
  return tk::container(std::move(content))
      .width(Length::fixed(loading_width))
      .height(Length::fixed(loading_height))
      .center()
      .style(&ui::surface_frame_style);
}

Element link_bar(const std::string& address) {
  auto link_button = [](std::string text, ChatMessage m) {
    return tk::button(Element(plain(std::move(text), 12))).padding({3, 8}).style(ui::quiet_button_style(link_radius)).on_press(std::move(m));
  };
  return tk::row<ChatMessage>({link_button(tr("Copiar link"), gif_about(GifMessage::Kind::copy_link, address)),
                               link_button(tr("Abrir no navegador"), message(MessageTag::open_link, address)),
                               plain("GIPHY", 11).style(&ui::muted_text_style)})
      .spacing(6)
      .align_items(Alignment::Center);
}

// Needs a GifShown in the ready state: gif_shown grants it only when the frames exist, are not
// empty and start with a non-null one, and the code below relies on that.
Element picture(const GifShown& g) {
  const GifFrames& frames = *g.frames;
  // The index is held to the last frame, so a frame number past the end still draws a picture.
  const themes::ImageHandle& shown = frames.frames[std::min(g.frame, frames.frames.size() - 1)];
  // Measured from the first frame whichever one is shown, so the row keeps its height while the
  // GIF plays.
  const tk::Size size = gif_picture_size(frames.frames.front()->width, frames.frames.front()->height, g.enlarged);
  Element image = tk::image(toolkit_image(shown))
                      .width(Length::fixed(size.width))
                      .height(Length::fixed(size.height))
                      .border_radius(tk::Radius(picture_radius));
  Element area = tk::mouse_area(std::move(image))
                     .on_press(gif_about(GifMessage::Kind::enlarge, g.key))
                     .on_enter(gif_about(GifMessage::Kind::hover, {}, g.key))
                     .on_exit(gif_about(GifMessage::Kind::hover, {}));
  // A single frame has nothing to play or pause, so it gets no badge.
  if (frames.frames.size() < 2) return area;
  Element badge = tk::button(Element(icon(g.playing ? assets::icon_pause : assets::icon_play, 14)))
                      .padding(badge_inset)
                      .style(&ui::media_badge_button_style)
                      .on_press(gif_about(GifMessage::Kind::start, g.key));
  // As tall as the picture, so aligning to the end puts the badge at its bottom edge. It lies over
  // the mouse area in the stack.
  Element corner = tk::container(std::move(badge))
                       .height(Length::fixed(size.height))
                       .padding(badge_inset)
                       .align_y(Alignment::End);
  return tk::stack<ChatMessage>({std::move(area), std::move(corner)});
}

}  // namespace

ChatMessage gif_message(GifMessage m) {
  return message(MessageTag::gif_picker, GifBox(std::make_shared<GifMessage>(std::move(m))));
}

tk::Size gif_picture_size(std::uint32_t width, std::uint32_t height, bool enlarged) {
  const float w = float(width), h = float(height);
  // The width check also keeps the division below from dividing by zero.
  if (!enlarged || width == 0) return {w, h};
  // The smaller factor wins: 200 by 150 could grow 2.6 times but stops at 2, giving 400 by 300,
  // while 400 by 300 grows 1.3 times to 520 by 390.
  const float factor = std::min(enlarged_width / w, enlarged_most);
  return {w * factor, h * factor};
}

// The state stays at loading unless the cache says otherwise, which covers a key with no entry as
// well as a loaded entry without a usable first frame.
GifShown gif_shown(const ChatState& s, std::string key, std::optional<std::string> address) {
  GifShown g;
  g.address = std::move(address);
  g.enlarged = s.gifs.enlarged.contains(key);
  auto it = s.gifs.cache.find(key);
  if (it != s.gifs.cache.end()) {
    const GifCacheEntry& entry = it->second;
    if (entry.kind == GifCacheEntry::Kind::failed) {
      g.state = GifShown::State::failed;
    } else if (entry.kind == GifCacheEntry::Kind::loaded && entry.frames && !entry.frames->frames.empty() &&
               entry.frames->frames.front()) {
      g.state = GifShown::State::ready;
      g.frames = entry.frames;
      g.playing = entry.frames->frames.size() > 1 && gif_is_animating(s, key);
      g.frame = gif_frame_now(s, key, *entry.frames);
    }
  }
  // The key is moved out last, because the lookups above still read it.
  g.key = std::move(key);
  return g;
}

Element gif_view(const GifShown& g) {
  switch (g.state) {
    case GifShown::State::loading: return loading_card();
    case GifShown::State::failed:
      if (g.address) return plain(*g.address, 13).style(&ui::muted_text_style);
      // A failed GIF that was not sent as a link has no address to fall back on, so it takes no
      // room.
      return tk::space(Length::fixed(0), Length::fixed(0));
    case GifShown::State::ready: break;
  }
  tk::Column<ChatMessage> column;
  column.spacing(4);
  column.push(picture(g));
  if (g.enlarged && g.address) column.push(link_bar(*g.address));
  return column;
}

Element gif_viewer_view(const ChatState& s, const std::string& key, const std::optional<std::string>& address) {
  return gif_view(gif_shown(s, key, address));
}

}  // namespace tegul::chat::views
