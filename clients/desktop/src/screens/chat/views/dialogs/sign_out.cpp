// "Sair da conta?": signing out of this computer asks first and shows which
// account is meant.

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Asks before signing out and shows the account concerned in a card between the explanation and
// the buttons. It appears while sign_out_confirm is set and changes nothing itself; the answer
// leaves as one of two messages.
constexpr float width = 440;
constexpr float avatar_size = 34;

// Shows the display name above the username, since the username tells apart accounts with the same
// display name. The card fills the dialog's width, while its contents keep their own size at the
// left.
Element account_card(const UserProfile& own) {
  Element names = tk::column<ChatMessage>(
                      {label(own.display_name, 14, true),
                       plain(i18n::fill_placeholders(tr("@{username} · neste computador"), {{"username", own.username}}), 12)
                           .style(&ui::muted_text_style)})
                      .spacing(1);
  return tk::container(Element(tk::row<ChatMessage>({avatar_view(own, avatar_size), std::move(names)})
                                   .spacing(12)
                                   .align_items(Alignment::Center)))
      .width(Length::fill())
      .padding({10, 12})
      .style(&ui::card_well_style);
}

}  // namespace

std::optional<Element> sign_out_confirmation_overlay(const ChatState& s) {
  if (!s.sign_out_confirm) return std::nullopt;
  // The title row, the first button and the backdrop all share this message, so a press outside
  // the dialog means staying signed in.
  const ChatMessage stay = message(MessageTag::close_sign_out);
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Sair da conta?"), stay));
  body.push(dialog_paragraph(tr("Só este computador sai. As conversas voltam quando você entrar de novo. Os outros "
                                "aparelhos continuam conectados.")));
  body.push(account_card(s.own_user));
  std::vector<Element> buttons;
  buttons.push_back(secondary_action_button(tr("Continuar no Tegul"), stay));
  // The key carries “conta” as context, which makes it a separate entry from a plain “Sair” and
  // lets a language word the two differently.
  buttons.push_back(action_button(assets::icon_log_out, i18n::tr_with_context("conta|Sair"), message(MessageTag::sign_out), true));
  // The width of 440 goes through text_room with the user's text scale, so the dialog's width
  // takes account of the chosen text size.
  return dialog_backdrop(
      confirm_dialog({tr("Conta"), assets::icon_log_out, false}, std::move(body), std::nullopt, std::move(buttons),
                     text_room(s.prefs.text_scale, width)),
      stay);
}

}  // namespace tegul::chat::views
