/*
 * Checks how raw system values become settings, then asks the real Linux settings object. The
 * Windows and portal rules are plain functions of their input, so they are tested here without a
 * registry or a bus. The last test changes the application's palette and puts it back.
 */
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include "desktop/system_settings.hpp"
#include "desktop/tests/support.hpp"

namespace plat::desktop {
namespace {

TEST(SystemSettings, WindowsLightThemeOnlyWhenTheValueIsOne) {
    EXPECT_TRUE(windows::light_theme_from(1u));
    EXPECT_FALSE(windows::light_theme_from(0u));
    EXPECT_FALSE(windows::light_theme_from(2u));
    EXPECT_FALSE(windows::light_theme_from(std::nullopt));
}

TEST(SystemSettings, WindowsAnimationSwitch) {
    struct Case {
        std::optional<bool> client_area;
        std::optional<std::string_view> min_animate;
        bool off;
    };
    // Either source can turn animations off. The text counts as off only when it is exactly "0"
    // once trimmed, so "00" and blanks alone leave them on.
    const Case cases[] = {
        {false, "1", true},        // client-area animation off wins
        {true, " 0 ", true},       // "0" with blanks around it
        {true, "00", false},
        {true, "1", false},
        {std::nullopt, "\t0\r\n", true}, // the call failed: the registry decides
        {true, std::nullopt, false},
        {true, "   ", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(windows::animations_off_from(c.client_area, c.min_animate), c.off)
            << (c.min_animate ? std::string(*c.min_animate) : "none");
    }
}

TEST(SystemSettings, WindowsLanguageListEndsAtTheEmptyName) {
    // The length is given because a view made from the pointer alone would stop at the first zero.
    // The 14 units are 5 + 1 + 5 + 1 + 1 plus the literal's own terminator.
    EXPECT_EQ(windows::languages_from(std::u16string_view(u"pt-BR\0en-US\0\0", 14)),
              (std::vector<std::string>{"pt-BR", "en-US"}));
    EXPECT_TRUE(windows::languages_from(std::u16string_view(u"\0", 1)).empty());
    // A list with no closing zero ends with the view, and its last name is still kept.
    EXPECT_EQ(windows::languages_from(u"ja-JP"), std::vector<std::string>{"ja-JP"});
}

// 1 is dark and 2 is light. No preference and no answer both give nullopt, which differs from
// false and leaves the choice to another source.
TEST(SystemSettings, PortalColorScheme) {
    EXPECT_EQ(linux_desktop::light_theme_from_color_scheme(1u), false);
    EXPECT_EQ(linux_desktop::light_theme_from_color_scheme(2u), true);
    EXPECT_EQ(linux_desktop::light_theme_from_color_scheme(0u), std::nullopt);
    EXPECT_EQ(linux_desktop::light_theme_from_color_scheme(std::nullopt), std::nullopt);
}

TEST(SystemSettings, LinuxAnswersWithoutAPortal) {
    testing::gui_app();
    auto settings = make_system_settings();
    EXPECT_FALSE(settings->preferred_languages().empty());
    EXPECT_FALSE(settings->animations_off()) << "no portal: animations stay on";
    // Without a portal the application's palette tells light from dark.
    const QPalette before = QGuiApplication::palette();
    // Both palettes start from the original and change only the window colour, from near black at
    // 30 to near white at 240. The same settings object must follow the change.
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QGuiApplication::setPalette(dark);
    const bool on_dark = settings->uses_light_theme();
    QPalette light = before;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QGuiApplication::setPalette(light);
    const bool on_light = settings->uses_light_theme();
    // Restored before the checks, as the palette belongs to the application that later tests
    // share.
    QGuiApplication::setPalette(before);
    EXPECT_FALSE(on_dark);
    EXPECT_TRUE(on_light);
}

} // namespace
} // namespace plat::desktop
