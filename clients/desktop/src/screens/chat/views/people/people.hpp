#pragma once
// The views about people: the friends page of the home screen, the
// sidebar's friends tab and the status line under a person's name.

#include <optional>
#include <string>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The one line under a person's name: the given status text, else "Na
// {room}" for a friend in a voice room, else the presence in the words of
// every other place ("Online", "Ausente", "Offline"...); green unless it is
// the status text or the person is offline.
struct PresenceLine {
  std::string text;
  bool green = false;
  friend bool operator==(const PresenceLine&, const PresenceLine&) = default;
};
PresenceLine presence_line_text(const ChatState& state, const Id& user, std::optional<std::string> status_text);

// The bar above the open conversation at the width it is given: narrow
// (two lines) below 520 px.
Element conversation_header_view(const ChatState& state, float width);
// The friends page: its header with the four tabs and "Adicionar amigo",
// the search and the people of the chosen tab, or the blocked people.
Element friends_list_view(const ChatState& state);
// The sidebar's friends tab: received requests, then the friends online and offline.
Element sidebar_friends(const ChatState& state);

// The profile card of the person, near the top right, framed as the card layer.
Element profile_card_view(const ChatState& state, const UserProfile& person);
// The full profile of the person over the dimmed screen.
Element user_profile_panel_view(const ChatState& state, const UserProfile& person);
// "Novo grupo" (the new-group layer) or "Adicionar ao grupo" (the group
// dialog's layer) while that dialog is open.
std::optional<Element> new_group_dialog(const ChatState& state, LayerKind kind);
// "Sair do {name}?", framed as the leave-group layer.
Element leave_group_dialog(const ChatState& state, const LeaveGroupConfirm& confirm);
// "Bloquear {nome}?" with what blocking does, framed as the block layer.
Element block_confirm_dialog(const ChatState& state, const UserProfile& person);

}  // namespace tegul::chat::views
