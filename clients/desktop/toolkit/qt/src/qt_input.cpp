/*
 * Translates Qt input into the toolkit's own types. A key event first has its modifiers converted,
 * since the choice of key depends on them; the key is then looked up by Qt code among the named
 * keys, and failing that taken from the event's text or from the code itself. Mime data is reduced
 * to local file paths, and the paste text is offered only when there are none. Nothing is kept
 * between calls but a constant key table built on first use.
 */
#include "qt_input.hpp"

#include <unordered_map>

namespace tk::detail {

namespace {

const std::unordered_map<int, Named>& named_keys() {
  static const std::unordered_map<int, Named> map = [] {
    std::unordered_map<int, Named> m{
        {Qt::Key_Alt, Named::Alt},           {Qt::Key_AltGr, Named::AltGraph},
        {Qt::Key_CapsLock, Named::CapsLock}, {Qt::Key_Control, Named::Control},
        {Qt::Key_Meta, Named::Meta},         {Qt::Key_Shift, Named::Shift},
        {Qt::Key_Return, Named::Enter},      {Qt::Key_Enter, Named::Enter},
        {Qt::Key_Tab, Named::Tab},           {Qt::Key_Backtab, Named::Tab},
        {Qt::Key_Space, Named::Space},       {Qt::Key_Down, Named::ArrowDown},
        {Qt::Key_Left, Named::ArrowLeft},    {Qt::Key_Right, Named::ArrowRight},
        {Qt::Key_Up, Named::ArrowUp},        {Qt::Key_End, Named::End},
        {Qt::Key_Home, Named::Home},         {Qt::Key_PageDown, Named::PageDown},
        {Qt::Key_PageUp, Named::PageUp},     {Qt::Key_Backspace, Named::Backspace},
        {Qt::Key_Delete, Named::Delete},     {Qt::Key_Insert, Named::Insert},
        {Qt::Key_Escape, Named::Escape},     {Qt::Key_Menu, Named::ContextMenu},
        {Qt::Key_Print, Named::PrintScreen}, {Qt::Key_Pause, Named::Pause},
        {Qt::Key_ScrollLock, Named::ScrollLock}, {Qt::Key_NumLock, Named::NumLock},
        {Qt::Key_MediaTogglePlayPause, Named::MediaPlayPause}, {Qt::Key_MediaPlay, Named::MediaPlayPause},
        {Qt::Key_MediaStop, Named::MediaStop}, {Qt::Key_MediaNext, Named::MediaTrackNext},
        {Qt::Key_MediaPrevious, Named::MediaTrackPrevious}, {Qt::Key_VolumeDown, Named::AudioVolumeDown},
        {Qt::Key_VolumeUp, Named::AudioVolumeUp}, {Qt::Key_VolumeMute, Named::AudioVolumeMute},
    };
    // Relies on both enums numbering the function keys consecutively: i = 23 maps F24.
    for (int i = 0; i < 24; ++i) m[Qt::Key_F1 + i] = static_cast<Named>(static_cast<int>(Named::F1) + i);
    return m;
  }();
  return map;
}

// One control character (C0, DEL or C1) rejects the whole string, and so does empty text.
bool printable(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f)) return false;
  return true;
}

}  // namespace

Modifiers modifiers_from_qt(Qt::KeyboardModifiers mods) {
  Modifiers m;
  m.shift = mods & Qt::ShiftModifier;
  m.ctrl = mods & Qt::ControlModifier;
  m.alt = mods & Qt::AltModifier;
  m.logo = mods & Qt::MetaModifier;
  if (mods & Qt::GroupSwitchModifier) {
    // AltGr: seen as Ctrl and Alt together, and marked as AltGr.
    m.altgr = true;
    m.ctrl = m.alt = true;
  }
  return m;
}

Key key_from_qt(int qt_key, const QString& text, Modifiers mods) {
  // Looked up before the text, or Space would come out as the character " ".
  if (auto it = named_keys().find(qt_key); it != named_keys().end()) return Key::named(it->second);
  // AltGr also sets ctrl, yet its text is a typed character to keep, so it must not count as Ctrl
  // here.
  const bool ctrl_held = mods.ctrl && !mods.altgr;
  if (ctrl_held || !printable(text)) {
    // Qt's key code is the key's own character, upper case for letters.
    if (qt_key > 0x1f && qt_key < 0x110000 && qt_key != Qt::Key_unknown) {
      QString c = QString::fromUcs4(reinterpret_cast<const char32_t*>(&qt_key), 1).toLower();
      if (printable(c)) return Key::character(c.toStdString());
    }
    if (printable(text)) return Key::character(text.toLower().toStdString());
    return Key{Key::Unidentified{}};
  }
  return Key::character(text.toStdString());
}

KeyboardEvent key_event_from_qt(const QKeyEvent& e) {
  Modifiers mods = modifiers_from_qt(e.modifiers());
  // Marks the AltGr key's own press and release even if the event's modifiers lack it; ctrl and
  // alt stay as reported.
  if (e.key() == Qt::Key_AltGr) mods.altgr = true;
  Key key = key_from_qt(e.key(), e.text(), mods);
  // Return and Enter share one named key, so the location is what tells the keypad's apart.
  KeyLocation loc = e.modifiers() & Qt::KeypadModifier ? KeyLocation::Numpad : KeyLocation::Standard;
  if (e.type() == QEvent::KeyRelease) return KeyReleased{std::move(key), mods, loc};
  std::optional<std::string> text;
  if (printable(e.text())) text = e.text().toStdString();
  return KeyPressed{std::move(key), mods, std::move(text), loc};
}

std::vector<std::string> local_files(const QMimeData& data) {
  std::vector<std::string> out;
  if (!data.hasUrls()) return out;
  for (const QUrl& u : data.urls())
    if (u.isLocalFile()) out.push_back(u.toLocalFile().toStdString());
  return out;
}

std::optional<std::string> pasted_text(const QMimeData& data) {
  // One local file among web links is enough to give no text; links alone still paste as text.
  if (!local_files(data).empty() || !data.hasText()) return std::nullopt;
  return data.text().toStdString();
}

}  // namespace tk::detail
