#pragma once
// The appearance, tray and in-game overlay preferences, each saved at once.

#include <cstdint>
#include <optional>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Stores a byte into an enumeration field when it names one of its `count`
// values; false (and no change) otherwise.
template <class E>
bool set_enum(E& field, std::uint8_t value, std::uint8_t count) {
  if (value >= count) return false;
  field = static_cast<E>(value);
  return true;
}

ChatAction appearance_setting_update(ChatState& state, AppearanceSetting setting);
ChatAction tray_setting_update(ChatState& state, std::uint8_t form);
ChatAction overlay_setting_update(ChatState& state, std::uint8_t field, std::uint8_t value);
// The accent the views use: a working saved theme's own, outside high contrast.
settings::Accent derive_effective_accent(const settings::Settings& prefs, const std::optional<std::string>& failed);
// A text scale as the slider gives it: to the nearest 5, held to 85..130.
std::uint16_t text_scale_from(float value);

}  // namespace tegul::chat
