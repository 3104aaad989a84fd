#pragma once
// Turns Qt's key events, the files of drags and the clipboard's text into
// the toolkit's.

#include <QKeyEvent>
#include <QMimeData>
#include <optional>
#include <string>
#include <vector>

#include "tk/event.hpp"

namespace tk::detail {

Modifiers modifiers_from_qt(Qt::KeyboardModifiers mods);
// The logical key: a W3C named key, or the character; while Ctrl is held
// (without AltGr) the unshifted, lower-case character of the key.
Key key_from_qt(int qt_key, const QString& text, Modifiers mods);
KeyboardEvent key_event_from_qt(const QKeyEvent& e);
// The paths of the files on this machine that a drag carries, in order
// (other links are left out).
std::vector<std::string> local_files(const QMimeData& data);
// The text a paste into a field inserts: none when the data carries files
// on this machine (copied in a file manager, whose text is only their
// paths), since those are pasted as files; else its text, if any.
std::optional<std::string> pasted_text(const QMimeData& data);

}  // namespace tk::detail
