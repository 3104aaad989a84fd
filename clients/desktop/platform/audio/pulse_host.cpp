// The sound server host: PulseAudio's client library on a threaded main loop
// of its own. Every request locks the loop, starts an operation and waits for
// its answer; stream callbacks run on the loop's thread.
#include <atomic>

#include "audio/pulse_detail.hpp"

namespace plat::audio {

namespace {

using namespace pulse;

// Maps a device's own sample format to the one offered to callers. Byte order is dropped, because
// to_pulse asks for little-endian and the server converts. A-law and u-law widen to i16. A format
// outside the list gives nullopt, which default_format and supported_formats turn into an error.
std::optional<SampleFormat> from_pulse(pa_sample_format_t f) {
    switch (f) {
    case PA_SAMPLE_U8: return SampleFormat::u8;
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S16BE:
    case PA_SAMPLE_ALAW:
    case PA_SAMPLE_ULAW: return SampleFormat::i16; // the server converts
    case PA_SAMPLE_S24_32LE:
    case PA_SAMPLE_S24_32BE: return SampleFormat::i24;
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
    case PA_SAMPLE_S24LE: // packed 24-bit: taken as 32-bit words, the server converts
    case PA_SAMPLE_S24BE: return SampleFormat::i32;
    case PA_SAMPLE_FLOAT32LE:
    case PA_SAMPLE_FLOAT32BE: return SampleFormat::f32;
    default: return std::nullopt;
    }
}

// The reverse choice, made for new streams. i24 means 24 bits inside a 32-bit word, so it becomes
// PA_SAMPLE_S24_32LE and not the packed PA_SAMPLE_S24LE.
std::optional<pa_sample_format_t> to_pulse(SampleFormat f) {
    switch (f) {
    case SampleFormat::u8: return PA_SAMPLE_U8;
    case SampleFormat::i16: return PA_SAMPLE_S16LE;
    case SampleFormat::i24: return PA_SAMPLE_S24_32LE;
    case SampleFormat::i32: return PA_SAMPLE_S32LE;
    case SampleFormat::f32: return PA_SAMPLE_FLOAT32LE;
    default: return std::nullopt;
    }
}

// One record or playback stream on the server; made with the loop locked.
class PulseStream final : public Stream {
public:
    // Takes over the caller's reference to `stream`; the destructor gives it back. The callbacks
    // are installed here, before build_stream connects the stream, so that no state change goes by
    // unseen.
    PulseStream(std::shared_ptr<Loop> loop, pa_stream *stream, SampleFormat format, std::uint16_t channels,
                InputCallback on_input, OutputCallback on_output, ErrorCallback on_error)
        : loop_(std::move(loop)), stream_(stream), format_(format), frame_bytes_(sample_bytes(format) * channels),
          on_input_(std::move(on_input)), on_output_(std::move(on_output)), on_error_(std::move(on_error)) {
        loop_->hold_locked();
        pa().stream_set_state_callback(stream_, &PulseStream::on_state, this);
        if (on_output_) {
            pa().stream_set_write_callback(stream_, &PulseStream::on_write, this);
        } else {
            pa().stream_set_read_callback(stream_, &PulseStream::on_read, this);
        }
    }

    // The lock keeps callbacks from running on the loop's thread during the teardown. It is
    // released at the end of this body, before the member loop_ goes. That order matters when this
    // is the last share of the Loop, whose destructor stops the thread and must not find the lock
    // held.
    ~PulseStream() override {
        Lock lock(*loop_);
        // Callbacks go first: disconnecting changes the stream's state, and on_state would
        // otherwise be called on an object being destroyed.
        pa().stream_set_state_callback(stream_, nullptr, nullptr);
        pa().stream_set_write_callback(stream_, nullptr, nullptr);
        pa().stream_set_read_callback(stream_, nullptr, nullptr);
        pa().stream_disconnect(stream_);
        pa().stream_unref(stream_);
        // Pairs with hold_locked in the constructor. The last holder to let go closes the context,
        // so this comes after the stream has been disconnected and released.
        loop_->let_go_locked();
    }

    // With the loop locked: waits until the stream is connected.
    bool wait_ready_locked() {
        auto deadline = std::chrono::steady_clock::now() + answer_wait;
        for (;;) {
            auto state = pa().stream_get_state(stream_);
            if (state == PA_STREAM_READY) {
                return true;
            }
            // An unconnected stream does not count as good either, so the connect call has to come
            // before this wait. READY is tested first: a stream that becomes ready just at the
            // deadline still succeeds.
            if (!PA_STREAM_IS_GOOD(state) || std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // Returns on any signal or after 100 ms, so the state is read again on each turn.
            loop_->timed_wait_locked(std::chrono::milliseconds(100));
        }
    }

    tl::expected<void, Error> start() override {
        Lock lock(*loop_);
        if (pa().stream_get_state(stream_) != PA_STREAM_READY) {
            return tl::unexpected(Error::start);
        }
        // Streams are connected corked, and this uncorks them. wait_locked also takes a null
        // operation and then gives false, so a refused request ends in the same error.
        if (!loop_->wait_locked(pa().stream_cork(stream_, 0, &PulseStream::on_success, loop_.get()))) {
            return tl::unexpected(Error::start);
        }
        return {};
    }

    tl::expected<std::string, Error> device_id() const override {
        Lock lock(*loop_);
        // The name is that of the device the server attached the stream to, known only once it is
        // ready. It belongs to the library, so id_text builds the answer while the lock is still
        // held.
        const char *name = pa().stream_get_state(stream_) == PA_STREAM_READY ? pa().stream_get_device_name(stream_)
                                                                            : nullptr;
        if (name == nullptr) {
            return tl::unexpected(Error::device_id);
        }
        return id_text(name);
    }

private:
    // Runs on the loop's thread and just wakes wait_locked, which then looks at the operation's
    // state.
    static void on_success(pa_stream *, int, void *loop) { static_cast<Loop *>(loop)->signal(); }

    static void on_state(pa_stream *s, void *data) {
        auto *self = static_cast<PulseStream *>(data);
        // The exchange lets one failure through, so on_error_ runs at most once per stream. It
        // runs on the loop's thread, where the loop may not be locked: the callback must not start
        // or destroy the stream itself. A failure while build_stream is still waiting is reported
        // here as well as by its returned error.
        if (pa().stream_get_state(s) == PA_STREAM_FAILED && !self->failed_.exchange(true) && self->on_error_) {
            self->on_error_();
        }
        self->loop_->signal();
    }

    static void on_write(pa_stream *s, size_t nbytes, void *data) {
        auto *self = static_cast<PulseStream *>(data);
        // The server asks for nbytes, but one buffer may cover less, so buffers are filled until
        // less than a whole frame is left. With 4-byte frames, a request for 4000 bytes and a
        // buffer of 1026, 1024 are written and 2976 remain for the next turn.
        while (nbytes >= self->frame_bytes_) {
            void *buffer = nullptr;
            size_t n = nbytes;
            if (pa().stream_begin_write(s, &buffer, &n) < 0 || buffer == nullptr) {
                return;
            }
            n -= n % self->frame_bytes_;
            if (n == 0) {
                // A buffer obtained from stream_begin_write and not written has to be handed back.
                pa().stream_cancel_write(s);
                return;
            }
            // The block counts samples, not frames: 1024 bytes of 2-byte stereo are 512 samples,
            // or 256 frames. The whole block is sent whatever the callback did, so on_output_ has
            // to fill all of it.
            self->on_output_(OutputBlock{buffer, n / sample_bytes(self->format_), self->format_});
            pa().stream_write(s, buffer, n, nullptr, 0, PA_SEEK_RELATIVE);
            // The min keeps the unsigned count from wrapping round if the buffer was larger than
            // what was still asked for.
            nbytes -= std::min(nbytes, n);
        }
    }

    static void on_read(pa_stream *s, size_t, void *data) {
        auto *self = static_cast<PulseStream *>(data);
        // One callback may stand for several queued fragments, so the queue is emptied here. An
        // error from stream_readable_size is a huge unsigned value and passes this test; the peek
        // then fails and ends the loop.
        while (pa().stream_readable_size(s) > 0) {
            const void *buffer = nullptr;
            size_t n = 0;
            // With n == 0 the queue is empty and there is nothing to drop. A hole differs: its
            // buffer is null but n is not zero, and it must still be dropped below or the queue
            // would not advance.
            if (pa().stream_peek(s, &buffer, &n) < 0 || n == 0) {
                return;
            }
            if (buffer != nullptr) { // a hole has no data
                // The samples belong to the library and are gone after stream_drop, so on_input_
                // must copy what it wants to keep.
                self->on_input_(InputBlock{buffer, n / sample_bytes(self->format_), self->format_});
            }
            pa().stream_drop(s);
        }
    }

    std::shared_ptr<Loop> loop_;
    pa_stream *stream_;
    SampleFormat format_;
    // Bytes for one sample of every channel. Must not be zero, as on_write divides by it;
    // build_stream refuses zero channels for that reason.
    std::size_t frame_bytes_;
    InputCallback on_input_;
    OutputCallback on_output_;
    ErrorCallback on_error_;
    std::atomic<bool> failed_{false};
};

class PulseHost final : public Host {
public:
    // Starts the loop but does not connect. The connection is made by the first request that calls
    // context_locked, so a host can exist before its server does.
    explicit PulseHost(std::optional<std::string> server) : loop_(std::make_shared<Loop>(std::move(server))) {}

    std::string_view name() const override { return host_name; }

    tl::expected<std::vector<Device>, Error> devices() override {
        Lock lock(*loop_);
        pa_context *ctx = loop_->context_locked();
        if (ctx == nullptr) {
            return tl::unexpected(Error::unavailable);
        }
        // These live on the stack while the loop's thread fills them. That works because
        // wait_locked does not return before the operation has ended or been cancelled, after
        // which the callback no longer runs.
        Collected sources{loop_.get(), {}};
        Collected sinks{loop_.get(), {}};
        if (!loop_->wait_locked(pa().context_get_source_info_list(ctx, collect_source, &sources)) ||
            !loop_->wait_locked(pa().context_get_sink_info_list(ctx, collect_sink, &sinks))) {
            return tl::unexpected(Error::enumeration);
        }
        std::vector<Device> out;
        for (auto &s : sources.items) {
            // A monitor source carries what a sink plays. Listed as an input, it would look like
            // one more microphone.
            if (!s.monitor) {
                out.push_back(Device{s.name, Direction::input});
            }
        }
        for (auto &s : sinks.items) {
            out.push_back(Device{s.name, Direction::output});
        }
        return out;
    }

    tl::expected<std::string, Error> device_id(const Device &device) override {
        if (device.key.empty()) {
            return tl::unexpected(Error::device_id);
        }
        return id_text(device.key);
    }

    tl::expected<std::string, Error> device_name(const Device &device) override {
        auto info = lookup(device);
        if (!info) {
            return tl::unexpected(Error::device_name);
        }
        // The description is the readable text; the server's internal name stands in when there is
        // none.
        return info->description.empty() ? info->name : info->description;
    }

    std::optional<Device> find_device(std::string_view id, Direction direction) override {
        std::string prefix = std::string(host_name) + ":";
        // The size must exceed the prefix, so an id with no name after the colon is refused before
        // any query. The id does not carry the direction: `direction` decides whether sinks or
        // sources are searched.
        if (id.size() <= prefix.size() || id.substr(0, prefix.size()) != prefix) {
            return std::nullopt;
        }
        Device device{std::string(id.substr(prefix.size())), direction};
        if (!lookup(device)) {
            return std::nullopt;
        }
        return device;
    }

    std::optional<Device> default_device(Direction direction) override {
        Lock lock(*loop_);
        pa_context *ctx = loop_->context_locked();
        if (ctx == nullptr) {
            return std::nullopt;
        }
        struct Answer {
            Loop *loop;
            std::string sink, source;
        } answer{loop_.get(), {}, {}};
        bool ok = loop_->wait_locked(pa().context_get_server_info(
            ctx,
            [](pa_context *, const pa_server_info *info, void *data) {
                auto *a = static_cast<Answer *>(data);
                if (info != nullptr) {
                    // A server without a default device may give a null name, which must not reach
                    // std::string. It is kept as empty and answered with nullopt below.
                    a->sink = info->default_sink_name ? info->default_sink_name : "";
                    a->source = info->default_source_name ? info->default_source_name : "";
                }
                a->loop->signal();
            },
            &answer));
        std::string name = direction == Direction::input ? answer.source : answer.sink;
        if (!ok || name.empty()) {
            return std::nullopt;
        }
        Device device{name, direction};
        // Uses the variant that takes no lock, because the lock is already held. The lock is
        // recursive, but a wait inside a second level might not release it fully, and the loop's
        // thread could then not deliver the answer.
        if (!lookup_locked(ctx, device)) {
            return std::nullopt; // named but gone
        }
        return device;
    }

    tl::expected<StreamFormat, Error> default_format(const Device &device) override {
        auto info = lookup(device);
        if (!info) {
            return tl::unexpected(Error::format);
        }
        auto format = from_pulse(info->spec.format);
        if (!format) {
            return tl::unexpected(Error::format);
        }
        // Channels and rate are the device's own; only the sample format is translated. A device
        // running packed 24-bit at 48000 Hz is thus reported as i32 at 48000.
        return StreamFormat{info->spec.channels, info->spec.rate, *format, std::nullopt};
    }

    tl::expected<std::vector<FormatRange>, Error> supported_formats(const Device &device) override {
        // The server converts rates and formats, so the device's own layout
        // at any rate the server takes is supported.
        auto info = lookup(device);
        if (!info) {
            return tl::unexpected(Error::ranges);
        }
        auto format = from_pulse(info->spec.format);
        if (!format) {
            return tl::unexpected(Error::ranges);
        }
        return std::vector<FormatRange>{{info->spec.channels, 8000, 192000, *format, std::nullopt}};
    }

    tl::expected<std::unique_ptr<Stream>, Error> build_stream(const Device &device, const StreamConfig &config,
                                                              InputCallback on_input, OutputCallback on_output,
                                                              ErrorCallback on_error) override {
        bool playback = device.direction == Direction::output;
        auto format = to_pulse(config.format);
        // The channel limit also protects the cast to uint8_t below, where 258 channels would turn
        // into 2.
        if (!format || config.channels == 0 || config.channels > PA_CHANNELS_MAX || (playback && !on_output) ||
            (!playback && !on_input)) {
            return tl::unexpected(Error::build);
        }
        Lock lock(*loop_);
        pa_context *ctx = loop_->context_locked();
        if (ctx == nullptr) {
            return tl::unexpected(Error::build);
        }
        pa_sample_spec spec{*format, config.sample_rate, static_cast<uint8_t>(config.channels)};
        if (!pa().sample_spec_valid(&spec)) {
            return tl::unexpected(Error::build);
        }
        pa_channel_map map;
        // The extending variant also covers channel counts without a standard layout: it fills the
        // rest with auxiliary channels where the plain one would fail.
        pa().channel_map_init_extend(&map, config.channels, PA_CHANNEL_MAP_DEFAULT);
        pa_stream *raw = pa().stream_new(ctx, playback ? "Saída" : "Microfone", &spec, &map);
        if (raw == nullptr) {
            return tl::unexpected(Error::build);
        }
        // From here `stream` owns raw, so each early return below also disconnects and releases
        // it.
        auto stream = std::make_unique<PulseStream>(loop_, raw, config.format, config.channels, std::move(on_input),
                                                    std::move(on_output), std::move(on_error));
        // Corked, the stream moves no audio until start(). PA_STREAM_ADJUST_LATENCY asks the
        // server to tune the device's own latency to the sizes in attr.
        pa_buffer_attr attr = low_latency(spec, playback);
        // A stream stays on its device: when the device goes, the stream fails
        // and its owner decides where to go next.
        auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY |
                                                    PA_STREAM_DONT_MOVE);
        int rc = playback ? pa().stream_connect_playback(raw, device.key.c_str(), &attr, flags, nullptr, nullptr)
                          : pa().stream_connect_record(raw, device.key.c_str(), &attr, flags);
        if (rc < 0 || !stream->wait_ready_locked()) {
            return tl::unexpected(Error::build); // the stream goes under the lock, which may be taken again

        }
        return std::unique_ptr<Stream>(std::move(stream));
    }

    tl::expected<std::unique_ptr<Stream>, Error> build_app_capture(const ProcessFilter &filter,
                                                                   const StreamConfig &config, InputCallback on_input,
                                                                   ErrorCallback on_error) override {
        return make_app_capture(loop_, filter, config, std::move(on_input), std::move(on_error));
    }

    std::unique_ptr<Watch> watch(std::function<void(const DeviceEvent &)> on_event) override {
        return make_watch(loop_, std::move(on_event));
    }

private:
    // For callers that do not hold the lock; with the lock held, use lookup_locked.
    std::optional<DeviceDetails> lookup(const Device &device) {
        Lock lock(*loop_);
        pa_context *ctx = loop_->context_locked();
        if (ctx == nullptr) {
            return std::nullopt;
        }
        return lookup_locked(ctx, device);
    }

    std::optional<DeviceDetails> lookup_locked(pa_context *ctx, const Device &device) {
        Collected found{loop_.get(), {}};
        pa_operation *op = device.direction == Direction::output
                               ? pa().context_get_sink_info_by_name(ctx, device.key.c_str(), collect_sink, &found)
                               : pa().context_get_source_info_by_name(ctx, device.key.c_str(), collect_source, &found);
        // Both tests are needed: for an unknown name the server does answer, so the operation
        // counts as done, but nothing has been collected.
        if (!loop_->wait_locked(op) || found.items.empty()) {
            return std::nullopt;
        }
        return found.items.front();
    }

    // Shared with the streams, which can therefore outlive the host.
    std::shared_ptr<Loop> loop_;
};

} // namespace

// Each call makes a host with a loop thread and connection of its own.
std::shared_ptr<Host> pulse_host(std::optional<std::string> server) {
    return std::make_shared<PulseHost>(std::move(server));
}

std::shared_ptr<Host> default_host() {
    // Made on the first call and kept until the program ends. A server that is absent at that
    // moment does no lasting harm, as each request tries to connect again.
    static std::shared_ptr<Host> host = pulse_host();
    return host;
}

} // namespace plat::audio
