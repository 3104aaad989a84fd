// Device events and the capture of what other programs play, on the sound
// server host. Answers to queries started from events may arrive after their
// owner is gone; they reach the owner's state through a weak reference.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <span>

#include "audio/pulse_detail.hpp"
#include "audio/ring.hpp"

namespace plat::audio::pulse {

namespace {

// Everything of an application capture that the loop thread touches; all
// of it under the loop lock.
class AppCaptureState : public std::enable_shared_from_this<AppCaptureState> {
public:
    // 480 frames last 10 ms at 48000 Hz. With 2 channels, mix_ and block_ then hold 960 samples
    // each.
    static constexpr std::size_t chunk_frames = 480;

    AppCaptureState(Loop &loop, ProcessFilter filter, StreamConfig config, InputCallback on_input,
                    ErrorCallback on_error)
        : loop_(loop), filter_(filter), config_(config), on_input_(std::move(on_input)),
          on_error_(std::move(on_error)), mix_(chunk_frames * config.channels), block_(chunk_frames * config.channels) {}

    // Kept apart from the constructor because weak_from_this works only once a shared_ptr owns the
    // object. On false, the listener and some streams may already exist, so the caller runs
    // close_all_locked.
    bool open_locked() {
        ctx_ = loop_.context_locked();
        if (ctx_ == nullptr) {
            return false;
        }
        std::weak_ptr<AppCaptureState> weak = weak_from_this();
        // Registered before the list is asked for, so a program that appears during the wait is
        // not missed. One seen twice does no harm: consider_locked leaves a known index on the
        // same sink alone.
        listener_ = loop_.add_listener([weak](pa_subscription_event_type_t type, uint32_t index) {
            auto self = weak.lock();
            if (!self || (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
                return;
            }
            if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
                self->forget_locked(index);
            } else {
                self->query_locked(index);
            }
        });
        // The answer carries a weak reference on the heap, so it does not keep the capture alive.
        // on_sink_input deletes it on the closing call.
        auto *token = new std::weak_ptr<AppCaptureState>(weak);
        // Programs already playing get their streams during this wait, through on_sink_input and
        // consider_locked; its closing call signals the loop to end the wait.
        return loop_.wait_locked(pa().context_get_sink_input_info_list(ctx_, &AppCaptureState::on_sink_input, token));
    }

    // Streams made before the start wait corked. The server takes a cork
    // only for a ready stream: one still connecting starts once it is ready
    // (on_state), else a program already playing would never be heard.
    void start_locked() {
        // From here consider_locked opens new streams uncorked, and on_state uncorks those that
        // were still connecting.
        started_ = true;
        for (auto &entry : sources_) {
            if (pa().stream_get_state(entry.second.stream) == PA_STREAM_READY) {
                uncork(entry.second.stream);
            }
        }
    }

    bool alive_locked() const { return ctx_ != nullptr && pa().context_get_state(ctx_) == PA_CONTEXT_READY; }

    // The listener goes first, so no event opens a stream while the others close. A second call
    // finds nothing left to do.
    void close_all_locked() {
        if (listener_ != 0) {
            loop_.remove_listener(listener_);
            listener_ = 0;
        }
        for (auto &entry : sources_) {
            close_locked(entry.second);
        }
        sources_.clear();
    }

private:
    // One recorded program: its stream, the sink it played on when the stream was opened, and both
    // ends of its ring. on_read fills `in` and mix_ready empties `out`.
    struct Source {
        pa_stream *stream = nullptr;
        std::uint32_t sink = PA_INVALID_INDEX;
        RingProducer<std::int16_t> in;
        RingConsumer<std::int16_t> out;
    };

    // Asks about one program without waiting, since it runs in a listener on the loop thread,
    // which must stay free to receive the answer.
    void query_locked(std::uint32_t index) {
        auto *token = new std::weak_ptr<AppCaptureState>(weak_from_this());
        if (pa_operation *op = pa().context_get_sink_input_info(ctx_, index, &AppCaptureState::on_sink_input, token)) {
            pa().operation_unref(op); // answered later on the loop thread
        } else {
            // With no operation the callback never runs, so the token is freed here.
            delete token;
        }
    }

    static void on_sink_input(pa_context *, const pa_sink_input_info *info, int eol, void *data) {
        auto *token = static_cast<std::weak_ptr<AppCaptureState> *>(data);
        auto self = token->lock();
        // The server's answer ends with one call whose eol is nonzero, also on an error, and that
        // call has no info to read.
        if (eol != 0) {
            if (self) {
                self->loop_.signal();
            }
            delete token;
            return;
        }
        if (self && info != nullptr) {
            self->consider_locked(*info);
        }
    }

    // Decides whether a program is recorded, for the first listing and for later events alike, and
    // opens, reopens or closes its stream to match.
    void consider_locked(const pa_sink_input_info &info) {
        const char *pid_text = pa().proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
        // A program that gives no process id counts as 0 and so as outside the tree: an including
        // filter skips it, an excluding one records it.
        std::int64_t pid = pid_text ? std::atoll(pid_text) : 0;
        bool in_tree = pid > 0 && in_process_tree(pid, filter_.pid);
        bool wanted = filter_.include ? in_tree : !in_tree;
        auto it = sources_.find(info.index);
        // A stream stays tied to the sink it was opened on. After a move from sink 1 to sink 2 the
        // old stream closes here, and the code below opens a new one.
        if (it != sources_.end() && (!wanted || it->second.sink != info.sink)) {
            close_locked(it->second); // moved to another output, or no longer wanted
            sources_.erase(it);
            it = sources_.end();
        }
        if (!wanted || it != sources_.end()) {
            return;
        }
        // Every stream asks for the capture's own rate and channels and the server converts, so
        // mix_ready can add samples position by position.
        pa_sample_spec spec{PA_SAMPLE_S16LE, config_.sample_rate, static_cast<uint8_t>(config_.channels)};
        pa_stream *stream = pa().stream_new(ctx_, "Som da tela", &spec, nullptr);
        if (stream == nullptr) {
            return;
        }
        // Limits the recording to this one program instead of all that its sink plays. It has to
        // be set before the stream connects.
        pa().stream_set_monitor_stream(stream, info.index);
        // Room for 200 ms: at 48000 Hz and 2 channels, 48000 / 5 * 2 = 19200 samples, or 20 mixed
        // blocks.
        auto [in, out] = make_ring<std::int16_t>(config_.sample_rate / 5 * config_.channels);
        Source &source = sources_[info.index];
        source = Source{stream, info.sink, std::move(in), std::move(out)};
        // The callbacks hold a plain pointer to this object. close_locked clears them, so each
        // stream must be closed before the state is destroyed.
        pa().stream_set_read_callback(stream, &AppCaptureState::on_read, this);
        pa().stream_set_state_callback(stream, &AppCaptureState::on_state, this);
        pa_buffer_attr attr = low_latency(spec, false);
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                    (started_ ? 0 : PA_STREAM_START_CORKED));
        // With no source named, the server records the monitor of the
        // program's own output.
        if (pa().stream_connect_record(stream, nullptr, &attr, flags) < 0) {
            // Dropping the entry as well lets a later change event for the same program try again.
            close_locked(source);
            sources_.erase(info.index);
        }
    }

    void forget_locked(std::uint32_t index) {
        auto it = sources_.find(index);
        if (it != sources_.end()) {
            close_locked(it->second);
            sources_.erase(it);
        }
    }

    // Callbacks are cleared before the disconnect, which would otherwise report a state change to
    // on_state. The null stream makes a repeated call do nothing.
    static void close_locked(Source &source) {
        if (source.stream != nullptr) {
            pa().stream_set_read_callback(source.stream, nullptr, nullptr);
            pa().stream_set_state_callback(source.stream, nullptr, nullptr);
            pa().stream_disconnect(source.stream);
            pa().stream_unref(source.stream);
            source.stream = nullptr;
        }
    }

    static void uncork(pa_stream *s) {
        if (pa_operation *op = pa().stream_cork(s, 0, nullptr, nullptr)) {
            pa().operation_unref(op);
        }
    }

    static void on_state(pa_stream *s, void *data) {
        auto *self = static_cast<AppCaptureState *>(data);
        const pa_stream_state_t state = pa().stream_get_state(s);
        if (state == PA_STREAM_READY && self->started_ && pa().stream_is_corked(s) == 1) {
            uncork(s);
        }
        // A program that stops playing ends its own stream; only a server that
        // went away ends the capture.
        if (state == PA_STREAM_FAILED && !self->alive_locked() && !self->failed_.exchange(true) && self->on_error_) {
            // A lost server fails every open stream; with three programs recorded, failed_ lets
            // only the first of the three calls report it. Runs on the loop thread with the lock
            // held.
            self->on_error_();
        }
    }

    static void on_read(pa_stream *s, size_t, void *data) {
        auto *self = static_cast<AppCaptureState *>(data);
        Source *source = nullptr;
        // The callback gets only the shared state, so the program is found by its stream.
        for (auto &entry : self->sources_) {
            if (entry.second.stream == s) {
                source = &entry.second;
            }
        }
        while (pa().stream_readable_size(s) > 0) {
            const void *buffer = nullptr;
            size_t n = 0;
            // A size of 0 means there is nothing to read, and then there is nothing to drop
            // either.
            if (pa().stream_peek(s, &buffer, &n) < 0 || n == 0) {
                break;
            }
            // A null buffer with a size is a hole in the recording: nothing is pushed, but it must
            // still be dropped below or the next peek returns it again.
            if (buffer != nullptr && source != nullptr) {
                // The size is in bytes and a sample takes two: 1920 bytes are 960 samples.
                source->in.push(std::span(static_cast<const std::int16_t *>(buffer), n / 2));
            }
            pa().stream_drop(s);
        }
        self->mix_ready();
    }

    // Every full 10 ms in any program's ring makes one mixed block; programs
    // with less give what they have.
    void mix_ready() {
        // Counted in samples of all channels, not frames.
        const std::size_t want = block_.size();
        for (;;) {
            bool full = false;
            for (auto &entry : sources_) {
                full = full || entry.second.out.available() >= want;
            }
            // Less than a block in every ring stays there until more arrives.
            if (!full) {
                return;
            }
            std::fill(mix_.begin(), mix_.end(), 0);
            for (auto &entry : sources_) {
                // block_ is scratch space here and the output below. Only the `got` samples just
                // read are added: if one ring gives 960 and another 300, positions from 300 on
                // hold the first program alone.
                std::size_t got = entry.second.out.pop(std::span(block_));
                for (std::size_t i = 0; i < got; ++i) {
                    mix_[i] += block_[i];
                }
            }
            for (std::size_t i = 0; i < want; ++i) {
                // The sums are ints, so loud programs do not wrap around: 30000 + 10000 = 40000
                // becomes 32767.
                block_[i] = static_cast<std::int16_t>(std::clamp(mix_[i], -32768, 32767));
            }
            // The callback runs on the loop thread under its lock, and the block is overwritten in
            // the next round.
            on_input_(InputBlock{block_.data(), want, SampleFormat::i16});
        }
    }

    Loop &loop_;
    ProcessFilter filter_;
    StreamConfig config_;
    InputCallback on_input_;
    ErrorCallback on_error_;
    pa_context *ctx_ = nullptr;
    int listener_ = 0;
    bool started_ = false;
    // Keyed by the server's sink input index; holds only programs the filter wants.
    std::map<std::uint32_t, Source> sources_;
    std::vector<int> mix_;
    std::vector<std::int16_t> block_;
    std::atomic<bool> failed_{false};
};

// The caller's handle. It owns the state, which listeners and pending answers reach only weakly,
// and holds the connection open for as long as it lives.
class AppCapture final : public Stream {
public:
    // With the loop locked.
    AppCapture(std::shared_ptr<Loop> loop, std::shared_ptr<AppCaptureState> state)
        : loop_(std::move(loop)), state_(std::move(state)) {
        loop_->hold_locked();
    }
    ~AppCapture() override {
        // Released at the end of the body, before loop_ itself is let go.
        Lock lock(*loop_);
        state_->close_all_locked();
        state_.reset(); // answers still on their way find nothing
        loop_->let_go_locked();
    }

    tl::expected<void, Error> start() override {
        Lock lock(*loop_);
        // The connection may have been lost since the capture was built; this object does not
        // reconnect.
        if (!state_->alive_locked()) {
            return tl::unexpected(Error::start);
        }
        state_->start_locked();
        return {};
    }

    tl::expected<std::string, Error> device_id() const override { return id_text("programas"); }

private:
    std::shared_ptr<Loop> loop_;
    std::shared_ptr<AppCaptureState> state_;
};

struct WatchState {
    std::function<void(const DeviceEvent &)> on_event;
    pa_context *ctx = nullptr;
    // Needed for removals: a device that is gone can no longer be asked its name. Monitor sources
    // are left out.
    std::map<std::pair<Direction, std::uint32_t>, std::string> known; // names of present devices
};

// Travels with one device query and is deleted by the closing call, or at once when the query
// cannot be sent.
struct WatchQuery {
    std::weak_ptr<WatchState> state;
    DeviceEvent::Kind kind;
};

// Shared by sinks and sources. A device that vanishes before the answer brings only the closing
// call, so nothing is announced for it.
template <typename Info>
void on_device_info(const Info *info, int eol, void *data, Direction direction, bool monitor) {
    auto *query = static_cast<WatchQuery *>(data);
    if (eol != 0) {
        delete query;
        return;
    }
    auto state = query->state.lock();
    if (state && info != nullptr && !monitor) {
        state->known[{direction, info->index}] = info->name;
        state->on_event(DeviceEvent{query->kind, direction, id_text(info->name)});
    }
}

void on_server_event(const std::shared_ptr<WatchState> &state, pa_subscription_event_type_t type, uint32_t index) {
    auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        // The server's event does not say which default changed, so output is a fixed value here
        // and listeners should check both directions.
        state->on_event(DeviceEvent{DeviceEvent::Kind::defaults_changed, Direction::output, ""});
        return;
    }
    if (facility != PA_SUBSCRIPTION_EVENT_SINK && facility != PA_SUBSCRIPTION_EVENT_SOURCE) {
        return;
    }
    Direction direction = facility == PA_SUBSCRIPTION_EVENT_SINK ? Direction::output : Direction::input;
    if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
        auto it = state->known.find({direction, index});
        // An index not in `known`, such as a monitor's, is removed without an event.
        if (it != state->known.end()) {
            // The event is sent before the erase because its id is made from the stored name.
            state->on_event(DeviceEvent{DeviceEvent::Kind::removed, direction, id_text(it->second)});
            state->known.erase(it);
        }
        return;
    }
    auto *query = new WatchQuery{state, kind == PA_SUBSCRIPTION_EVENT_NEW ? DeviceEvent::Kind::added
                                                                          : DeviceEvent::Kind::changed};
    pa_operation *op =
        direction == Direction::output
            ? pa().context_get_sink_info_by_index(
                  state->ctx, index,
                  [](pa_context *, const pa_sink_info *info, int eol, void *data) {
                      on_device_info(info, eol, data, Direction::output, false);
                  },
                  query)
            : pa().context_get_source_info_by_index(
                  state->ctx, index,
                  [](pa_context *, const pa_source_info *info, int eol, void *data) {
                      // The closing call may come without info, hence the null check before the
                      // monitor test.
                      on_device_info(info, eol, data, Direction::input,
                                     info != nullptr && info->monitor_of_sink != PA_INVALID_INDEX);
                  },
                  query);
    if (op == nullptr) {
        delete query;
    } else {
        pa().operation_unref(op);
    }
}

class PulseWatch final : public Watch {
public:
    PulseWatch(std::shared_ptr<Loop> loop, std::function<void(const DeviceEvent &)> on_event)
        : loop_(std::move(loop)), state_(std::make_shared<WatchState>()) {
        state_->on_event = std::move(on_event);
        Lock lock(*loop_);
        // Taken even when no connection can be made, so that the destructor's let_go_locked always
        // has a match.
        loop_->hold_locked();
        state_->ctx = loop_->context_locked();
        // Without a connection the watch still exists but reports nothing.
        if (state_->ctx == nullptr) {
            return;
        }
        Collected sinks{loop_.get(), {}};
        Collected sources{loop_.get(), {}};
        // Records the devices already present without announcing them, so that their later removal
        // can be named.
        loop_->wait_locked(pa().context_get_sink_info_list(state_->ctx, collect_sink, &sinks));
        loop_->wait_locked(pa().context_get_source_info_list(state_->ctx, collect_source, &sources));
        for (auto &s : sinks.items) {
            state_->known[{Direction::output, s.index}] = s.name;
        }
        for (auto &s : sources.items) {
            if (!s.monitor) {
                state_->known[{Direction::input, s.index}] = s.name;
            }
        }
        std::weak_ptr<WatchState> weak = state_;
        listener_ = loop_->add_listener([weak](pa_subscription_event_type_t type, uint32_t index) {
            if (auto state = weak.lock()) {
                on_server_event(state, type, index);
            }
        });
    }

    ~PulseWatch() override {
        Lock lock(*loop_);
        if (listener_ != 0) {
            loop_->remove_listener(listener_);
        }
        // Dropped under the lock, so answers still pending find the weak reference expired and
        // only free their query.
        state_.reset();
        loop_->let_go_locked();
    }

private:
    std::shared_ptr<Loop> loop_;
    std::shared_ptr<WatchState> state_;
    int listener_ = 0;
};

} // namespace

tl::expected<std::unique_ptr<Stream>, Error> make_app_capture(std::shared_ptr<Loop> loop, const ProcessFilter &filter,
                                                              const StreamConfig &config, InputCallback on_input,
                                                              ErrorCallback on_error) {
    // The rings and the mixer work on 16-bit samples, and zero channels would make a block of 0
    // samples, which mix_ready would count as full forever. An empty on_error is accepted.
    if (config.format != SampleFormat::i16 || config.channels == 0 || config.channels > 8 || !on_input) {
        return tl::unexpected(Error::build);
    }
    auto state = std::make_shared<AppCaptureState>(*loop, filter, config, std::move(on_input), std::move(on_error));
    Lock lock(*loop);
    if (!state->open_locked()) {
        // A listing that failed midway may leave a listener and streams behind, and they must go
        // while the loop is still locked.
        state->close_all_locked();
        return tl::unexpected(Error::build);
    }
    // Built while the lock is still held, as the AppCapture constructor needs for taking its hold
    // on the connection.
    return std::unique_ptr<Stream>(std::make_unique<AppCapture>(loop, std::move(state)));
}

std::unique_ptr<Watch> make_watch(std::shared_ptr<Loop> loop, std::function<void(const DeviceEvent &)> on_event) {
    return std::make_unique<PulseWatch>(std::move(loop), std::move(on_event));
}

} // namespace plat::audio::pulse
