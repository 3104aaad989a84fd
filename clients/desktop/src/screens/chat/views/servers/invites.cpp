// The invitations of a server still valid: who made each, how often it was
// used and when it stops working, with a way to revoke it and to make one.

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/servers/sections.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/admin_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float creator_avatar = 20;
// The side of the revoke button, and also of the blank space that closes the heading row. Both use
// this one value so that the columns before them get the same width in the heading and in each
// row.
constexpr float revoke_side = 28;
// Goes with server_settings_tab when the retry button is pressed, so a failed load is tried again
// by asking for this tab anew. It must stay in step with the number the settings use for this tab.
constexpr std::uint8_t invites_section_index = 5;
// All in seconds, to be compared with differences of json::Time::seconds.
constexpr std::int64_t minute = 60, hour = 3600, day = 86'400;

// Builds the message only. A row's button holds it ready with its own code, and it goes out when
// the button is pressed.
ChatMessage revoke(std::string code) {
  TransferMessage m;
  m.kind = TransferMessage::Kind::revoke;
  m.text = std::move(code);
  return message(MessageTag::server_transfer, std::move(m));
}

// Gives "Ana" for "  Ana Maria" and an empty string for a name of nothing but blanks. When no
// blank follows the word, find_first_of gives npos, and npos less start is still more than what
// remains, so substr stops at the end of the name.
std::string first_word(std::string_view name) {
  const std::string_view blanks = " \t\n\r\f\v";
  const std::size_t start = name.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  return std::string(name.substr(start, name.find_first_of(blanks, start) - start));
}

// When an invitation stops working, seen from now.
std::string expiry_label(const std::optional<json::Time>& expires, const json::Time& now) {
  // An invitation without an expiry has no time to compare, so it leaves before expires is read.
  if (!expires) return tr("nunca");
  const std::int64_t left = expires->seconds - now.seconds;
  // Catches times already past, whose difference is negative, and also the last 59 seconds, so the
  // next line can't show "em 0 min".
  if (left < minute) return tr("expirou");
  // Each unit is rounded down by the integer division: 3599 seconds left give 59 min, and 5400
  // give 1 h on the next line. The tests must run from the smallest unit to the largest, since
  // each relies on the ones before it having failed.
  if (left < hour) return i18n::fill_placeholders(tr("em {n} min"), {{"n", left / minute}});
  if (left < day) return i18n::fill_placeholders(tr("em {n} h"), {{"n", left / hour}});
  // The singular has its own text: from 86,400 to 172,799 seconds the division would give 1. At
  // 172,800 the line below takes over with 2 days.
  if (left < 2 * day) return tr("em 1 dia");
  return i18n::fill_placeholders(tr("em {n} dias"), {{"n", left / day}});
}

tk::Text cell(std::string text) { return plain(std::move(text), 13.5f); }

Element invite_row(const records::GuildInvite& invite, const json::Time& now) {
  // With a limit the cell reads like "3 / 10", and without one just "3". The limit is read through
  // the optional only once it is known to be there.
  const std::string uses = invite.max_uses ? std::to_string(invite.uses) + " / " + std::to_string(*invite.max_uses)
                                           : std::to_string(invite.uses);
  // The code is part of the id, which sets this button apart from those of the other rows, and it
  // is also what the press sends to be revoked.
  Element remove = tk::button(Element(tk::container(Element(icon(assets::icon_trash, 14).style(&ui::danger_text_style)))
                                          .id("revoke-" + invite.code)
                                          .width(Length::fixed(revoke_side))
                                          .height(Length::fixed(revoke_side))
                                          .center()))
                       .padding(0)
                       .style(ui::ghost_button_style(true))
                       .on_press(revoke(invite.code));
  // The portions 4, 4, 3 and 3 and the fixed last cell repeat those of the heading row in
  // invites_section, as does the side padding of 14 below. Change them in both places, or the
  // cells no longer stand under their headings.
  Element row = tk::row<ChatMessage>(
                    {plain(invite.code, 13.5f).font(tk::Font::mono()).width(Length::fill_portion(4)),
                     tk::row<ChatMessage>({avatar_view(invite.creator, creator_avatar), cell(first_word(invite.creator.display_name))})
                         .spacing(8)
                         .align_items(Alignment::Center)
                         .width(Length::fill_portion(4)),
                     cell(uses).width(Length::fill_portion(3)), cell(expiry_label(invite.expires_at, now)).width(Length::fill_portion(3)),
                     std::move(remove)})
                    .align_items(Alignment::Center)
                    .width(Length::fill());
  return tk::container(std::move(row)).width(Length::fill()).padding({7, 14});
}

}  // namespace

// Under the headings the table shows one of four things, tested in this order: the error, the
// loading note, the note for an empty list, or the rows.
Element invites_section(const ChatState& s, const ServerSettings& ss) {
  // Read once for the whole table, so that every row measures its time left from the same moment.
  const json::Time now = s.utc_now();
  // A heading longer than its column (a long word in a narrow window) ends
  // in an ellipsis rather than breaking inside the word.
  auto heading = [](std::string text, std::uint16_t portion) {
    return label(std::move(text), 12, true).elide().style(&ui::muted_text_style).width(Length::fill_portion(portion));
  };
  tk::Column<ChatMessage> table;
  table.width(Length::fill());
  // The blank at the end stands in for the revoke button, which has no heading. Without it the
  // four portions would share more width here than they do in the rows.
  table.push(tk::container(Element(tk::row<ChatMessage>({heading(tr("Código"), 4), heading(tr("Criado por"), 4), heading(tr("Usos"), 3),
                                                         heading(tr("Expira"), 3),
                                                         tk::space(Length::fixed(revoke_side), Length::shrink())})
                                       .width(Length::fill())))
                 .width(Length::fill())
                 .padding({8, 14}));
  table.push(ui::hairline_divider<ChatMessage>());
  auto note = [](std::string text) {
    return Element(tk::container(Element(plain(std::move(text), 13).style(&ui::muted_text_style))).padding({10, 14}));
  };
  // Tested before the list itself, so an error is shown even if server_invites also holds
  // something.
  if (ss.invites_error) {
    // A failed load is not an empty list: say so and offer another try.
    Element retry = tk::button(Element(label(tr("Tentar de novo"), 13, true)))
                        .padding({6, 14})
                        .style(ui::secondary_radius_button_style(8))
                        .on_press(message(MessageTag::server_settings_tab, invites_section_index));
    table.push(tk::container(Element(tk::row<ChatMessage>({plain(*ss.invites_error, 13).style(&ui::danger_text_style).width(Length::fill()),
                                                            std::move(retry)})
                                         .spacing(12)
                                         .align_items(Alignment::Center)
                                         .width(Length::fill())))
                   .width(Length::fill())
                   .padding({10, 14}));
  } else if (!ss.server_invites) {
    // No list at all means that it hasn't arrived, which differs from a list that arrived empty,
    // handled next.
    table.push(note(tr("Carregando…")));
  } else if (ss.server_invites->empty()) {
    table.push(note(tr("Nenhum convite valendo agora.")));
  } else {
    for (const records::GuildInvite& invite : *ss.server_invites) {
      table.push(invite_row(invite, now));
      table.push(ui::hairline_divider<ChatMessage>());
    }
  }
  // Built outside the branches above, so an invitation can be made while the list loads, after it
  // failed and when it is empty.
  Element create = tk::button(Element(tk::row<ChatMessage>({icon(assets::icon_plus, 14), label(tr("Criar convite"), 13.5f, true)})
                                          .spacing(6)
                                          .align_items(Alignment::Center)))
                       .padding({8, 14})
                       .style(ui::primary_button_style(8))
                       .on_press(message(MessageTag::copy_server_invite));
  return tk::column<ChatMessage>({std::move(create), tk::container(Element(table)).width(Length::fill()).style(&ui::stat_tile_style)})
      .spacing(14)
      .width(Length::fill());
}

}  // namespace tegul::chat::views
