#include "main/boot.hpp"

#include <malloc.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <QApplication>
#include <spdlog/spdlog.h>

#include "app/calls.hpp"
#include "app/desktop_services.hpp"
#include "app/shell.hpp"
#include "assets/fonts.hpp"
#include "autostart/autostart.hpp"
#include "calls/camera_worker.hpp"
#include "calls/environment.hpp"
#include "calls/room_library/rooms.hpp"
#include "desktop/clipboard.hpp"
#include "desktop/dialogs.hpp"
#include "desktop/system_settings.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "main/command_line.hpp"
#include "main/crash.hpp"
#include "config/folders.hpp"
#include "config/invite.hpp"
#include "main/logging.hpp"
#include "main/relaunch.hpp"
#include "camera/camera.hpp"
#include "config/text.hpp"
#include "main/url_protocol.hpp"
#include "media/temp_store.hpp"
#include "perf/log.hpp"
#include "runtime/blocking.hpp"
#include "screens/login/backdrop.hpp"
#include "settings/display.hpp"
#include "settings/file.hpp"
#include "single/instance.hpp"
#include "tasks/call_engine_services.hpp"
#include "tasks/frame.hpp"
#include "tasks/media_kit.hpp"
#include "themes/boot.hpp"
#include "threads/names.hpp"
#include "tk/run.hpp"
#include "tray/qt_icon.hpp"
#include "tray/desktop_events.hpp"
#include "tray/thread.hpp"
#include "ui/icons.hpp"
#include "ui/theme_apply.hpp"

namespace tegul::startup {

namespace {

using settings::GraphicsMode;

std::optional<std::string_view> utf8_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !config::is_utf8(value)) return std::nullopt;
  return std::string_view(value);
}

std::string translate_in_context(std::string_view text, std::string_view context) {
  if (context.empty()) return i18n::tr(text);
  return i18n::tr_with_context(std::string(context) + "|" + std::string(text));
}

bool system_uses_light_theme() { return plat::desktop::make_system_settings()->uses_light_theme(); }
bool system_animations_off() { return plat::desktop::make_system_settings()->animations_off(); }

// The renderer a test asked to fail, if any.
std::optional<tk::Renderer> renderer_to_fail() {
  const auto value = utf8_variable(test_fail_renderer_variable);
  if (value == "rich") return tk::Renderer::Rich;
  if (value == "light") return tk::Renderer::Light;
  return std::nullopt;
}

std::string describe(const tk::RunError& error) {
  switch (error.kind) {
    case tk::RunError::Kind::Graphics: return "graphics: " + error.detail;
    case tk::RunError::Kind::Window: return "window: " + error.detail;
    case tk::RunError::Kind::EventLoop: return "event loop: " + error.detail;
    case tk::RunError::Kind::NotMainThread: return "not the main thread: " + error.detail;
  }
  return error.detail;
}

// After a failure of the rich renderer: the next start, and this one's
// replacement, use the light renderer.
void restart_in_light_mode(std::span<const std::string> args) {
  single::single_instance_release();
  settings::Settings saved = settings::settings_load();
  saved.graphics = GraphicsMode::light;
  if (auto written = settings::settings_save(saved); !written)
    spdlog::warn("não foi possível gravar o modo leve error={}", written.error().text);
  if (auto program = config::program_path()) {
    const EnvSetting light{graphics_variable, "light"};
    start_detached(*program, args, std::span(&light, 1));
  }
}

}  // namespace

std::string_view default_font_family(settings::ReadingFont font) {
  switch (font) {
    case settings::ReadingFont::atkinson: return assets::family_atkinson_hyperlegible_next;
    case settings::ReadingFont::open_dyslexic: return assets::family_open_dyslexic;
    case settings::ReadingFont::standard: break;
  }
  return assets::family_instrument_sans;
}

tk::window::Settings main_window_settings(bool start_hidden, std::optional<tk::window::Icon> icon) {
  tk::window::Settings s;
  s.size = {1440, 900};
  s.min_size = tk::Size{800, 480};
  s.max_size = std::nullopt;
  s.visible = !start_hidden;
  // The shell draws the caption controls and the resize frame itself.
  s.decorations = false;
  s.icon = std::move(icon);
  return s;
}

std::string_view renderer_name(GraphicsMode mode) { return mode == GraphicsMode::rich ? "rich" : "light"; }

void limit_heaps() { (void)mallopt(M_ARENA_MAX, 2); }

int run(int argc, char** argv) {
  limit_heaps();
  // The installer's update tool has no start-up hook on this system.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine command_line = parse_command_line(args);
  if (command_line.invite_code) (void)config::save_pending_invite(*command_line.invite_code);

  if (single::single_instance_start(!command_line.start_hidden)) return EXIT_SUCCESS;

  if (auto program = config::program_path(); program && autostart::is_installed_layout(*program))
    (void)register_url_protocol(*program);
  config::migrate_legacy_folders();
  install_crash_hook(&plat::threads::current_name);

  const settings::Settings start_settings = settings::settings_load();
  // The system's theme and the tray icon need the application object; the
  // toolkit finds and keeps it.
  int qt_argc = argc > 0 ? 1 : 0;
  QApplication qt(qt_argc, argv);

  i18n::set_system_languages(plat::desktop::make_system_settings()->preferred_languages());
  const settings::Language language = i18n::resolve_language(i18n::language_setting_byte(start_settings.language));
  i18n::set_current_language(language);
  const GraphicsMode mode =
      settings::display_settings_fill(start_settings, static_cast<std::uint8_t>(language),
                                      utf8_variable(graphics_variable), &system_uses_light_theme);
  settings::set_system_animations_source(&system_animations_off);

  if (::setenv(tk::renderer_variable, std::string(renderer_name(mode)).c_str(), 1) != 0)
    fatal("the renderer could not be chosen: " + std::error_code(errno, std::generic_category()).message());

  install_logging();
  login::set_backdrop_cache_folder(config::cache_dir());
  themes::apply_saved_theme_at_start(start_settings.look.theme, config::config_dir(), &ui::apply_theme_package);

  try {
    std::thread(media::temp_store_sweep_on_start).detach();
  } catch (const std::system_error& e) {
    fatal(std::string("the clean-up worker could not start: ") + e.what());
  }

  tray::TrayOptions tray_options;
  tray_options.icon = tray::qt_tray_icon(&ui::logo_picture, &translate_in_context);
  tray_options.tr = &translate_in_context;
  tray_options.language = static_cast<std::uint8_t>(language);
  // A hidden start needs the tray first: without an icon there is no hidden
  // start. Any other start shows its first frame first and puts the icon in
  // the tray right after it (the tray's thread and the desktop's answer
  // whether there is a tray at all are no part of that frame).
  std::optional<tray::TrayOptions> tray_after_first_frame;
  bool tray_active = false;
  if (command_line.start_hidden) {
    tray_active = tray::tray_icon_thread(true, std::move(tray_options));
    spdlog::info("bandeja tray_active={} start_hidden={}", tray_active, tray::tray_hidden_start());
  } else {
    tray_after_first_frame = std::move(tray_options);
  }
  const bool start_hidden = tray::tray_hidden_start();
  autostart::autostart_apply();
  std::optional<perf::PerfHandle> perf = perf::perf_start();

  std::optional<tk::window::Icon> icon = ui::window_icon_for_collection(settings::icon_collection_in_use());
  if (auto fonts = assets::register_fonts(); !fonts)
    spdlog::warn("fontes embutidas indisponíveis error={}", assets::describe(fonts.error()));

  tk::RunSettings run_settings;
  run_settings.default_font = tk::Font::named(std::string(default_font_family(start_settings.reading_font)));
  run_settings.default_text_size = default_text_size;
  if (auto failing = renderer_to_fail()) {
    run_settings.surface_check = [failing](tk::Renderer r) -> std::optional<std::string> {
      if (r == *failing) return std::string("surface refused on request");
      return std::nullopt;
    };
  }
  const bool tell_first_frame = utf8_variable(bench_first_frame_variable) == "1";
  run_settings.on_first_frame = [tell_first_frame, tray = std::move(tray_after_first_frame)]() mutable {
    if (tell_first_frame) {
      std::fputs("first_frame\n", stdout);
      std::fflush(stdout);
    }
    if (!tray) return;
    const bool shown = tray::tray_icon_thread(false, std::move(*tray));
    tray.reset();
    spdlog::info("bandeja tray_active={} start_hidden=false", shown);
    if (shown) tray::desktop_event_send(tray::DesktopEvent::TrayShown);
  };
  app::BootOptions boot;
  if (tell_first_frame) {
    // The first screen after loading (the login screen on a fresh start) is
    // on screen with the first frame drawn once the application knows it.
    auto known = std::make_shared<bool>(false);
    boot.on_first_screen = [known] { *known = true; };
    run_settings.on_frame = [known] {
      if (!*known) return true;
      std::fputs("first_screen\n", stdout);
      std::fflush(stdout);
      return false;
    };
  }
  boot.main_window = main_window_settings(start_hidden, std::move(icon));
  boot.tray_available = tray_active;
  boot.quit_after_first_frame = utf8_variable(test_quit_after_first_frame_variable) == "1";
  if (auto probe = utf8_variable(test_probe_url_variable); probe && !probe->empty()) boot.probe_url = std::string(*probe);

  // Background tasks run on their own thread from here to the end of the run;
  // their pictures go through media handling and the system's dialogs.
  tasks::set_platform_picture_kit(
      tasks::make_media_picture_kit(app::program_file_dialogs(), plat::desktop::make_system_clipboard()));
  // Calls, their device lists and the share picker reach this computer's
  // sound server, cameras, screens and the media room library.
  if (utf8_variable(test_camera_variable) == "1") calls::use_program_cameras(plat::camera::test_pattern_cameras());
  tasks::set_platform_call_services(tasks::call_engine_services());
  const bool rich_graphics = mode == GraphicsMode::rich;
  app::set_call_environment_source([rich_graphics] { return calls::call_environment(rich_graphics); });
  // A restart asked from inside (a setting that needs a new process, the
  // settings' restart): the new copy gets the same arguments and the single
  // instance; when it does not start, this copy takes the instance back.
  app::DesktopServices desktop;
  desktop.relaunch = [args] {
    single::single_instance_release();
    auto program = config::program_path();
    if (program && start_detached(*program, args, {})) return true;
    single::single_instance_start(false);
    return false;
  };
  app::set_desktop_services(std::move(desktop));
  std::optional<tasks::TaskThread> task_thread;
  task_thread.emplace();
  const auto result = tk::run(app::application(std::move(boot)), std::move(run_settings));
  login::backdrop_cache_settle();
  task_thread.reset();
  tasks::set_platform_picture_kit(nullptr);
  app::set_call_environment_source(nullptr);
  tasks::set_platform_call_services(nullptr);
  // A blocking job still running at exit (a vault read, a decode) would use
  // what the exit tears down.
  if (!plat::rt::drain_blocking_pool(std::chrono::seconds(5))) spdlog::warn("tarefas de fundo ainda rodando na saída");
  // The media room library's own threads need this thread's state alive.
  calls::room_library_shut_down();
  perf::perf_stop(std::move(perf));
  tray::tray_stop();
  if (result) return EXIT_SUCCESS;

  if (mode == GraphicsMode::rich) {
    spdlog::warn("a GPU não respondeu; reabrindo no modo leve error={}", describe(result.error()));
    restart_in_light_mode(args);
    return EXIT_SUCCESS;
  }
  spdlog::error("a interface não pôde rodar error={}", describe(result.error()));
  return EXIT_FAILURE;
}

}  // namespace tegul::startup
