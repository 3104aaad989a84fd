/*
 * Builds 16-bit streams joined to a ring: each open function makes the ring, moves one end into
 * the stream's callback and returns the other end to the caller. Playback and recording first pick
 * a device, while app capture goes by a process filter instead. All three finish in the same step,
 * which starts the stream and then asks it which device it is on. An error at any stage comes back
 * in place of the result, and whatever was built so far is destroyed with it.
 */
#include "audio/ring_streams.hpp"

#include <algorithm>
#include <cstring>
#include <span>

namespace plat::audio {

std::size_t sample_bytes(SampleFormat format) {
    switch (format) {
    case SampleFormat::i8:
    case SampleFormat::u8: return 1;
    case SampleFormat::i16:
    case SampleFormat::u16: return 2;
    // 24-bit samples count as four bytes, not three, the same as 32-bit ones.
    case SampleFormat::i24:
    case SampleFormat::u24:
    case SampleFormat::i32:
    case SampleFormat::u32:
    case SampleFormat::f32: return 4;
    case SampleFormat::i64:
    case SampleFormat::u64:
    case SampleFormat::f64: return 8;
    }
    // Reached only by a value outside the cases above.
    return 0;
}

namespace {

// An id that finds nothing in this direction is treated like no id at all, so the caller may get
// another device than it named. The result is empty only when there is no default either, which
// the callers turn into Error::unavailable.
std::optional<Device> resolve(Host &host, std::optional<std::string_view> id, Direction direction) {
    if (id) {
        if (auto device = host.find_device(*id, direction)) {
            return device;
        }
    }
    return host.default_device(direction);
}

// Works for both result types because each has a stream and a device_id. On failure `opened` dies
// here, and its stream and ring end go with it.
template <typename R>
tl::expected<R, Error> started(R opened) {
    if (auto ok = opened.stream->start(); !ok) {
        return tl::unexpected(ok.error());
    }
    // Asked of the stream rather than copied from the request, since the request may have been
    // empty or have fallen back to the default.
    auto id = opened.stream->device_id();
    if (!id) {
        return tl::unexpected(id.error());
    }
    opened.device_id = std::move(*id);
    return opened;
}

// The input callback: whole 16-bit blocks into the ring.
InputCallback into(RingProducer<std::int16_t> ring) {
    return [ring](const InputBlock &block) mutable {
        // Blocks in another format are skipped, so the ring holds nothing but 16-bit samples.
        if (block.format == SampleFormat::i16) {
            ring.push(std::span(static_cast<const std::int16_t *>(block.data), block.samples));
        }
    };
}

// The callback shares ownership of the flag, so it stays valid even if the owner's struct is gone
// first. Nothing here sets it back to false.
ErrorCallback flag(std::shared_ptr<std::atomic<bool>> failed) {
    return [failed] { failed->store(true); };
}

} // namespace

tl::expected<RingOutput, Error> open_ring_output(Host &host, std::optional<std::string_view> device_id,
                                                 std::uint16_t channels, std::uint32_t sample_rate,
                                                 std::size_t ring_frames) {
    auto device = resolve(host, device_id, Direction::output);
    if (!device) {
        return tl::unexpected(Error::unavailable);
    }
    // The ring counts samples, not frames: 100 frames of 2 channels need 200 slots.
    auto [producer, consumer] = make_ring<std::int16_t>(ring_frames * channels);
    auto failed = std::make_shared<std::atomic<bool>>(false);
    OutputCallback fill = [ring = std::move(consumer)](const OutputBlock &block) mutable {
        if (block.format != SampleFormat::i16) {
            return;
        }
        auto *out = static_cast<std::int16_t *>(block.data);
        std::size_t got = ring.pop(std::span(out, block.samples));
        // With 4 samples queued and a block of 6, pop gives 4 and the last 2 become zero, so no
        // stale data is played.
        std::fill(out + got, out + block.samples, std::int16_t{0});
    };
    auto stream = host.build_stream(*device, {channels, sample_rate, SampleFormat::i16}, nullptr, std::move(fill),
                                    flag(failed));
    if (!stream) {
        return tl::unexpected(stream.error());
    }
    // The empty braces are device_id, which started() fills in.
    return started(RingOutput{std::move(*stream), std::move(producer), channels, sample_rate, {}, failed});
}

tl::expected<RingInput, Error> open_ring_input(Host &host, std::optional<std::string_view> device_id,
                                               std::uint16_t channels, std::uint32_t sample_rate,
                                               std::size_t ring_frames) {
    auto device = resolve(host, device_id, Direction::input);
    if (!device) {
        return tl::unexpected(Error::unavailable);
    }
    auto [producer, consumer] = make_ring<std::int16_t>(ring_frames * channels);
    auto failed = std::make_shared<std::atomic<bool>>(false);
    auto stream = host.build_stream(*device, {channels, sample_rate, SampleFormat::i16}, into(std::move(producer)),
                                    nullptr, flag(failed));
    if (!stream) {
        return tl::unexpected(stream.error());
    }
    return started(RingInput{std::move(*stream), std::move(consumer), channels, sample_rate, {}, failed});
}

tl::expected<RingInput, Error> open_app_capture(Host &host, const ProcessFilter &filter, std::uint16_t channels,
                                                std::uint32_t sample_rate, std::size_t ring_frames) {
    // No device is looked up here, so this can work on a host without any input device.
    auto [producer, consumer] = make_ring<std::int16_t>(ring_frames * channels);
    auto failed = std::make_shared<std::atomic<bool>>(false);
    auto stream = host.build_app_capture(filter, {channels, sample_rate, SampleFormat::i16}, into(std::move(producer)),
                                         flag(failed));
    if (!stream) {
        return tl::unexpected(stream.error());
    }
    return started(RingInput{std::move(*stream), std::move(consumer), channels, sample_rate, {}, failed});
}

} // namespace plat::audio
