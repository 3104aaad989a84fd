#include "tray/model.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "tray/native_log.hpp"

namespace tegul::tray {

spdlog::logger& native_log() {
  static auto logger = spdlog::default_logger()->clone("tegul::tray::system::native");
  return *logger;
}

namespace {

std::string translated(const Translate& tr, std::string_view text, std::string_view context = {}) {
  return tr ? tr(text, context) : std::string(text);
}

std::uint8_t clamp_index(std::uint8_t value) { return value > 6 ? 0 : value; }

}  // namespace

std::vector<TrayMenuEntry> tray_menu_build(bool muted, bool autostart_on, bool update_ready, const Translate& tr) {
  using Kind = TrayMenuEntry::Kind;
  std::vector<TrayMenuEntry> menu;
  menu.push_back({Kind::plain, std::string(menu_id::open), translated(tr, "Abrir o Tegul"), false});
  menu.push_back({Kind::separator, {}, {}, false});
  menu.push_back({Kind::check, std::string(menu_id::mute), translated(tr, "Silenciar notificações"), muted});
  menu.push_back(
      {Kind::check, std::string(menu_id::autostart), translated(tr, "Abrir ao iniciar o Windows"), autostart_on});
  menu.push_back({Kind::separator, {}, {}, false});
  if (update_ready) {
    menu.push_back({Kind::plain, std::string(menu_id::update), translated(tr, "Reiniciar para atualizar"), false});
  }
  menu.push_back({Kind::plain, std::string(menu_id::quit), translated(tr, "Sair", "bandeja"), false});
  return menu;
}

std::string tray_tooltip_text(std::uint32_t unread, const Translate& tr) {
  if (unread == 0) return "Tegul";
  if (unread == 1) return translated(tr, "Tegul · 1 mensagem não lida");
  std::string text = translated(tr, "Tegul · {badge_text} mensagens não lidas");
  const std::string badge = unread > 99 ? "99+" : std::to_string(unread);
  if (auto at = text.find("{badge_text}"); at != std::string::npos) text.replace(at, 12, badge);
  return text;
}

MenuAction tray_menu_action(std::string_view id) {
  if (id == menu_id::open) return DesktopEvent::Open;
  if (id == menu_id::quit) return DesktopEvent::Quit;
  if (id == menu_id::mute) return DesktopEvent::ToggleMute;
  if (id == menu_id::update) return DesktopEvent::RestartToUpdate;
  if (id == menu_id::autostart) return ToggleAutostart{};
  return std::monostate{};
}

std::optional<DesktopEvent> ClickPolicy::on_event(IconEvent event, plat::rt::Instant now,
                                                  plat::rt::Duration double_click_time) {
  std::lock_guard guard(lock_);
  switch (event) {
    case IconEvent::left_double_click:
      deadline_ = plat::rt::saturating_add(now, double_click_time);
      return DesktopEvent::Open;
    case IconEvent::left_click_released: {
      const auto deadline = std::exchange(deadline_, std::nullopt);
      if (deadline && now <= *deadline) return std::nullopt;  // the end of a double click
      return DesktopEvent::Click;
    }
    case IconEvent::other:
      break;
  }
  return std::nullopt;
}

TrayModel::TrayModel(TrayIcon& icon, AutostartAccess autostart, Translate tr, std::uint8_t language)
    : icon_(icon),
      autostart_(std::move(autostart)),
      tr_(std::move(tr)),
      tooltip_("Tegul"),
      language_(clamp_index(language)) {
  autostart_on_ = autostart_.is_set && autostart_.is_set();
}

std::vector<TrayMenuEntry> TrayModel::menu() const {
  return tray_menu_build(muted_, autostart_on_, update_ready_, tr_);
}

void TrayModel::apply(const TrayCommand& command) {
  if (const auto* state = std::get_if<TrayState>(&command)) {
    apply_state(*state);
  } else {
    toggle_autostart();
  }
}

void TrayModel::apply_state(const TrayState& state) {
  std::string tooltip = tray_tooltip_text(state.unread, tr_);
  if (tooltip != tooltip_) {
    icon_.set_tooltip(tooltip);
    tooltip_ = std::move(tooltip);
  }
  const std::uint8_t kind = clamp_index(state.icon_kind);
  if (kind != icon_kind_) {
    if (auto set = icon_.set_icon(kind)) {
      icon_kind_ = kind;
    } else {
      // The old icon stays; the next state tries again.
      native_log().warn("não foi possível trocar o ícone da bandeja error={}", set.error());
    }
  }
  const std::uint8_t language = clamp_index(state.language);
  const bool rebuild = state.muted != muted_ || state.update_ready != update_ready_ || language != language_;
  muted_ = state.muted;
  update_ready_ = state.update_ready;
  language_ = language;
  if (rebuild) icon_.set_menu(menu());
}

void TrayModel::toggle_autostart() {
  if (!autostart_.is_set || !autostart_.write) return;
  const bool hidden = autostart_.start_hidden ? autostart_.start_hidden() : true;
  if (auto written = autostart_.write(!autostart_.is_set(), hidden); !written) {
    native_log().warn("não foi possível mudar 'Abrir ao iniciar o Windows' error={}", written.error());
  }
  const bool now_on = autostart_.is_set();
  if (now_on != autostart_on_) {
    autostart_on_ = now_on;
    icon_.set_menu(menu());
  }
}

}  // namespace tegul::tray
