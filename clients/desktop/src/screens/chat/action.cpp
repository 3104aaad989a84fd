/*
 * Compares boxed settings by content and folds an action list into one action.
 */
#include "screens/chat/action.hpp"

#include <algorithm>

#include "settings/settings.hpp"

namespace tegul::chat {

bool operator==(const SettingsBox& a, const SettingsBox& b) {
  // Also settles two empty boxes as equal; past here, one empty box means unequal.
  if (a.settings == b.settings) return true;
  return a.settings && b.settings && *a.settings == *b.settings;
}

ChatAction batch_of(ActionList actions) {
  std::erase_if(actions, [](const ChatAction& a) { return a.is_nothing(); });
  // The default action is tagged nothing, so an enclosing batch_of drops it too.
  if (actions.empty()) return {};
  if (actions.size() == 1) return std::move(actions.front());
  return {ActionTag::batch, std::move(actions)};
}

}  // namespace tegul::chat
