// The page of each section.
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/views/settings/screen.hpp"

namespace tegul::chat::views {

// Turns the section's byte into a page. The width goes to the pages that arrange themselves by it;
// account, devices and about stack their blocks in a single settings_column and need none. The
// switch has no default label, which lets a compiler warn when a new section lacks a case.
Element settings_view(const ChatState& s, std::uint8_t section, float width) {
  switch (static_cast<SettingsSection>(section)) {
    case SettingsSection::profile: return profile_editor_view(s, width);
    case SettingsSection::account: return account_page(s);
    case SettingsSection::privacy: return privacy_page(s);
    case SettingsSection::devices: return devices_page(s);
    case SettingsSection::notifications: return notifications_page(s, width);
    case SettingsSection::appearance: return appearance_view(s, width);
    case SettingsSection::accessibility: return accessibility_page(s, width);
    case SettingsSection::voice: return voice_page(s, width);
    case SettingsSection::overlay: return overlay_page(s, width);
    case SettingsSection::language: return language_page(s, width);
    case SettingsSection::windows: return system_page(s, width);
    case SettingsSection::plugins: return plugins_page(s);
    case SettingsSection::about: return about_page(s);
  }
  // Reached when the byte matches none of the cases; the profile editor is then shown instead of
  // an empty screen.
  return profile_editor_view(s, width);
}

}  // namespace tegul::chat::views
