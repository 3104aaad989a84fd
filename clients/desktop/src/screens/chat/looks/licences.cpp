#include "screens/chat/looks/licences.hpp"

#include <cstdint>
#include <string>

#include "models/unicode.hpp"
#include "screens/chat/text.hpp"

namespace tegul::chat {

// Generated at build time (package_list.cpp).
std::string_view embedded_package_slot(std::uint8_t slot);

namespace {

// Rows one to nine name the library that fills each role in this build: the
// interface toolkit, the asynchronous runtime, TLS, graphics, the media
// rooms, the plug-in runtime, video, pictures and QR codes. The program has
// no installer's update tool on this system, so video takes that row. The
// last three are the icon font and the two text fonts.
constexpr std::array<LicenceEntry, 12> entries{{
    {"Qt", "LGPL-3.0", "https://www.qt.io", "libqt6core6"},
    {"QCoro", "MIT", "https://qcoro.dev", "libqcoro6core0"},
    {"OpenSSL", "Apache-2.0", "https://www.openssl.org", "libssl3"},
    {"libglvnd (OpenGL)", "MIT", "https://gitlab.freedesktop.org/glvnd/libglvnd", "libgl1"},
    {"LiveKit Rust SDK", "Apache-2.0", "https://github.com/livekit/rust-sdks", "@livekit/rtc-ffi-bindings-linux-x64-gnu"},
    {"WABT", "Apache-2.0", "https://github.com/WebAssembly/wabt", "wabt"},
    {"FFmpeg", "LGPL-2.1 / GPL-2.0", "https://ffmpeg.org", "libavcodec59"},
    {"Qt Image Formats", "LGPL-3.0", "https://doc.qt.io/qt-6/qtimageformats-index.html", "qt6-image-formats-plugins"},
    {"libqrencode", "LGPL-2.1", "https://fukuchi.org/works/qrencode/", "libqrencode4"},
    {"Lucide (ícones)", "ISC", "https://lucide.dev", std::nullopt},
    {"Instrument Sans", "OFL 1.1", "https://github.com/Instrument/instrument-sans", std::nullopt},
    {"Bricolage Grotesque", "OFL 1.1", "https://github.com/ateliertriay/bricolage", std::nullopt},
}};

// The next line of the text, without its line end (a carriage return
// before the line feed included); moves `text` past it.
std::string_view next_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

const std::array<LicenceEntry, 12>& licence_entries() { return entries; }

std::vector<const LicenceEntry*> licence_list_filter(std::string_view search) {
  const std::string query = to_lower(models::trim_white_space(search));
  std::vector<const LicenceEntry*> out;
  for (const LicenceEntry& e : entries) {
    if (query.empty() || to_lower(e.name).find(query) != std::string::npos ||
        to_lower(e.licence).find(query) != std::string::npos) {
      out.push_back(&e);
    }
  }
  return out;
}

std::string_view embedded_package_list() { return embedded_package_slot(0); }

std::size_t dependency_count(std::string_view list) {
  std::size_t count = 0;
  while (!list.empty()) {
    if (models::trim_white_space(next_line(list)) == "[[package]]") ++count;
  }
  return count;
}

std::string_view lockfile_package_version(const LicenceEntry& entry, std::string_view list) {
  if (!entry.package) return {};
  const std::string key = "name = \"" + std::string(*entry.package) + "\"";
  while (!list.empty()) {
    if (models::trim_white_space(next_line(list)) != key) continue;
    if (list.empty()) return {};
    std::string_view version = models::trim_white_space(next_line(list));
    constexpr std::string_view head = "version = \"";
    if (!version.starts_with(head)) return {};
    version.remove_prefix(head.size());
    if (!version.ends_with('"')) return {};
    version.remove_suffix(1);
    return version;
  }
  return {};
}

}  // namespace tegul::chat
