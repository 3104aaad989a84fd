#pragma once
// The computer's sound devices: listing microphones and outputs, their
// formats, device changes as they happen, and streams whose real-time
// callbacks the device layer runs on a thread of its own. The system form
// talks to the sound server (PulseAudio, or PipeWire serving the same
// protocol); FakeHost (fake_host.hpp) stands in for it in tests.
//
// A stream's data callback must not lock, allocate, log or wait: hand samples
// over through a ring (ring.hpp). Errors carry no text; callers word them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace plat::audio {

enum class Direction : std::uint8_t { input, output };

// Interleaved sample formats. The 24-bit ones travel right-aligned in 32-bit
// words.
enum class SampleFormat : std::uint8_t { i8, i16, i24, i32, i64, u8, u16, u24, u32, u64, f32, f64 };
std::size_t sample_bytes(SampleFormat format);

struct BufferRange {
    std::uint32_t min_frames = 0;
    std::uint32_t max_frames = 0;
    friend bool operator==(const BufferRange &, const BufferRange &) = default;
};

struct StreamFormat {
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    SampleFormat format = SampleFormat::i16;
    std::optional<BufferRange> buffer; // what the device allows, when it tells
    friend bool operator==(const StreamFormat &, const StreamFormat &) = default;
};

// A span of rates a device supports with one channel count and format.
struct FormatRange {
    std::uint16_t channels = 0;
    std::uint32_t min_rate = 0;
    std::uint32_t max_rate = 0;
    SampleFormat format = SampleFormat::i16;
    std::optional<BufferRange> buffer;
    StreamFormat at(std::uint32_t rate) const { return {channels, rate, format, buffer}; }
};

// A device as the host knows it. Its id text ("pulse:<name>") is read with
// Host::device_id; the same device gives the same text every time.
struct Device {
    std::string key; // the host's own name of the endpoint
    Direction direction = Direction::input;
    friend bool operator==(const Device &, const Device &) = default;
};

enum class Error : std::uint8_t {
    unavailable, // no sound server answers
    enumeration,
    device_id,
    device_name,
    format,
    ranges,
    build,
    start,
};

// What changed among the devices. `id` is the device id text; for
// defaults_changed it is empty.
struct DeviceEvent {
    enum class Kind : std::uint8_t { added, removed, changed, defaults_changed };
    Kind kind = Kind::added;
    Direction direction = Direction::input;
    std::string id;
    friend bool operator==(const DeviceEvent &, const DeviceEvent &) = default;
};

// One block of a stream's interleaved samples, `samples` values in all (not
// frames), in `format`. Input blocks are read, output blocks are filled.
struct InputBlock {
    const void *data = nullptr;
    std::size_t samples = 0;
    SampleFormat format = SampleFormat::i16;
};
struct OutputBlock {
    void *data = nullptr;
    std::size_t samples = 0;
    SampleFormat format = SampleFormat::i16;
};
using InputCallback = std::function<void(const InputBlock &)>;
using OutputCallback = std::function<void(const OutputBlock &)>;
// Called once a running stream has failed (its device went away, the server
// ended). The stream stays as it is until its owner drops it.
using ErrorCallback = std::function<void()>;

struct StreamConfig {
    std::uint16_t channels = 1;
    std::uint32_t sample_rate = 48000;
    SampleFormat format = SampleFormat::i16;
};

// A built stream. It runs from a successful start until it is dropped; the
// callbacks are never called once the destructor has returned.
class Stream {
public:
    virtual ~Stream() = default;
    virtual tl::expected<void, Error> start() = 0;
    // The id text of the device the stream actually plays on or records from.
    virtual tl::expected<std::string, Error> device_id() const = 0;
};

// Which programs' playback an application capture records: the programs of
// a process and its child processes, or every program except them.
struct ProcessFilter {
    std::int64_t pid = 0;
    bool include = true; // false: everything but the process tree
};

// Stops the delivery of device events when dropped.
class Watch {
public:
    virtual ~Watch() = default;
};

class Host {
public:
    virtual ~Host() = default;

    // The host's short name, the first part of every device id text.
    virtual std::string_view name() const = 0;
    // Every device of both directions, in the server's order. Monitors of
    // outputs are not inputs here.
    virtual tl::expected<std::vector<Device>, Error> devices() = 0;
    virtual tl::expected<std::string, Error> device_id(const Device &device) = 0;
    virtual tl::expected<std::string, Error> device_name(const Device &device) = 0;
    // The device named by an id text; none when the text is not an id of this
    // host or no such device is present.
    virtual std::optional<Device> find_device(std::string_view id, Direction direction) = 0;
    virtual std::optional<Device> default_device(Direction direction) = 0;
    virtual tl::expected<StreamFormat, Error> default_format(const Device &device) = 0;
    virtual tl::expected<std::vector<FormatRange>, Error> supported_formats(const Device &device) = 0;

    // A stream on the device, not started. An input stream needs `on_input`,
    // an output stream `on_output`.
    virtual tl::expected<std::unique_ptr<Stream>, Error>
    build_stream(const Device &device, const StreamConfig &config, InputCallback on_input, OutputCallback on_output,
                 ErrorCallback on_error) = 0;

    // An input stream of what other programs play, chosen by process; programs
    // that start playing later join it. Not started.
    virtual tl::expected<std::unique_ptr<Stream>, Error>
    build_app_capture(const ProcessFilter &filter, const StreamConfig &config, InputCallback on_input,
                      ErrorCallback on_error) = 0;

    // Device events, called on the host's own thread while the Watch lives.
    virtual std::unique_ptr<Watch> watch(std::function<void(const DeviceEvent &)> on_event) = 0;
};

// The system's sound server, shared by the whole program. It connects on
// first use and again after the server went away.
std::shared_ptr<Host> default_host();
// A host of the server at `server` (a PulseAudio server string such as
// "unix:/run/user/1000/pulse/native"); none means the usual lookup.
std::shared_ptr<Host> pulse_host(std::optional<std::string> server = std::nullopt);

} // namespace plat::audio
