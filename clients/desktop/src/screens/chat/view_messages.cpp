/*
 * Turns widget values into the chat messages that the update reads. Each function builds one
 * ChatMessage from its arguments alone, with no shared state, so the views can call them in any
 * order. Sliders whose setting is a whole number pass through rounded_position first, while the
 * others hand on the float as it comes or scaled.
 */
#include "screens/chat/view_messages.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "screens/chat/looks/look.hpp"

namespace tegul::chat {

namespace {

// The look's options the sliders set.
constexpr std::uint8_t look_opacity = 1;
constexpr std::uint8_t look_blur = 2;
constexpr std::uint8_t look_glass = 4;
// The overlay setting of the percentage slider.
constexpr std::uint8_t overlay_percentage = 8;

ChatMessage look_option(std::uint8_t option, double value) {
  auto look = std::make_shared<LookMessage>();
  look->kind = LookMessage::Kind::set_option;
  look->option = option;
  look->value = value;
  return {MessageTag::look, LookBox(std::move(look))};
}

}  // namespace

// The NaN test comes first because std::clamp would let NaN through, and casting that to an
// integer is undefined. Clamping before the cast also keeps infinite and huge positions in range.
// With 0..20, 2.5 gives 3, 27.2 gives 20 and -4 gives 0.
std::int64_t rounded_position(float position, std::int64_t lo, std::int64_t hi) {
  if (std::isnan(position)) position = 0;
  const double rounded = std::round(static_cast<double>(position));
  return static_cast<std::int64_t>(std::clamp(rounded, static_cast<double>(lo), static_cast<double>(hi)));
}

ChatMessage text_size_slider_message(float position) {
  return {MessageTag::appearance_setting, AppearanceSetting{1, 0, position}};
}

ChatMessage background_opacity_slider_message(float position) {
  return look_option(look_opacity, static_cast<double>(position / 100.0f));
}

ChatMessage background_blur_slider_message(std::uint8_t flag, float position) {
  if (flag != 1) return {MessageTag::idle_186, std::monostate{}};
  return look_option(look_blur, static_cast<double>(rounded_position(position, 0, 20)));
}

// The slider shows transparency while the option holds its opposite: position 30.4 rounds to 30
// and is sent as 70.
ChatMessage panel_transparency_slider_message(float position) {
  return look_option(look_glass, static_cast<double>(100 - rounded_position(position, 0, 100)));
}

ChatMessage byte_setting_slider_message(float position) {
  // The 0..255 range is what makes the narrowing to a byte lossless.
  return {MessageTag::overlay_setting,
          TwoBytes{overlay_percentage, static_cast<std::uint8_t>(rounded_position(position, 0, 255))}};
}

ChatMessage link_open_message(std::string link) { return {MessageTag::open_link, std::move(link)}; }

ChatMessage crop_zoom_slider_message(float position) { return {MessageTag::crop_zoom, position}; }

ChatMessage video_scrub_message(float position) {
  ViewerMessage m;
  m.kind = ViewerMessage::Kind::seek_drag;
  m.amount = position;
  return {MessageTag::key, std::move(m)};
}

ChatMessage participant_volume_message(const std::string& participant, std::uint8_t byte, std::uint16_t value) {
  CallCommandMsg command;
  command.command = 13;
  command.participant = participant;
  command.byte = byte;
  command.value = value;
  return {MessageTag::call_command, std::move(command)};
}

}  // namespace tegul::chat
