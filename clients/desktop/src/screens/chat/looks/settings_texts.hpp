#pragma once
// The texts and small rules of the settings screen: the sections with their
// titles, descriptions, glyphs and dock labels, the settings search, the
// navigation entries, the interface languages' names, the account fields'
// rules (password strength, version triples, card colours, the next user
// name change) and the age of a signed-in device. Every text is in the
// interface language current at the call.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/time.hpp"
#include "screens/chat/labels.hpp"

namespace tegul::chat {

// The sections in display order (the open one is ChatState::settings_section).
inline constexpr std::array<std::uint8_t, 13> settings_section_order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// The dock's three groups, in order.
inline constexpr std::array<std::uint8_t, 4> settings_dock_account{0, 1, 2, 3};
inline constexpr std::array<std::uint8_t, 7> settings_dock_app{4, 5, 6, 7, 8, 9, 10};
inline constexpr std::array<std::uint8_t, 2> settings_dock_more{11, 12};

// A section's title ("Perfil" for a value that names none) and its one-line
// description (empty for Idioma and Sobre).
std::string settings_section_title(std::uint8_t section);
std::string settings_section_description(std::uint8_t section);
char32_t settings_section_glyph(std::uint8_t section);
// What the dock's tile reads: "Conta", "Aparelhos", else the title.
std::string settings_section_label(std::uint8_t section);
// Whether the search lists the section: the query trimmed and lower-cased
// is empty, or found in the lower-cased title or description as typed
// (accents count; only letter case is ignored).
bool settings_section_matches(std::uint8_t section, std::string_view query);
// One entry per listed section that is the current one or matches the query.
std::vector<NavItem> settings_nav_items(const std::vector<std::uint8_t>& sections, std::uint8_t current,
                                        std::string_view query);

// "Português", "Inglês", … for 0 to 6; any other value gives "Português".
std::string language_display_name(std::uint8_t language);

// 0 empty, 1 under 10 characters, 2 weak, 3 good, 4 strong (by length and
// by how many of lower case, upper case, digits and symbols it holds).
std::uint8_t password_strength(std::string_view password);
// The label of a level; none for 0.
std::optional<std::string> password_strength_text(std::uint8_t level);

// Three dot-separated unsigned 32-bit decimals (a leading "+" allowed).
struct VersionTriple {
  std::uint32_t major = 0, minor = 0, patch = 0;
  friend auto operator<=>(const VersionTriple&, const VersionTriple&) = default;
};
std::optional<VersionTriple> parse_version_triple(std::string_view text);

// A profile card colour: every leading "#" skipped, the rest a hexadecimal
// number of at most 32 bits (a leading "+" allowed) whose low 24 bits are
// red, green and blue; #2F5D62 for anything else.
inline constexpr std::uint32_t default_card_color = 0x2f5d62;
std::uint32_t parse_card_color(std::optional<std::string_view> text);

// The calendar date of a time in the local time zone, in digits, in the
// order and with the separator of the language: 14/03/2025 in Portuguese,
// 03/14/2025 in English, 2025/03/14 in Japanese, 14.03.2025 in German.
std::string numeric_date_text(const json::Time& time, std::uint8_t language);

// A user name can be changed once every 30 days: when the next change is
// allowed, none when it already is.
inline constexpr std::int64_t username_change_interval_s = 2'592'000;
std::optional<json::Time> next_username_change(const std::optional<json::Time>& changed_at, const json::Time& now);

// How long ago another device last used its session: "Agora" within a
// minute, then "Usado há" with minutes, hours or days, and for a month or
// more the date of the last use.
std::string session_last_used_text(const json::Time& last_used, const json::Time& now);

// An accent's name ("Laranja Tegul", "Urucum", …; any other value is the first).
std::string accent_name(std::uint8_t accent);
// A built-in theme's or icon collection's name: "Mata", "Maré", …, "Tegul"
// for 0 and any other value.
std::string theme_display_name(std::uint8_t value);

// The camera background effects in the voice settings' order: 0 none, 1 a
// light and 2 a strong blur, 3 to 10 the eight backdrops. Their labels, and
// the colour (0xRRGGBB) of a backdrop's dot.
// With larger text, a blur's long word may break at a hyphen.
std::string camera_effect_label(std::uint8_t effect, bool larger_text = false);
std::optional<std::uint32_t> camera_effect_dot(std::uint8_t effect);

}  // namespace tegul::chat
