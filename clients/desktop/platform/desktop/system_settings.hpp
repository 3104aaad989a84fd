#pragma once
// The system settings the program follows: the user's preferred languages, a
// light or dark system theme, and whether the system has animations off.
// The Windows readings are given as functions of the raw values read, so the
// rules are the same wherever they are tested.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::desktop {

class SystemSettings {
public:
    virtual ~SystemSettings() = default;
    // Language names (BCP 47, such as "pt-BR"), most preferred first.
    virtual std::vector<std::string> preferred_languages() = 0;
    // True when the system theme is light; false for dark or when unknown.
    virtual bool uses_light_theme() = 0;
    // True when the system asks programs not to animate.
    virtual bool animations_off() = 0;
};

// The Linux answers: the languages from the locale settings (LANGUAGE, LC_*,
// LANG); theme and animations from the desktop's settings portal, with the
// application palette's lightness as the theme's fall-back.
std::unique_ptr<SystemSettings> make_system_settings();

// Fixed answers, for tests.
class FixedSystemSettings final : public SystemSettings {
public:
    std::vector<std::string> languages{"pt-BR"};
    bool light = false;
    bool no_animations = false;
    std::vector<std::string> preferred_languages() override { return languages; }
    bool uses_light_theme() override { return light; }
    bool animations_off() override { return no_animations; }
};

namespace windows {

// "AppsUseLightTheme" under the user's personalisation key: light exactly when
// it reads 1; 0, any other value or no value is dark.
bool light_theme_from(std::optional<std::uint32_t> apps_use_light_theme);

// Animations are off when the client-area animation setting reads off, or else
// when "MinAnimate" under the desktop window metrics, trimmed of white space at
// both ends, is exactly "0". A value that cannot be read counts as not off.
bool animations_off_from(std::optional<bool> client_area_animation, std::optional<std::string_view> min_animate);

// The answer of the preferred-languages call: names separated by NUL code
// units, ending with an empty name.
std::vector<std::string> languages_from(std::u16string_view names);

} // namespace windows

namespace linux_desktop {

// The settings portal's "color-scheme": 1 prefers dark, 2 prefers light, 0 has
// no preference (nullopt: the palette decides).
std::optional<bool> light_theme_from_color_scheme(std::optional<std::uint32_t> color_scheme);

} // namespace linux_desktop

} // namespace plat::desktop
