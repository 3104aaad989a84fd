#pragma once
// Themes. A theme is what style functions read: a name, a six-colour palette
// and the palette derived from it, the display values the toolkit itself
// uses (the text scale), and a payload the program defines and the toolkit
// passes through untouched (a program's whole palette and display values).
// Each window has a theme; a themer element gives a subtree another one.

#include <memory>
#include <string>
#include <typeinfo>

#include "tk/color.hpp"

namespace tk {

struct Palette {
  Color background, text, primary, success, warning, danger;
  friend bool operator==(const Palette&, const Palette&) = default;
};

// Colours derived from a palette, each paired with the text colour that reads
// on it.
struct ExtendedPalette {
  struct Pair {
    Color color, text;
    friend bool operator==(const Pair&, const Pair&) = default;
  };
  struct Family {
    Pair base, weak, strong;
    friend bool operator==(const Family&, const Family&) = default;
  };
  bool is_dark = true;
  Family background, primary, success, warning, danger;

  static ExtendedPalette generate(const Palette& p);
  friend bool operator==(const ExtendedPalette&, const ExtendedPalette&) = default;
};

class Theme {
 public:
  Theme(std::string name, Palette palette);

  // The toolkit's own themes; programs usually make their own.
  static Theme dark();
  static Theme light();

  const std::string& name() const { return name_; }
  const Palette& palette() const { return palette_; }
  const ExtendedPalette& extended() const { return extended_; }

  // Every text size is multiplied by this factor (the user's text size
  // setting, 0.85 to 1.3 for example). Values outside 0.25..4 are clamped.
  float text_scale() const { return text_scale_; }
  Theme& set_text_scale(float scale);

  // The program's own values, passed through to its style functions. A
  // payload of another type, or none, reads as null.
  template <class T>
  Theme& set_payload(std::shared_ptr<const T> payload) {
    payload_ = std::move(payload);
    payload_type_ = &typeid(T);
    return *this;
  }
  template <class T>
  const T* payload() const {
    if (!payload_ || !payload_type_ || *payload_type_ != typeid(T)) return nullptr;
    return static_cast<const T*>(payload_.get());
  }

  // What layout depends on: themes with equal keys lay text out alike.
  std::uint64_t layout_key() const;

  // Equal names, palettes and display values and the same payload object.
  friend bool operator==(const Theme& a, const Theme& b) {
    return a.name_ == b.name_ && a.palette_ == b.palette_ && a.text_scale_ == b.text_scale_ &&
           a.payload_ == b.payload_;
  }

 private:
  std::string name_;
  Palette palette_;
  ExtendedPalette extended_;
  float text_scale_ = 1;
  std::shared_ptr<const void> payload_;
  const std::type_info* payload_type_ = nullptr;
};

// What a program says about the window around the view: its background and
// the text colour everything inherits unless told otherwise.
struct Appearance {
  Color background;
  Color text_color;
  friend bool operator==(const Appearance&, const Appearance&) = default;
  static Appearance of(const Theme& t) { return {t.palette().background, t.palette().text}; }
};

}  // namespace tk
