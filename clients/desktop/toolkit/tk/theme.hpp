#pragma once
// Themes: a name plus a six-colour palette, and the palette derived from it.

#include <string>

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

  static Theme dark();
  static Theme light();

  const std::string& name() const { return name_; }
  const Palette& palette() const { return palette_; }
  const ExtendedPalette& extended() const { return extended_; }
  friend bool operator==(const Theme&, const Theme&) = default;

 private:
  std::string name_;
  Palette palette_;
  ExtendedPalette extended_;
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
