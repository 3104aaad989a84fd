/*
 * Builds the delivery mark of a stored message and the body of one still in the outbox.
 * message_footer_view picks the icon and colour first, then decides whether the mark stands alone,
 * joins a seen count or becomes a button. message_send_state_view stacks the text over either a
 * progress line or the failure with its two buttons, whose messages name the entry by its local
 * id.
 */
#include "screens/chat/views/feed/marks.hpp"

#include <algorithm>
#include <string>

#include "assets/icons.hpp"
#include "ui/palette.hpp"
#include "screens/chat/text.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/colors.hpp"
#include "ui/feed_styles.hpp"
#include "ui/text_styles.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;

constexpr float on_bubble_unseen_alpha = 0.62f;

Element seen_count_chip(Element mark, std::uint32_t count, tk::Color colour) {
  // Singular and plural are separate translated strings. A count of zero does not get here, as the
  // caller filters it out.
  const std::string tip = count == 1 ? tr("Visto por 1 pessoa")
                                     : fill_placeholders(tr("Visto por {count} pessoas"), {{"count", std::to_string(count)}});
  Element row = tk::row<ChatMessage>({std::move(mark), icon(assets::icon_eye, 12).color(colour),
                                      plain(std::to_string(count), 11.5f).color(colour)})
                    .spacing(3)
                    .align_items(Alignment::Center);
  return with_tooltip(std::move(row), tip);
}

}  // namespace

Element message_footer_view(const FeedRowModel& r, bool on_bubble) {
  const Message& m = *r.message;
  const bool in_private = r.private_conversation;
  // Both are required, so the double check stays hidden when receipts are not allowed, even if the
  // message was read by all.
  const bool seen = r.receipts_allowed && r.read_by_all;
  tk::Text mark = icon(seen ? assets::icon_check_check : assets::icon_check, 13);
  tk::Color colour;
  if (on_bubble) {
    colour = seen ? ui::on_accent_text : ui::on_accent_text.with_alpha(on_bubble_unseen_alpha);
    mark.color(colour);
  } else if (seen) {
    colour = ui::accent_color(r.look.accent);
    mark.color(colour);
  } else {
    // The muted colour is also worked out as a value, because the count chip paints its eye and
    // number with it, while the mark itself takes the theme style.
    colour = ui::PaletteColors(*r.look.palette).text_muted();
    mark.style(&ui::muted_text_style);
  }
  if (!r.own) return mark;
  // A non-zero count takes precedence over the button below; a missing or zero count falls through
  // to it.
  if (r.seen_count && *r.seen_count != 0) return seen_count_chip(mark, *r.seen_count, colour);
  // Only a private conversation gets the button here. With receipts off, the plain mark is
  // returned.
  if (r.receipts_allowed && in_private) {
    Element button = tk::button(Element(mark))
                         .padding(2)
                         .style(&tk::style::text_button)
                         .on_press(message(MessageTag::open_seen_by, MessageId{m.id}));
    return with_tooltip(std::move(button), tr("Ver quem viu"));
  }
  return mark;
}

Element message_send_state_view(const OutboxEntry& e, float text_size, bool connection_down) {
  tk::Column<ChatMessage> column;
  column.spacing(4).width(tk::Length::fill());
  column.push(plain(e.content, text_size).width(tk::Length::fill()).style(&ui::muted_text_style));
  // The connection flag is read only in the other branch: a failed entry shows its own error text,
  // whether or not the connection is up.
  if (e.state == OutboxState::Failed) {
    Element retry = tk::button(Element(label(tr("Tentar de novo"), 12, true)))
                        .padding({2, 8})
                        .style(ui::quiet_button_style(8))
                        .on_press(message(MessageTag::retry_outbox, std::uint64_t{e.local_id}));
    Element discard = tk::button(Element(label(tr("Descartar"), 12, true)))
                          .padding({2, 8})
                          .style(ui::quiet_button_style(8))
                          .on_press(message(MessageTag::discard_outbox, std::uint64_t{e.local_id}));
    const std::string why = fill_placeholders(tr("Não enviada · {reason}"), {{"reason", e.error_text}});
    // The reason wraps on its own line: a long one (no connection, in a long
    // language) would otherwise squeeze the buttons beside it.
    column.push(plain(why, 12).width(tk::Length::fill()).style(&ui::danger_text_style));
    column.push(tk::row<ChatMessage>({std::move(retry), std::move(discard)}).spacing(8).align_items(Alignment::Center));
  } else {
    const std::string line = connection_down ? tr("Na fila · vai quando a conexão voltar") : tr("enviando…");
    column.push(plain(line, 12).style(&ui::muted_text_style));
  }
  return column;
}

}  // namespace tegul::chat::views
