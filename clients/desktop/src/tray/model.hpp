#pragma once
// The tray's model, free of any toolkit: what the icon shows (tooltip, icon
// kind, menu), how the menu is built, what a click or a menu choice means,
// and how each command changes the icon. The tray thread runs it; a driver
// shows the result in the notification area.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "runtime/clock.hpp"
#include "tray/desktop_events.hpp"

namespace tegul::tray {

// What the application core sends to the tray after an update that changed it.
struct TrayState {
  std::uint32_t unread = 0;     // 0 when the chat screen is not shown
  std::uint8_t language = 0;    // interface language 0 to 6; other values count as 0
  std::uint8_t icon_kind = 0;   // brand icon variant 0 to 6; other values count as 0
  bool muted = false;           // notifications silenced
  bool update_ready = false;    // a downloaded update waits
  friend bool operator==(const TrayState&, const TrayState&) = default;
};

// Menu entry ids, compared as text.
namespace menu_id {
inline constexpr std::string_view open = "abrir";
inline constexpr std::string_view mute = "silenciar";
inline constexpr std::string_view autostart = "iniciar";
inline constexpr std::string_view update = "atualizar";
inline constexpr std::string_view quit = "sair";
}  // namespace menu_id

struct TrayMenuEntry {
  enum class Kind : std::uint8_t { plain, check, separator };
  Kind kind = Kind::plain;
  std::string id;
  std::string label;
  bool checked = false;
  friend bool operator==(const TrayMenuEntry&, const TrayMenuEntry&) = default;
};

// Translates an interface text; the context tells apart equal texts ("bandeja"
// for the menu's "Sair"). Empty: the Portuguese text itself.
using Translate = std::function<std::string(std::string_view text, std::string_view context)>;

std::vector<TrayMenuEntry> tray_menu_build(bool muted, bool autostart_on, bool update_ready,
                                           const Translate& tr = {});
// "Tegul", or the unread count after it ("99+" above 99).
std::string tray_tooltip_text(std::uint32_t unread, const Translate& tr = {});

// Switching start with the system from the menu.
struct ToggleAutostart {
  friend bool operator==(const ToggleAutostart&, const ToggleAutostart&) = default;
};
using TrayCommand = std::variant<TrayState, ToggleAutostart>;

// What a menu choice asks for: a desktop event for the application, the
// autostart switch for the tray itself, or nothing for an unknown id.
using MenuAction = std::variant<std::monostate, DesktopEvent, ToggleAutostart>;
MenuAction tray_menu_action(std::string_view id);

// Mouse events of the icon, as the driver reports them.
enum class IconEvent : std::uint8_t { left_double_click, left_click_released, other };

// A double click opens the window; a single click sends Click, except the
// release that completes a double click.
class ClickPolicy {
 public:
  std::optional<DesktopEvent> on_event(IconEvent event, plat::rt::Instant now, plat::rt::Duration double_click_time);

 private:
  std::mutex lock_;
  std::optional<plat::rt::Instant> deadline_;
};

// Where the model shows its look; every call may fail without harm except
// the icon image, whose failure is reported as a text.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Makes the icon with its first look; called once, on the UI thread.
  virtual tl::expected<void, std::string> create(std::uint8_t icon_kind, const std::string& tooltip,
                                                 const std::vector<TrayMenuEntry>& menu) = 0;
  virtual void set_tooltip(const std::string& tooltip) = 0;
  virtual tl::expected<void, std::string> set_icon(std::uint8_t icon_kind) = 0;
  virtual void set_menu(const std::vector<TrayMenuEntry>& menu) = 0;
  // Takes the icon away; called on the UI thread.
  virtual void remove() = 0;
};

// Start with the system as the tray uses it.
struct AutostartAccess {
  std::function<bool()> is_set;
  std::function<tl::expected<void, std::string>(bool enable, bool hidden)> write;
  std::function<bool()> start_hidden;  // read from the settings file each time
};

// The tray thread's state: applies each command, touching the icon only for
// what changed.
class TrayModel {
 public:
  TrayModel(TrayIcon& icon, AutostartAccess autostart, Translate tr, std::uint8_t language);

  // The first look, for the icon's creation.
  const std::string& tooltip() const { return tooltip_; }
  std::uint8_t icon_kind() const { return icon_kind_; }
  std::vector<TrayMenuEntry> menu() const;

  void apply(const TrayCommand& command);

 private:
  void apply_state(const TrayState& state);
  void toggle_autostart();

  TrayIcon& icon_;
  AutostartAccess autostart_;
  Translate tr_;
  std::string tooltip_;
  std::uint8_t icon_kind_ = 0;
  bool muted_ = false;
  bool autostart_on_ = false;
  bool update_ready_ = false;
  std::uint8_t language_ = 0;
};

}  // namespace tegul::tray
