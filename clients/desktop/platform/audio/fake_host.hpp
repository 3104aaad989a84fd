#pragma once
// A host of made-up devices for tests: devices come and go when the test
// says, every operation can be made to fail, and a stream's callbacks run
// when the test feeds or drains it, on the test's thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/audio.hpp"

namespace plat::audio {

struct FakeDevice {
    std::string key;
    Direction direction = Direction::input;
    std::string name;
    std::optional<StreamFormat> format = StreamFormat{1, 48000, SampleFormat::i16, std::nullopt}; // none: unreadable
    std::optional<std::vector<FormatRange>> ranges = std::vector<FormatRange>{}; // none: unreadable
    bool id_fails = false;
    bool name_fails = false;
    bool build_fails = false;
    bool start_fails = false;
    bool stream_id_fails = false; // the id of a stream on it cannot be read
};

// A stream the fake host built; the test drives its callbacks.
class FakeStream {
public:
    Device device;
    StreamConfig config;
    std::optional<ProcessFilter> app_filter; // set for an application capture

    bool started() const;
    bool dropped() const;
    // Calls the input callback with `samples` (interleaved, in the block's format).
    void feed(const InputBlock &block);
    void feed_i16(std::span<const std::int16_t> samples) { feed({samples.data(), samples.size(), SampleFormat::i16}); }
    // Calls the output callback to fill `block`.
    void drain(const OutputBlock &block);
    std::vector<std::int16_t> drain_i16(std::size_t samples);
    // Reports a failure of the running stream, as the device layer would.
    void fail();

private:
    friend class FakeHost;
    friend struct FakeStreamAccess;
    mutable std::mutex lock_;
    InputCallback on_input_;
    OutputCallback on_output_;
    ErrorCallback on_error_;
    bool started_ = false;
    bool dropped_ = false;
    bool id_fails_ = false;
    std::string id_;
};

class FakeHost final : public Host {
public:
    FakeHost();
    ~FakeHost() override;

    void add(FakeDevice device);
    // Removes the device; watchers hear of it.
    void remove(const std::string &key, Direction direction);
    void set_default(Direction direction, std::optional<std::string> key);
    // Device listings numbered from 0 fail from the `n`th on; none: never.
    void fail_listing_from(std::optional<int> n);
    void fail_app_capture(bool fails);
    void announce(const DeviceEvent &event);

    // Streams built so far, oldest first, including dropped ones.
    std::vector<std::shared_ptr<FakeStream>> streams() const;
    // The newest stream not yet dropped of a direction, or nullptr.
    std::shared_ptr<FakeStream> live_stream(Direction direction) const;

    std::string_view name() const override { return "fake"; }
    tl::expected<std::vector<Device>, Error> devices() override;
    tl::expected<std::string, Error> device_id(const Device &device) override;
    tl::expected<std::string, Error> device_name(const Device &device) override;
    std::optional<Device> find_device(std::string_view id, Direction direction) override;
    std::optional<Device> default_device(Direction direction) override;
    tl::expected<StreamFormat, Error> default_format(const Device &device) override;
    tl::expected<std::vector<FormatRange>, Error> supported_formats(const Device &device) override;
    tl::expected<std::unique_ptr<Stream>, Error> build_stream(const Device &device, const StreamConfig &config,
                                                              InputCallback on_input, OutputCallback on_output,
                                                              ErrorCallback on_error) override;
    tl::expected<std::unique_ptr<Stream>, Error> build_app_capture(const ProcessFilter &filter,
                                                                   const StreamConfig &config, InputCallback on_input,
                                                                   ErrorCallback on_error) override;
    std::unique_ptr<Watch> watch(std::function<void(const DeviceEvent &)> on_event) override;

    struct State; // inside the fake

private:
    std::shared_ptr<State> state_;
};

} // namespace plat::audio
