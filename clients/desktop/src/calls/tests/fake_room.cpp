/*
 * Carries out the fake room with channels held in memory. Room events go through one channel made
 * in the constructor, and each opened audio or video stream gets a channel of its own: the call
 * holds the receiver inside a stream object, and the room keeps the sender under the track id for
 * the feed methods. Publishing gives a track its id and records it, and unpublishing takes the id
 * off the local participant again.
 */
#include "calls/tests/fake_room.hpp"

namespace tegul::calls::testing {

namespace {

struct ChannelAudio final : AudioStream {
  plat::rt::Receiver<std::vector<std::int16_t>> rx;
  explicit ChannelAudio(plat::rt::Receiver<std::vector<std::int16_t>> r) : rx(std::move(r)) {}
  plat::rt::Task<std::optional<std::vector<std::int16_t>>> next() override { co_return co_await rx.recv(); }
};

struct ChannelVideo final : VideoStream {
  plat::rt::Receiver<VideoFrame> rx;
  explicit ChannelVideo(plat::rt::Receiver<VideoFrame> r) : rx(std::move(r)) {}
  plat::rt::Task<std::optional<VideoFrame>> next() override { co_return co_await rx.recv(); }
};

}  // namespace

// Both ends exist from the start, so events announced before the call takes the receiver wait in
// the channel.
FakeRoom::FakeRoom() {
  auto [tx, rx] = plat::rt::channel<RoomEvent>(256);
  events_tx_.emplace(std::move(tx));
  events_rx_.emplace(std::move(rx));
}

// An event that doesn't fit into the 256 places is dropped silently. Calling this after
// end_events() is not allowed, as the sender is gone by then.
void FakeRoom::announce(RoomEvent event) { (void)events_tx_->try_send(std::move(event)); }
// Drops the room's sender, which lets the reader see the end of the events.
void FakeRoom::end_events() { events_tx_.reset(); }

void FakeRoom::feed_audio(const std::string& track_id, std::vector<std::int16_t> samples) {
  auto it = audio_.find(track_id);
  // Samples for a track without an opened stream are dropped, as are those that find its 64 places
  // full. A test must therefore wait until the call has opened the stream before feeding it.
  if (it != audio_.end()) (void)it->second.try_send(std::move(samples));
}

void FakeRoom::feed_video(const std::string& track_id, VideoFrame frame) {
  auto it = video_.find(track_id);
  if (it != video_.end()) (void)it->second.try_send(std::move(frame));
}

std::size_t FakeRoom::open_audio_streams() const {
  std::size_t n = 0;
  // Senders stay in the map after their stream is gone, so the map's size would count too many;
  // only channels still open at the other end count.
  for (auto& [id, tx] : audio_) n += tx.is_closed() ? 0 : 1;
  return n;
}

std::size_t FakeRoom::open_video_streams() const {
  std::size_t n = 0;
  for (auto& [id, tx] : video_) n += tx.is_closed() ? 0 : 1;
  return n;
}

std::shared_ptr<FakeTrack> FakeRoom::published_track(TrackSource source) const {
  // Searches from the newest, so a track published again hides the earlier one. Unpublished tracks
  // stay in the list and can still be found.
  for (auto it = published.rbegin(); it != published.rend(); ++it) {
    if (it->options.source == source) return it->track;
  }
  return nullptr;
}

void FakeRoom::remove_publication(const std::string& track_id) { std::erase(local_info.track_ids, track_id); }

plat::rt::Task<tl::expected<void, RoomError>> FakeRoom::connect(const std::string&, const std::string&,
                                                               const ConnectOptions&) {
  if (join == Join::never) {
    auto [tx, rx] = plat::rt::oneshot<int>();
    // Keeping the sender in the room leaves the wait below unanswered. If it did wake, join would
    // still not be ok and the connect would fail.
    never_.emplace(std::move(tx));
    co_await rx;
  }
  if (join != Join::ok) co_return tl::unexpected(RoomError::connect);
  co_return tl::expected<void, RoomError>{};
}

// Moves the receiver out, so it can be taken only once per room.
plat::rt::Receiver<RoomEvent> FakeRoom::take_events() { return std::move(*events_rx_); }

std::shared_ptr<AudioSource> FakeRoom::new_audio_source(std::uint32_t, std::uint16_t channels, std::uint32_t) {
  auto s = std::make_shared<FakeAudioSource>();
  s->channels = channels;
  return s;
}

std::shared_ptr<VideoSource> FakeRoom::new_video_source(std::uint32_t w, std::uint32_t h, bool screencast) {
  auto s = std::make_shared<FakeVideoSource>();
  s->w = w;
  s->h = h;
  s->screencast = screencast;
  // Kept so that a test can look at the size and screencast flag the call asked for.
  video_sources.push_back(s);
  return s;
}

// The source isn't linked to the track; frames captured into it don't reach any stream of this
// room.
std::shared_ptr<LocalTrack> FakeRoom::new_audio_track(const std::string& name, std::shared_ptr<AudioSource>) {
  auto t = std::make_shared<FakeTrack>();
  t->name = name;
  return t;
}

std::shared_ptr<LocalTrack> FakeRoom::new_video_track(const std::string& name, std::shared_ptr<VideoSource>) {
  auto t = std::make_shared<FakeTrack>();
  t->name = name;
  return t;
}

plat::rt::Task<tl::expected<void, RoomError>> FakeRoom::publish(const std::shared_ptr<LocalTrack>& track,
                                                               const PublishOptions& options) {
  // Unchecked cast: the track must come from this class's own new_audio_track() or
  // new_video_track().
  auto fake = std::static_pointer_cast<FakeTrack>(track);
  // Refused before anything is recorded, so a failed publish leaves the track without an id and
  // the lists unchanged.
  if (refuse.contains(options.source)) co_return tl::unexpected(RoomError::publish);
  // The first track becomes "TR_1". Numbers aren't given out again after an unpublish, so a
  // republished track has a new id.
  fake->id = "TR_" + std::to_string(++next_id_);
  local_info.track_ids.push_back(fake->id);
  published.push_back({fake, options});
  co_return tl::expected<void, RoomError>{};
}

plat::rt::Task<void> FakeRoom::unpublish(const std::string& track_id) {
  // Recorded even for an id the room doesn't know, so a test sees each request.
  unpublished.push_back(track_id);
  remove_publication(track_id);
  co_return;
}

std::unique_ptr<AudioStream> FakeRoom::audio_stream(const std::string&, const std::string& track_id, std::uint32_t,
                                                    std::uint16_t) {
  auto [tx, rx] = plat::rt::channel<std::vector<std::int16_t>>(64);
  // Opening the same track again replaces the sender; the earlier stream gets no more samples.
  audio_.insert_or_assign(track_id, std::move(tx));
  return std::make_unique<ChannelAudio>(std::move(rx));
}

std::unique_ptr<VideoStream> FakeRoom::video_stream(const std::string&, const std::string& track_id) {
  auto [tx, rx] = plat::rt::channel<VideoFrame>(64);
  video_.insert_or_assign(track_id, std::move(tx));
  return std::make_unique<ChannelVideo>(std::move(rx));
}

std::unique_ptr<VideoStream> FakeRoom::local_video_stream(std::shared_ptr<LocalTrack> track) {
  // Fed by feed_video() under the track's own id, so the track has to be published first, which is
  // where it gets one.
  return video_stream("eu", track->track_id());
}

plat::rt::Task<std::vector<StatsEntry>> FakeRoom::stats() { co_return report; }

plat::rt::Task<void> FakeRoom::close() {
  ++closes;
  co_return;
}

}  // namespace tegul::calls::testing
