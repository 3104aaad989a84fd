#pragma once
// Input and window events as widgets, listeners and subscriptions see them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tk/geometry.hpp"

namespace tk {

using Instant = std::chrono::steady_clock::time_point;

// Whether a widget used an event. Listeners see both.
enum class Status : std::uint8_t { Ignored, Captured };

inline Status merge(Status a, Status b) {
  return a == Status::Captured || b == Status::Captured ? Status::Captured : Status::Ignored;
}

struct WindowId {
  std::uint64_t value = 0;
  friend auto operator<=>(const WindowId&, const WindowId&) = default;
};

// ---- keyboard ----

// Named keys, spelt as in the W3C UI Events key values.
enum class Named : std::uint8_t {
  Alt, AltGraph, CapsLock, Control, Meta, Shift,
  Enter, Tab, Space,
  ArrowDown, ArrowLeft, ArrowRight, ArrowUp, End, Home, PageDown, PageUp,
  Backspace, Delete, Insert, Escape, ContextMenu, PrintScreen, Pause, ScrollLock, NumLock,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
  MediaPlayPause, MediaStop, MediaTrackNext, MediaTrackPrevious,
  AudioVolumeDown, AudioVolumeUp, AudioVolumeMute,
};

// The W3C name of a named key ("Escape", "ArrowUp", " " is not used: Space is "Space").
std::string_view key_name(Named key);
std::optional<Named> named_key(std::string_view name);

// A logical key: a named key, the character it types, or unknown.
struct Key {
  struct Unidentified {
    friend bool operator==(const Unidentified&, const Unidentified&) = default;
  };
  std::variant<Unidentified, Named, std::string> value;

  static Key named(Named n) { return {n}; }
  static Key character(std::string c) { return {std::move(c)}; }

  const Named* as_named() const { return std::get_if<Named>(&value); }
  const std::string* as_character() const { return std::get_if<std::string>(&value); }
  bool is(Named n) const { return as_named() && *as_named() == n; }
  bool is(std::string_view c) const { return as_character() && *as_character() == c; }
  friend bool operator==(const Key&, const Key&) = default;
};

struct Modifiers {
  bool shift = false, ctrl = false, alt = false, logo = false;
  // AltGr is reported as Ctrl and Alt held together, with this flag telling
  // it apart from the user holding both.
  bool altgr = false;
  bool none() const { return !shift && !ctrl && !alt && !logo; }
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

enum class KeyLocation : std::uint8_t { Standard, Left, Right, Numpad };

struct KeyPressed {
  Key key;
  Modifiers modifiers;
  std::optional<std::string> text;  // what the key types, if anything
  KeyLocation location = KeyLocation::Standard;
  friend bool operator==(const KeyPressed&, const KeyPressed&) = default;
};
struct KeyReleased {
  Key key;
  Modifiers modifiers;
  KeyLocation location = KeyLocation::Standard;
  friend bool operator==(const KeyReleased&, const KeyReleased&) = default;
};
struct ModifiersChanged {
  Modifiers modifiers;
  friend bool operator==(const ModifiersChanged&, const ModifiersChanged&) = default;
};
using KeyboardEvent = std::variant<KeyPressed, KeyReleased, ModifiersChanged>;

// ---- mouse ----

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward };

struct ScrollDelta {
  enum class Unit : std::uint8_t { Lines, Pixels };
  Unit unit = Unit::Lines;
  float x = 0, y = 0;
  friend bool operator==(const ScrollDelta&, const ScrollDelta&) = default;
};

struct CursorEntered {
  friend bool operator==(const CursorEntered&, const CursorEntered&) = default;
};
struct CursorLeft {
  friend bool operator==(const CursorLeft&, const CursorLeft&) = default;
};
struct CursorMoved {
  Point position;
  friend bool operator==(const CursorMoved&, const CursorMoved&) = default;
};
struct ButtonPressed {
  MouseButton button;
  int clicks = 1;  // 2 for the second press of a double click
  friend bool operator==(const ButtonPressed&, const ButtonPressed&) = default;
};
struct ButtonReleased {
  MouseButton button;
  friend bool operator==(const ButtonReleased&, const ButtonReleased&) = default;
};
struct WheelScrolled {
  ScrollDelta delta;
  friend bool operator==(const WheelScrolled&, const WheelScrolled&) = default;
};
using MouseEvent =
    std::variant<CursorEntered, CursorLeft, CursorMoved, ButtonPressed, ButtonReleased, WheelScrolled>;

// ---- window ----

namespace window_event {
struct Opened {
  Point position;
  Size size;
  friend bool operator==(const Opened&, const Opened&) = default;
};
struct Closed {
  friend bool operator==(const Closed&, const Closed&) = default;
};
struct CloseRequested {
  friend bool operator==(const CloseRequested&, const CloseRequested&) = default;
};
struct Moved {
  Point position;
  friend bool operator==(const Moved&, const Moved&) = default;
};
struct Resized {
  Size size;
  friend bool operator==(const Resized&, const Resized&) = default;
};
struct Focused {
  friend bool operator==(const Focused&, const Focused&) = default;
};
struct Unfocused {
  friend bool operator==(const Unfocused&, const Unfocused&) = default;
};
struct FileHovered {
  std::string path;
  friend bool operator==(const FileHovered&, const FileHovered&) = default;
};
struct FileDropped {
  std::string path;
  friend bool operator==(const FileDropped&, const FileDropped&) = default;
};
struct FilesHoveredLeft {
  friend bool operator==(const FilesHoveredLeft&, const FilesHoveredLeft&) = default;
};
struct RedrawRequested {
  Instant at;
  friend bool operator==(const RedrawRequested&, const RedrawRequested&) = default;
};
// The window was minimised, or brought back from being minimised.
struct Minimized {
  bool minimized = false;
  friend bool operator==(const Minimized&, const Minimized&) = default;
};
}  // namespace window_event

using WindowEvent =
    std::variant<window_event::Opened, window_event::Closed, window_event::CloseRequested,
                 window_event::Moved, window_event::Resized, window_event::Focused,
                 window_event::Unfocused, window_event::FileHovered, window_event::FileDropped,
                 window_event::FilesHoveredLeft, window_event::RedrawRequested, window_event::Minimized>;

// ---- input methods ----

// Text being composed by the platform's input method (Japanese kana to
// kanji, dead keys, ...), shown at the caret until it is committed.
namespace input_method {
struct Preedit {
  std::string text;
  // The input method's own caret inside the text, in bytes; nothing: at its end.
  std::optional<std::size_t> cursor;
  friend bool operator==(const Preedit&, const Preedit&) = default;
};
// Text the input method finished: inserted as if typed. An empty commit
// ends a composition without inserting anything.
struct Commit {
  std::string text;
  friend bool operator==(const Commit&, const Commit&) = default;
};
}  // namespace input_method
using InputMethodEvent = std::variant<input_method::Preedit, input_method::Commit>;

using Event = std::variant<KeyboardEvent, MouseEvent, WindowEvent, InputMethodEvent>;

template <class T>
const T* mouse_event(const Event& e) {
  auto* m = std::get_if<MouseEvent>(&e);
  return m ? std::get_if<T>(m) : nullptr;
}
template <class T>
const T* keyboard_event(const Event& e) {
  auto* k = std::get_if<KeyboardEvent>(&e);
  return k ? std::get_if<T>(k) : nullptr;
}
template <class T>
const T* input_method_event(const Event& e) {
  auto* i = std::get_if<InputMethodEvent>(&e);
  return i ? std::get_if<T>(i) : nullptr;
}
template <class T>
const T* window_event_as(const Event& e) {
  auto* w = std::get_if<WindowEvent>(&e);
  return w ? std::get_if<T>(w) : nullptr;
}

}  // namespace tk
