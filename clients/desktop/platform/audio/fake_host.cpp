/*
 * A sound host held in memory, with which a test plays both the devices and the server. Building a
 * stream makes a FakeStream, keeps it in the shared State and returns a handle over the same
 * object; the test gets it from streams or live_stream and calls feed, drain or fail, which run
 * the callbacks on the calling thread. Dropping the handle cuts the callbacks off, but the stream
 * stays listed. Device changes are made under State's lock and announced to the watchers after it
 * is released.
 */
#include "audio/fake_host.hpp"

#include <algorithm>
#include <map>

namespace plat::audio {

// Shared with the watches, which hold it weakly and so may outlive the host. The one lock guards
// every field.
struct FakeHost::State {
    std::mutex lock;
    std::vector<FakeDevice> devices;
    std::optional<std::string> default_input, default_output;
    // Number of the first listing that fails, counted from 0; none lets every listing work.
    std::optional<int> fail_listing_from;
    int listings = 0;
    bool app_capture_fails = false;
    std::vector<std::shared_ptr<FakeStream>> streams;
    std::map<int, std::function<void(const DeviceEvent &)>> watchers;
    int next_watcher = 0;

    // The caller must hold lock. The pointer goes into the devices vector, so it must not be used
    // once the lock is released. A key counts per direction: an input and an output may share one.
    const FakeDevice *find_locked(const std::string &key, Direction direction) const {
        for (auto &d : devices) {
            if (d.key == key && d.direction == direction) {
                return &d;
            }
        }
        return nullptr;
    }
};

namespace {

constexpr std::string_view prefix = "fake:";

// The owner's end of a stream. It shares the FakeStream with State, so the test can still look at
// the stream after the owner has dropped it.
class FakeStreamHandle final : public Stream {
public:
    explicit FakeStreamHandle(std::shared_ptr<FakeStream> stream, bool start_fails)
        : stream_(std::move(stream)), start_fails_(start_fails) {}
    ~FakeStreamHandle() override;
    tl::expected<void, Error> start() override;
    tl::expected<std::string, Error> device_id() const override;

private:
    std::shared_ptr<FakeStream> stream_;
    // Copied from the device when the stream is built.
    bool start_fails_;
};

class FakeWatch final : public Watch {
public:
    FakeWatch(std::weak_ptr<FakeHost::State> state, int id) : state_(std::move(state)), id_(id) {}
    ~FakeWatch() override;

private:
    std::weak_ptr<FakeHost::State> state_;
    int id_;
};

} // namespace

// The stream's private parts are reached through these two friends' helpers.
struct FakeStreamAccess {
    // feed and drain hold this same lock while they run a callback, so a drop from another thread
    // waits for that call to end, and no data callback starts afterwards. Clearing the functions
    // also frees whatever they captured.
    static void drop(FakeStream &s) {
        std::lock_guard guard(s.lock_);
        s.dropped_ = true;
        s.on_input_ = nullptr;
        s.on_output_ = nullptr;
        s.on_error_ = nullptr;
    }
    static bool start(FakeStream &s) {
        std::lock_guard guard(s.lock_);
        s.started_ = true;
        return true;
    }
    static tl::expected<std::string, Error> id(const FakeStream &s) {
        std::lock_guard guard(s.lock_);
        if (s.id_fails_) {
            return tl::unexpected(Error::device_id);
        }
        return s.id_;
    }
};

FakeStreamHandle::~FakeStreamHandle() { FakeStreamAccess::drop(*stream_); }

tl::expected<void, Error> FakeStreamHandle::start() {
    // A refused start leaves started_ unset, so feed and drain still pass nothing on.
    if (start_fails_) {
        return tl::unexpected(Error::start);
    }
    FakeStreamAccess::start(*stream_);
    return {};
}

tl::expected<std::string, Error> FakeStreamHandle::device_id() const { return FakeStreamAccess::id(*stream_); }

bool FakeStream::started() const {
    std::lock_guard guard(lock_);
    // Dropping does not reset started_, so both flags are needed to tell a running stream.
    return started_ && !dropped_;
}

bool FakeStream::dropped() const {
    std::lock_guard guard(lock_);
    return dropped_;
}

void FakeStream::feed(const InputBlock &block) {
    std::lock_guard guard(lock_);
    // Blocks that come before the start or after the drop are discarded, as they are for a stream
    // built without an input callback.
    if (started_ && !dropped_ && on_input_) {
        on_input_(block);
    }
}

void FakeStream::drain(const OutputBlock &block) {
    std::lock_guard guard(lock_);
    if (started_ && !dropped_ && on_output_) {
        on_output_(block);
    }
}

std::vector<std::int16_t> FakeStream::drain_i16(std::size_t samples) {
    // Zeroed first, so a stream that is not running gives silence of the full length. samples
    // counts values, not frames: 480 stereo frames need 960.
    std::vector<std::int16_t> out(samples, 0);
    drain({out.data(), out.size(), SampleFormat::i16});
    return out;
}

void FakeStream::fail() {
    // Copied out so the handler runs without lock_ held and may itself drop the stream, which
    // takes that lock.
    ErrorCallback on_error;
    {
        std::lock_guard guard(lock_);
        if (dropped_) {
            return;
        }
        on_error = on_error_;
    }
    if (on_error) {
        on_error();
    }
}

FakeWatch::~FakeWatch() {
    // When the host has gone, its list of watchers has gone too and there is nothing to take out.
    if (auto state = state_.lock()) {
        std::lock_guard guard(state->lock);
        state->watchers.erase(id_);
    }
}

FakeHost::FakeHost() : state_(std::make_shared<State>()) {}
FakeHost::~FakeHost() = default;

void FakeHost::add(FakeDevice device) {
    // Built before the device is moved into the list, since its key is needed for the id: "mic"
    // becomes "fake:mic".
    DeviceEvent event{DeviceEvent::Kind::added, device.direction, std::string(prefix) + device.key};
    {
        std::lock_guard guard(state_->lock);
        state_->devices.push_back(std::move(device));
    }
    announce(event);
}

void FakeHost::remove(const std::string &key, Direction direction) {
    bool removed = false;
    {
        std::lock_guard guard(state_->lock);
        auto &d = state_->devices;
        auto it = std::remove_if(d.begin(), d.end(), [&](auto &x) { return x.key == key && x.direction == direction; });
        removed = it != d.end();
        d.erase(it, d.end());
    }
    // No event goes out when nothing matched. A default that names the removed device is left set;
    // default_device then gives none.
    if (removed) {
        announce({DeviceEvent::Kind::removed, direction, std::string(prefix) + key});
    }
}

// The key need not name a present device, and none clears the default. The event goes out even if
// the value stays the same.
void FakeHost::set_default(Direction direction, std::optional<std::string> key) {
    {
        std::lock_guard guard(state_->lock);
        (direction == Direction::input ? state_->default_input : state_->default_output) = std::move(key);
    }
    announce({DeviceEvent::Kind::defaults_changed, direction, ""});
}

void FakeHost::fail_listing_from(std::optional<int> n) {
    std::lock_guard guard(state_->lock);
    state_->fail_listing_from = n;
    // Counting starts afresh, so n = 0 fails the very next listing and n = 1 lets one through
    // first.
    state_->listings = 0;
}

void FakeHost::fail_app_capture(bool fails) {
    std::lock_guard guard(state_->lock);
    state_->app_capture_fails = fails;
}

void FakeHost::announce(const DeviceEvent &event) {
    // The callbacks are copied and called without the lock, so a watcher may ask the host for its
    // devices or drop its Watch; State's mutex cannot be taken twice by one thread. The map is
    // ordered by id, so watchers are called in the order they were added.
    std::vector<std::function<void(const DeviceEvent &)>> watchers;
    {
        std::lock_guard guard(state_->lock);
        for (auto &[id, w] : state_->watchers) {
            watchers.push_back(w);
        }
    }
    for (auto &w : watchers) {
        w(event);
    }
}

std::vector<std::shared_ptr<FakeStream>> FakeHost::streams() const {
    std::lock_guard guard(state_->lock);
    return state_->streams;
}

std::shared_ptr<FakeStream> FakeHost::live_stream(Direction direction) const {
    std::lock_guard guard(state_->lock);
    // Searches from the newest, so after a rebuild the replacement is found. The stream need not
    // have been started. dropped() takes the stream's lock_ inside State's lock; data callbacks
    // run under lock_, so they must not call into the host.
    for (auto it = state_->streams.rbegin(); it != state_->streams.rend(); ++it) {
        if ((*it)->device.direction == direction && !(*it)->dropped()) {
            return *it;
        }
    }
    return nullptr;
}

tl::expected<std::vector<Device>, Error> FakeHost::devices() {
    std::lock_guard guard(state_->lock);
    // Failed listings count as well, so once the limit is reached every later call fails too,
    // until fail_listing_from is called again.
    int n = state_->listings++;
    if (state_->fail_listing_from && n >= *state_->fail_listing_from) {
        return tl::unexpected(Error::enumeration);
    }
    std::vector<Device> out;
    for (auto &d : state_->devices) {
        out.push_back(Device{d.key, d.direction});
    }
    return out;
}

tl::expected<std::string, Error> FakeHost::device_id(const Device &device) {
    std::lock_guard guard(state_->lock);
    const FakeDevice *d = state_->find_locked(device.key, device.direction);
    if (d == nullptr || d->id_fails) {
        return tl::unexpected(Error::device_id);
    }
    return std::string(prefix) + d->key;
}

tl::expected<std::string, Error> FakeHost::device_name(const Device &device) {
    std::lock_guard guard(state_->lock);
    const FakeDevice *d = state_->find_locked(device.key, device.direction);
    if (d == nullptr || d->name_fails) {
        return tl::unexpected(Error::device_name);
    }
    return d->name;
}

std::optional<Device> FakeHost::find_device(std::string_view id, Direction direction) {
    // Only ids of this host are read: "fake:mic" gives the key "mic", while "pulse:mic" gives
    // none.
    if (!id.starts_with(prefix)) {
        return std::nullopt;
    }
    std::lock_guard guard(state_->lock);
    std::string key(id.substr(prefix.size()));
    if (state_->find_locked(key, direction) == nullptr) {
        return std::nullopt;
    }
    return Device{key, direction};
}

std::optional<Device> FakeHost::default_device(Direction direction) {
    std::lock_guard guard(state_->lock);
    auto &key = direction == Direction::input ? state_->default_input : state_->default_output;
    // The default is only a stored key, which may name a device that was removed or not yet added.
    if (!key || state_->find_locked(*key, direction) == nullptr) {
        return std::nullopt;
    }
    return Device{*key, direction};
}

tl::expected<StreamFormat, Error> FakeHost::default_format(const Device &device) {
    std::lock_guard guard(state_->lock);
    const FakeDevice *d = state_->find_locked(device.key, device.direction);
    if (d == nullptr || !d->format) {
        return tl::unexpected(Error::format);
    }
    return *d->format;
}

tl::expected<std::vector<FormatRange>, Error> FakeHost::supported_formats(const Device &device) {
    std::lock_guard guard(state_->lock);
    const FakeDevice *d = state_->find_locked(device.key, device.direction);
    if (d == nullptr || !d->ranges) {
        return tl::unexpected(Error::ranges);
    }
    return *d->ranges;
}

tl::expected<std::unique_ptr<Stream>, Error> FakeHost::build_stream(const Device &device, const StreamConfig &config,
                                                                    InputCallback on_input, OutputCallback on_output,
                                                                    ErrorCallback on_error) {
    std::lock_guard guard(state_->lock);
    const FakeDevice *d = state_->find_locked(device.key, device.direction);
    if (d == nullptr || d->build_fails) {
        return tl::unexpected(Error::build);
    }
    // The fields are filled without the stream's lock_, because nobody else can reach the stream
    // before it joins the list below.
    auto stream = std::make_shared<FakeStream>();
    stream->device = device;
    stream->config = config;
    stream->on_input_ = std::move(on_input);
    stream->on_output_ = std::move(on_output);
    stream->on_error_ = std::move(on_error);
    stream->id_fails_ = d->stream_id_fails;
    stream->id_ = std::string(prefix) + d->key;
    state_->streams.push_back(stream);
    // The handle and State now share the stream. State's reference keeps it in the list after the
    // handle is dropped.
    return std::unique_ptr<Stream>(std::make_unique<FakeStreamHandle>(stream, d->start_fails));
}

tl::expected<std::unique_ptr<Stream>, Error> FakeHost::build_app_capture(const ProcessFilter &filter,
                                                                         const StreamConfig &config,
                                                                         InputCallback on_input,
                                                                         ErrorCallback on_error) {
    std::lock_guard guard(state_->lock);
    if (state_->app_capture_fails) {
        return tl::unexpected(Error::build);
    }
    auto stream = std::make_shared<FakeStream>();
    // A made-up endpoint that is not in devices, so find_device does not find "fake:programas"
    // unless a test adds such an input.
    stream->device = Device{"programas", Direction::input};
    stream->config = config;
    // Kept so a test can see which processes were asked for. No output callback is set, so drain
    // does nothing on this stream.
    stream->app_filter = filter;
    stream->on_input_ = std::move(on_input);
    stream->on_error_ = std::move(on_error);
    stream->id_ = std::string(prefix) + "programas";
    state_->streams.push_back(stream);
    return std::unique_ptr<Stream>(std::make_unique<FakeStreamHandle>(stream, false));
}

std::unique_ptr<Watch> FakeHost::watch(std::function<void(const DeviceEvent &)> on_event) {
    std::lock_guard guard(state_->lock);
    // Ids start at 1 and only rise, so dropping an old Watch cannot take out a newer watcher.
    int id = ++state_->next_watcher;
    state_->watchers.emplace(id, std::move(on_event));
    return std::make_unique<FakeWatch>(state_, id);
}

} // namespace plat::audio
