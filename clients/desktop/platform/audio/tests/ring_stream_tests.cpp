/*
 * Runs the open functions against a fake host, with no sound server. The test plays the device's
 * part itself: it drains or feeds the live stream by hand and then looks at the ring end or the
 * flag that the open call returned. The last test covers the fake's own device watch.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/fake_host.hpp"
#include "audio/ring_streams.hpp"

namespace plat::audio {
namespace {

// "alto" is the default, so a test that asks for "fone" and gets it knows that the id was honoured
// and not replaced by the fallback.
FakeHost &two_outputs(FakeHost &host) {
    host.add({.key = "alto", .direction = Direction::output, .name = "Alto-falantes"});
    host.add({.key = "fone", .direction = Direction::output, .name = "Fone"});
    host.set_default(Direction::output, "alto");
    return host;
}

TEST(RingOutput, PlaysWhatIsWrittenThenSilence) {
    FakeHost host;
    two_outputs(host);
    auto out = open_ring_output(host, "fake:fone", 2, 44100, 100);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->device_id, "fake:fone");
    auto stream = host.live_stream(Direction::output);
    ASSERT_TRUE(stream && stream->started());
    EXPECT_EQ(stream->config.channels, 2);
    EXPECT_EQ(stream->config.sample_rate, 44100u);
    std::vector<std::int16_t> written{1, -1, 2, -2};
    out->ring.push(std::span<const std::int16_t>(written));
    // Six samples are asked for and four were written, so the last two must be the callback's
    // zeros.
    EXPECT_EQ(stream->drain_i16(6), (std::vector<std::int16_t>{1, -1, 2, -2, 0, 0}));
}

TEST(RingOutput, AnUnknownDeviceFallsBackToTheDefaultAndNoneAtAllFails) {
    FakeHost host;
    two_outputs(host);
    auto out = open_ring_output(host, "fake:sumiu", 1, 48000, 10);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->device_id, "fake:alto");

    // With no devices there is no default to fall back to, so opening stops before a stream is
    // built.
    FakeHost empty;
    auto none = open_ring_output(empty, std::nullopt, 1, 48000, 10);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), Error::unavailable);
}

TEST(RingInput, RecordsIntoTheRingAndFlagsAFailure) {
    FakeHost host;
    host.add({.key = "mic", .direction = Direction::input, .name = "Microfone"});
    host.set_default(Direction::input, "mic");
    // Four frames of one channel make four slots, one fewer than the block fed below.
    auto in = open_ring_input(host, std::nullopt, 1, 16000, 4);
    ASSERT_TRUE(in.has_value());
    auto stream = host.live_stream(Direction::input);
    std::vector<std::int16_t> block{5, 6, 7, 8, 9};
    stream->feed_i16(block);
    EXPECT_EQ(in->ring.available(), 4u); // the fifth found the ring full
    EXPECT_FALSE(in->failed->load());
    stream->fail();
    EXPECT_TRUE(in->failed->load());
    // The returned struct owns the stream, so resetting it must end the stream on the host's side
    // too.
    in->stream.reset();
    EXPECT_TRUE(stream->dropped());
}

TEST(RingInput, AFailedStartIsReported) {
    FakeHost host;
    // The device is found and the stream is built; only the start fails, and that error must come
    // through unchanged.
    host.add({.key = "mic", .direction = Direction::input, .name = "Microfone", .start_fails = true});
    auto in = open_ring_input(host, "fake:mic", 1, 48000, 4);
    ASSERT_FALSE(in.has_value());
    EXPECT_EQ(in.error(), Error::start);
}

TEST(AppCapture, TakesTheProcessFilter) {
    FakeHost host;
    // No device was added to the host, which shows that app capture needs none.
    auto in = open_app_capture(host, {.pid = 42, .include = false}, 2, 48000, 960);
    ASSERT_TRUE(in.has_value());
    auto stream = host.live_stream(Direction::input);
    ASSERT_TRUE(stream && stream->app_filter);
    EXPECT_EQ(stream->app_filter->pid, 42);
    EXPECT_FALSE(stream->app_filter->include);
    host.fail_app_capture(true);
    EXPECT_FALSE(open_app_capture(host, {.pid = 42}, 2, 48000, 960).has_value());
}

TEST(FakeWatch, HearsDevicesComeAndGoUntilDropped) {
    FakeHost host;
    std::vector<DeviceEvent> heard;
    // The list has no lock and is read straight after the changes, so this relies on the fake
    // reporting them before add and remove return.
    auto watch = host.watch([&](const DeviceEvent &e) { heard.push_back(e); });
    host.add({.key = "usb", .direction = Direction::input, .name = "USB"});
    host.remove("usb", Direction::input);
    watch.reset();
    // Comes after the watch is gone, so it must not be a third event.
    host.add({.key = "late", .direction = Direction::input, .name = "Late"});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0], (DeviceEvent{DeviceEvent::Kind::added, Direction::input, "fake:usb"}));
    EXPECT_EQ(heard[1], (DeviceEvent{DeviceEvent::Kind::removed, Direction::input, "fake:usb"}));
}

} // namespace
} // namespace plat::audio
