/*
 * Declares the room and the simple tracks and sources it hands out. FakeRoom's public fields are
 * both script and record: a test sets some before the call acts and reads others afterwards, while
 * the call works through the MediaRoom overrides. The private channel ends link the two sides for
 * events and received media. No lock guards any of this, so the test and the call have to use a
 * room from the same thread.
 */
#pragma once
// A media room the test scripts: it answers the join as told, records what
// the call asks of it, and lets the test send room events, set who is in the
// room and feed received audio and video.

#include <map>
#include <set>

#include "calls/media_room.hpp"

namespace tegul::calls::testing {

struct FakeTrack final : LocalTrack {
  std::string name;
  std::string id;  // set when published
  bool is_muted = false;
  std::string track_id() const override { return id; }
  void set_muted(bool m) override { is_muted = m; }
  bool muted() const override { return is_muted; }
};

// Counts frames and drops the samples. Each capture succeeds at once, so the sender is never
// slowed down.
struct FakeAudioSource final : AudioSource {
  std::uint16_t channels = 1;
  std::size_t frames = 0;
  plat::rt::Task<bool> capture_frame(std::vector<std::int16_t>, std::uint32_t, std::uint16_t) override {
    ++frames;
    co_return true;
  }
};

// Reports the size it was created with, whatever size the frames have.
struct FakeVideoSource final : VideoSource {
  std::uint32_t w = 0, h = 0;
  bool screencast = false;
  void capture_frame(const I420Frame&) override {}
  std::uint32_t width() const override { return w; }
  std::uint32_t height() const override { return h; }
};

// One successful publish; the options are kept because published_track() searches by their source.
struct Published {
  std::shared_ptr<FakeTrack> track;
  PublishOptions options;
};

class FakeRoom final : public MediaRoom {
 public:
  FakeRoom();

  enum class Join { ok, fail, never };
  // Looked at when connect() runs, so set it before the call joins.
  Join join = Join::ok;
  std::set<TrackSource> refuse;  // publishing a track of these sources fails
  // track_ids follows publish() and unpublish(); a test can also drop an id through
  // remove_publication().
  LocalParticipantInfo local_info{"eu", "Eu", false, {}};
  // Handed out as a copy by remotes(), so changes made here show only at the next call of it.
  std::vector<RemoteParticipantInfo> people;
  std::vector<StatsEntry> report;
  std::vector<Published> published;
  // Track ids in the order they were given up, repeats included.
  std::vector<std::string> unpublished;
  // Holds the last answer per track, while asked keeps the whole sequence: on and then off for one
  // track leaves false here and two entries there.
  std::map<std::string, bool> subscribed;  // track id
  std::vector<std::pair<std::string, bool>> asked;  // each subscription change asked, in order
  std::map<std::string, VideoQuality> quality;
  std::map<std::string, bool> audio_enabled;
  // A count and not a flag, so a test can tell a single close from a repeated one.
  int closes = 0;
  std::vector<std::shared_ptr<FakeVideoSource>> video_sources;

  void announce(RoomEvent event);
  void end_events();
  // Feeds a received audio or video track.
  void feed_audio(const std::string& track_id, std::vector<std::int16_t> samples);
  void feed_video(const std::string& track_id, VideoFrame frame);
  std::size_t open_audio_streams() const;
  std::size_t open_video_streams() const;
  // The last track published with a source, or nullptr.
  std::shared_ptr<FakeTrack> published_track(TrackSource source) const;
  // Takes the id off the local participant without noting an unpublish, as if the publication had
  // vanished by itself.
  void remove_publication(const std::string& track_id);

  plat::rt::Task<tl::expected<void, RoomError>> connect(const std::string& url, const std::string& token,
                                                       const ConnectOptions& options) override;
  plat::rt::Receiver<RoomEvent> take_events() override;
  LocalParticipantInfo local() override { return local_info; }
  std::vector<RemoteParticipantInfo> remotes() override { return people; }
  // Kept as the library keeps it: the publication says what was last asked.
  void set_subscribed(const std::string& identity, const std::string& track_id, bool on) override {
    // Both records go by track id alone and accept unknown ids; the publication below changes only
    // if the identity matches too.
    subscribed[track_id] = on;
    asked.emplace_back(track_id, on);
    for (auto& p : people) {
      for (auto& pub : p.publications) {
        if (p.identity == identity && pub.track_id == track_id) pub.subscribed = on;
      }
    }
  }
  void set_video_quality(const std::string&, const std::string& track_id, VideoQuality q) override {
    quality[track_id] = q;
  }
  void set_audio_enabled(const std::string&, const std::string& track_id, bool on) override {
    audio_enabled[track_id] = on;
  }
  std::shared_ptr<AudioSource> new_audio_source(std::uint32_t, std::uint16_t channels, std::uint32_t) override;
  std::shared_ptr<VideoSource> new_video_source(std::uint32_t w, std::uint32_t h, bool screencast) override;
  std::shared_ptr<LocalTrack> new_audio_track(const std::string& name, std::shared_ptr<AudioSource>) override;
  std::shared_ptr<LocalTrack> new_video_track(const std::string& name, std::shared_ptr<VideoSource>) override;
  plat::rt::Task<tl::expected<void, RoomError>> publish(const std::shared_ptr<LocalTrack>& track,
                                                       const PublishOptions& options) override;
  plat::rt::Task<void> unpublish(const std::string& track_id) override;
  std::unique_ptr<AudioStream> audio_stream(const std::string&, const std::string& track_id, std::uint32_t,
                                            std::uint16_t) override;
  std::unique_ptr<VideoStream> video_stream(const std::string&, const std::string& track_id) override;
  std::unique_ptr<VideoStream> local_video_stream(std::shared_ptr<LocalTrack> track) override;
  plat::rt::Task<std::vector<StatsEntry>> stats() override;
  plat::rt::Task<void> close() override;

 private:
  // Optional so that end_events() can destroy the sender while the room lives on.
  std::optional<plat::rt::Sender<RoomEvent>> events_tx_;
  std::optional<plat::rt::Receiver<RoomEvent>> events_rx_;
  // Filled only by a join set to never, and held to keep that connect() waiting.
  std::optional<plat::rt::OneshotSender<int>> never_;
  // One sender per track id, put there when the call opens a stream and kept after that stream is
  // gone.
  std::map<std::string, plat::rt::Sender<std::vector<std::int16_t>>> audio_;
  std::map<std::string, plat::rt::Sender<VideoFrame>> video_;
  int next_id_ = 0;
};

}  // namespace tegul::calls::testing
