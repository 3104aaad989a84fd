#include "tray/badge.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>

#include <spdlog/spdlog.h>

#include "desktop/launcher.hpp"

namespace tegul::tray {
namespace {

struct Rgb {
  std::uint8_t r, g, b;
};
constexpr Rgb badge_red{229, 72, 77};
constexpr Rgb badge_grey{107, 116, 128};

// 5 x 7 glyphs, top row first; bit 4 is the leftmost column.
constexpr std::array<std::uint8_t, 7> digit_rows[10] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
constexpr std::array<std::uint8_t, 7> plus_rows = {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00};

const std::array<std::uint8_t, 7>* glyph_of(char c) {
  if (c >= '0' && c <= '9') return &digit_rows[c - '0'];
  if (c == '+') return &plus_rows;
  return nullptr;
}

std::uint8_t channel(double value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0)); }

// Source-over of the colour at `coverage` on a straight-alpha pixel.
void blend(std::uint8_t* pixel, Rgb colour, double coverage) {
  const double old_alpha = pixel[3] / 255.0;
  const double alpha = coverage + (1.0 - coverage) * old_alpha;
  const auto mix = [&](std::uint8_t src, std::uint8_t dst) {
    return channel((coverage * src + (1.0 - coverage) * dst * old_alpha) / alpha);
  };
  pixel[0] = mix(colour.r, pixel[0]);
  pixel[1] = mix(colour.g, pixel[1]);
  pixel[2] = mix(colour.b, pixel[2]);
  pixel[3] = channel(alpha * 255.0);
}

std::string translated(const Translate& tr, std::string_view text) {
  return tr ? tr(text, {}) : std::string(text);
}

std::string replaced(std::string text, std::string_view key, std::string_view value) {
  if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

spdlog::logger& badge_log() {
  static auto logger = spdlog::default_logger()->clone("tegul::tray::system::badge");
  return *logger;
}

}  // namespace

std::string badge_label(std::uint32_t count) {
  if (count == 0) return {};
  return count < 10 ? std::to_string(count) : "9+";
}

BadgeLayout badge_layout(std::uint32_t count, std::uint32_t size) {
  const auto cells = static_cast<double>(6 * badge_label(count).size() - 1);
  const double centre = size / 2.0;
  const double fit = std::floor(centre * 0.92 / std::sqrt((cells / 2) * (cells / 2) + 3.5 * 3.5));
  const auto scale = static_cast<std::uint32_t>(std::max(1.0, fit));
  const auto offset = [](std::uint32_t room, std::uint32_t used) { return room > used ? (room - used) / 2 : 0u; };
  return {scale, offset(size, static_cast<std::uint32_t>(cells) * scale), offset(size, 7 * scale)};
}

std::optional<BadgeImage> badge_image(std::uint32_t count, bool muted, std::uint32_t size) {
  if (count == 0 || size < 8) return std::nullopt;
  BadgeImage image{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4, 0)};
  const Rgb colour = muted ? badge_grey : badge_red;
  const double centre = size / 2.0;
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const double distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
      const double coverage = std::clamp(centre - 0.25 + 0.5 - distance, 0.0, 1.0);
      if (coverage > 0.0) blend(&image.rgba[(static_cast<std::size_t>(y) * size + x) * 4], colour, coverage);
    }
  }
  const BadgeLayout layout = badge_layout(count, size);
  std::uint32_t left = layout.left;
  for (const char c : badge_label(count)) {
    const auto* rows = glyph_of(c);
    if (!rows) continue;
    for (std::uint32_t r = 0; r < 7; ++r) {
      for (std::uint32_t k = 0; k < 5; ++k) {
        if (((*rows)[r] >> (4 - k) & 1) == 0) continue;
        for (std::uint32_t dy = 0; dy < layout.scale; ++dy) {
          for (std::uint32_t dx = 0; dx < layout.scale; ++dx) {
            const std::uint32_t px = left + k * layout.scale + dx, py = layout.top + r * layout.scale + dy;
            if (px >= size || py >= size) continue;
            std::uint8_t* pixel = &image.rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
          }
        }
      }
    }
    left += 6 * layout.scale;
  }
  return image;
}

std::string badge_description(std::uint32_t count, bool muted, const Translate& tr) {
  if (count == 0) return {};
  std::string text = count == 1 ? translated(tr, "1 mensagem não lida")
                                : replaced(translated(tr, "{n} mensagens não lidas"), "{n}", std::to_string(count));
  if (!muted) return text;
  return replaced(translated(tr, "{text} (silenciadas)"), "{text}", text);
}

void taskbar_badge_set(std::uint32_t count, bool /*muted: the launcher's count has no colour*/) {
  static const std::unique_ptr<plat::desktop::LauncherEntry> launcher =
      plat::desktop::make_session_launcher_entry("application://tegul.desktop");
  static std::atomic<bool> told{false};
  if (auto set = launcher->set_count(count); !set && !told.exchange(true)) {
    badge_log().debug("não foi possível pôr o selo na barra de tarefas error={}", set.error());
  }
}

}  // namespace tegul::tray
