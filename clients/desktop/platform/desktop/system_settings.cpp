/*
 * Reads the language, theme and animation settings and turns them into plain answers. The rules
 * that interpret raw values are free functions, kept apart from the class that fetches the values.
 * Theme and animations each take one blocking read of the settings portal, and a reading that
 * fails falls to a default: the palette and then dark for the theme, animations left on. Nothing
 * is cached, so each call asks the desktop again.
 */
#include "desktop/system_settings.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QString>

namespace plat::desktop {

namespace windows {

bool light_theme_from(std::optional<std::uint32_t> apps_use_light_theme) {
    return apps_use_light_theme == 1u;
}

bool animations_off_from(std::optional<bool> client_area_animation, std::optional<std::string_view> min_animate) {
    // Compares the optional with false, so a missing reading does not enter;
    // !client_area_animation would let it in. A reading of on does not settle the matter, as
    // min_animate can still say off.
    if (client_area_animation == false) {
        return true;
    }
    if (!min_animate) {
        return false;
    }
    std::string_view text = *min_animate;
    constexpr std::string_view blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    // Empty or all blanks. Leaving here keeps npos out of the substr call, which would throw.
    if (first == std::string_view::npos) {
        return false;
    }
    // For " 0\r\n" the first and last non-blanks are both at index 1, so the length is 1 - 1 + 1 =
    // 1 and "0" is left.
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    return text == "0";
}

std::vector<std::string> languages_from(std::u16string_view names) {
    std::vector<std::string> out;
    while (!names.empty()) {
        // For "pt-BR", NUL, "en-US", NUL, NUL: end is 5, six units are removed, and after the
        // second name the empty one stops the loop. A last name without a NUL is still kept, since
        // substr reads npos as "to the end".
        auto end = names.find(u'\0');
        auto name = names.substr(0, end);
        if (name.empty()) {
            break;
        }
        out.push_back(QString::fromStdU16String(std::u16string(name)).toStdString());
        if (end == std::u16string_view::npos) {
            break;
        }
        names.remove_prefix(end + 1);
    }
    return out;
}

} // namespace windows

namespace linux_desktop {

std::optional<bool> light_theme_from_color_scheme(std::optional<std::uint32_t> color_scheme) {
    if (color_scheme == 1u) {
        return false;
    }
    if (color_scheme == 2u) {
        return true;
    }
    return std::nullopt;
}

} // namespace linux_desktop

namespace {

// One value of the desktop's settings portal, or an invalid variant when no
// portal answers.
QVariant portal_setting(const QString &group, const QString &key) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return {};
    }
    auto call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                               "org.freedesktop.portal.Settings", "Read");
    call << group << key;
    QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    // The value comes wrapped in a variant, sometimes twice.
    QVariant value = reply.arguments().front();
    // The callers look at the plain value and its type, which a wrapper left in place would hide.
    while (value.canConvert<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

class LinuxSystemSettings final : public SystemSettings {
public:
    std::vector<std::string> preferred_languages() override {
        std::vector<std::string> out;
        for (const QString &name : QLocale::system().uiLanguages()) {
            out.push_back(name.toStdString());
        }
        return out;
    }

    bool uses_light_theme() override {
        QVariant scheme = portal_setting("org.freedesktop.appearance", "color-scheme");
        std::optional<std::uint32_t> value;
        if (scheme.isValid()) {
            // A value that cannot be read as a number becomes 0 here, which is no preference.
            value = scheme.toUInt();
        }
        if (auto light = linux_desktop::light_theme_from_color_scheme(value)) {
            return *light;
        }
        // The palette needs a QGuiApplication; with a bare QCoreApplication, or none, the answer
        // is dark.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr) {
            return false;
        }
        // Lightness runs from 0 to 255, so this splits it in half: a window grey of 240 is light,
        // one of 48 dark.
        return QGuiApplication::palette().color(QPalette::Window).lightness() > 127;
    }

    bool animations_off() override {
        QVariant enabled = portal_setting("org.gnome.desktop.interface", "enable-animations");
        // The type is checked because toBool gives false for what it cannot convert, which would
        // read as animations off.
        return enabled.isValid() && enabled.typeId() == QMetaType::Bool && !enabled.toBool();
    }
};

} // namespace

std::unique_ptr<SystemSettings> make_system_settings() { return std::make_unique<LinuxSystemSettings>(); }

} // namespace plat::desktop
