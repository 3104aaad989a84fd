#pragma once
// A tray icon that records what it was asked to show.

#include <mutex>

#include "tray/model.hpp"

namespace tegul::tray {

class FakeIcon final : public TrayIcon {
 public:
  tl::expected<void, std::string> create(std::uint8_t kind, const std::string& tooltip,
                                         const std::vector<TrayMenuEntry>& menu) override {
    std::lock_guard guard(lock);
    if (create_error) return tl::unexpected(*create_error);
    created = true;
    this->kind = kind;
    tooltips.push_back(tooltip);
    menus.push_back(menu);
    return {};
  }
  void set_tooltip(const std::string& tooltip) override {
    std::lock_guard guard(lock);
    tooltips.push_back(tooltip);
  }
  tl::expected<void, std::string> set_icon(std::uint8_t kind) override {
    std::lock_guard guard(lock);
    ++icon_attempts;
    if (kind == broken_kind) return tl::unexpected(std::string("ícone da marca ilegível"));
    this->kind = kind;
    return {};
  }
  void set_menu(const std::vector<TrayMenuEntry>& menu) override {
    std::lock_guard guard(lock);
    menus.push_back(menu);
  }
  void remove() override {
    std::lock_guard guard(lock);
    removed = true;
  }

  std::mutex lock;
  std::optional<std::string> create_error;
  std::uint8_t broken_kind = 255;
  bool created = false;
  bool removed = false;
  std::uint8_t kind = 0;
  int icon_attempts = 0;
  std::vector<std::string> tooltips;
  std::vector<std::vector<TrayMenuEntry>> menus;
};

// Start with the system kept in memory.
struct FakeAutostart {
  bool on = false;
  bool hidden_setting = true;
  bool fail = false;
  std::vector<std::pair<bool, bool>> writes;  // (enable, hidden)
  AutostartAccess access() {
    return {[this] { return on; },
            [this](bool enable, bool hidden) -> tl::expected<void, std::string> {
              writes.emplace_back(enable, hidden);
              if (fail) return tl::unexpected(std::string("permission denied"));
              on = enable;
              return {};
            },
            [this] { return hidden_setting; }};
  }
};

}  // namespace tegul::tray
