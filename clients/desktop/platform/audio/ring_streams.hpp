#pragma once
// Streams fed from rings, for owners that play or record interleaved 16-bit
// samples at a rate of their choosing (the sound server converts): the owner
// writes into or reads from the ring on its own thread, the device layer's
// callback drains or fills it. An output that runs dry plays silence; a full
// input ring drops the newest samples.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "audio/audio.hpp"
#include "audio/ring.hpp"

namespace plat::audio {

struct RingOutput {
    std::unique_ptr<Stream> stream;
    RingProducer<std::int16_t> ring;
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    std::string device_id; // what actually plays
    std::shared_ptr<std::atomic<bool>> failed; // set when the device went away
};

struct RingInput {
    std::unique_ptr<Stream> stream;
    RingConsumer<std::int16_t> ring;
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    std::string device_id;
    std::shared_ptr<std::atomic<bool>> failed;
};

// On the device with id text `device_id`, or the default device when that is
// none or names no present device. The ring holds `ring_frames` frames.
tl::expected<RingOutput, Error> open_ring_output(Host &host, std::optional<std::string_view> device_id,
                                                 std::uint16_t channels, std::uint32_t sample_rate,
                                                 std::size_t ring_frames);
tl::expected<RingInput, Error> open_ring_input(Host &host, std::optional<std::string_view> device_id,
                                               std::uint16_t channels, std::uint32_t sample_rate,
                                               std::size_t ring_frames);
// What other programs play (Host::build_app_capture), into a ring.
tl::expected<RingInput, Error> open_app_capture(Host &host, const ProcessFilter &filter, std::uint16_t channels,
                                                std::uint32_t sample_rate, std::size_t ring_frames);

} // namespace plat::audio
