// The real program's look under the test run's display: a background the
// user chose earlier, kept in the configuration folder, is read back at
// start, made for the size the window shows it at and drawn behind the chat
// screen, whose panels let it through.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QImage>
#include <gtest/gtest.h>

#include "display.hpp"
#include "program.hpp"
#include "settings/settings.hpp"
#include "themes/folders.hpp"

namespace tegul::e2e {
namespace {

namespace fs = std::filesystem;

// A pixel the picture shows through: red well above the other colours.
bool reddish(const screen::Rgb& c) { return c[0] > c[1] + 30 && c[0] > c[2] + 30; }

TEST_F(Program, ASavedBackgroundShowsBehindTheChatScreen) {
  NEEDS_X_DISPLAY();
  // The user's background, imported as the appearance page imports a picked file.
  const fs::path picked = config.path() / "vermelho.png";
  QImage red(64, 64, QImage::Format_RGB32);
  red.fill(QColor(230, 20, 20));
  ASSERT_TRUE(red.save(QString::fromStdString(picked.string())));
  const fs::path folder = config.path() / "config";
  auto imported = themes::import_background_file(picked, false, folder);
  ASSERT_TRUE(imported);
  settings::Settings kept;
  kept.look.background = imported->saved;
  kept.look.background->opacity = 0.5f;
  std::ofstream(folder / "settings.json") << settings::settings_to_json(kept);

  start_service();
  start_program();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(chat_shown());
  // The title bar is see-through over the picture, left of its search box.
  const tk::Point bar{300, 20};
  std::optional<screen::Rgb> shown;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); std::chrono::steady_clock::now() < end;) {
    shown = screen::pixel(window, bar);
    if (shown && reddish(*shown)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_look_background.png")));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(reddish(*shown)) << "the title bar shows " << (*shown)[0] << "," << (*shown)[1] << "," << (*shown)[2];
  expect_no_secrets(end_and_read_logs(), record_of(port).value_or(Record{}));
}

}  // namespace
}  // namespace tegul::e2e
