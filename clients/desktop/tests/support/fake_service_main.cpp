// The fake Tegul service as a program: prints the port of its REST interface
// and gateway (one port) on its first line, then serves until it is ended.
// With "--refresh-token" it prints on a second line a refresh token that the
// service accepts, for a client that starts with a stored session; with
// "--seed N" its random faults draw from that seed.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <QCoreApplication>

#include "fake_tegul.hpp"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  tegul::testing::FakeTegul service;
  std::printf("%u\n", static_cast<unsigned>(service.port()));
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--refresh-token") std::printf("%s\n", service.issue_refresh_token().c_str());
    if (arg == "--seed" && i + 1 < argc) {
      const std::string_view value(argv[++i]);
      std::uint32_t seed = 0;
      if (std::from_chars(value.data(), value.data() + value.size(), seed).ec == std::errc()) service.seed(seed);
    }
  }
  std::fflush(stdout);
  return QCoreApplication::exec();
}
