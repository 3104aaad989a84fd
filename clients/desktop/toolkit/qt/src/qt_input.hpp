#pragma once
// Turns Qt's key events, and the files of drags, into the toolkit's.

#include <QKeyEvent>
#include <QMimeData>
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

}  // namespace tk::detail
