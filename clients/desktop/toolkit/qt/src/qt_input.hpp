#pragma once
// Turns Qt's key events into the toolkit's.

#include <QKeyEvent>

#include "tk/event.hpp"

namespace tk::detail {

Modifiers modifiers_from_qt(Qt::KeyboardModifiers mods);
// The logical key: a W3C named key, or the character; while Ctrl is held
// (without AltGr) the unshifted, lower-case character of the key.
Key key_from_qt(int qt_key, const QString& text, Modifiers mods);
KeyboardEvent key_event_from_qt(const QKeyEvent& e);

}  // namespace tk::detail
