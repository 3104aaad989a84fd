#pragma once
// The dialogs, banners and notices the chat screen draws above its layers,
// one view each, in the order the root view stacks them (the first lowest).
// Each reads the chat state and answers nothing while it has nothing to
// show; a modal one comes on its backdrop (kit/backdrop.hpp) and makes
// everything beneath it inert while it is drawn.

#include <optional>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

using OverlayView = std::optional<Element> (*)(const ChatState& state);

std::optional<Element> light_mode_card_overlay(const ChatState& state);
std::optional<Element> feedback_dialog_overlay(const ChatState& state);
std::optional<Element> invite_dialog_overlay(const ChatState& state);
std::optional<Element> mute_dialog_overlay(const ChatState& state);
std::optional<Element> group_info_dialog_overlay(const ChatState& state);
// "Expulsar {nome}?" while the member's profile card shows in their server.
std::optional<Element> kick_confirmation_overlay(const ChatState& state);
// "Sair do {name}?" for a server of the list.
std::optional<Element> leave_server_confirmation_overlay(const ChatState& state);
std::optional<Element> account_dialogs_overlay(const ChatState& state);
// "Adicionar pessoa": a request by username, or the own code.
std::optional<Element> add_friend_dialog_overlay(const ChatState& state);
std::optional<Element> forward_dialog_overlay(const ChatState& state);
// "Apagar mensagem?" with a quote of the loaded message.
std::optional<Element> delete_message_confirmation_overlay(const ChatState& state);
// "Excluir cargo …?" over the server settings, or "Encerrar esta sessão?"
// over the settings screen.
std::optional<Element> role_and_session_confirmation_overlay(const ChatState& state);
std::optional<Element> incoming_call_banner_overlay(const ChatState& state);
std::optional<Element> friend_accepted_notice_overlay(const ChatState& state);
std::optional<Element> read_receipts_dialog_overlay(const ChatState& state);
std::optional<Element> gif_send_confirmation_overlay(const ChatState& state);
std::optional<Element> file_send_confirmation_overlay(const ChatState& state);
// "Sair da conta?" with the own account's card.
std::optional<Element> sign_out_confirmation_overlay(const ChatState& state);
// "Voltar ao padrão?" naming what goes and the default look that returns.
std::optional<Element> theme_removal_confirmation_overlay(const ChatState& state);
std::optional<Element> theme_preview_overlay(const ChatState& state);
// "Atalhos do teclado", opened with Ctrl /.
std::optional<Element> shortcut_list_overlay(const ChatState& state);
// The one-line information notice near the bottom; not modal.
std::optional<Element> information_notice_overlay(const ChatState& state);

}  // namespace tegul::chat::views
