/*
 * Draws the sidebar's conversation tab: the filter chips, and a list with the pinned conversations
 * first and the recent ones below. Each row of the list goes through keyed_row, which gathers
 * RowFacts once, turns them and the rest of what the row shows into row_key, and has build_row run
 * only when that key changes. Whatever build_row comes to show must therefore enter row_key too,
 * or the row goes stale. conversation_row_view builds the same row with no key. The caller gives
 * the time, so that the labels and keys of one pass agree.
 */
#include "screens/chat/views/sidebar/conversations.hpp"

#include <algorithm>

#include "assets/icons.hpp"
#include "config/server.hpp"
#include "i18n/language.hpp"
#include "models/art.hpp"
#include "models/unicode.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "themes/avatar_cache.hpp"
#include "screens/chat/people/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/container_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/palette.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using records::ChannelType;
using tk::Alignment;
using tk::Length;

constexpr float avatar_size = 40;
constexpr std::size_t preview_chars = 30;
constexpr std::size_t preview_chars_with_pill = 25;
constexpr float chip_height = 26;
constexpr float selection_bar_width = 3;

// What a row shows of its conversation's state.
struct RowFacts {
  bool selected = false;
  std::uint32_t unread = 0;  // as the row counts it (hidden counts are 0)
  bool menu_unread = false;  // an unread entry with a count, whatever hides it
  bool muted = false;
  bool typing = false;
  bool pinned = false;
  bool group = false;
  bool menu_open = false;
};

bool listed(const std::vector<Id>& ids, const Id& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

std::uint32_t unread_of(const ChatState& s, const Id& id) {
  auto it = s.unread.find(id);
  return it == s.unread.end() ? 0 : it->second.count;
}

// Read once per row, so that the key and the row built from it cannot disagree. A conversation in
// hide_unread_ids with 4 unread gets unread 0 and menu_unread true: no pill, but the menu still
// offers to mark it read.
RowFacts facts_of(const ChatState& s, const Channel& c) {
  RowFacts f;
  f.selected = s.open_conversation == c.id;
  f.menu_unread = unread_of(s, c.id) != 0;
  f.unread = s.hide_unread_ids.contains(c.id) ? 0 : unread_of(s, c.id);
  f.muted = channel_mute_state(s, c.id);
  auto typing = s.typing.find(c.id);
  f.typing = typing != s.typing.end() && !typing->second.empty();
  f.pinned = listed(s.pinned_conversations, c.id);
  f.group = c.channel_type == ChannelType::group;
  f.menu_open = s.conversation_menu == c.id;
  return f;
}

// The first recipient who is not the own user, or null when there is none. The pointer leads into
// c.recipients and lasts no longer than they do.
const records::UserProfile* other_person(const ChatState& s, const Channel& c) {
  for (const auto& r : c.recipients)
    if (r.id != s.own_user.id) return &r;
  return nullptr;
}

// Sticker and attachment labels stand in for blank content alone, the sticker first if both flags
// are set; an attachment sent with text shows the text. Blank content with neither falls through
// to the text path.
std::string preview_body(const records::LastMessage& last) {
  if (models::is_blank(last.content)) {
    if (last.has_sticker) return tr("Figurinha");
    if (last.has_attachment) return tr("Anexo");
  }
  if (config::gif_media_url(last.content)) return "GIF";
  std::string cut;
  return on_one_line(models::flatten_art_tokens(shown_text(last.content, cut)));
}

// In a group the author's name leads; in a direct conversation just the own messages are marked.
// Oi from Ana reads Ana: Oi in a group and plain Oi in a direct conversation.
std::string preview_text(const ChatState& s, const Channel& c, const records::LastMessage& last) {
  const std::string body = preview_body(last);
  const bool own = last.author_id == s.own_user.id;
  if (c.channel_type == ChannelType::group) {
    if (own) return fill_placeholders(tr("{who}: {body}"), {{"who", tr("Você")}, {"body", body}});
    for (const auto& r : c.recipients)
      if (r.id == last.author_id) return fill_placeholders(tr("{who}: {body}"), {{"who", isolated_name(r.display_name)}, {"body", body}});
    return body;
  }
  if (own) return fill_placeholders(tr("Você: {body}"), {{"body", body}});
  return body;
}

tk::TextStyle time_colour(bool lit, const tk::Theme& theme) {
  return lit ? ui::accent_soft_text_style(theme) : ui::muted_text_style(theme);
}

// Groups, and direct conversations where no other person is found, fall through to the
// conversation icon. row_key branches the same way and must follow any change here.
Element avatar_of(const ChatState& s, const Channel& c) {
  if (c.channel_type != ChannelType::group) {
    if (const records::UserProfile* other = other_person(s, c)) {
      return avatar_with_presence(avatar_view(*other, avatar_size), avatar_size,
                                  [](const tk::Theme& theme) { return ui::colors_of(theme).panel(); },
                                  user_presence(s, other->id));
    }
  }
  return conversation_icon_view(s, c, avatar_size);
}

Element first_line(const ChatState& s, const Channel& c, const RowFacts& f, const json::Time& now) {
  tk::Row<ChatMessage> row;
  row.spacing(6).align_items(Alignment::Center);
  // The title ends in an ellipsis only where the row has no room left for
  // it, the group tag, the marks and the time kept whole.
  row.push(label(isolated_name(conversation_title(s, c)), 14, true).elide());
  if (f.group) row.push(group_tag());
  row.push(tk::horizontal_space());
  if (f.pinned) row.push(icon(assets::icon_pin, 12).style(&ui::muted_text_style));
  if (f.muted) row.push(icon(assets::icon_bell_off, 12).style(&ui::muted_text_style));
  // A muted conversation keeps its time dim however much is unread.
  const bool lit = f.unread > 0 && !f.muted;
  row.push(plain(c.last_message ? conversation_time_label(c.last_message->created_at, now) : std::string(), 11.5f)
               .style([lit](const tk::Theme& t) { return time_colour(lit, t); }));
  return tk::container(Element(row)).width(Length::fill()).clip(true);
}

// Typing takes the place of the preview and of the own-message check mark; the pill stays.
Element second_line(const ChatState& s, const Channel& c, const RowFacts& f) {
  tk::Row<ChatMessage> row;
  row.spacing(5).align_items(Alignment::Center);
  if (f.typing) {
    row.push(plain(tr("digitando…"), 12.5f).style(&ui::accent_soft_text_style));
  } else if (c.last_message) {
    if (c.last_message->author_id == s.own_user.id)
      row.push(icon(assets::icon_check_check, 13).style(&ui::accent_soft_text_style));
    // Matches the test that pushes the pill below. With 3 unread in a row not selected the pill
    // shows and the text is cut to 25 characters, otherwise to 30; a name before the text counts
    // towards the limit.
    const std::size_t limit = f.unread == 0 || f.selected ? preview_chars : preview_chars_with_pill;
    row.push(plain(ellipsize_chars(preview_text(s, c, *c.last_message), limit), 12.5f).elide().style(&ui::muted_text_style));
  }
  row.push(tk::horizontal_space());
  if (f.unread > 0 && !f.selected) row.push(f.muted ? count_pill_99_muted(f.unread) : count_pill_99(f.unread));
  return tk::container(Element(row)).width(Length::fill()).clip(true);
}

Element menu_entry(std::string text, ChatMessage message) {
  return tk::button(Element(plain(std::move(text), 14)))
      .width(Length::fill())
      .padding({7, 12})
      .style(ui::menu_row_button_style(false))
      .on_press(std::move(message));
}

// The labels say what a press will do, while the messages carry just the conversation's id and not
// the wanted state.
Element row_menu(const Channel& c, const RowFacts& f) {
  tk::Column<ChatMessage> entries;
  entries.spacing(2);
  entries.push(menu_entry(f.pinned ? tr("Desafixar do topo") : tr("Fixar no topo"),
                          message(MessageTag::toggle_pinned_conversation, c.id)));
  entries.push(menu_entry(f.muted ? tr("Reativar o som") : tr("Silenciar"), message(MessageTag::set_conversation_mute, c.id)));
  if (f.menu_unread) entries.push(menu_entry(tr("Marcar como lida"), message(MessageTag::mark_conversation_read, c.id)));
  return tk::container(Element(entries)).width(Length::fill()).padding(6).style(&ui::tooltip_box_style);
}

// The left press belongs to the button, the right press to the mouse area around it. An open menu
// is stacked under the row as part of it, so the rows below move down.
Element build_row(const ChatState& s, const Channel& c, const RowFacts& f, const json::Time& now) {
  Element lines = tk::column<ChatMessage>({first_line(s, c, f, now), second_line(s, c, f)}).spacing(2).width(Length::fill());
  Element content = tk::row<ChatMessage>({avatar_of(s, c), std::move(lines)}).spacing(11).align_items(Alignment::Center);
  Element button = tk::button(std::move(content))
                       .width(Length::fill())
                       .padding({8, 10})
                       .style(ui::list_row_button_style(f.selected))
                       .on_press(message(MessageTag::open_dm, c.id));
  tk::Row<ChatMessage> framed;
  framed.push(std::move(button));
  if (f.selected) {
    framed.push(tk::container(Element(tk::space()))
                    .width(Length::fixed(selection_bar_width))
                    .height(Length::fill())
                    .style(&ui::accent_left_bar_style));
  }
  Element area = tk::mouse_area(Element(framed.width(Length::fill())))
                     .on_right_press(message(MessageTag::conversation_menu, std::optional<Id>(c.id)));
  if (!f.menu_open) return area;
  return tk::column<ChatMessage>({std::move(area), row_menu(c, f)}).spacing(4).width(Length::fill());
}

// Changes exactly when the row's picture does.
std::uint64_t row_key(const ChatState& s, const Channel& c, const RowFacts& f, const json::Time& now) {
  RowKey key;
  key.add(c.id).add(conversation_title(s, c)).add(f.selected).add(f.unread).add(f.menu_unread).add(f.muted);
  // Of the time only the local day goes in: a row built at 10:00 is kept at 10:01 and built again
  // after midnight. The language is here because the texts are translated when built.
  key.add(f.typing).add(f.pinned).add(f.menu_open).add(local_day(now)).add(i18n::current_language());
  if (c.last_message) {
    // The preview names a group's author as the group lists them now.
    key.add(c.last_message->id).add(c.last_message->created_at).add(c.last_message->author_id);
    // The uncut text is added, so an edit that leaves id and time alone still gives a new key.
    key.add(preview_text(s, c, *c.last_message));
  }
  if (const records::UserProfile* other = c.channel_type == ChannelType::group ? nullptr : other_person(s, c)) {
    key.add(user_presence(s, other->id)).add(other->display_name);
    // A picture missing from the cache adds nothing and a small one not there adds 0, so the key
    // changes when it arrives.
    if (auto pictures = themes::avatar_cache_get(avatar_key_for(*other)))
      key.add(pictures->small ? pictures->small->id : 0);
  } else if (auto icon = s.group_icon_images.find(c.id); icon != s.group_icon_images.end() && icon->second.image) {
    key.add(icon->second.image->id);
  }
  return key.value();
}

// The builder may run after this returns: it holds its own copies of the conversation, facts and
// time but only a reference to the state, which must outlive the element.
Element keyed_row(const ChatState& s, const Channel& c, const json::Time& now) {
  const RowFacts f = facts_of(s, c);
  return Element(tk::lazy(row_key(s, c, f, now), [&s, c, f, now] { return build_row(s, c, f, now); })
                     .width(Length::fill()));
}

// Counts conversations, not messages: three with 10 unread each give 3. Conversations whose count
// is hidden in the list are included. Filter 2 keeps direct conversations and 3 keeps groups; 0
// and 1 leave nothing out by type.
std::uint32_t filter_count(const ChatState& s, std::uint8_t filter) {
  std::uint32_t count = 0;
  for (const Channel& c : s.conversations) {
    if (unread_of(s, c.id) == 0) continue;
    if ((filter == 2 && c.channel_type != ChannelType::direct) || (filter == 3 && c.channel_type != ChannelType::group))
      continue;
    ++count;
  }
  return count;
}

std::string filter_label(std::uint8_t filter) {
  switch (filter) {
    case 0: return tr("Todas");
    case 1: return tr("Não lidas");
    case 2: return tr("Privadas");
    default: return tr("Grupos");
  }
}

Element empty_notice() {
  return tk::container(Element(tk::column<ChatMessage>({icon(assets::icon_message_square, 28).style(&ui::muted_text_style),
                                                        plain(tr("Suas conversas aparecem aqui."), 13).style(&ui::muted_text_style)})
                                   .spacing(8)
                                   .align_items(Alignment::Center)))
      .width(Length::fill())
      .padding({24, 10})
      .center_x();
}

}  // namespace

Element conversation_filter_chips_view(const ChatState& s) {
  tk::Row<ChatMessage> chips;
  chips.spacing(6).wrap(6);
  // The numbers are those of filter_label, and the chip whose number is in s.home_filter is lit. A
  // further filter needs this bound, a label and, if it selects by type, a test in filter_count.
  for (std::uint8_t filter = 0; filter < 4; ++filter) {
    tk::Row<ChatMessage> content;
    content.spacing(5).align_items(Alignment::Center);
    content.push(label(filter_label(filter), 12.5f, true));
    // The unread chip goes without a number, which would equal that of the first chip.
    const std::uint32_t count = filter == 1 ? 0 : filter_count(s, filter);
    if (count > 0) content.push(count_pill_small(count));
    chips.push(tk::button(Element(tk::container(Element(content)).height(Length::fill()).center_y()))
                   .height(Length::fixed(chip_height))
                   .padding({0, 10})
                   .style(ui::nav_row_button_style(s.home_filter == filter))
                   .on_press(message(MessageTag::home_filter, filter)));
  }
  return chips.width(Length::fill());
}

Element conversation_row_view(const ChatState& s, const Channel& c, const json::Time& now) {
  return build_row(s, c, facts_of(s, c), now);
}

Element conversation_list_view(const ChatState& s, const json::Time& now) {
  tk::Column<ChatMessage> list;
  list.spacing(2).padding({0, 8, 10, 8}).width(Length::fill());
  bool pinned_found = false;
  // The pinned part belongs to the unfiltered list. A pinned id with no conversation is passed
  // over, and the caption is pushed with the first one found, so ids that all fail leave no empty
  // caption.
  if (s.home_filter == 0) {
    for (const Id& id : s.pinned_conversations) {
      auto it = std::find_if(s.conversations.begin(), s.conversations.end(), [&](const Channel& c) { return c.id == id; });
      if (it == s.conversations.end()) continue;
      if (!pinned_found) list.push(sidebar_section_caption(tr("Fixadas")));
      pinned_found = true;
      list.push(it->id.to_string(), keyed_row(s, *it, now));
    }
  }
  if (s.conversations.empty()) {
    list.push(empty_notice());
    return list;
  }
  const std::vector<HomeListSection> sections = home_list_sections(s, now);
  if (!sections.empty()) {
    list.push(sidebar_section_caption(tr("Recentes")));
    for (const HomeListSection& section : sections)
      for (const Channel* c : section.conversations) list.push(c->id.to_string(), keyed_row(s, *c, now));
  } else if (!pinned_found) {
    // Nothing recent and nothing pinned; with pinned rows above, the recent part is simply left
    // out.
    list.push(tk::container(Element(plain(tr("Nada neste filtro."), 13).style(&ui::muted_text_style))).padding({10, 18}));
  }
  return list;
}

}  // namespace tegul::chat::views
