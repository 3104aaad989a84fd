#pragma once
// The page of each settings section, built for a page of the given width.

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element account_page(const ChatState& state);
Element privacy_page(const ChatState& state);
Element devices_page(const ChatState& state);
Element notifications_page(const ChatState& state, float width);
Element accessibility_page(const ChatState& state, float width);
Element voice_page(const ChatState& state, float width);
Element overlay_page(const ChatState& state, float width);
Element language_page(const ChatState& state, float width);
Element system_page(const ChatState& state, float width);
Element plugins_page(const ChatState& state);
Element about_page(const ChatState& state);
Element appearance_view(const ChatState& state, float width);
Element profile_editor_view(const ChatState& state, float width);

// The rows of signed-in sessions: this computer's (with the "Este aparelho"
// pill), and another device's (when it was last used, and "Encerrar").
Element current_device_row(const records::SessionInfo& session);
Element other_device_row(const records::SessionInfo& session, const json::Time& now);

}  // namespace tegul::chat::views
