#pragma once
// Editing the own profile: the profile editor, the username form, the loads
// that opening a settings section starts, the quick toggles, and the checks
// of picked animated photos and banners.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

enum class SettingsSection : std::uint8_t {
  profile = 0,
  account = 1,
  privacy = 2,
  devices = 3,
  notifications = 4,
  appearance = 5,
  accessibility = 6,
  voice = 7,
  overlay = 8,
  language = 9,
  windows = 10,
  plugins = 11,
  about = 12,
};

using username::suggest_username;
using username::username_problem;

ChatAction profile_editor_update(ChatState& state, ProfileEditorMessage message);
ChatAction username_form_update(ChatState& state, UsernameFormMessage message);
ChatAction username_prompt_on_self(ChatState& state);
ChatAction settings_section_opened(ChatState& state, std::uint8_t section);
// Whether the message, handled in this state, changes nothing but the
// settings screen: the screen opened or closed, a section opened or the
// search typed in. The screen beneath is then the same.
bool changes_settings_alone(const ChatState& state, const ChatMessage& message);
ChatAction quick_toggle(ChatState& state, std::uint8_t kind, bool on);
// The card style name to draw for a user, when it is one of the known ones.
std::optional<std::string> user_profile_style(const ChatState& state, const Id& user);
bool is_profile_style(std::string_view name);
bool is_banner_color(std::string_view color);

// The facts of a picked animated file that the checks read.
struct AnimationFacts {
  std::uint64_t bytes = 0;
  std::uint64_t frame_count = 0;
  std::uint64_t duration_ms = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// The problem text of an animated photo or banner, nothing when it may be
// uploaded.
std::optional<std::string> animated_avatar_problem(const AnimationFacts& facts);
std::optional<std::string> animated_banner_problem(const AnimationFacts& facts);

// A picked profile photo or banner: a still one opens the crop editor; an
// animated one is checked, then uploaded as it is or refused with a notice.
ChatAction apply_picked_avatar(ChatState& state, PickedProfileImage picked);
ChatAction apply_picked_banner(ChatState& state, PickedProfileImage picked);

}  // namespace tegul::chat
