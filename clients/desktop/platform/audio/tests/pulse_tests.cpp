// Against a real sound server: scripts/test starts one with null devices
// ("tegul_speakers" and the source "tegul_mic") and names it in PULSE_SERVER.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/ring_streams.hpp"
#include "audio/tests/pitch.hpp"
#include "audio/tests/private_sink.hpp"

namespace plat::audio {
namespace {

using namespace std::chrono_literals;

// Samples gathered by a callback, with a wait for enough of them.
struct Gathered {
    std::mutex lock;
    std::condition_variable grew;
    std::vector<std::int16_t> samples;

    InputCallback callback() {
        return [this](const InputBlock &block) {
            std::lock_guard guard(lock);
            if (block.format == SampleFormat::i16) {
                auto *p = static_cast<const std::int16_t *>(block.data);
                samples.insert(samples.end(), p, p + block.samples);
            }
            grew.notify_all();
        };
    }
    // Waits (bounded) until `n` samples came in that pass `keep`; gives them.
    template <typename Keep>
    std::vector<std::int16_t> wait_for(std::size_t n, Keep keep) {
        std::unique_lock guard(lock);
        std::vector<std::int16_t> kept;
        grew.wait_for(guard, 10s, [&] {
            kept.clear();
            for (auto s : samples) {
                if (keep(s) || !kept.empty()) kept.push_back(s);
            }
            return kept.size() >= n;
        });
        return kept;
    }
};

class PulseServer : public ::testing::Test {
protected:
    void SetUp() override {
        const char *server = std::getenv("PULSE_SERVER");
        if (server == nullptr) {
            if (std::getenv("REQUIRE_PULSE") != nullptr) {
                FAIL() << "PULSE_SERVER is not set";
            }
            GTEST_SKIP() << "no private sound server here";
        }
        host = pulse_host(std::string(server));
    }
    std::shared_ptr<Host> host;
};

TEST_F(PulseServer, ListsTheNullDevicesWithoutMonitorsAsInputs) {
    auto devices = host->devices();
    ASSERT_TRUE(devices.has_value());
    bool mic = false, speakers = false;
    for (auto &d : *devices) {
        auto id = host->device_id(d);
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(host->device_name(d).has_value());
        mic = mic || (*id == "pulse:tegul_mic" && d.direction == Direction::input);
        speakers = speakers || (*id == "pulse:tegul_speakers" && d.direction == Direction::output);
        EXPECT_FALSE(d.direction == Direction::input && id->ends_with(".monitor")) << *id;
    }
    EXPECT_TRUE(mic);
    EXPECT_TRUE(speakers);
    auto format = host->default_format(*host->find_device("pulse:tegul_speakers", Direction::output));
    ASSERT_TRUE(format.has_value());
    EXPECT_GT(format->channels, 0);
    EXPECT_FALSE(host->find_device("pulse:nada", Direction::output).has_value());
    EXPECT_FALSE(host->find_device("tegul_speakers", Direction::output).has_value());
}

TEST_F(PulseServer, TheMicrophoneStreamRecordsFromTheNullSource) {
    auto mic = host->find_device("pulse:tegul_mic", Direction::input);
    ASSERT_TRUE(mic);
    Gathered got;
    auto stream = host->build_stream(*mic, {1, 48000, SampleFormat::i16}, got.callback(), nullptr, nullptr);
    ASSERT_TRUE(stream.has_value());
    ASSERT_TRUE((*stream)->start().has_value());
    EXPECT_EQ((*stream)->device_id().value_or(""), "pulse:tegul_mic");
    EXPECT_GE(got.wait_for(4800, [](auto) { return true; }).size(), 4800u);
}

// A 440 Hz tone played into the null output comes back from its monitor.
TEST_F(PulseServer, PlaybackReachesTheOutputsMonitor) {
    testing::PrivateSink sink("monitor");
    ASSERT_TRUE(sink.loaded());
    auto speakers = host->find_device(sink.id(), Direction::output);
    auto monitor = host->find_device(sink.monitor_id(), Direction::input);
    ASSERT_TRUE(speakers && monitor);
    Gathered got;
    auto recording = host->build_stream(*monitor, {1, 48000, SampleFormat::i16}, got.callback(), nullptr, nullptr);
    ASSERT_TRUE(recording.has_value());
    ASSERT_TRUE((*recording)->start().has_value());
    std::uint64_t phase = 0;
    auto tone = [&phase](const OutputBlock &block) {
        auto *out = static_cast<std::int16_t *>(block.data);
        for (std::size_t i = 0; i < block.samples; ++i, ++phase) {
            out[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * phase / 48000.0));
        }
    };
    auto playing = host->build_stream(*speakers, {1, 48000, SampleFormat::i16}, nullptr, tone, nullptr);
    ASSERT_TRUE(playing.has_value());
    ASSERT_TRUE((*playing)->start().has_value());

    auto heard = got.wait_for(9600, [](std::int16_t s) { return std::abs(s) > 1000; });
    ASSERT_GE(heard.size(), 9600u);
    heard.resize(9600); // 200 ms from the first loud sample
    int peak = 0;
    for (auto s : heard) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak, 8000, 800);
    // On a loaded machine the player may miss a turn: the gap of silence it
    // leaves must not read as a lower tone.
    EXPECT_NEAR(testing::tone_pitch(heard, 48000), 440.0, 10.0);
}

TEST_F(PulseServer, ANewOutputAndItsRemovalReachTheWatch) {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<DeviceEvent> heard;
    auto watch = host->watch([&](const DeviceEvent &e) {
        std::lock_guard guard(lock);
        heard.push_back(e);
        changed.notify_all();
    });
    auto has = [&](DeviceEvent::Kind kind) {
        for (auto &e : heard) {
            if (e.kind == kind && e.id == "pulse:tegul_hotplug" && e.direction == Direction::output) return true;
        }
        return false;
    };
    // The module's number goes to a file of this process: test runs of other
    // checkouts share /tmp.
    const std::string id_file = "/tmp/tegul_hotplug_" + std::to_string(::getpid()) + ".id";
    ASSERT_EQ(std::system(("pactl load-module module-null-sink sink_name=tegul_hotplug > " + id_file).c_str()), 0);
    {
        std::unique_lock guard(lock);
        EXPECT_TRUE(changed.wait_for(guard, 10s, [&] { return has(DeviceEvent::Kind::added); }));
    }
    EXPECT_TRUE(host->find_device("pulse:tegul_hotplug", Direction::output).has_value());
    ASSERT_EQ(std::system(("pactl unload-module $(cat " + id_file + ")").c_str()), 0);
    std::remove(id_file.c_str());
    std::unique_lock guard(lock);
    EXPECT_TRUE(changed.wait_for(guard, 10s, [&] { return has(DeviceEvent::Kind::removed); }));
}

// Another program's playback is captured by its process, and our own is
// left out when everything but our process is asked for.
TEST_F(PulseServer, AppCaptureFollowsTheChosenProcesses) {
    // Named per process, since test runs of other checkouts share the folder,
    // and removed at the end.
    const std::string tag = std::to_string(::getpid());
    std::string raw = ::testing::TempDir() + "tegul_noise_" + tag + ".raw";
    std::string pidfile = ::testing::TempDir() + "tegul_pacat_" + tag + ".pid";
    struct Remove {
        std::vector<std::string> paths;
        ~Remove() {
            for (auto &p : paths) std::remove(p.c_str());
        }
    } remove{{raw, pidfile}};
    {
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < 48000 * 20; ++i) {
            std::int16_t s = static_cast<std::int16_t>(6000 * std::sin(2 * std::numbers::pi * 300 * i / 48000.0));
            out.write(reinterpret_cast<const char *>(&s), 2);
        }
    }
    Gathered others;
    auto capture = host->build_app_capture({::getpid(), false}, {2, 48000, SampleFormat::i16}, others.callback(),
                                           nullptr);
    ASSERT_TRUE(capture.has_value());
    ASSERT_TRUE((*capture)->start().has_value());

    // Started through a shell that ends at once, so the player is no child
    // of ours (our children count as our own sound). The player waits until
    // that shell is gone: under load the shell may outlive the player's
    // connect, and the player would count as ours.
    testing::PrivateSink sink("programs");
    ASSERT_TRUE(sink.loaded());
    std::string command = "sh -c 'sh -c \"while kill -0 $$ 2>/dev/null; do sleep 0.01; done; "
                          "exec pacat --raw --format=s16le --channels=1 --rate=48000 --device=" + sink.name() + " " +
                          raw + "\" >/dev/null 2>&1 & echo $! > " + pidfile + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    pid_t child = 0;
    std::ifstream(pidfile) >> child;
    ASSERT_GT(child, 0);
    auto loud = [](std::int16_t s) { return std::abs(s) > 1000; };
    EXPECT_GE(others.wait_for(4800, loud).size(), 4800u);
    // The player is heard already: a capture started now finds it playing,
    // and its stream is still connecting when the start comes.
    Gathered chosen;
    auto only_child = host->build_app_capture({child, true}, {2, 48000, SampleFormat::i16}, chosen.callback(),
                                              nullptr);
    ASSERT_TRUE(only_child.has_value());
    ASSERT_TRUE((*only_child)->start().has_value());
    EXPECT_GE(chosen.wait_for(4800, loud).size(), 4800u);
    kill(child, SIGTERM);

    Gathered mine;
    auto only_us = host->build_app_capture({::getpid(), true}, {2, 48000, SampleFormat::i16}, mine.callback(),
                                           nullptr);
    ASSERT_TRUE(only_us.has_value());
    ASSERT_TRUE((*only_us)->start().has_value());
    auto own = open_ring_output(*host, sink.id(), 1, 48000, 4800);
    ASSERT_TRUE(own.has_value());
    std::vector<std::int16_t> beep(4800);
    for (std::size_t i = 0; i < beep.size(); ++i) beep[i] = (i / 50) % 2 ? 7000 : -7000;
    own->ring.push(std::span<const std::int16_t>(beep));
    EXPECT_GE(mine.wait_for(480, loud).size(), 480u);
}

// The connections of this process that the sound server lists, once it has
// settled on that many (it hears of a closed one a moment later); none when
// it could not be asked.
std::optional<std::size_t> connections_listed(std::size_t expected) {
    const std::string mine = "application.process.id = \"" + std::to_string(::getpid()) + "\"";
    std::optional<std::size_t> count;
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
        FILE *listing = ::popen("pactl list clients 2>/dev/null", "r");
        if (listing == nullptr) {
            return std::nullopt;
        }
        std::string text;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, listing)) > 0;) {
            text.append(chunk, n);
        }
        if (::pclose(listing) != 0) {
            return std::nullopt;
        }
        count = 0;
        for (std::size_t at = text.find(mine); at != std::string::npos; at = text.find(mine, at + 1)) {
            ++*count;
        }
        if (*count == expected) {
            break;
        }
        std::this_thread::sleep_for(50ms); // polling the server's list, not timing anything
    }
    return count;
}

// The connection, with the memory the server shares with the process, is
// held only while a stream, a capture or a watch is open, and made again
// for the next one.
TEST_F(PulseServer, TheConnectionClosesWithTheLastStreamOrWatchAndOpensAgain) {
    ASSERT_EQ(connections_listed(0), 0u);
    auto mic = host->find_device("pulse:tegul_mic", Direction::input);
    ASSERT_TRUE(mic);
    auto watch = host->watch([](const DeviceEvent &) {});
    Gathered first;
    auto stream = host->build_stream(*mic, {1, 48000, SampleFormat::i16}, first.callback(), nullptr, nullptr);
    ASSERT_TRUE(stream.has_value());
    auto capture = host->build_app_capture({::getpid(), false}, {2, 48000, SampleFormat::i16}, first.callback(),
                                           nullptr);
    ASSERT_TRUE(capture.has_value());
    EXPECT_EQ(connections_listed(1), 1u) << "one connection for all of them";
    // Each one gone leaves the connection to the others, until the last.
    watch.reset();
    EXPECT_EQ(connections_listed(1), 1u);
    stream->reset();
    EXPECT_EQ(connections_listed(1), 1u);
    capture->reset();
    EXPECT_EQ(connections_listed(0), 0u) << "the last one closed the connection";

    // The next stream connects again, and records.
    Gathered again;
    auto next = host->build_stream(*mic, {1, 48000, SampleFormat::i16}, again.callback(), nullptr, nullptr);
    ASSERT_TRUE(next.has_value());
    ASSERT_TRUE((*next)->start().has_value());
    EXPECT_GE(again.wait_for(4800, [](auto) { return true; }).size(), 4800u);
    EXPECT_EQ(connections_listed(1), 1u);
    next->reset();
    EXPECT_EQ(connections_listed(0), 0u);
}

} // namespace
} // namespace plat::audio
