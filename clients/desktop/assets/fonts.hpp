// The fonts built into the program: the text families, the "lucide" icon font and
// the colour emoji font. They are embedded in the binary, so the program needs no
// installed fonts; register_fonts hands them to Qt's font database at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace tegul::assets {

// The family names the views ask for; each is the name its font file reports.
inline constexpr std::string_view family_lucide = "lucide";
inline constexpr std::string_view family_instrument_sans = "Instrument Sans";
inline constexpr std::string_view family_bricolage_grotesque = "Bricolage Grotesque";
inline constexpr std::string_view family_atkinson_hyperlegible_next = "Atkinson Hyperlegible Next";
inline constexpr std::string_view family_open_dyslexic = "OpenDyslexic";
inline constexpr std::string_view family_color_emoji = "Noto Color Emoji";

enum class FontWeight : std::uint8_t { regular, bold };

// One font file built into the program.
struct EmbeddedFont {
  std::string_view file;    // its name inside the program, e.g. "InstrumentSans-Bold.ttf"
  std::string_view family;  // the family name the file reports
  FontWeight weight;
};

// Every embedded font, in the order register_fonts adds them: the icon font, the
// text families, then the colour emoji.
std::span<const EmbeddedFont> embedded_fonts();

// The bytes of an embedded font file (they live as long as the program); empty
// when no file has that name.
std::span<const std::byte> embedded_font_data(std::string_view file);

struct RegisteredFont {
  std::string family;  // as Qt's font database reports it
  FontWeight weight;
  std::string_view file;
};

struct FontError {
  enum class Kind : std::uint8_t {
    no_application,  // called before the QGuiApplication exists
    missing,         // the file is not in the program
    rejected,        // Qt's font database refused the file
    wrong_family,    // the file reports another family than the views use
  };
  Kind kind;
  std::string font;  // the file that failed; empty for no_application
};

// A one-line account of the error for the log.
std::string describe(const FontError& error);

// Adds every embedded font to Qt's font database, in the order of embedded_fonts.
// Needs a QGuiApplication; call it once, before the first window is built.
// Stops at the first font that fails and names it.
tl::expected<std::vector<RegisteredFont>, FontError> register_fonts();

// The same for the given fonts only.
tl::expected<std::vector<RegisteredFont>, FontError> register_fonts(std::span<const EmbeddedFont> fonts);

}  // namespace tegul::assets
