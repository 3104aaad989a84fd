#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "calls/room_library/library.hpp"
#include "calls/room_library/room_module.hpp"
#include "calls/room_library/rooms.hpp"
#include "config/program_module.hpp"
#include "runtime/tests/support.hpp"

namespace tegul::calls {
namespace {

TEST(RoomLibrary, LoadsAndItsProcessorTakesFrames) {
  ASSERT_TRUE(room_library_available()) << "scripts/setup fetches the room library";
  auto processor = library_processors()(ProcessorOptions{});
  std::vector<std::int16_t> frame(480);
  double energy_in = 0, energy_out = 0;
  for (int round = 0; round < 100; ++round) {
    for (std::size_t i = 0; i < frame.size(); ++i) {
      frame[i] = static_cast<std::int16_t>(3000 * std::sin(2 * std::numbers::pi * 300 * (round * 480 + i) / 48000.0));
    }
    std::vector<std::int16_t> far = frame;
    processor->set_stream_delay_ms(30);
    processor->process_reverse(far);
    for (auto s : frame) energy_in += double(s) * s;
    processor->process(frame);
    for (auto s : frame) energy_out += double(s) * s;
  }
  EXPECT_LT(energy_out, energy_in / 2) << "the played tone is cancelled from the microphone";
}

TEST(RoomLibrary, ItsRateConverterGivesWholeTenMillisecondFrames) {
  ASSERT_TRUE(room_library_available());
  auto converter = library_converters()();
  std::vector<std::int16_t> in(441), out;
  std::size_t total = 0;
  double energy = 0;
  for (int round = 0; round < 50; ++round) {
    for (std::size_t i = 0; i < in.size(); ++i) {
      in[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * (round * 441 + i) / 44100.0));
    }
    converter->convert(in, 44100, 48000, out);
    EXPECT_EQ(out.size(), 480u) << round;
    total += out.size();
    if (round > 10) {
      for (auto s : out) energy += double(s) * s;
    }
  }
  EXPECT_EQ(total, 50u * 480);
  double rms = std::sqrt(energy / (39 * 480));
  EXPECT_NEAR(rms, 8000 / std::sqrt(2.0), 300) << "the tone keeps its level";
}

// The module beside this test's own file, opened as the program opens its own;
// none from anywhere else.
TEST(RoomModule, OpensFromBesideTheProgramOnly) {
  const auto file = config::beside_program(room_module_file);
  ASSERT_FALSE(file.empty());
  const RoomModule* module = load_room_module(file);
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(module->available());
  EXPECT_NE(module->converter(), nullptr);
  for (const std::filesystem::path& refused :
       {std::filesystem::path(room_module_file), file.parent_path() / "nenhum" / room_module_file}) {
    EXPECT_EQ(load_room_module(refused), nullptr) << refused;
  }
}

// The library's error texts may quote the room address with its token.
TEST(RoomLibrary, ErrorTextsLoseTheirTokensBeforeTheLog) {
  const std::string text = room_library::redacted(
      "connect wss://media.example/rtc?access_token=eyJhbGci.secret&auto_subscribe=1 failed; token=abc123 \"x\"");
  EXPECT_EQ(text.find("eyJhbGci"), std::string::npos) << text;
  EXPECT_EQ(text.find("abc123"), std::string::npos) << text;
  EXPECT_NE(text.find("auto_subscribe=1 failed"), std::string::npos) << text;
}

TEST(RoomLibrary, JoiningANonexistentServerFails) {
  plat::rt::testing::app();
  auto room = library_rooms()();
  auto joined = plat::rt::testing::run([](std::shared_ptr<MediaRoom> r) -> plat::rt::Task<bool> {
    const std::string url = "ws://127.0.0.1:9";
    const std::string token = "x";
    ConnectOptions options;
    options.connect_timeout_ms = 2000;
    auto result = co_await r->connect(url, token, options);
    co_return result.has_value();
  }(room));
  EXPECT_FALSE(joined);
}

// The library's threads stop before the program's statics go.
class ShutDown : public ::testing::Environment {
 public:
  void TearDown() override { room_library_shut_down(); }
};
const auto* shut_down = ::testing::AddGlobalTestEnvironment(new ShutDown);

}  // namespace
}  // namespace tegul::calls
