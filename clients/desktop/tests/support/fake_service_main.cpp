// The fake Tegul service as a program: prints the port of its REST interface
// and gateway (one port) on its first line, then serves until it is ended.
// With "--refresh-token" it prints on a second line a refresh token that the
// service accepts, for a client that starts with a stored session; with
// "--seed N" its random faults draw from that seed; with "--media-room PORT"
// its voice room is served by the stand-in media server on that port.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include <QCoreApplication>

#include "calls/room_library/tests/standin.hpp"
#include "fake_tegul.hpp"
#include "fake_voice.hpp"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  tegul::testing::FakeTegul service;
  std::unique_ptr<tegul::testing::FakeVoiceRoom> voice;
  std::printf("%u\n", static_cast<unsigned>(service.port()));
  const auto number = [](std::string_view value) -> std::optional<std::uint32_t> {
    std::uint32_t n = 0;
    if (std::from_chars(value.data(), value.data() + value.size(), n).ec != std::errc()) return std::nullopt;
    return n;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--media-room" && i + 1 < argc) {
      tegul::calls::testing::StandIn media;
      media.port = static_cast<int>(number(argv[++i]).value_or(7880));
      voice = std::make_unique<tegul::testing::FakeVoiceRoom>(
          service, static_cast<std::uint16_t>(media.port),
          [media](const std::string& identity, const std::string& name) { return media.token(identity, name); });
    }
    if (arg == "--refresh-token") std::printf("%s\n", service.issue_refresh_token().c_str());
    if (arg == "--seed" && i + 1 < argc) {
      if (const auto seed = number(argv[++i])) service.seed(*seed);
    }
  }
  std::fflush(stdout);
  return QCoreApplication::exec();
}
