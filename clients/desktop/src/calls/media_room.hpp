#pragma once
// The media room the call joins, as the call engine uses it: connecting with
// the service's address and token, the room's events, the live state of the
// people in it, publishing our own tracks, receiving theirs, subscriptions,
// statistics and closing. The room library is loaded behind this interface
// (room_library.hpp); tests use a fake.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "runtime/channel.hpp"
#include "runtime/task.hpp"

namespace tegul::calls {

enum class TrackKind : std::uint8_t { audio, video };
enum class TrackSource : std::uint8_t { unknown, camera, microphone, screen_share, screen_share_audio };
enum class VideoQuality : std::uint8_t { low, medium, high };

// One track a participant has published.
struct PublicationInfo {
  std::string track_id;
  TrackKind kind = TrackKind::audio;
  TrackSource source = TrackSource::unknown;
  bool muted = false;
  bool subscribed = false;  // as last asked, or as the room last said
  bool has_track = false;   // the track itself has arrived
  friend bool operator==(const PublicationInfo&, const PublicationInfo&) = default;
};

struct RemoteParticipantInfo {
  std::string identity;
  std::string name;
  std::map<std::string, std::string> attributes;
  bool speaking = false;
  std::vector<PublicationInfo> publications;
};

struct LocalParticipantInfo {
  std::string identity;
  std::string name;
  bool speaking = false;
  std::vector<std::string> track_ids;  // of our publications
};

// One picture in planar 4:2:0, rows packed (stride = width, half for U and V).
struct I420Frame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> y, u, v;
  static I420Frame blank(std::uint32_t width, std::uint32_t height);
  std::uint32_t chroma_width() const { return (width + 1) / 2; }
  std::uint32_t chroma_height() const { return (height + 1) / 2; }
};

struct VideoFrame {
  int rotation = 0;  // 0, 90, 180 or 270 degrees
  std::shared_ptr<const I420Frame> buffer;
};

// One entry of the W3C statistics of the room's connections, the fields the
// call reads.
struct StatsEntry {
  enum class Type : std::uint8_t { inbound_rtp, candidate_pair, local_candidate, other };
  Type type = Type::other;
  std::string id;
  std::string kind;  // inbound: "audio" or "video"
  std::uint64_t packets_received = 0;
  std::int64_t packets_lost = 0;
  double jitter = 0;  // seconds
  bool nominated = false;
  std::string state;
  double current_round_trip_time = 0;  // seconds
  std::uint64_t bytes_sent = 0;
  std::uint64_t bytes_received = 0;
  std::string local_candidate_id;
  std::string candidate_type;
};

namespace room_event {
struct LocalTrackPublished {
  std::string track_id;
  TrackKind kind = TrackKind::video;
  TrackSource source = TrackSource::unknown;
};
struct TrackSubscribed {
  std::string identity;
  std::string name;
  std::string track_id;
  TrackKind kind = TrackKind::audio;
  TrackSource source = TrackSource::unknown;
};
struct TrackUnsubscribed {
  std::string identity;
  std::string track_id;
};
struct Disconnected {};
struct Reconnecting {};
struct Reconnected {};
struct Other {};
}  // namespace room_event
using RoomEvent =
    std::variant<room_event::LocalTrackPublished, room_event::TrackSubscribed, room_event::TrackUnsubscribed,
                 room_event::Disconnected, room_event::Reconnecting, room_event::Reconnected, room_event::Other>;

// A source of our own voice: mono or stereo 16-bit frames.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Resolves once the room took the frame; false when it is gone.
  virtual plat::rt::Task<bool> capture_frame(std::vector<std::int16_t> samples, std::uint32_t sample_rate,
                                             std::uint16_t channels) = 0;
};

// A source of our own video, fed from capture threads.
class VideoSource {
 public:
  virtual ~VideoSource() = default;
  virtual void capture_frame(const I420Frame& frame) = 0;
  virtual std::uint32_t width() const = 0;
  virtual std::uint32_t height() const = 0;
};

class LocalTrack {
 public:
  virtual ~LocalTrack() = default;
  // The room's id of the track once published; empty before.
  virtual std::string track_id() const = 0;
  virtual void set_muted(bool muted) = 0;
  virtual bool muted() const = 0;
};

class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // The next frame, or none when the stream ended.
  virtual plat::rt::Task<std::optional<std::vector<std::int16_t>>> next() = 0;
};

class VideoStream {
 public:
  virtual ~VideoStream() = default;
  virtual plat::rt::Task<std::optional<VideoFrame>> next() = 0;
};

struct ConnectOptions {
  bool auto_subscribe = false;
  bool dynacast = true;
  int join_retries = 1;
  int connect_timeout_ms = 10'000;
};

struct PublishOptions {
  TrackSource source = TrackSource::unknown;
  std::uint32_t max_bitrate = 0;
  std::optional<double> max_framerate;
  bool simulcast = false;
};

enum class RoomError : std::uint8_t { connect, publish, library };

class MediaRoom {
 public:
  virtual ~MediaRoom() = default;

  // Coroutines here take references: callers name what they pass and keep
  // it while they wait.
  virtual plat::rt::Task<tl::expected<void, RoomError>> connect(const std::string& url, const std::string& token,
                                                               const ConnectOptions& options) = 0;
  // The room's events, in order; the stream ends when the room is closed.
  virtual plat::rt::Receiver<RoomEvent> take_events() = 0;

  virtual LocalParticipantInfo local() = 0;
  virtual std::vector<RemoteParticipantInfo> remotes() = 0;
  virtual void set_subscribed(const std::string& identity, const std::string& track_id, bool subscribed) = 0;
  virtual void set_video_quality(const std::string& identity, const std::string& track_id, VideoQuality quality) = 0;
  virtual void set_audio_enabled(const std::string& identity, const std::string& track_id, bool enabled) = 0;

  virtual std::shared_ptr<AudioSource> new_audio_source(std::uint32_t sample_rate, std::uint16_t channels,
                                                        std::uint32_t queue_ms) = 0;
  virtual std::shared_ptr<VideoSource> new_video_source(std::uint32_t width, std::uint32_t height,
                                                        bool screencast) = 0;
  virtual std::shared_ptr<LocalTrack> new_audio_track(const std::string& name,
                                                      std::shared_ptr<AudioSource> source) = 0;
  virtual std::shared_ptr<LocalTrack> new_video_track(const std::string& name,
                                                      std::shared_ptr<VideoSource> source) = 0;
  virtual plat::rt::Task<tl::expected<void, RoomError>> publish(const std::shared_ptr<LocalTrack>& track,
                                                               const PublishOptions& options) = 0;
  virtual plat::rt::Task<void> unpublish(const std::string& track_id) = 0;

  virtual std::unique_ptr<AudioStream> audio_stream(const std::string& identity, const std::string& track_id,
                                                    std::uint32_t sample_rate, std::uint16_t channels) = 0;
  virtual std::unique_ptr<VideoStream> video_stream(const std::string& identity, const std::string& track_id) = 0;
  virtual std::unique_ptr<VideoStream> local_video_stream(std::shared_ptr<LocalTrack> track) = 0;

  // The statistics of the publishing and the subscribing connection; a
  // report that fails is left out.
  virtual plat::rt::Task<std::vector<StatsEntry>> stats() = 0;
  virtual plat::rt::Task<void> close() = 0;
};

// Makes a room for one call.
using MediaRoomFactory = std::function<std::shared_ptr<MediaRoom>()>;

}  // namespace tegul::calls
