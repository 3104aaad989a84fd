#pragma once
// The join-or-create server dialog and the accept-invite dialog.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "screens/chat/action.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// The invite code in a typed text: a bare code or the last part of a link
// (before any "?" or "#", trailing "/" dropped), upper-cased; none unless it
// is a well-formed code.
std::optional<std::string> parse_invite_code(std::string_view text);

// Opens the dialog on its create form, the name prefilled with
// "Servidor de {display_name}".
void create_server_default_name(ChatState& state);
void close_join_dialog(ChatState& state);
// Picks the form: 0 create a server, 1 join one.
ChatAction join_dialog_choose(ChatState& state, std::uint8_t choice);
// Asks again for the preview of the typed code after it failed.
ChatAction join_dialog_retry(ChatState& state);
ChatAction join_dialog_code_input(ChatState& state, std::string text);
// Joins with the typed code.
ChatAction join_dialog_paste_code(ChatState& state);
ChatAction create_server_submit(ChatState& state);
// A preview answer, kept only while it answers the code last asked for.
// The icon prepared for the server being created, or why it could not be;
// kept by the create-server form until it is sent.
void apply_create_icon_picked(ChatState& state, themes::ImageHandle preview,
                              std::shared_ptr<const std::vector<std::uint8_t>> jpeg);
void apply_create_icon_failed(ChatState& state, std::string error);
void apply_join_dialog_preview(ChatState& state, std::string_view code,
                               tl::expected<records::InvitePreview, std::string> result);

ChatAction accept_invite_code_input(ChatState& state, std::string_view text);
ChatAction accept_invite(ChatState& state);
void apply_accept_invite_preview(ChatState& state, std::string_view code,
                                 tl::expected<records::InvitePreview, std::string> result);
// A fetched invitation icon or banner, for the dialogs that still show that
// code; none when it could not be had.
void apply_invite_art(ChatState& state, std::string_view code, bool banner, themes::ImageHandle image);

}  // namespace tegul::chat
