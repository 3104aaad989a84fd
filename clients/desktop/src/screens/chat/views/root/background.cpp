/*
 * Draws the background of the chat screen from the slot that the state says is shown. An
 * animation's frame is picked by the clock, a live slot is read under its lock, and anything else
 * is a still picture. Live pictures form a loop: a sensor around the area sends its size as a look
 * message, and whatever picture the slot holds is drawn the next time the view is built.
 */
#include "screens/chat/views/root/background.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <memory>
#include <mutex>

#include "screens/chat/looks/look.hpp"
#include "settings/display.hpp"
#include "themes/background.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/sensor.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/container_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Length;

tk::Container<ChatMessage> full(Element e) { return tk::container(std::move(e)).width(Length::fill()).height(Length::fill()); }

Element picture_element(const themes::ImageHandle& picture, tk::ContentFit fit) {
  return tk::image(toolkit_image(picture)).width(Length::fill()).height(Length::fill()).content_fit(fit);
}

tk::ContentFit fit_of(const BackgroundPicture& picture) {
  return picture.keep_proportions ? tk::ContentFit::Contain : tk::ContentFit::Cover;
}

// The animation plays only while motion is allowed and the user lets it;
// otherwise it rests on its first frame.
std::uint64_t animation_clock(const ChatState& s) {
  if (!settings::motion_allowed() || s.prefs.reduce_motion || !s.prefs.look.animate) return 0;
  return s.look.animation_clock.total_ms;
}

std::uint32_t side_report(float side) {
  if (!(side > 0.0f)) return 1;  // also what is not a number
  // As a double, 4294967295 is exact, where a float would round it up. The limit is tested before
  // the cast because converting a value out of range is undefined. A side of 640.3 reports 641,
  // and 0.2 reports 1.
  const double up = std::ceil(static_cast<double>(side));
  if (up >= 4294967295.0) return 4294967295u;
  return std::max<std::uint32_t>(static_cast<std::uint32_t>(up), 1);
}

ChatMessage shown_size_message(tk::Size size) {
  auto m = std::make_shared<LookMessage>();
  m->kind = LookMessage::Kind::shown_size;
  std::tie(m->width, m->height) = background_size_report(size);
  return {MessageTag::look, LookBox(std::move(m))};
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> background_size_report(tk::Size size) {
  return {side_report(size.width), side_report(size.height)};
}

Element background_live_frame(const BackgroundPicture& picture) {
  themes::ImageHandle frame;
  if (picture.live) {
    // The lock covers only the copying of the handle; the element is built after it is released,
    // so whoever fills the slot waits no longer than that.
    std::lock_guard guard(picture.live->lock);
    if (picture.live->entry) frame = picture.live->entry->image;
  }
  // An empty slot still yields an element that fills the area; without it the sensor would have no
  // size to report and no picture could be made for it.
  Element shown = frame ? picture_element(frame, picture.keep_proportions ? tk::ContentFit::Contain : tk::ContentFit::Fill)
                        : Element(tk::space(Length::fill(), Length::fill()));
  // The slot's address serves as the key, so a different slot counts as a new element and on_show
  // reports the size again even if the area has not changed.
  return tk::sensor(std::move(shown))
      .key(tk::ElementKey(reinterpret_cast<std::uintptr_t>(picture.live.get())))
      .on_show(shown_size_message)
      .on_resize(shown_size_message);
}

std::optional<Element> background_view(const ChatState& s) {
  const BackgroundSlot* slot = shown_background_slot(s);
  if (!slot) return std::nullopt;
  const BackgroundPicture& picture = slot->picture;
  Element shown;
  // Frames win over a live slot, and the still picture is the last resort.
  if (!picture.frames.empty()) {
    const BackgroundFrame& frame = picture.frames[background_frame_at(picture.frames, animation_clock(s))];
    shown = picture_element(frame.image, fit_of(picture));
  } else if (picture.live) {
    shown = background_live_frame(picture);
  } else {
    shown = picture_element(picture.still, fit_of(picture));
  }
  // The window's own fill lies underneath and shows where a picture kept whole leaves bars, or
  // while a live slot is empty. Clipping cuts off what a covering picture would draw outside the
  // area.
  return tk::stack<ChatMessage>({full(Element(tk::space())).style(&ui::app_background_style), full(std::move(shown)).clip(true)})
      .width(Length::fill())
      .height(Length::fill());
}

}  // namespace tegul::chat::views
