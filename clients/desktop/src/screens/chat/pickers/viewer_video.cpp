/*
 * Keeps the playback state of the viewer's video. Loading a file clears the controls and asks for
 * the player; the player's events then fill in length, frames and position, and the user's
 * controls return commands for it. Playing and seeking wait for the opened event, because they
 * need the length it brings. During a seek drag new frames still show but do not move the
 * position, which the release sets.
 */
#include "screens/chat/pickers/viewer_video.hpp"

#include <algorithm>
#include <utility>

namespace tegul::chat {
namespace {

ChatAction command(VideoCommand::Kind kind) { return {ActionTag::video_command, VideoCommand{kind}}; }

VideoTime length_or_zero(const MediaViewer& v) { return v.video_length.value_or(VideoTime{0}); }

ChatAction play_pause(MediaViewer& v) {
  if (!v.media.is_video() || !v.video_length) return {};
  if (v.playing) {
    v.playing = false;
    return command(VideoCommand::Kind::pause);
  }
  v.playing = true;
  // Playing again after the end starts the shown position at zero. A seek clears ended first, so
  // playing then goes on from the sought place.
  if (v.ended) {
    v.ended = false;
    v.video_position = VideoTime{0};
  }
  return command(VideoCommand::Kind::play);
}

ChatAction mute(MediaViewer& v) {
  if (!v.media.is_video()) return {};
  v.muted = !v.muted;
  VideoCommand c{VideoCommand::Kind::set_muted};
  c.muted = v.muted;
  return {ActionTag::video_command, c};
}

void seek_drag(MediaViewer& v, float fraction) {
  if (!v.media.is_video() || !v.video_length) return;
  // Dragging only notes the fraction; the player hears of it once, on release.
  v.seeking = true;
  // A NaN from a broken slider counts as the start.
  v.seek_fraction = fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f;
}

ChatAction seek_release(MediaViewer& v) {
  if (!v.media.is_video() || !v.seeking) return {};
  v.seeking = false;
  const double length = static_cast<double>(length_or_zero(v).count());
  // A length of 10000 units and a fraction of 0.25 give 2500; parts of a unit are cut off.
  v.video_position = VideoTime{static_cast<VideoTime::rep>(length * v.seek_fraction)};
  v.ended = false;
  VideoCommand c{VideoCommand::Kind::seek};
  c.position = v.video_position;
  return {ActionTag::video_command, c};
}

}  // namespace

ChatAction viewer_video_loaded(MediaViewer& v, std::string file) {
  v.media = ViewerMedia{};
  v.media.kind = ViewerMedia::Kind::video_starting;
  v.seeking = false;
  v.seek_fraction = 0.0f;
  v.video_position = VideoTime{0};
  v.video_length.reset();
  v.has_audio = false;
  v.playing = false;
  v.ended = false;
  v.muted = false;
  return {ActionTag::play_video, VideoStart{v.load_generation, std::move(file)}};
}

void viewer_apply_video_event(MediaViewer& v, ViewerVideoEvent e) {
  if (!v.media.is_video()) return;
  using Kind = ViewerVideoEvent::Kind;
  switch (e.kind) {
    case Kind::frame:
      if (!v.seeking) v.video_position = e.time;
      v.media.kind = ViewerMedia::Kind::video_frame;
      v.media.image = std::move(e.image);
      v.media.width = e.width;
      v.media.height = e.height;
      v.media.frame_time = e.time;
      return;
    case Kind::opened:
      v.video_length = e.time;
      v.has_audio = e.has_audio;
      v.playing = true;
      return;
    case Kind::ended:
      v.playing = false;
      v.ended = true;
      // The last frame's time can lie short of the length, so the position is moved to the full
      // length. It is zero if no length is known.
      v.video_position = length_or_zero(v);
      return;
    case Kind::failed:
      // Clearing the record drops the last frame, so the error stands alone.
      v.media = ViewerMedia{};
      v.media.kind = ViewerMedia::Kind::failed;
      v.media.error = std::move(e.error);
      return;
  }
}

ChatAction viewer_video_update(MediaViewer& v, ViewerMessage& m) {
  using Kind = ViewerMessage::Kind;
  switch (m.kind) {
    case Kind::video_event:
      // This check keeps events of an earlier item's player from changing the current one;
      // viewer_apply_video_event does not check it itself.
      if (m.generation == v.load_generation) viewer_apply_video_event(v, std::move(m.video));
      return {};
    case Kind::play_pause: return play_pause(v);
    case Kind::mute: return mute(v);
    case Kind::seek_drag: seek_drag(v, m.amount); return {};
    case Kind::seek_release: return seek_release(v);
    default: return {};
  }
}

}  // namespace tegul::chat
