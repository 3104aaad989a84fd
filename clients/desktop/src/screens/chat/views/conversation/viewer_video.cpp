/*
 * Draws the video part of the media viewer from a MediaViewer that it only reads. The stage shows
 * the latest frame and the bar below it shows the times, the slider and the buttons; both report
 * presses and drags as ViewerMessage values, so nothing changes here until the state does and the
 * views are built again. The slider and the elapsed time follow the dragged fraction while the
 * user is seeking and the playing position otherwise, so the two agree.
 */
#include "screens/chat/views/conversation/viewer_video.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/texts.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/slider.hpp"
#include "tk/widget/stack.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"
#include "ui/viewer_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float play_mark_side = 64;
constexpr float play_mark_glyph = 30;
constexpr float control_glyph = 18;
constexpr float control_padding = 9;
constexpr float time_width = 46;
constexpr float time_size = 13;
constexpr float slider_height = 16;
constexpr float bar_spacing = 10;

// `amount` matters only for seek_drag, where it is the slider's fraction; the other kinds sent
// from here leave it at 0.
ChatMessage video_message(ViewerMessage::Kind kind, float amount = 0) {
  ViewerMessage m;
  m.kind = kind;
  m.amount = amount;
  return message(MessageTag::key, std::move(m));
}

double seconds_of(VideoTime t) { return std::chrono::duration<double>(t).count(); }

// Rounds down, so 59.9 s counts as 59. A negative time gives 0, because converting it to unsigned
// would wrap to a huge number.
std::uint64_t whole_seconds(VideoTime t) {
  return t.count() > 0 ? static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(t).count()) : 0;
}

// Limits a fraction to 0..1. NaN fails the comparison and becomes 0 too.
float clamped(float fraction) { return fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f; }

// The slider's place: the dragged fraction while dragging, else how far the
// video has played, 0 while its length is unknown.
float slider_value(const MediaViewer& v) {
  // Dragging goes first, so the handle stays where the user holds it even if the position moves on
  // meanwhile.
  if (v.seeking) return clamped(v.seek_fraction);
  const double length = v.video_length ? seconds_of(*v.video_length) : 0.0;
  // Written as a negation so that NaN is refused along with zero and negative lengths, before the
  // division.
  if (!(length > 0)) return 0.0f;
  return static_cast<float>(std::min(seconds_of(v.video_position) / length, 1.0));
}

// The time shown at the left of the slider. During a drag it is the time under the handle: a 200 s
// video at fraction 0.25 shows 50 s, or 0 while the length is unknown.
std::uint64_t elapsed_seconds(const MediaViewer& v) {
  if (!v.seeking) return whole_seconds(v.video_position);
  const double length = v.video_length ? seconds_of(*v.video_length) : 0.0;
  const double at = std::floor(length * clamped(v.seek_fraction));
  return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

// The fixed width keeps the slider from shifting as the digits change.
Element time_box(std::uint64_t seconds) {
  return tk::container(Element(label(video_time_label(seconds), time_size).style(&ui::muted_text_style)))
      .width(Length::fixed(time_width));
}

Element control_button(const char* id, char32_t glyph, bool active, ChatMessage press) {
  Element button = tk::button(Element(icon(glyph, control_glyph).center()))
                       .padding(control_padding)
                       .style(ui::active_icon_button_style(active))
                       .on_press(std::move(press));
  return tk::container(std::move(button)).id(id);
}

}  // namespace

std::string video_time_label(std::uint64_t seconds) {
  const auto two = [](std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  // For 3725 seconds h is 1, m is 62 % 60 = 2 and s is 5, giving "1:02:05"; 65 seconds give
  // "1:05", with the minutes unpadded below an hour.
  const std::uint64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return std::to_string(h) + ":" + two(m) + ":" + two(s);
  return std::to_string(m) + ":" + two(s);
}

Element video_stage_view(const MediaViewer& v) {
  if (v.media.kind != ViewerMedia::Kind::video_frame || !v.media.image) {
    return centered_status_text(tr("Abrindo o vídeo…"));
  }
  // Layers are drawn in the order they are pushed, so the frame goes in first and the mark lies
  // over it.
  tk::Stack<ChatMessage> stage;
  stage.width(Length::fill()).height(Length::fill());
  stage.push(tk::image(toolkit_image(v.media.image))
                 .width(Length::fill())
                 .height(Length::fill())
                 .content_fit(tk::ContentFit::Contain));
  if (!v.playing) {
    Element mark = tk::container(Element(icon(v.ended ? assets::icon_rotate_ccw : assets::icon_play, play_mark_glyph)
                                             .center()))
                       .id("video-play-mark")
                       .width(Length::fixed(play_mark_side))
                       .height(Length::fixed(play_mark_side))
                       .center()
                       .style(&ui::play_overlay_style);
    stage.push(tk::container(std::move(mark)).width(Length::fill()).height(Length::fill()).center());
  }
  // The area wraps the whole stack, so a click on the mark or on the empty margins around the
  // frame toggles playback as well.
  return tk::mouse_area(Element(stage)).on_press(video_message(ViewerMessage::Kind::play_pause));
}

Element video_controls_bar(const MediaViewer& v) {
  // The end is tested before `playing`, so a finished video offers the replay icon whatever
  // `playing` says.
  const char32_t play = v.ended ? assets::icon_rotate_ccw : v.playing ? assets::icon_pause : assets::icon_play;
  tk::Row<ChatMessage> bar;
  bar.spacing(bar_spacing).align_items(Alignment::Center).width(Length::fill());
  bar.push(control_button("video-play", play, false, video_message(ViewerMessage::Kind::play_pause)));
  bar.push(time_box(elapsed_seconds(v)));
  // The slider works in fractions of the length, in steps of 0.001: 0.6 s for a ten-minute video.
  // The release message carries no fraction, so the target has to come from the drags before it.
  Element seek = tk::slider<ChatMessage>(0.0f, 1.0f, slider_value(v),
                                         [](float f) { return video_message(ViewerMessage::Kind::seek_drag, f); })
                     .step(0.001)
                     .on_release(video_message(ViewerMessage::Kind::seek_release))
                     .width(Length::fill())
                     .height(Length::fixed(slider_height));
  bar.push(tk::container(std::move(seek)).id("video-seek").width(Length::fill()));
  // An unknown length reads "0:00".
  bar.push(time_box(v.video_length ? whole_seconds(*v.video_length) : 0));
  if (v.video_length && v.has_audio) {
    bar.push(control_button("video-sound", v.muted ? assets::icon_volume_x : assets::icon_volume, v.muted,
                            video_message(ViewerMessage::Kind::mute)));
  }
  return bar;
}

}  // namespace tegul::chat::views
