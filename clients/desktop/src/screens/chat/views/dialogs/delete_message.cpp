// "Apagar mensagem?": deleting a message for everyone asks first, with a
// quote of who wrote it and a line of its text.

#include "assets/icons.hpp"
#include "notify/rules.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Length;

constexpr float width = 440;

// The message carries just the kind, not which message is meant: the target stays in the state's
// `delete_confirm` until the answer is handled.
ChatMessage menu(MessageMenuMessage::Kind kind) {
  MessageMenuMessage m;
  m.kind = kind;
  return message(MessageTag::message_menu, m);
}

// The user's own messages are signed "Você". Content that is empty or only spaces is quoted as
// "Anexo"; other text goes through the same preview function that notifications use, so both
// shorten it alike.
Element quote(const ChatState& s, const Message& m) {
  std::string author = m.author.id == s.own_user.id ? tr("Você") : m.author.display_name;
  std::string preview = trim(m.content).empty() ? tr("Anexo") : notify::notification_preview_text(m.content);
  // Sized by its texts, so that the bar beside it takes their height.
  Element lines = tk::column<ChatMessage>({label(std::move(author), 13, true).style(&ui::accent_text_style),
                                           plain(std::move(preview), 14)})
                      .spacing(2);
  return tk::container(Element(tk::row<ChatMessage>({quote_bar(), std::move(lines)}).spacing(10)))
      .width(Length::fill())
      .padding({12, 14})
      .style(&ui::card_well_style);
}

}  // namespace

// Looks up the id in `delete_confirm` among the messages of the open channel. If it is not found
// there, no dialog is drawn, even though the id is still set.
std::optional<Element> delete_message_confirmation_overlay(const ChatState& s) {
  if (!s.delete_confirm) return std::nullopt;
  const Message* m = message_in_open_channel(s, *s.delete_confirm);
  if (!m) return std::nullopt;
  // Kept as a constant and copied into three places, the title row, the cancel button and the
  // backdrop, so that each way of backing out sends the same cancellation.
  const ChatMessage close = menu(MessageMenuMessage::Kind::cancel_delete);
  tk::Column<ChatMessage> body;
  body.push(compact_dialog_title_row(tr("Apagar mensagem?"), close));
  body.push(dialog_paragraph(
      tr("Ela some para todo mundo na conversa. Não dá para desfazer. Dica: Shift + Del apaga sem perguntar.")));
  body.push(quote(s, *m));
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close));
  // The only control here that confirms; nothing is deleted until its message is handled.
  buttons.push_back(action_button(assets::icon_trash, tr("Apagar"), menu(MessageMenuMessage::Kind::confirm_delete), true));
  return dialog_backdrop(
      confirm_dialog({tr("Cuidado"), assets::icon_trash, true}, std::move(body), std::nullopt, std::move(buttons), width),
      close);
}

}  // namespace tegul::chat::views
