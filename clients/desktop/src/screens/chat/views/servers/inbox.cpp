// The notifications inbox under the bell: the friend requests waiting for
// an answer and what happened while the user looked elsewhere, filtered by
// kind and grouped by day.

#include <algorithm>
#include <chrono>
#include <ctime>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/opaque.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/accent_styles.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/admin_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = InboxMessage::Kind;

// The width before text scaling; inbox_overlay passes it through text_room together with the
// user's text scale, so the panel on screen can be wider than this.
constexpr float panel_width = 420;
constexpr float list_max_height = 560;
constexpr float avatar_size = 40;
constexpr float badge_side = 20;
constexpr float action_height = 30;
constexpr float tab_height = 30;
constexpr float scrollbar_width = 4;
// Used in entry_list as the length of yesterday, counted back from local midnight.
constexpr std::int64_t day_seconds = 86'400;
// The filter values double as indexes: inbox_overlay uses them for its counts array, and the loop
// that builds the tabs sends its own index as the filter. Renumbering one means reordering
// tab_names and the initial counts as well.
constexpr std::uint8_t filter_all = 0;
constexpr std::uint8_t filter_requests = 1;
constexpr std::uint8_t filter_mentions = 2;
constexpr std::uint8_t filter_calls = 3;
// Badge number of a pending request. Activity entries get 1 to 5 from badge_of, so 0 stays free
// for requests and selects the first glyph in badge_glyph.
constexpr std::uint8_t request_badge = 0;

// Wraps one inbox action as a chat message. Callers fill just the fields their kind needs: who for
// the friend and call actions, filter for a tab press, position for opening an entry. The rest
// keep their defaults.
ChatMessage inbox(Kind kind, Id who = {}, std::uint8_t filter = 0, std::uint64_t position = 0) {
  auto m = std::make_shared<InboxMessage>();
  m->kind = kind;
  m->id = who;
  m->filter = filter;
  m->position = position;
  return message(MessageTag::inbox, InboxBox(std::move(m)));
}

// The user's own id never counts as blocked, even if it turns up in the blocked list, so entries
// that carry the own user stay visible. For others this is a linear scan of the list, repeated for
// each entry checked.
bool is_blocked(const ChatState& s, const Id& user) {
  if (user == s.own_user.id) return false;
  return std::any_of(s.blocked_users.begin(), s.blocked_users.end(), [&](const UserProfile& u) { return u.id == user; });
}

// Collects incoming requests from people who are not blocked, in the order of s.relationships. The
// pointers refer into that list, so they hold only while the state is left unchanged. The tab
// counts and the list both call this, which keeps their numbers in agreement.
std::vector<const UserProfile*> pending_requests(const ChatState& s) {
  std::vector<const UserProfile*> out;
  for (const records::Relationship& r : s.relationships)
    if (r.kind == records::RelationshipKind::incoming && !is_blocked(s, r.user.id)) out.push_back(&r.user);
  return out;
}

// Whether an entry of the kind is listed under the filter.
bool passes(std::uint8_t filter, ActivityKindTag tag) {
  switch (filter) {
    // Pending requests are not activity entries; entry_list adds them itself under this filter.
    // What passes here is the related news that somebody accepted a request.
    case filter_requests: return tag == ActivityKindTag::friend_accepted;
    case filter_mentions: return tag == ActivityKindTag::notification;
    case filter_calls: return tag == ActivityKindTag::call;
    // Covers filter_all and values outside the four tabs. Group additions and reactions have no
    // tab of their own, so they are listed only through this branch.
    default: return true;
  }
}

// The number chosen here is used twice by row_view, for the glyph in badge_glyph and for the
// colours in ui::inbox_badge_style, so a new kind needs an entry in both.
std::uint8_t badge_of(ActivityKindTag tag) {
  switch (tag) {
    case ActivityKindTag::friend_accepted: return 1;
    case ActivityKindTag::notification: return 2;
    case ActivityKindTag::call: return 3;
    case ActivityKindTag::added_to_group: return 4;
    case ActivityKindTag::reaction: return 5;
  }
  // Reached only when the tag holds none of the listed values. The switch has no default, so a
  // compiler with switch warnings on can point out a kind that was added without a badge.
  return 1;
}

char32_t badge_glyph(std::uint8_t badge) {
  static constexpr std::array<char32_t, 6> glyphs{assets::icon_user_plus, assets::icon_check, assets::icon_at_sign,
                                                   assets::icon_phone,     assets::icon_users, assets::icon_heart};
  // Clamps to the last glyph instead of reading past the array: badge 5 gives the heart, and so
  // would 9.
  return glyphs[std::min<std::size_t>(badge, glyphs.size() - 1)];
}

// Turns the short names of the quick reactions into emoji: "fire" becomes 🔥. A key that matches
// none of the six comes back unchanged and is shown as it is. The heart carries U+FE0F after its
// code point to ask for the coloured emoji form.
std::string reaction_emoji(const std::string& key) {
  static const std::array<std::pair<std::string_view, std::string_view>, 6> quick{{{"heart", "\u2764\ufe0f"},
                                                                                   {"laugh", "😂"},
                                                                                   {"check", "✅"},
                                                                                   {"fire", "🔥"},
                                                                                   {"like", "👍"},
                                                                                   {"eyes", "👀"}}};
  for (const auto& [name, emoji] : quick)
    if (key == name) return std::string(emoji);
  return key;
}

Element action_button(std::string text, std::optional<char32_t> glyph, ChatMessage press, bool primary) {
  tk::Row<ChatMessage> row;
  row.spacing(7).align_items(Alignment::Center);
  if (glyph) row.push(icon(*glyph, 14));
  row.push(label(std::move(text), 13, true));
  return tk::button(Element(tk::container(Element(row)).height(Length::fixed(action_height)).center_y()))
      .padding({0, 12})
      .style(ui::soft_button_style(primary))
      .on_press(std::move(press));
}

Element secondary(std::string text) { return plain(std::move(text), 12).style(&ui::muted_text_style); }

// The frame shared by requests and activity entries: avatar with badge, content that takes the
// remaining width, an optional time, and the whole row as one button. Without a press message the
// row does nothing itself, and buttons inside the content carry the actions.
Element row_view(const UserProfile& person, Element content, std::uint8_t badge, bool unread,
                 std::optional<std::string> time, std::optional<ChatMessage> press) {
  Element mark = tk::container(Element(icon(badge_glyph(badge), 11)))
                     .width(Length::fixed(badge_side))
                     .height(Length::fixed(badge_side))
                     .center()
                     .style(ui::inbox_badge_style(badge));
  Element avatar = avatar_view(person, avatar_size);
  // The badge sits at the far corner of a box 4 units larger than the avatar. With a 44 box and a
  // 20 badge it covers 24 to 44 on both axes, so it overhangs the 40 wide avatar by 4.
  Element picture = tk::stack<ChatMessage>({std::move(avatar), tk::container(std::move(mark))
                                                                   .width(Length::fixed(avatar_size + 4))
                                                                   .height(Length::fixed(avatar_size + 4))
                                                                   .align_x(Alignment::End)
                                                                   .align_y(Alignment::End)});
  tk::Row<ChatMessage> row;
  row.spacing(12).width(Length::fill());
  row.push(std::move(picture));
  row.push(tk::container(std::move(content)).width(Length::fill()));
  if (time) row.push(plain(std::move(*time), 11.5f).style(&ui::muted_text_style));
  return tk::button(Element(row))
      .width(Length::fill())
      .padding({10, 10})
      .style(ui::inbox_row_button_style(unread))
      .on_press_maybe(std::move(press));
}

// A request is drawn as unread for as long as it is pending, and without a time. It passes no
// press message for the row, so the two buttons are the way to answer; both carry the id of the
// person asking.
Element request_row(const UserProfile& user) {
  Element actions = tk::row<ChatMessage>({action_button(tr("Aceitar"), std::nullopt, inbox(Kind::accept_friend, user.id), true),
                                          action_button(tr("Recusar"), std::nullopt, inbox(Kind::decline_friend, user.id), false)})
                        .spacing(6);
  Element content = tk::column<ChatMessage>({name_with_text_rich(user.display_name, tr("quer ser seu amigo")),
                                             secondary("@" + user.username),
                                             tk::container(std::move(actions)).padding({6, 0, 0, 0})})
                        .spacing(2);
  return row_view(user, std::move(content), request_badge, true, std::nullopt, std::nullopt);
}

// Builds the row of one activity entry; the kind decides the wording and the extra button. The
// index is the entry's place in s.activity_entries, not its place on screen, and age is in
// seconds.
Element entry_row(const ActivityEntry& e, std::size_t index, std::uint64_t age) {
  const ActivityKind& k = e.kind;
  tk::Column<ChatMessage> content;
  content.spacing(k.tag == ActivityKindTag::notification ? 6 : 2).width(Length::fill());
  // Opens the content with the person's name followed by the text. Each case calls it before
  // pushing anything else, so the name line stays on top.
  auto first = [&](std::string text) { content.push(name_with_text_rich(e.user.display_name, std::move(text))); };
  switch (k.tag) {
    case ActivityKindTag::friend_accepted:
      first(tr("aceitou seu pedido"));
      content.push(secondary(tr("Agora vocês são amigos")));
      content.push(tk::container(action_button(tr("Mandar mensagem"), assets::icon_message_square,
                                               inbox(Kind::write_friend, e.user.id), false))
                       .padding({6, 0, 0, 0}));
      break;
    case ActivityKindTag::notification:
      // The meaning of k.first depends on the tag: the place of a mention here, the group's name
      // for added_to_group, the reaction key for reaction. k.second is read just here, as the text
      // shown in the well.
      first(i18n::fill_placeholders(tr("mencionou você em {place}"), {{"place", k.first}}));
      content.push(tk::container(Element(plain(k.second, 12.5f))).width(Length::fill()).padding({6, 10}).style(&ui::card_well_style));
      break;
    case ActivityKindTag::call:
      first(tr("ligou e você não atendeu"));
      content.push(secondary(tr("Chamada de voz")));
      // Calling back needs a conversation to ring. An entry without one still shows as a missed
      // call but gets no button, and this test is also what makes the dereference below valid.
      if (k.conversation) {
        content.push(tk::container(action_button(tr("Ligar de volta"), assets::icon_phone,
                                                 inbox(Kind::call_back, *k.conversation), false))
                         .padding({6, 0, 0, 0}));
      }
      break;
    case ActivityKindTag::added_to_group:
      first(i18n::fill_placeholders(tr("adicionou você ao grupo {name}"), {{"name", k.first}}));
      content.push(secondary(tr("Grupo")));
      break;
    case ActivityKindTag::reaction:
      first(i18n::fill_placeholders(tr("reagiu com {emoji} à sua mensagem"), {{"emoji", reaction_emoji(k.first)}}));
      content.push(secondary(tr("Reação")));
      break;
  }
  // The stored flag is read, while row_view wants unread, hence the negation. Pressing the row
  // sends the entry's index as the position, with the id and filter left at their defaults.
  return row_view(e.user, Element(content), badge_of(k.tag), !e.read, relative_time_label(age),
                  inbox(Kind::open_entry, {}, 0, index));
}

// Group 0 is today, 1 yesterday and 2 anything older. The index is not checked here, so callers
// must stay within 0 to 2, as header_for's callers in entry_list do.
Element day_header(std::uint8_t group) {
  static constexpr std::array<const char*, 3> names{"HOJE", "ONTEM", "ANTES"};
  return tk::container(Element(label(tr(names[group]), 11.5f, true).style(&ui::muted_text_style))).padding({10, 8, 4, 8});
}

// The seconds that have passed since local midnight: on a day the clocks
// change, the hour they skip or repeat is not counted from the clock's face.
std::int64_t seconds_since_midnight(const json::Time& now) {
  const std::time_t t = static_cast<std::time_t>(now.seconds);
  std::tm local{};
  // If the local time can't be worked out, today counts as zero seconds long: entries older than
  // that fall under yesterday for the next 86400 seconds of age, then under older.
  if (!localtime_r(&t, &local)) return 0;
  // The time shown by the clock, in seconds, kept as the fallback. On a day when the clocks went
  // forward an hour during the night, noon reads 43200 here although only 39600 seconds have
  // passed.
  const std::int64_t face = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  // Asks mktime to decide whether summer time applied at midnight. Keeping the flag of the current
  // moment would put midnight an hour off on the day the clocks change.
  local.tm_isdst = -1;
  const std::time_t midnight = std::mktime(&local);
  // A failed conversion, or a midnight that lands after the current moment, would give a
  // meaningless or negative length, so the clock's face is used instead.
  if (midnight == static_cast<std::time_t>(-1) || midnight > t) return face;
  return static_cast<std::int64_t>(t - midnight);
}

// Builds the scrollable list for the current filter: pending requests first, then the entries that
// pass, with a header wherever the day changes. Returns nothing when no row was added, and
// inbox_overlay then shows the empty state.
std::optional<Element> entry_list(const ChatState& s) {
  const std::uint8_t filter = s.inbox_filter;
  tk::Column<ChatMessage> column;
  column.spacing(2).width(Length::fill());
  // The day group of the last header, empty until the first row. It also tells at the end whether
  // anything was listed.
  std::optional<std::uint8_t> group;
  // Must run before each row is pushed. It compares with the previous group only, so groups 0, 0,
  // 1, 2 give three headers, and each header appears once only if the entries come newest first.
  auto header_for = [&](std::uint8_t g) {
    if (group != g) column.push(day_header(g));
    group = g;
  };
  // Requests carry no time and are placed under today. Entries from today that follow continue
  // under the same header.
  if (filter == filter_all || filter == filter_requests) {
    for (const UserProfile* user : pending_requests(s)) {
      header_for(0);
      column.push(request_row(*user));
    }
  }
  // Ages are measured on the steady clock that e.at uses, so setting the system time doesn't alter
  // them. The wall clock is consulted only for how long today has lasted.
  const Instant now = std::chrono::steady_clock::now();
  const std::int64_t today = seconds_since_midnight(s.utc_now());
  for (std::size_t i = 0; i < s.activity_entries.size(); ++i) {
    const ActivityEntry& e = s.activity_entries[i];
    // Skipped entries still advance i, so the index given to entry_row stays the one in the
    // unfiltered list.
    if (!passes(filter, e.kind.tag) || is_blocked(s, e.user.id)) continue;
    // An entry stamped later than now would have a negative age, which the unsigned conversion
    // below would turn into an enormous one. It counts as zero seconds old.
    const auto age = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now - e.at).count());
    // At 10:00 on an ordinary day today is 36000. An age of 30000 is today, 100000 is yesterday
    // because it is within 36000 + 86400 = 122400, and 130000 is older. An entry from exactly
    // midnight still belongs to today.
    header_for(age <= today ? 0 : age <= today + day_seconds ? 1 : 2);
    column.push(entry_row(e, i, static_cast<std::uint64_t>(age)));
  }
  if (!group) return std::nullopt;
  const tk::Scrollbar bar{scrollbar_width, 0, scrollbar_width};
  return Element(tk::scrollable(Element(column)).vertical_scrollbar(bar).width(Length::fill()).height(Length::shrink()));
}

// Also shown when the chosen filter has no rows while others do, since entry_list returns nothing
// in both cases.
Element empty_state() {
  Element bell = tk::container(Element(icon(assets::icon_bell, 20)))
                     .width(Length::fixed(44))
                     .height(Length::fixed(44))
                     .center()
                     .style(&ui::accent_tint_box_style);
  return tk::container(Element(tk::column<ChatMessage>({std::move(bell), label(tr("Tudo em dia"), 15, true),
                                                        plain(tr("Pedidos de amizade, menções e chamadas perdidas aparecem aqui."), 13)
                                                            .style(&ui::muted_text_style)
                                                            .align_x(Alignment::Center)})
                                   .spacing(8)
                                   .align_items(Alignment::Center)))
      .width(Length::fill())
      .padding(24);
}

// Sends its value as the new filter when pressed, including when it is already selected; selection
// changes just the style. A count of zero leaves the pill out, and filling the width lets the tabs
// share the row.
Element filter_tab(std::uint8_t value, std::string name, std::size_t count, bool selected) {
  tk::Row<ChatMessage> row;
  row.spacing(5).align_items(Alignment::Center);
  row.push(label(std::move(name), 12.5f, true));
  if (count > 0) row.push(count_pill_9(count));
  return tk::button(Element(tk::container(Element(row)).width(Length::fill()).height(Length::fill()).center()))
      .width(Length::fill())
      .height(Length::fixed(tab_height))
      .padding(0)
      .style(ui::filter_tab_style(selected))
      .on_press(inbox(Kind::filter, {}, value));
}

}  // namespace

// Draws the open inbox as a layer over the chat, or nothing while it is closed. It counts the
// unread items for the tabs, builds the header, tabs and list, and puts the panel over a backdrop
// that closes it.
std::optional<Element> inbox_overlay(const ChatState& s) {
  if (!s.inbox_open) return std::nullopt;
  const std::size_t requests = pending_requests(s).size();
  // Pending requests count as unread, both in the total and under requests. With two of them plus
  // an unread acceptance and an unread mention, the counts end as 4, 3, 1 and 0.
  std::array<std::size_t, 4> counts{requests, requests, 0, 0};
  for (const ActivityEntry& e : s.activity_entries) {
    // Counted as the list shows them: blocked people's entries are hidden there.
    if (e.read || is_blocked(s, e.user.id)) continue;
    ++counts[filter_all];
    // These tests mirror passes(), so a tab's number matches the unread rows it lists. Reactions
    // and group additions raise only the total.
    if (e.kind.tag == ActivityKindTag::friend_accepted) ++counts[filter_requests];
    if (e.kind.tag == ActivityKindTag::notification) ++counts[filter_mentions];
    if (e.kind.tag == ActivityKindTag::call) ++counts[filter_calls];
  }
  const std::size_t fresh = counts[filter_all];
  tk::Row<ChatMessage> title;
  title.spacing(8).align_items(Alignment::End);
  title.push(tk::text(tr("Notificações")).font(ui::heading_font()).size(17).line_height(1.3f));
  if (fresh > 0) {
    // One item has its own phrase because the plural wording doesn't fit it.
    title.push(plain(fresh == 1 ? tr("1 nova") : i18n::fill_placeholders(tr("{n} novas"), {{"n", fresh}}), 12.5f)
                   .style(&ui::muted_text_style));
  }
  Element mark = tk::button(Element(tk::row<ChatMessage>({icon(assets::icon_check_check, 14), label(tr("Marcar como lidas"), 12.5f, true)})
                                        .spacing(5)
                                        .align_items(Alignment::Center)))
                     .padding(0)
                     .style(ui::link_button_style(true))
                     .on_press(inbox(Kind::mark_all_read));
  Element settings = tk::button(Element(tk::container(Element(icon(assets::icon_settings, 15))).width(Length::fixed(30)).height(Length::fixed(30)).center()))
                         .padding(0)
                         .style(ui::ghost_icon_button_style(false))
                         .on_press(inbox(Kind::settings));
  Element header = tk::row<ChatMessage>({Element(title), tk::space(Length::fill(), Length::shrink()), std::move(mark), std::move(settings)})
                       .spacing(10)
                       .align_items(Alignment::Center);
  // In the order of the filter constants, since the position of a name is the filter its tab
  // sends.
  static constexpr std::array<const char*, 4> tab_names{"Todas", "Pedidos", "Menções", "Chamadas"};
  tk::Row<ChatMessage> tabs;
  tabs.spacing(3).width(Length::fill());
  for (std::uint8_t i = 0; i < tab_names.size(); ++i) tabs.push(filter_tab(i, tr(tab_names[i]), counts[i], s.inbox_filter == i));
  Element top = tk::column<ChatMessage>({std::move(header), tk::container(Element(tabs)).width(Length::fill()).padding(3).style(&ui::tab_tray_style)})
                    .spacing(12)
                    .padding({14, 14, 4, 16});
  std::optional<Element> list = entry_list(s);
  // The list shrinks to its content, so a short one makes a short panel; past this height it
  // scrolls while the header and tabs stay in place.
  Element list_section = tk::container(list ? std::move(*list) : empty_state()).width(Length::fill()).max_height(list_max_height).padding(4);
  // Larger text widens the panel, so the filter tabs keep their names and
  // counts whole.
  Element panel = tk::container(Element(tk::column<ChatMessage>({std::move(top), std::move(list_section)}).spacing(4)))
                      .id("inbox")
                      .width(Length::fixed(text_room(s.prefs.text_scale, panel_width)))
                      .style(&ui::inbox_panel_style);
  // Fills the whole layer and lies below the panel, so a press outside the panel closes the inbox.
  Element backdrop = tk::mouse_area(Element(tk::space(Length::fill(), Length::fill()))).on_press(inbox(Kind::close));
  // The opaque wrapper keeps presses on the panel from reaching the backdrop. Without it, a press
  // on an empty part of the panel would close the inbox.
  Element holder = tk::container(Element(tk::opaque(std::move(panel)))).width(Length::fill()).padding({52, 20, 0, 0}).align_x(Alignment::End);
  return Element(tk::stack<ChatMessage>({std::move(backdrop), std::move(holder)}).width(Length::fill()).height(Length::fill()));
}

}  // namespace tegul::chat::views
