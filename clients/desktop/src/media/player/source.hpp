#pragma once
// The video source: one local video file opened for the player thread, its
// first video stream decoded to RGBA frames and, when asked, its first audio
// stream to interleaved 16-bit stereo at the output device's rate.
//
// Files come from other people, so the reader is strict: only the MP4/MOV
// and Matroska/WebM demuxers, only plain files (no protocol, no playlist, no
// reference to another file), a short list of decoders, and sides of at most
// 8192 px. Everything a source does happens on the thread that opened it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace tegul::media {

using Duration = std::chrono::nanoseconds;

struct VideoFrame {
  std::vector<std::uint8_t> pixels;  // width × height × 4, RGBA
  Duration pts{0};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AudioChunk {
  std::vector<std::int16_t> samples;  // left, right, left, ...
  Duration timestamp{0};
};

struct EndOfStream {};
struct FrameSkipped {};

// Why a source could not do what was asked. `codec_missing` marks a file
// that no decoder or demuxer here can play, so the player can say so.
struct SourceError {
  std::string text;
  bool codec_missing = false;
};

using FrameRead = std::variant<VideoFrame, FrameSkipped, EndOfStream, SourceError>;
using AudioRead = std::variant<AudioChunk, EndOfStream, SourceError>;

class VideoSource {
 public:
  virtual ~VideoSource() = default;

  // The next frame; one earlier than `not_before` is dropped unconverted.
  // After a change of the stream's size, frames come in the new size.
  virtual FrameRead read_frame(Duration not_before) = 0;
  // The next chunk of sound; end of stream at once without sound.
  virtual AudioRead read_audio() = 0;
  // Moves to the key frame at or before `position`; later reads go on from there.
  virtual tl::expected<void, SourceError> seek(Duration position) = 0;

  // The first frame, read while opening; the player takes it before reading.
  std::optional<VideoFrame> cached_frame;
  Duration duration{0};  // zero when the file tells none
  std::uint32_t display_width = 0;
  std::uint32_t display_height = 0;
  bool has_audio = false;
};

inline constexpr std::uint32_t largest_video_side = 8192;

// Both go through the video module, opened on first use (see
// video_loader.hpp); without it they fail as a player that cannot start.
//
// Opens the file: NV12 output first, RGB32 when that fails (the first
// attempt's error is the one reported). `want_audio` with the device's rate.
tl::expected<std::unique_ptr<VideoSource>, SourceError> media_player_start(const std::string& path, bool want_audio,
                                                                          std::uint32_t device_rate);

// The first frame of a video file, for the still of an attachment; opened as
// strictly as the player opens it, without sound.
tl::expected<VideoFrame, SourceError> first_video_frame(const std::string& path);

}  // namespace tegul::media
