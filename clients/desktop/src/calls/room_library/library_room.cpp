// A media room of the loaded library. The library tells what happens in the
// room only through events, so the room keeps its own picture of who is in
// it and what they publish, updated from those events under one lock.
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include <spdlog/spdlog.h>

#include "calls/media_room.hpp"
#include "calls/picture_pool.hpp"
#include "calls/room_library/library.hpp"
#include "room_messages.pb.h"

namespace tegul::calls {

namespace {

using room_library::Library;

// Everything the library does not call video counts as audio, so a kind added later would also
// come out as audio.
TrackKind kind_of(room::TrackKind k) { return k == room::KIND_VIDEO ? TrackKind::video : TrackKind::audio; }

// The inverse of to_library for the four known sources. A value outside them becomes unknown
// instead of failing, so a publication with a source new to this client still gets recorded.
TrackSource source_of(room::TrackSource s) {
  switch (s) {
    case room::SOURCE_CAMERA: return TrackSource::camera;
    case room::SOURCE_MICROPHONE: return TrackSource::microphone;
    case room::SOURCE_SCREENSHARE: return TrackSource::screen_share;
    case room::SOURCE_SCREENSHARE_AUDIO: return TrackSource::screen_share_audio;
    default: return TrackSource::unknown;
  }
}

// Used by publish to tell the library what a track carries. A source added to TrackSource needs a
// case here and in source_of, or it goes out as SOURCE_UNKNOWN and comes back as unknown.
room::TrackSource to_library(TrackSource s) {
  switch (s) {
    case TrackSource::camera: return room::SOURCE_CAMERA;
    case TrackSource::microphone: return room::SOURCE_MICROPHONE;
    case TrackSource::screen_share: return room::SOURCE_SCREENSHARE;
    case TrackSource::screen_share_audio: return room::SOURCE_SCREENSHARE_AUDIO;
    default: return room::SOURCE_UNKNOWN;
  }
}

// The event answering an asynchronous request. The code waiting for it may
// be cancelled before it comes or before it is read: an answer no one took
// lets go of what it carries when it goes.
class Answer {
 public:
  Answer(Library& lib, room::Event event) : lib_(&lib), event_(std::move(event)) {}
  // Moving empties the source's lib_, so exactly one of the two objects releases the event's
  // handles. Without the exchange, the destructor of the moved-from answer would release them as
  // well.
  Answer(Answer&& other) noexcept : lib_(std::exchange(other.lib_, nullptr)), event_(std::move(other.event_)) {}
  // The event held until now is released before it is overwritten, since after the assignment
  // nothing would remember its handles. The self-check keeps an answer from releasing its own
  // event and then going on holding it.
  Answer& operator=(Answer&& other) noexcept {
    if (this != &other) {
      if (lib_ != nullptr) lib_->release(event_);
      lib_ = std::exchange(other.lib_, nullptr);
      event_ = std::move(other.event_);
    }
    return *this;
  }
  ~Answer() {
    if (lib_ != nullptr) lib_->release(event_);
  }
  const room::Event& event() const { return event_; }
  // The handles it carries are the taker's from now on.
  void take() { lib_ = nullptr; }

 private:
  Library* lib_;
  room::Event event_;
};

// Waits for the event answering an asynchronous request.
struct Pending {
  // Goes into the request as its async id. The library's answer carries it back, and ask uses it
  // to forget the wait when the request is refused.
  std::uint64_t id;
  plat::rt::OneshotReceiver<Answer> answer;
};

// What the request points the library at (`held`) stays alive until the
// answer comes, even when the waiting task is dropped before it does.
Pending expect(Library& lib, std::shared_ptr<const void> held = {}) {
  // The order is what makes this work: the callback is registered under a fresh id before the
  // caller builds and sends a request with that id, so an answer that comes at once still finds
  // it. The sender sits behind a shared_ptr because the lambda's own captures are const when it
  // runs.
  auto [tx, rx] = plat::rt::oneshot<Answer>();
  auto sender = std::make_shared<plat::rt::OneshotSender<Answer>>(std::move(tx));
  std::uint64_t id = lib.next_async_id();
  lib.on_async(id, [sender, &lib, held = std::move(held)](const room::Event& e) { sender->send(Answer(lib, e)); });
  return {id, std::move(rx)};
}

// Sends a request answered later; one the library refuses is never
// answered, so its wait is forgotten.
bool ask(Library& lib, const room::Request& request, room::Response& response, const Pending& pending) {
  if (lib.request(request, response)) return true;
  lib.forget_async(pending.id);
  return false;
}

// Owns one library source handle from construction to destruction. The room keeps a shared_ptr to
// this object in keep_ for each track made from it, so the handle outlives the caller's own
// reference.
class LibraryAudioSource final : public AudioSource {
 public:
  LibraryAudioSource(Library& lib, std::uint64_t handle) : lib_(lib), handle_(handle) {}
  ~LibraryAudioSource() override { lib_.drop_handle(handle_); }
  std::uint64_t handle() const { return handle_; }
  plat::rt::Task<bool> capture_frame(std::vector<std::int16_t> samples, std::uint32_t rate,
                                     std::uint16_t channels) override {
    // The library reads the samples after the request returns.
    auto held = std::make_shared<const std::vector<std::int16_t>>(std::move(samples));
    // Passing the buffer to expect ties its life to the registered callback and not to this
    // coroutine. If the task is cancelled during the wait, the address given to the library below
    // stays valid until the answer comes.
    Pending pending = expect(lib_, held);
    room::Request request;
    auto* capture = request.mutable_capture_audio_frame();
    capture->set_source_handle(handle_);
    capture->set_request_async_id(pending.id);
    auto* buffer = capture->mutable_buffer();
    buffer->set_data_ptr(reinterpret_cast<std::uint64_t>(held->data()));
    buffer->set_num_channels(channels);
    buffer->set_sample_rate(rate);
    // Samples are interleaved, so the count per channel is the total over the channels: 960
    // samples in 2 channels give 480. The max turns a channel count of 0 into 1, which avoids a
    // division by zero.
    buffer->set_samples_per_channel(static_cast<std::uint32_t>(held->size() / std::max<std::uint16_t>(channels, 1)));
    room::Response response;
    if (!ask(lib_, request, response, pending)) co_return false;
    auto done = co_await pending.answer;
    // True only when an answer came and carries no error. An answer that never arrives leaves done
    // empty and counts as a failed capture.
    co_return done.has_value() && !done->event().capture_audio_frame().has_error();
  }

 private:
  Library& lib_;
  std::uint64_t handle_;
};

class LibraryVideoSource final : public VideoSource {
 public:
  LibraryVideoSource(Library& lib, std::uint64_t handle, std::uint32_t w, std::uint32_t h)
      : lib_(lib), handle_(handle), width_(w), height_(h) {}
  ~LibraryVideoSource() override { lib_.drop_handle(handle_); }
  std::uint64_t handle() const { return handle_; }
  // Unlike the audio source, this makes a plain synchronous request with raw pointers into f, so f
  // needs to stay unchanged only for the length of the call.
  void capture_frame(const I420Frame& f) override {
    room::Request request;
    auto* capture = request.mutable_capture_video_frame();
    capture->set_source_handle(handle_);
    capture->set_timestamp_us(0);
    capture->set_rotation(0);
    auto* info = capture->mutable_buffer();
    info->set_type(room::I420);
    info->set_width(f.width);
    info->set_height(f.height);
    info->set_data_ptr(reinterpret_cast<std::uint64_t>(f.y.data()));
    // Describes one plane by address, row length and byte size. The stride passed in is the
    // plane's width, so rows must be packed with no padding: a 640x480 luma plane has stride 640
    // and 307200 bytes.
    auto plane = [info](const std::vector<std::uint8_t>& p, std::uint32_t stride) {
      auto* c = info->add_components();
      c->set_data_ptr(reinterpret_cast<std::uint64_t>(p.data()));
      c->set_stride(stride);
      c->set_size(static_cast<std::uint32_t>(p.size()));
    };
    // The planes go in the order Y, U, V, the same order open_video reads them in. Swapping the
    // last two would swap the colours.
    plane(f.y, f.width);
    plane(f.u, f.chroma_width());
    plane(f.v, f.chroma_width());
    room::Response response;
    lib_.request(request, response);  // the frame is copied before the answer
  }
  std::uint32_t width() const override { return width_; }
  std::uint32_t height() const override { return height_; }

 private:
  Library& lib_;
  std::uint64_t handle_;
  std::uint32_t width_, height_;
};

// A local track and its library handle. The lock covers only sid_ and muted_; handle_ is set once
// in the constructor and is read without it.
class LibraryTrack final : public LocalTrack {
 public:
  LibraryTrack(Library& lib, std::uint64_t handle) : lib_(lib), handle_(handle) {}
  ~LibraryTrack() override { lib_.drop_handle(handle_); }
  // Empty until publish has its answer and calls set_sid. The room's unpublish does nothing for an
  // empty id, so passing the id of an unpublished track there is harmless.
  std::string track_id() const override {
    std::lock_guard guard(lock_);
    return sid_;
  }
  // The request is made before the lock is taken, so track_id and muted on other threads do not
  // wait for the library.
  void set_muted(bool muted) override {
    room::Request request;
    auto* mute = request.mutable_local_track_mute();
    mute->set_track_handle(handle_);
    mute->set_mute(muted);
    room::Response response;
    lib_.request(request, response);
    std::lock_guard guard(lock_);
    muted_ = muted;
  }
  bool muted() const override {
    std::lock_guard guard(lock_);
    return muted_;
  }
  std::uint64_t handle() const { return handle_; }
  void set_sid(std::string sid) {
    std::lock_guard guard(lock_);
    sid_ = std::move(sid);
  }

 private:
  Library& lib_;
  std::uint64_t handle_;
  mutable std::mutex lock_;
  std::string sid_;
  bool muted_ = false;
};

// A stream of received frames: the library's events become items of a channel.
template <typename Item, typename Base>
class LibraryStream final : public Base {
 public:
  LibraryStream(Library& lib, std::uint64_t handle, plat::rt::Receiver<Item> items)
      : lib_(lib), handle_(handle), items_(std::move(items)) {}
  // The handler is forgotten before the handle is dropped, so no event is routed to a stream whose
  // handle is already gone.
  ~LibraryStream() override {
    lib_.forget_handle(handle_);
    lib_.drop_handle(handle_);
  }
  // The end of the stream comes from the other side: the event handler resets its sender when the
  // library reports something other than a frame, and that closes the channel read here.
  plat::rt::Task<std::optional<Item>> next() override { co_return co_await items_.recv(); }

 private:
  Library& lib_;
  std::uint64_t handle_;
  plat::rt::Receiver<Item> items_;
};

// One track someone else publishes. It has two handles with separate lives: that of the
// publication, held as long as it is known, and that of the track, which comes with a subscription
// and goes with it. A track_handle of 0 means there is no track to play or enable.
struct RemotePublication {
  std::uint64_t handle = 0;
  PublicationInfo info;
  std::uint64_t track_handle = 0;  // while subscribed
};

// The map finds a publication by sid and the vector remembers the order they came in. Both must
// change together: remotes walks order and looks each sid up with at, which throws for a sid the
// map lacks.
struct RemotePerson {
  std::uint64_t handle = 0;
  std::string name;
  std::map<std::string, std::string> attributes;
  std::map<std::string, RemotePublication> publications;  // by sid, in arrival order below
  std::vector<std::string> order;
};

// Callers' requests go out through lib_, and the library's events come back through on_room_event
// on its own thread. Both sides meet in people_, order_ and speaking_ under lock_. Methods ending
// in _locked expect the caller to hold lock_ already. Each handle stored here is owned by the room
// and is dropped when replaced, when its owner leaves, or in the destructor. The object must be
// owned by a shared_ptr, because connect takes a weak pointer to it.
class LibraryRoom final : public MediaRoom, public std::enable_shared_from_this<LibraryRoom> {
 public:
  // The channel exists before any join, so take_events can be called before connect and misses
  // nothing.
  LibraryRoom() {
    auto [tx, rx] = plat::rt::channel<RoomEvent>(1024);
    events_tx_.emplace(std::move(tx));
    events_rx_.emplace(std::move(rx));
  }
  // A room that never joined has room_ at 0 and owns no handles, so there is nothing to undo.
  // Otherwise the event handler is removed first, and only then are the handles given up.
  ~LibraryRoom() override {
    if (!lib_ || room_ == 0) return;
    lib_->forget_handle(room_);
    // After close the library has already been asked to disconnect, so the handles can be dropped
    // directly without asking for another leave.
    if (closed_) {
      drop_all();
      return;
    }
    // Gone without being closed (its call was cancelled): the room is left
    // before its handles go, so no one stays in it.
    std::vector<std::uint64_t> handles{local_handle_};
    for (auto& [identity, p] : people_) {
      handles.push_back(p.handle);
      for (auto& [sid, pub] : p.publications) {
        handles.push_back(pub.handle);
        handles.push_back(pub.track_handle);
      }
    }
    lib_->leave_then_drop(room_, std::move(handles));
  }

  // Joins the room, fills the picture from the answer and only then asks for events. If it fails,
  // room_ stays 0, which makes close, stats and the destructor do nothing. The string and option
  // references are not copied into the coroutine, so the caller must keep them alive while the
  // task runs.
  plat::rt::Task<tl::expected<void, RoomError>> connect(const std::string& url, const std::string& token,
                                                       const ConnectOptions& options) override {
    auto lib = Library::get();
    if (!lib) co_return tl::unexpected(RoomError::library);
    // Set before the join is attempted, so sources and tracks can be created even while the join
    // is still under way.
    lib_ = *lib;
    Pending pending = expect(*lib_);
    room::Request request;
    auto* c = request.mutable_connect();
    c->set_url(url);
    c->set_token(token);
    c->set_request_async_id(pending.id);
    auto* o = c->mutable_options();
    o->set_auto_subscribe(options.auto_subscribe);
    o->set_dynacast(options.dynacast);
    o->set_join_retries(static_cast<std::uint32_t>(options.join_retries));
    o->set_connect_timeout_ms(static_cast<std::uint64_t>(options.connect_timeout_ms));
    o->set_single_peer_connection(false);  // the classic join: one connection each way
    room::Response response;
    if (!ask(*lib_, request, response, pending)) co_return tl::unexpected(RoomError::connect);
    auto answer = co_await pending.answer;
    // An empty answer means the wait ended with nothing sent. When an answer did come without a
    // result, its destructor releases whatever it carries, since take has not been called.
    if (!answer || !answer->event().connect().has_result()) {
      if (answer && answer->event().connect().has_error()) {
        spdlog::warn("room join failed: {}", room_library::redacted(answer->event().connect().error()));
      }
      co_return tl::unexpected(RoomError::connect);
    }
    const auto& result = answer->event().connect().result();
    // From here the handles belong to the room, which stores them below through keep_handle.
    // Without this call the answer's destructor would release them at the end of connect while the
    // room still used them. The event itself stays in place, so result remains a valid reference.
    answer->take();
    {
      std::lock_guard guard(lock_);
      room_ = lib_->keep_handle(result.room().handle().id());
      local_handle_ = lib_->keep_handle(result.local_participant().handle().id());
      local_.identity = result.local_participant().info().identity();
      local_.name = result.local_participant().info().name();
      for (const auto& p : result.participants()) {
        // The person must be added before their publications, since add_publication_locked drops
        // the handle of a publication whose owner it does not know.
        add_person_locked(p.participant());
        for (const auto& pub : p.publications()) add_publication_locked(p.participant().info().identity(), pub);
      }
    }
    // The handler holds the room only weakly. A shared_ptr here would keep the room alive for as
    // long as the handler is registered, and the destructor that removes the handler would not
    // run.
    std::weak_ptr<LibraryRoom> weak = weak_from_this();
    Library* library = lib_;
    // While an event is handled, self keeps the room from being destroyed. If the room is already
    // gone, no one will take the handles in the event, so they are released here through the
    // captured library pointer, as the room's own lib_ can no longer be reached.
    lib_->on_handle(room_, [weak, library](const room::Event& e) {
      if (auto self = weak.lock()) {
        self->on_room_event(e.room_event());
      } else {
        library->release(e);
      }
    });
    // Sent last on purpose: the people from the answer are recorded and the handler is registered,
    // so events that follow this request find both in place.
    room::Request ready;
    ready.mutable_ready_for_room_event()->set_room_handle(room_);
    room::Response ignored;
    lib_->request(ready, ignored);
    co_return tl::expected<void, RoomError>{};
  }

  // To be called once. It moves the receiver out, and a second call would return a moved-from one.
  plat::rt::Receiver<RoomEvent> take_events() override { return std::move(*events_rx_); }

  // Returns a copy, with speaking worked out at the time of the call from speaking_, which holds
  // the local identity alongside the remote ones.
  LocalParticipantInfo local() override {
    std::lock_guard guard(lock_);
    LocalParticipantInfo copy = local_;
    copy.speaking = speaking_.contains(local_.identity);
    return copy;
  }

  // A snapshot in order of arrival, for people as well as for their publications. The at lookups
  // rely on order_ and people_ being changed together under the lock.
  std::vector<RemoteParticipantInfo> remotes() override {
    std::lock_guard guard(lock_);
    std::vector<RemoteParticipantInfo> out;
    for (const auto& identity : order_) {
      const RemotePerson& p = people_.at(identity);
      RemoteParticipantInfo info{identity, p.name, p.attributes, speaking_.contains(identity), {}};
      for (const auto& sid : p.order) info.publications.push_back(p.publications.at(sid).info);
      out.push_back(std::move(info));
    }
    return out;
  }

  // Asks for a track to be sent or stopped. An unknown person or track, and a room that has not
  // joined, give handle 0 and end here. The track itself arrives later with the subscribed event,
  // which is what sets has_track.
  void set_subscribed(const std::string& identity, const std::string& track_id, bool on) override {
    std::uint64_t handle = publication_handle(identity, track_id);
    if (handle == 0) return;
    room::Request request;
    request.mutable_set_subscribed()->set_subscribe(on);
    request.mutable_set_subscribed()->set_publication_handle(handle);
    room::Response response;
    if (!lib_->request(request, response)) {
      // Left as it was, so the next pass over the publications asks again.
      spdlog::warn("the room library refused a subscription change");
      return;
    }
    // The lock was free during the request, so the publication may have gone meanwhile. It is
    // looked up again instead of keeping a pointer from before.
    std::lock_guard guard(lock_);
    if (auto* pub = find_locked(identity, track_id)) pub->info.subscribed = on;
  }

  // Addresses the publication and not the track, so it also goes through before a subscription has
  // delivered a track. Any quality other than low and medium is sent as high.
  void set_video_quality(const std::string& identity, const std::string& track_id, VideoQuality q) override {
    std::uint64_t handle = publication_handle(identity, track_id);
    if (handle == 0) return;
    room::Request request;
    auto* set = request.mutable_set_remote_track_publication_quality();
    set->set_track_publication_handle(handle);
    set->set_quality(q == VideoQuality::low ? room::VIDEO_QUALITY_LOW
                     : q == VideoQuality::medium ? room::VIDEO_QUALITY_MEDIUM
                                                 : room::VIDEO_QUALITY_HIGH);
    room::Response response;
    lib_->request(request, response);
  }

  // Needs the track handle, so it does nothing for a publication that is known but not subscribed.
  // The setting is not recorded in the room's picture.
  void set_audio_enabled(const std::string& identity, const std::string& track_id, bool enabled) override {
    std::uint64_t track = track_handle(identity, track_id);
    if (track == 0) return;
    room::Request request;
    request.mutable_enable_remote_track()->set_track_handle(track);
    request.mutable_enable_remote_track()->set_enabled(enabled);
    room::Response response;
    lib_->request(request, response);
  }

  // Returns null until connect has found the library, and when the library refuses. The new handle
  // passes straight to the returned object, which drops it when destroyed.
  std::shared_ptr<AudioSource> new_audio_source(std::uint32_t rate, std::uint16_t channels,
                                                std::uint32_t queue_ms) override {
    if (!lib_) return nullptr;
    room::Request request;
    auto* n = request.mutable_new_audio_source();
    n->set_type(0);
    n->mutable_options()->set_echo_cancellation(false);
    n->mutable_options()->set_noise_suppression(false);
    n->mutable_options()->set_auto_gain_control(false);
    n->set_sample_rate(rate);
    n->set_num_channels(channels);
    n->set_queue_size_ms(queue_ms);
    room::Response response;
    if (!lib_->request(request, response)) return nullptr;
    return std::make_shared<LibraryAudioSource>(*lib_, response.new_audio_source().source().handle().id());
  }

  std::shared_ptr<VideoSource> new_video_source(std::uint32_t w, std::uint32_t h, bool screencast) override {
    if (!lib_) return nullptr;
    room::Request request;
    auto* n = request.mutable_new_video_source();
    n->set_type(0);
    n->mutable_resolution()->set_width(w);
    n->mutable_resolution()->set_height(h);
    n->set_is_screencast(screencast);
    room::Response response;
    if (!lib_->request(request, response)) return nullptr;
    return std::make_shared<LibraryVideoSource>(*lib_, response.new_video_source().source().handle().id(), w, h);
  }

  // The cast gets at the library handle, which the AudioSource interface does not offer. A null
  // source or one of another implementation gives null, and no request is made.
  std::shared_ptr<LocalTrack> new_audio_track(const std::string& name, std::shared_ptr<AudioSource> source) override {
    auto* s = dynamic_cast<LibraryAudioSource*>(source.get());
    if (!lib_ || s == nullptr) return nullptr;
    room::Request request;
    request.mutable_create_audio_track()->set_name(name);
    request.mutable_create_audio_track()->set_source_handle(s->handle());
    room::Response response;
    if (!lib_->request(request, response)) return nullptr;
    auto track = std::make_shared<LibraryTrack>(*lib_, response.create_audio_track().track().handle().id());
    // The track holds only its own handle, so the room holds the source for it. Otherwise the
    // source's handle would be dropped as soon as the caller let go of it.
    keep_[track.get()] = source;
    return track;
  }

  std::shared_ptr<LocalTrack> new_video_track(const std::string& name, std::shared_ptr<VideoSource> source) override {
    auto* s = dynamic_cast<LibraryVideoSource*>(source.get());
    if (!lib_ || s == nullptr) return nullptr;
    room::Request request;
    request.mutable_create_video_track()->set_name(name);
    request.mutable_create_video_track()->set_source_handle(s->handle());
    room::Response response;
    if (!lib_->request(request, response)) return nullptr;
    auto track = std::make_shared<LibraryTrack>(*lib_, response.create_video_track().track().handle().id());
    keep_[track.get()] = source;
    return track;
  }

  // Publishes a track and records its sid in three places: in the track for track_id, in
  // local_.track_ids for local, and in local_kinds_ for the event handler. The track is passed by
  // reference and used again after the wait, so the caller must keep it alive until the task
  // finishes.
  plat::rt::Task<tl::expected<void, RoomError>> publish(const std::shared_ptr<LocalTrack>& track,
                                                       const PublishOptions& options) override {
    auto* t = dynamic_cast<LibraryTrack*>(track.get());
    if (!lib_ || t == nullptr) co_return tl::unexpected(RoomError::publish);
    Pending pending = expect(*lib_);
    room::Request request;
    auto* p = request.mutable_publish_track();
    p->set_local_participant_handle(local_handle_);
    p->set_track_handle(t->handle());
    p->set_request_async_id(pending.id);
    auto* o = p->mutable_options();
    o->set_source(to_library(options.source));
    o->set_simulcast(options.simulcast);
    // A given frame rate selects video settings whatever the source is: a screen share with 15 is
    // sent with 15. A camera or screen share without one gets 30. What remains, such as a
    // microphone, has its bitrate set as an audio encoding, with no frame rate.
    if (options.max_framerate) {
      o->mutable_video_encoding()->set_max_bitrate(options.max_bitrate);
      o->mutable_video_encoding()->set_max_framerate(*options.max_framerate);
    } else if (options.source == TrackSource::camera || options.source == TrackSource::screen_share) {
      o->mutable_video_encoding()->set_max_bitrate(options.max_bitrate);
      o->mutable_video_encoding()->set_max_framerate(30);
    } else {
      o->mutable_audio_encoding()->set_max_bitrate(options.max_bitrate);
    }
    room::Response response;
    if (!ask(*lib_, request, response, pending)) co_return tl::unexpected(RoomError::publish);
    auto answer = co_await pending.answer;
    if (!answer || !answer->event().publish_track().has_publication()) co_return tl::unexpected(RoomError::publish);
    // The publication's handle goes with the answer: the room follows its
    // own tracks by their sid.
    const auto& info = answer->event().publish_track().publication().info();
    t->set_sid(info.sid());
    // Taken only after the last co_await. A std::mutex must be unlocked by the thread that locked
    // it, and a coroutine may resume on another one, so lock_ must not be held across a wait.
    std::lock_guard guard(lock_);
    local_.track_ids.push_back(info.sid());
    local_kinds_[info.sid()] = {kind_of(info.kind()), source_of(info.source())};
    co_return tl::expected<void, RoomError>{};
  }

  // Takes the sid off the local list once the answer has come, or straight away if the library
  // refuses the request. The string is used after the wait, so it must outlive the task.
  plat::rt::Task<void> unpublish(const std::string& track_id) override {
    if (!lib_ || track_id.empty()) co_return;
    Pending pending = expect(*lib_);
    room::Request request;
    auto* u = request.mutable_unpublish_track();
    u->set_local_participant_handle(local_handle_);
    u->set_track_sid(track_id);
    u->set_stop_on_unpublish(false);
    u->set_request_async_id(pending.id);
    room::Response response;
    if (ask(*lib_, request, response, pending)) (void)co_await pending.answer;
    std::lock_guard guard(lock_);
    std::erase(local_.track_ids, track_id);
  }

  // Opens a stream of received samples in the given rate and channel count. Returns null when the
  // person, the publication or its track is unknown. Frames are copied on the library's side into
  // a channel that the returned stream reads.
  std::unique_ptr<AudioStream> audio_stream(const std::string& identity, const std::string& track_id,
                                            std::uint32_t rate, std::uint16_t channels) override {
    std::uint64_t track = track_handle(identity, track_id);
    if (track == 0) return nullptr;
    room::Request request;
    auto* n = request.mutable_new_audio_stream();
    n->set_track_handle(track);
    n->set_type(0);
    n->set_sample_rate(rate);
    n->set_num_channels(channels);
    room::Response response;
    if (!lib_->request(request, response)) return nullptr;
    std::uint64_t handle = response.new_audio_stream().stream().handle().id();
    auto [tx, rx] = plat::rt::channel<std::vector<std::int16_t>>(16);
    // The handler and the channel's end share one optional: resetting it destroys the sender,
    // which ends the stream for the reader. Later events see it empty and send nothing.
    auto sender = std::make_shared<std::optional<plat::rt::Sender<std::vector<std::int16_t>>>>(std::move(tx));
    Library* lib = lib_;
    lib_->on_handle(handle, [sender, lib](const room::Event& e) {
      const auto& ev = e.audio_stream_event();
      if (ev.has_frame_received()) {
        const auto& frame = ev.frame_received().frame();
        const auto& info = frame.info();
        auto* data = reinterpret_cast<const std::int16_t*>(info.data_ptr());
        // The total over all channels: 480 samples per channel in 2 channels make 960 values to
        // copy. The cast comes first so that the product is computed in size_t.
        std::size_t n = std::size_t(info.samples_per_channel()) * info.num_channels();
        if (*sender && data != nullptr) (void)(**sender).try_send(std::vector<std::int16_t>(data, data + n));
        // The samples belong to the frame's handle, so they are copied into a vector above before
        // it is dropped. It is dropped for each frame received, even when the copy could not be
        // sent, or unread frames would pile up in the library.
        lib->drop_handle(frame.handle().id());
      } else {
        sender->reset();  // the stream ended
      }
    });
    return std::make_unique<LibraryStream<std::vector<std::int16_t>, AudioStream>>(*lib_, handle, std::move(rx));
  }

  std::unique_ptr<VideoStream> video_stream(const std::string& identity, const std::string& track_id) override {
    return open_video(track_handle(identity, track_id));
  }

  // Shows the user their own picture by opening a stream on the local track's handle, with the
  // same code as for remote tracks. A track of another implementation gives null.
  std::unique_ptr<VideoStream> local_video_stream(std::shared_ptr<LocalTrack> track) override {
    auto* t = dynamic_cast<LibraryTrack*>(track.get());
    return t ? open_video(t->handle()) : nullptr;
  }

  // Asks the library for its session statistics and reduces them to the three kinds of entry used
  // here. No library, no joined room, a refused request and an answer without a result all give an
  // empty list, not an error.
  plat::rt::Task<std::vector<StatsEntry>> stats() override {
    std::vector<StatsEntry> out;
    if (!lib_ || room_ == 0) co_return out;
    Pending pending = expect(*lib_);
    room::Request request;
    request.mutable_get_session_stats()->set_room_handle(room_);
    request.mutable_get_session_stats()->set_request_async_id(pending.id);
    room::Response response;
    if (!ask(*lib_, request, response, pending)) co_return out;
    auto answer = co_await pending.answer;
    if (!answer || !answer->event().get_session_stats().has_result()) co_return out;
    const auto& result = answer->event().get_session_stats().result();
    // Publisher entries come first, then subscriber ones, in one flat list with no mark of which
    // side they came from. Kinds other than the three below are skipped, and fields a kind does
    // not set keep their defaults.
    for (const auto* list : {&result.publisher_stats(), &result.subscriber_stats()}) {
      for (const auto& s : *list) {
        StatsEntry e;
        if (s.has_inbound_rtp()) {
          e.type = StatsEntry::Type::inbound_rtp;
          e.id = s.inbound_rtp().rtc().id();
          e.kind = s.inbound_rtp().stream().kind();
          e.packets_received = s.inbound_rtp().received().packets_received();
          e.packets_lost = s.inbound_rtp().received().packets_lost();
          e.jitter = s.inbound_rtp().received().jitter();
        } else if (s.has_candidate_pair()) {
          const auto& p = s.candidate_pair().candidate_pair();
          e.type = StatsEntry::Type::candidate_pair;
          e.id = s.candidate_pair().rtc().id();
          e.nominated = p.nominated();
          e.state = p.state() == 4 ? "succeeded" : "other";
          e.current_round_trip_time = p.current_round_trip_time();
          e.bytes_sent = p.bytes_sent();
          e.bytes_received = p.bytes_received();
          e.local_candidate_id = p.local_candidate_id();
        } else if (s.has_local_candidate()) {
          e.type = StatsEntry::Type::local_candidate;
          e.id = s.local_candidate().rtc().id();
          e.candidate_type = s.local_candidate().candidate().candidate_type() == 3 ? "relay" : "other";
        } else {
          continue;
        }
        out.push_back(std::move(e));
      }
    }
    co_return out;
  }

  // Leaves the room and ends the event channel. Handles are kept until the destructor, so calls
  // that still look up people and tracks find them. Does nothing when not joined or already
  // closed.
  plat::rt::Task<void> close() override {
    if (!lib_ || room_ == 0 || closed_) co_return;
    // Set before the wait, so a second call made meanwhile returns at once and does not send
    // another disconnect. It also tells the destructor that leaving has been asked for.
    closed_ = true;
    Pending pending = expect(*lib_);
    room::Request request;
    request.mutable_disconnect()->set_room_handle(room_);
    request.mutable_disconnect()->set_request_async_id(pending.id);
    room::Response response;
    if (ask(*lib_, request, response, pending)) (void)co_await pending.answer;
    std::lock_guard guard(lock_);
    // Done after the answer, so events arriving while the room disconnects still reach the reader.
    // From here emit_locked finds no sender and does nothing.
    events_tx_.reset();
  }

 private:
  // Shared by remote and local video. Track 0, meaning no such track, gives null. The handler
  // turns each library picture into an I420Frame of its own and passes it through a short channel.
  std::unique_ptr<VideoStream> open_video(std::uint64_t track) {
    if (track == 0 || !lib_) return nullptr;
    room::Request request;
    auto* n = request.mutable_new_video_stream();
    n->set_track_handle(track);
    n->set_type(0);
    n->set_format(room::I420);
    // The handler below copies the planes whole and keeps no stride in the frame, so the rows have
    // to arrive packed.
    n->set_normalize_stride(true);
    room::Response response;
    if (!lib_->request(request, response)) return nullptr;
    std::uint64_t handle = response.new_video_stream().stream().handle().id();
    // Only two pictures may wait. The result of try_send is ignored, so the library's thread is
    // not held up by a slow reader, and a picture that does not fit is let go.
    auto [tx, rx] = plat::rt::channel<VideoFrame>(2);
    auto sender = std::make_shared<std::optional<plat::rt::Sender<VideoFrame>>>(std::move(tx));
    Library* lib = lib_;
    // Pictures in use at once: the one filled here, the channel's two, the
    // one waiting in the frame store and the one being converted.
    auto pictures = std::make_shared<PicturePool>(5);
    lib_->on_handle(handle, [sender, lib, pictures](const room::Event& e) {
      const auto& ev = e.video_stream_event();
      if (!ev.has_frame_received()) {
        sender->reset();
        return;
      }
      const auto& buffer = ev.frame_received().buffer();
      const auto& info = buffer.info();
      // A picture in another format or with a different number of planes is skipped, since the
      // copies below read exactly components 0, 1 and 2. Its handle is still dropped at the end of
      // the handler.
      if (*sender && info.type() == room::I420 && info.components_size() == 3) {
        std::shared_ptr<I420Frame> frame = pictures->take();
        frame->width = info.width();
        frame->height = info.height();
        // Copies out of the library's memory, which is valid only until the handle is dropped.
        // assign reuses the vector's storage when it is large enough, which is what makes pooled
        // frames worthwhile. A null plane clears the vector, so no bytes from an earlier picture
        // remain.
        auto copy = [](const room::VideoBufferInfo::ComponentInfo& c, std::vector<std::uint8_t>& to) {
          auto* p = reinterpret_cast<const std::uint8_t*>(c.data_ptr());
          if (p != nullptr) {
            to.assign(p, p + c.size());
          } else {
            to.clear();
          }
        };
        copy(info.components(0), frame->y);
        copy(info.components(1), frame->u);
        copy(info.components(2), frame->v);
        // The library counts quarter turns and VideoFrame gets degrees: 1 becomes 90 and 3 becomes
        // 270.
        int rotation = ev.frame_received().rotation() * 90;
        (void)(**sender).try_send(VideoFrame{rotation, std::move(frame)});
      }
      lib->drop_handle(buffer.handle().id());
    });
    return std::make_unique<LibraryStream<VideoFrame, VideoStream>>(*lib_, handle, std::move(rx));
  }

  // Adds a person or refreshes one already known. On a repeat the place in order_ and the
  // publications stay, while the handle, name and attributes are replaced.
  void add_person_locked(const room::OwnedParticipant& p) {
    const std::string& identity = p.info().identity();
    auto [it, fresh] = people_.try_emplace(identity);
    if (fresh) order_.push_back(identity);
    replace_handle_locked(it->second.handle, p.handle().id());
    it->second.name = p.info().name();
    it->second.attributes = {p.info().attributes().begin(), p.info().attributes().end()};
  }

  // Adds a publication or refreshes one already known, taking over its handle. When the owner is
  // unknown there is nowhere to store that handle, so it is dropped at once.
  void add_publication_locked(const std::string& identity, const room::OwnedTrackPublication& pub) {
    auto person = people_.find(identity);
    if (person == people_.end()) {
      lib_->drop_handle(pub.handle().id());
      return;
    }
    const auto& info = pub.info();
    auto [it, fresh] = person->second.publications.try_emplace(info.sid());
    if (fresh) person->second.order.push_back(info.sid());
    replace_handle_locked(it->second.handle, pub.handle().id());
    // The new value is built in full before it is assigned, so it can read the old subscribed flag
    // and carry it over. The library's publication info is not asked for it. has_track is derived
    // from the track handle and so agrees with it.
    it->second.info = PublicationInfo{info.sid(), kind_of(info.kind()), source_of(info.source()), info.muted(),
                                      it->second.info.subscribed, it->second.track_handle != 0};
  }

  // The pointer leads into the maps and is good only while the lock is held. Code that lets go of
  // the lock must look the publication up again.
  RemotePublication* find_locked(const std::string& identity, const std::string& sid) {
    auto person = people_.find(identity);
    if (person == people_.end()) return nullptr;
    auto pub = person->second.publications.find(sid);
    return pub == person->second.publications.end() ? nullptr : &pub->second;
  }

  // Returns a copy of the number so the caller can make its request without holding the lock. It
  // locks by itself, so it must not be called from a _locked method or from on_room_event.
  std::uint64_t publication_handle(const std::string& identity, const std::string& sid) {
    std::lock_guard guard(lock_);
    auto* pub = find_locked(identity, sid);
    return pub ? pub->handle : 0;
  }

  // Returns 0 both for an unknown publication and for a known one that has no track at the moment.
  // Callers treat the two alike and do nothing.
  std::uint64_t track_handle(const std::string& identity, const std::string& sid) {
    std::lock_guard guard(lock_);
    auto* pub = find_locked(identity, sid);
    return pub ? pub->track_handle : 0;
  }

  // A handle the library gives again for what the room knows already: the
  // one it held before is dropped.
  void replace_handle_locked(std::uint64_t& held, std::uint64_t fresh) {
    // Getting the same handle again must change nothing, as dropping it would lose the one still
    // in use. With 7 held and 9 given, 7 is dropped and 9 is held.
    if (held == fresh) return;
    lib_->drop_handle(held);
    held = lib_->keep_handle(fresh);
  }

  // Gives up a person's handles, from tracks to publications to the person. The numbers are not
  // reset, so the caller must remove the entry right after, or they would be dropped a second
  // time.
  void drop_person_locked(RemotePerson& p) {
    for (auto& [sid, pub] : p.publications) {
      lib_->drop_handle(pub.track_handle);
      lib_->drop_handle(pub.handle);
    }
    lib_->drop_handle(p.handle);
  }

  // Called by the destructor of a closed room. The room's own handle goes last, after those of
  // everyone in it.
  void drop_all() {
    std::lock_guard guard(lock_);
    for (auto& [identity, p] : people_) drop_person_locked(p);
    people_.clear();
    order_.clear();
    lib_->drop_handle(local_handle_);
    lib_->drop_handle(room_);
  }

  // Sending does not wait, because callers hold lock_ on the library's thread. An event that
  // cannot be sent is not tried again, but the picture was updated before it, so local and remotes
  // still show the change.
  void emit_locked(RoomEvent event) {
    if (events_tx_) (void)events_tx_->try_send(std::move(event));
  }

  // On the library's thread.
  void on_room_event(const room::RoomEvent& e) {
    // Held for the whole event, so readers see each change complete. std::mutex cannot be locked
    // twice by one thread, so the cases below may use only helpers that do not lock, such as
    // find_locked. Handles in an event must be stored or dropped by its case, as nothing releases
    // the event afterwards. Changes that need no event type of their own are announced as Other, a
    // hint to read the picture again.
    std::lock_guard guard(lock_);
    using R = room::RoomEvent;
    switch (e.message_case()) {
      case R::kParticipantConnected:
        add_person_locked(e.participant_connected().info());
        emit_locked(room_event::Other{});
        break;
      case R::kParticipantDisconnected: {
        // Refers to the string inside the event and not to the map's key, so it is still valid for
        // order_ after the entry is erased.
        const std::string& identity = e.participant_disconnected().participant_identity();
        if (auto it = people_.find(identity); it != people_.end()) {
          drop_person_locked(it->second);
          people_.erase(it);
          std::erase(order_, identity);
        }
        emit_locked(room_event::Other{});
        break;
      }
      case R::kLocalTrackPublished: {
        const std::string& sid = e.local_track_published().track_sid();
        // The event brings only a sid, so kind and source come from what publish recorded. A sid
        // not recorded there is announced as Other.
        auto known = local_kinds_.find(sid);
        if (known == local_kinds_.end()) {
          emit_locked(room_event::Other{});
        } else {
          emit_locked(room_event::LocalTrackPublished{sid, known->second.first, known->second.second});
        }
        break;
      }
      case R::kTrackPublished:
        add_publication_locked(e.track_published().participant_identity(), e.track_published().publication());
        emit_locked(room_event::Other{});
        break;
      // Both handles go before the entry is erased, and the sid leaves the map and the order
      // together. An unknown person or publication changes nothing, but Other is still sent.
      case R::kTrackUnpublished: {
        const auto& u = e.track_unpublished();
        if (auto person = people_.find(u.participant_identity()); person != people_.end()) {
          auto& pubs = person->second.publications;
          if (auto pub = pubs.find(u.publication_sid()); pub != pubs.end()) {
            lib_->drop_handle(pub->second.track_handle);
            lib_->drop_handle(pub->second.handle);
            pubs.erase(pub);
            std::erase(person->second.order, u.publication_sid());
          }
        }
        emit_locked(room_event::Other{});
        break;
      }
      // Stores the track's handle, which from now on lets audio_stream, video_stream and
      // set_audio_enabled find the track. For an unknown publication the handle is dropped and no
      // event is sent. The at lookup for the name cannot fail, since find_locked has just found
      // that person.
      case R::kTrackSubscribed: {
        const auto& s = e.track_subscribed();
        const std::string& sid = s.track().info().sid();
        if (auto* pub = find_locked(s.participant_identity(), sid)) {
          replace_handle_locked(pub->track_handle, s.track().handle().id());
          pub->info.has_track = true;
          pub->info.subscribed = true;
          std::string name = people_.at(s.participant_identity()).name;
          emit_locked(room_event::TrackSubscribed{s.participant_identity(), name, sid, pub->info.kind, pub->info.source});
        } else {
          lib_->drop_handle(s.track().handle().id());
        }
        break;
      }
      case R::kTrackUnsubscribed: {
        const auto& u = e.track_unsubscribed();
        if (auto* pub = find_locked(u.participant_identity(), u.track_sid())) {
          // The library keeps an unsubscribed track, and all it holds, until
          // its handle is dropped.
          lib_->drop_handle(pub->track_handle);
          // Back to 0, so that later lookups report no track and the handle just dropped is not
          // dropped again when the publication or the person goes.
          pub->track_handle = 0;
          pub->info.has_track = false;
          // Whatever asked it off, it is off now: the next pass over the
          // publications asks again if it is wanted.
          pub->info.subscribed = false;
        }
        emit_locked(room_event::TrackUnsubscribed{u.participant_identity(), u.track_sid()});
        break;
      }
      case R::kTrackSubscriptionFailed: {
        // The server would not give us the track: it counts as not subscribed,
        // and the event makes whoever follows the room ask again.
        const auto& f = e.track_subscription_failed();
        spdlog::warn("subscribing to a track failed: {}", room_library::redacted(f.error()));
        if (auto* pub = find_locked(f.participant_identity(), f.track_sid())) pub->info.subscribed = false;
        emit_locked(room_event::Other{});
        break;
      }
      case R::kTrackMuted:
      case R::kTrackUnmuted: {
        // The two messages differ in type only by name and carry the same fields, so one path
        // serves both, and the message case decides the new value.
        const auto& m = e.message_case() == R::kTrackMuted ? e.track_muted() : e.track_unmuted();
        if (auto* pub = find_locked(m.participant_identity(), m.track_sid())) {
          pub->info.muted = e.message_case() == R::kTrackMuted;
        }
        emit_locked(room_event::Other{});
        break;
      }
      case R::kActiveSpeakersChanged:
        // The event carries the whole set of speakers, so it replaces the old one. Anyone missing
        // from it has stopped speaking.
        speaking_ = {e.active_speakers_changed().participant_identities().begin(),
                     e.active_speakers_changed().participant_identities().end()};
        emit_locked(room_event::Other{});
        break;
      case R::kParticipantNameChanged:
        if (auto it = people_.find(e.participant_name_changed().participant_identity()); it != people_.end()) {
          it->second.name = e.participant_name_changed().name();
        }
        emit_locked(room_event::Other{});
        break;
      case R::kParticipantAttributesChanged:
        if (auto it = people_.find(e.participant_attributes_changed().participant_identity()); it != people_.end()) {
          // The event's list replaces all attributes, so the old ones are cleared first. Otherwise
          // a removed attribute would stay.
          it->second.attributes.clear();
          for (const auto& a : e.participant_attributes_changed().attributes()) {
            it->second.attributes[a.key()] = a.value();
          }
        }
        emit_locked(room_event::Other{});
        break;
      case R::kDisconnected: emit_locked(room_event::Disconnected{}); break;
      case R::kReconnecting: emit_locked(room_event::Reconnecting{}); break;
      case R::kReconnected: emit_locked(room_event::Reconnected{}); break;
      // Destroying the sender ends the channel for whoever took the receiver. Events after this
      // one still update the picture but are no longer announced.
      case R::kEos: events_tx_.reset(); break;
      default: break;
    }
  }

  // Null until connect has found the library. Methods that can be called earlier check it, or rely
  // on a zero handle, since no person or track can be known before it is set.
  Library* lib_ = nullptr;
  // Guards local_, local_kinds_, people_, order_, speaking_ and events_tx_, which the library's
  // thread and the callers both use.
  std::mutex lock_;
  std::uint64_t room_ = 0;
  std::uint64_t local_handle_ = 0;
  LocalParticipantInfo local_;
  // Kind and source of our own tracks by sid, written by publish and read when the library
  // announces a local track.
  std::map<std::string, std::pair<TrackKind, TrackSource>> local_kinds_;
  std::map<std::string, RemotePerson> people_;
  // Holds the same identities as the keys of people_, in order of arrival. The map alone would
  // list them alphabetically.
  std::vector<std::string> order_;
  std::set<std::string> speaking_;
  std::map<const LocalTrack*, std::shared_ptr<void>> keep_;  // a track's source lives with the room
  std::optional<plat::rt::Sender<RoomEvent>> events_tx_;
  std::optional<plat::rt::Receiver<RoomEvent>> events_rx_;
  bool closed_ = false;
};

}  // namespace

// make_shared is required and not just convenient: weak_from_this in connect gives an empty
// pointer for a room not owned by a shared_ptr, and each event would then be released unread.
std::shared_ptr<MediaRoom> room_library::new_room() { return std::make_shared<LibraryRoom>(); }

}  // namespace tegul::calls
