// Keyboard events from Qt: W3C key names, the unshifted character under
// Ctrl, and AltGr told apart from Ctrl+Alt; and the files a drag carries.

#include <gtest/gtest.h>

#include <QImage>

#include "qt_input.hpp"

namespace {

using namespace tk;

TEST(Keys, QtKeyEventsBecomeLogicalKeys) {
  struct Case {
    int qt_key;
    Qt::KeyboardModifiers mods;
    QString text;
    Key key;
    std::optional<std::string> typed;
    Modifiers expected_mods;
  };
  const Case cases[] = {
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", Key::named(Named::Escape), {}, {}},
      {Qt::Key_Return, Qt::NoModifier, "\r", Key::named(Named::Enter), {}, {}},
      {Qt::Key_Space, Qt::NoModifier, " ", Key::named(Named::Space), " ", {}},
      {Qt::Key_F9, Qt::NoModifier, "", Key::named(Named::F9), {}, {}},
      {Qt::Key_Up, Qt::NoModifier, "", Key::named(Named::ArrowUp), {}, {}},
      {Qt::Key_A, Qt::ShiftModifier, "A", Key::character("A"), "A", {.shift = true}},
      // Under Ctrl the key is its own lower-case character, whatever Qt types.
      {Qt::Key_K, Qt::ControlModifier, "\x0b", Key::character("k"), {}, {.ctrl = true}},
      {Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier, "\x05", Key::character("e"), {},
       {.shift = true, .ctrl = true}},
      {Qt::Key_Comma, Qt::ControlModifier, "", Key::character(","), {}, {.ctrl = true}},
      {Qt::Key_Slash, Qt::ControlModifier, "/", Key::character("/"), "/", {.ctrl = true}},
      // AltGr types its character and reads as Ctrl+Alt, marked as AltGr.
      {Qt::Key_E, Qt::GroupSwitchModifier, "€", Key::character("€"), "€",
       {.ctrl = true, .alt = true, .altgr = true}},
      // Ctrl+Alt held by hand is not AltGr.
      {Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "", Key::character("e"), {}, {.ctrl = true, .alt = true}},
      {Qt::Key_unknown, Qt::NoModifier, "", Key{Key::Unidentified{}}, {}, {}},
  };
  for (const auto& c : cases) {
    QKeyEvent e(QEvent::KeyPress, c.qt_key, c.mods, c.text);
    auto ev = detail::key_event_from_qt(e);
    auto* pressed = std::get_if<KeyPressed>(&ev);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(pressed->key, c.key) << c.text.toStdString();
    EXPECT_EQ(pressed->text, c.typed) << c.text.toStdString();
    EXPECT_EQ(pressed->modifiers, c.expected_mods) << c.text.toStdString();
  }
}

TEST(Keys, ReleasesCarryNoTextAndNamesRoundTrip) {
  QKeyEvent e(QEvent::KeyRelease, Qt::Key_Delete, Qt::ShiftModifier);
  auto ev = detail::key_event_from_qt(e);
  auto* released = std::get_if<KeyReleased>(&ev);
  ASSERT_TRUE(released);
  EXPECT_TRUE(released->key.is(Named::Delete));
  EXPECT_TRUE(released->modifiers.shift);
  for (auto n : {Named::Escape, Named::Enter, Named::ArrowDown, Named::F10, Named::AudioVolumeMute})
    EXPECT_EQ(named_key(key_name(n)), n);
  EXPECT_EQ(key_name(Named::ArrowLeft), "ArrowLeft");
  EXPECT_FALSE(named_key("Esc"));
}

TEST(Drops, OnlyFilesOnThisMachineAreTaken) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/foto 1.png"), QUrl("https://example.org/x.png"),
                QUrl::fromLocalFile("/home/ana/notas.txt")});
  EXPECT_EQ(tk::detail::local_files(data), (std::vector<std::string>{"/tmp/foto 1.png", "/home/ana/notas.txt"}));
  QMimeData text;
  text.setText("só texto");
  EXPECT_TRUE(tk::detail::local_files(text).empty());
}

// Copied files paste as files, not as their paths; links and text paste as text.
TEST(Paste, FilesOnThisMachineGiveNoText) {
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/home/ana/Imagens/foto 1.png")});
  files.setText("/home/ana/Imagens/foto 1.png");  // as file managers offer it beside the list
  EXPECT_FALSE(tk::detail::pasted_text(files));
  QMimeData link;
  link.setUrls({QUrl("https://example.org/x.png")});
  EXPECT_EQ(tk::detail::pasted_text(link), "https://example.org/x.png");
  QMimeData text;
  text.setText("só texto");
  EXPECT_EQ(tk::detail::pasted_text(text), "só texto");
  QMimeData picture;
  picture.setImageData(QImage(2, 2, QImage::Format_RGBA8888));
  EXPECT_FALSE(tk::detail::pasted_text(picture));
}

}  // namespace
