// "Visto por": who has seen one of the user's own messages, who has not,
// and how many hide their receipts. A member the service has not reported
// on yet is never said to hide them.

#include <algorithm>

#include "assets/icons.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/row.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Sorts the other members of the open conversation by what is known of their reading, then draws a
// section for those who saw the message, one for those who did not, and a note for the hidden
// ones. The sorting compares a member's recorded read position with the message's id, so it relies
// on ids that grow with time. Nothing is kept between calls: the lists are rebuilt from the state,
// and closing goes out as a message.
constexpr float width = 400;
constexpr std::size_t quote_chars = 56;
constexpr float seen_avatar = 32;

// One section: the heading with its glyph, then a row per person.
Element seen_by_section(std::string heading, char32_t glyph, bool muted, const std::vector<UserProfile>& people) {
  const tk::TextStyleFn heading_style = muted ? tk::TextStyleFn(&ui::muted_text_style) : &ui::accent_text_style;
  tk::Column<ChatMessage> rows;
  rows.spacing(8);
  for (const UserProfile& p : people) {
    tk::Text name = plain(p.display_name, 14);
    if (muted) name.style(&ui::muted_text_style);
    rows.push(tk::row<ChatMessage>({avatar_view(p, seen_avatar), Element(std::move(name))}).spacing(10).align_items(Alignment::Center));
  }
  Element head = tk::row<ChatMessage>({icon(glyph, 14).style(heading_style), label(std::move(heading), 12.5f, true).style(heading_style)})
                     .spacing(6)
                     .align_items(Alignment::Center);
  return tk::column<ChatMessage>({std::move(head), Element(rows)}).spacing(8);
}

// Cuts the message down to one line for the dialog: the text before the first newline, trimmed. A
// null message, or nothing left after trimming, gives the file wording instead. The ellipsis
// counts toward the limit, so a line of 60 characters becomes 55 plus the ellipsis, 56 in all,
// while one of exactly 56 stays whole.
std::string quoted_line(const Message* m) {
  std::string_view content = m ? std::string_view(m->content) : std::string_view();
  // Without a newline find returns npos, and substr then keeps the whole text.
  content = content.substr(0, content.find('\n'));
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
  std::string line(trim(content));
  if (line.empty()) return tr("Mensagem com arquivo");
  if (count_chars(line) > quote_chars) return truncate_chars(line, quote_chars - 1) + "…";
  return line;
}

}  // namespace

std::optional<Element> read_receipts_dialog_overlay(const ChatState& s) {
  if (!s.seen_by_message || !s.open_conversation) return std::nullopt;
  // With the user's own receipts turned off there is no dialog; an own profile that is not set
  // does not hold it back.
  if (s.own_profile && !s.own_profile->read_receipts) return std::nullopt;
  auto conversation = std::find_if(s.conversations.begin(), s.conversations.end(),
                                   [&](const Channel& c) { return c.id == *s.open_conversation; });
  if (conversation == s.conversations.end()) return std::nullopt;
  const MessageId id = *s.seen_by_message;

  // Stays null when the conversation has no receipts recorded, and the loop then relies on the
  // hidden and loaded checks alone.
  const IdMap<std::uint64_t>* book = nullptr;
  if (auto it = s.read_receipts.find(conversation->id); it != s.read_receipts.end()) book = &it->second;
  std::vector<UserProfile> seen, not_seen;
  std::size_t hidden = 0, others = 0, unknown = 0;
  // Each other member lands in exactly one of four groups, so seen, not seen, hidden and unknown
  // add up to others. A recorded position is tested first and wins over the hidden mark. For
  // message 50, a member at 50 or 72 has seen it and one at 49 has not.
  for (const UserProfile& member : conversation->recipients) {
    if (member.id == s.own_user.id) continue;
    ++others;
    // The default iterator only fills the place when book is null; the next test checks book
    // first, so it is never compared or dereferenced.
    auto entry = book ? book->find(member.id) : IdMap<std::uint64_t>::const_iterator{};
    if (book && entry != book->end()) {
      (entry->second >= id ? seen : not_seen).push_back(member);
    } else if (s.receipts_hidden.contains(member.id)) {
      ++hidden;
    } else if (s.read_receipts_loaded) {
      not_seen.push_back(member);  // the service knows of no read there
    } else {
      ++unknown;
    }
  }

  const ChatMessage close = message(MessageTag::open_seen_by);
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Visto por"), close));
  body.push(plain(quoted_line(message_in_open_channel(s, id)), 13.5f).style(&ui::muted_text_style).width(Length::fill()));
  if (!seen.empty())
    body.push(seen_by_section(i18n::fill_placeholders(tr("Viram · {count}"), {{"count", std::to_string(seen.size())}}),
                              assets::icon_check_check, false, seen));
  if (!not_seen.empty())
    body.push(seen_by_section(
        i18n::fill_placeholders(tr("Ainda não viram · {count}"), {{"count", std::to_string(not_seen.size())}}),
        assets::icon_clock, true, not_seen));
  // unknown grows only while the receipts are not loaded, so this line can stand below sections
  // already filled from recorded positions. The empty text needs all four groups at zero, which
  // means the conversation has no other member.
  if (unknown > 0) {
    body.push(plain(tr("Carregando…"), 14).style(&ui::muted_text_style));
  } else if (seen.empty() && not_seen.empty() && hidden == 0) {
    body.push(plain(tr("Ninguém por aqui."), 14));
  }
  if (hidden > 0) {
    // With a single other person, a hidden count above zero must be that person, so the text
    // speaks of them directly. Among five others, one hidden gives the singular text and three
    // give the text with the count.
    std::string text =
        others == 1 ? tr("Esta pessoa esconde a confirmação de leitura, então não dá para saber se viu.")
        : hidden == 1
            ? tr("Uma pessoa esconde a confirmação de leitura, então não dá para saber se viu.")
            : i18n::fill_placeholders(tr("{count} pessoas escondem a confirmação de leitura, então não dá para saber se viram."),
                                      {{"count", std::to_string(hidden)}});
    body.push(tk::row<ChatMessage>({icon(assets::icon_eye_off, 14).style(&ui::muted_text_style),
                                    plain(std::move(text), 12.5f).line_height(1.4f).style(&ui::muted_text_style).width(Length::fill())})
                  .spacing(8)
                  .align_items(Alignment::Start));
  }
  std::vector<Element> buttons;
  buttons.push_back(secondary_action_button(tr("Fechar"), close));
  return dialog_backdrop(
      confirm_dialog({tr("Mensagem"), assets::icon_eye, false}, std::move(body), std::nullopt, std::move(buttons), width),
      close);
}

}  // namespace tegul::chat::views
