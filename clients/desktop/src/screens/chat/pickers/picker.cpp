/*
 * Holds the picker's state changes, the lists its emoji and sticker tabs show, and the custom art
 * those tabs and the feed need. Picker messages go through picker_update, which changes ChatState
 * and returns the action to run. Lists are not stored: each is rebuilt from the state on demand,
 * so the highlight is an index that must be checked against a fresh list. A custom emoji enters
 * the draft as a :name: code, and expand_emoji_codes later turns such codes into art tokens.
 * Separately, art_images_to_fetch collects the images in use, picks the downloads to start and
 * trims the shared art cache.
 */
#include "screens/chat/pickers/picker.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "emoji/emoji.hpp"
#include "models/art.hpp"
#include "perf/counters.hpp"
#include "screens/chat/pickers/art.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/feed/typing.hpp"
#include "screens/chat/update.hpp"
#include "themes/resources.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t emoji_columns = 8;
// Six rows of eight, one more than the five rows of grid_window_rows.
constexpr std::size_t emoji_page = 48;
constexpr std::size_t sticker_columns = 4;
constexpr std::size_t sticker_page = 20;  // the five rows the tab builds
// Counted over emojis and stickers together, since both share art_in_flight.
constexpr std::size_t max_in_flight = 6;
constexpr std::uint8_t art_settings_section = 6;
// Bytes counted per cached image in the statistics: a flat figure for each kind, not a measured
// size.
constexpr std::uint64_t emoji_cost = 7'744;
constexpr std::uint64_t sticker_cost = 118'784;
constexpr std::size_t picker_search_chars = 60;
constexpr std::uint32_t grid_window_rows = 5;
constexpr float grid_row_px = 38.0f;
constexpr std::size_t frequent_emoji_count = 24;
constexpr std::size_t emoji_usage_cap = 48;

// The display order shared by emojis and stickers, of the items `keep` takes.
template <class T, class Keep>
std::vector<const T*> in_display_order(const ChatState& s, const std::vector<T>& items, Keep keep) {
  // A server missing from the list gets the position one past the end, so its items sort after
  // those of known servers.
  auto server_place = [&](const Id& server) {
    auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == server; });
    return static_cast<std::size_t>(it - s.servers.begin());
  };
  std::vector<std::tuple<bool, std::size_t, std::string_view, std::size_t>> keys;
  keys.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const T& item = items[i];
    if (!keep(item)) continue;
    // False sorts before true, so the selected server's items come first, then the others in
    // server list order, each server's items by name. The name is a view into the item, which is
    // why the items must not change while the keys are in use.
    keys.emplace_back(s.selected_server != item.guild_id, server_place(item.guild_id), item.name, i);
  }
  std::sort(keys.begin(), keys.end());  // the position makes every key distinct
  std::vector<const T*> out;
  out.reserve(keys.size());
  // The pointers lead into the caller's list and hold only until that list changes.
  for (const auto& key : keys) out.push_back(&items[std::get<3>(key)]);
  return out;
}

// Gives an empty string while the picker is closed, so text left in picker_search cannot narrow
// the lists then. The filters compare against this lowercased form.
std::string search_text(const ChatState& s) {
  if (!s.picker_open) return {};
  return to_lower(trim(s.picker_search));
}

// Images wanted in order of urgency, each kind and id once. A repeated id keeps its first, more
// urgent place, and art_images_to_fetch hands out its few free places in this order.
struct Wanted {
  std::vector<ArtFetchJob> jobs;
  std::set<std::pair<ArtKind, Id>> seen;
  void add(ArtKind kind, const Id& id, std::string url) {
    if (seen.insert({kind, id}).second) jobs.push_back({kind, id, std::move(url)});
  }
};

// Adds the items from skip up to skip + take; a skip past the end adds nothing.
template <class T>
void add_page(Wanted& w, ArtKind kind, const std::vector<const T*>& items, std::size_t skip, std::size_t take) {
  for (std::size_t i = skip; i < items.size() && i < skip + take; ++i) w.add(kind, items[i]->id, items[i]->url);
}

// Gathers images in three steps: the messages in view, the open picker tab, then the server
// settings' art section. The order decides what loads first when places are short.
Wanted wanted_art(const ChatState& s) {
  Wanted w;
  if (s.open_conversation) {
    if (auto tree = s.messages.find(*s.open_conversation); tree != s.messages.end()) {
      auto window = visible_message_window(s);
      // Walks the window from its end, so the art of the last messages in it is queued first.
      for (auto id = window.rbegin(); id != window.rend(); ++id) {
        auto m = tree->second.find(*id);
        if (m == tree->second.end()) continue;
        for (const Id& art : models::art_token_ids(m->second.content)) {
          w.add(ArtKind::emoji, art, models::art_image_path(art));
        }
        if (const auto& sticker = m->second.sticker) w.add(ArtKind::sticker, sticker->id, sticker->url);
      }
    }
  }
  if (s.picker_open && s.picker_tab == 1) {
    add_page(w, ArtKind::emoji, emoji_picker_results(s), s.picker_first_row * emoji_columns, emoji_page);
  } else if (s.picker_open && s.picker_tab == 2) {
    // Rescales the scroll position from rows of 38 to rows of 84, rounding down. First row 10
    // gives 380 / 84 = 4, so 16 stickers are skipped and the next 20 are wanted.
    std::size_t first_row = static_cast<std::size_t>(s.picker_first_row) * 38 / 84;
    add_page(w, ArtKind::sticker, usable_stickers(s), first_row * sticker_columns, sticker_page);
  }
  if (s.server_settings && s.server_settings->section == art_settings_section) {
    const Id server = s.server_settings->server_id;
    for (const auto& e : s.own_emojis) {
      if (e.guild_id == server) w.add(ArtKind::emoji, e.id, e.url);
    }
    for (const auto& st : s.own_stickers) {
      if (st.guild_id == server) w.add(ArtKind::sticker, st.id, st.url);
    }
  }
  return w;
}

std::size_t emoji_tab_count(const ChatState& s) { return picker_emoji_results(s).size(); }

// The skin-tone modifier of a tone 1 to 5 (U+1F3FB to U+1F3FF).
std::string tone_modifier(std::uint8_t tone) {
  // The five modifiers differ only in their last UTF-8 byte: tone 1 gives 0xBB and tone 5 gives
  // 0xBF.
  return std::string("\xF0\x9F\x8F") + static_cast<char>(0xBA + tone);
}

// The entry's form in the tone: the variant holding exactly that modifier.
const std::string& in_tone(const emoji::EmojiEntry& e, std::uint8_t tone) {
  // Tone 0 means untoned. An entry without a matching variant also falls back to its plain form.
  if (tone == 0 || tone > 5) return e.emoji;
  for (const std::string& skin : e.skins) {
    bool exact = skin.find(tone_modifier(tone)) != std::string::npos;
    // A variant that mixes two tones, such as a pair of people, contains the wanted modifier too,
    // so any other modifier rules it out.
    for (std::uint8_t other = 1; exact && other <= 5; ++other) {
      if (other != tone && skin.find(tone_modifier(other)) != std::string::npos) exact = false;
    }
    if (exact) return skin;
  }
  return e.emoji;
}

// Starts every opening from a clean search, highlight and scroll position. A picker already open
// for something else is simply pointed at the new target.
void open_picker(ChatState& s, const PickerMessage& m, std::uint8_t tab) {
  s.picker_open = true;
  s.picker_target = m.value;
  s.picker_message = m.message;
  s.picker_tab = tab;
  s.picker_search.clear();
  s.picker_selected = 0;
  s.picker_first_row = 0;
  s.picker_category.reset();
  // Without a category the emoji tab lists the frequently used ones, which would be empty before
  // the first pick, so the first category is shown instead.
  if (s.prefs.palette.emoji_used.empty()) s.picker_category = 0;
  s.message_menu.reset();
  s.attach_menu_open = false;
}

// Tells whether a second open message should close the picker. Target 1 is a reaction, so there
// the message must match as well: asking for another message's reaction moves the picker instead
// of closing it.
bool open_for(const ChatState& s, const PickerMessage& m) {
  return s.picker_open && s.picker_target == m.value && (m.value != 1 || s.picker_message == m.message);
}

// Needed whenever the list's contents change, because the old highlight and row refer to the
// previous list.
void restart_list(ChatState& s) {
  s.picker_selected = 0;
  s.picker_first_row = 0;
}

// Moves the highlight in the eight-wide grid and keeps its row inside the
// five visible rows.
void move_highlight(ChatState& s, std::int32_t dx, std::int32_t dy) {
  const std::size_t n = picker_item_count(s);
  // An empty list would make the clamp's upper bound -1, below its lower bound, which std::clamp
  // does not allow.
  if (n == 0) return;
  // Signed 64-bit arithmetic keeps a step before the first item from wrapping: index 3 moved up
  // one row gives -5, which is clamped to 0.
  const std::int64_t wanted = static_cast<std::int64_t>(s.picker_selected) + dx + std::int64_t{8} * dy;
  s.picker_selected = static_cast<std::uint32_t>(std::clamp<std::int64_t>(wanted, 0, static_cast<std::int64_t>(n) - 1));
  const std::uint32_t row = s.picker_selected / static_cast<std::uint32_t>(emoji_columns);
  if (row < s.picker_first_row) {
    s.picker_first_row = row;
  } else if (row >= s.picker_first_row + grid_window_rows) {
    // Scrolls just far enough to make the row the last visible one: index 43 is in row 5, so a
    // first row of 0 becomes 1.
    s.picker_first_row = row - (grid_window_rows - 1);
  }
}

// A picked emoji: remembered as used, then a reaction on the picker's
// message (closing the picker) or the end of the composer's text.
ChatAction pick_emoji(ChatState& s, const std::string& emoji) {
  if (emoji.empty()) return {};
  record_emoji_use(s.prefs.palette, emoji);
  if (s.picker_target == 1) {
    s.picker_open = false;
    ChatAction react = chat_update(s, ChatMessage{MessageTag::react, MessageText{s.picker_message, emoji}});
    // When the reaction yields no action, the new usage count is still saved.
    return react.is_nothing() ? save_settings(s) : react;
  }
  const std::size_t used = count_chars(s.draft);
  const std::size_t limit = message_char_limit(s);
  // The draft may already be over the limit, and the unsigned subtraction would then wrap to a
  // huge allowance.
  s.draft += truncate_chars(emoji, used < limit ? limit - used : 0);
  return {ActionTag::batch, ActionList{save_settings(s), {ActionTag::focus_composer, {}}}};
}

std::uint32_t row_at_offset(float offset) {
  if (!(offset > 0.0f)) return 0;  // negative, zero or not a number
  const float row = std::floor(offset / grid_row_px);
  // The conversion to float rounds the maximum up to 2^32, so every row below it fits the integer
  // cast. An offset of 95 gives row 2.
  constexpr float last = static_cast<float>(std::numeric_limits<std::uint32_t>::max());
  return row >= last ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(row);
}

}  // namespace

// Runs in two stages: opening and closing work in any state, while all other messages are dropped
// unless the picker is open, so a late one cannot alter a closed picker.
ChatAction picker_update(ChatState& s, const PickerMessage& m) {
  using Kind = PickerMessage::Kind;
  switch (m.kind) {
    // The search of the picker that opens takes what is typed next.
    case Kind::open:
      if (open_for(s, m)) {
        s.picker_open = false;
        return {};
      }
      open_picker(s, m, picker_tab_emojis);
      return {ActionTag::focus_picker_search, {}};
    case Kind::open_gifs:
      if (open_for(s, m) && s.picker_tab == picker_tab_gifs) {
        s.picker_open = false;
        return {};
      }
      open_picker(s, m, picker_tab_gifs);
      return {ActionTag::batch, ActionList{{ActionTag::focus_picker_search, {}}, gif_search_start(s, 0)}};
    case Kind::close: s.picker_open = false; return {ActionTag::focus_composer, {}};
    default: break;
  }
  if (!s.picker_open) return {};
  switch (m.kind) {
    case Kind::tab:
      s.picker_tab = m.value;
      restart_list(s);
      // These tabs show the servers' own art, so entering one may first have to load those lists.
      if (m.value == picker_tab_server || m.value == picker_tab_stickers) return load_own_art_unless_known(s);
      if (m.value == picker_tab_gifs) return gif_search_start(s, 0);
      return {};
    case Kind::category:
      s.picker_category = m.category;
      s.picker_search.clear();
      restart_list(s);
      return {};
    case Kind::search:
      s.picker_search = truncate_chars(m.text, picker_search_chars);
      restart_list(s);
      return {};
    case Kind::tone:
      s.prefs.palette.tone = std::min<std::uint8_t>(m.value, 5);
      return save_settings(s);
    case Kind::pick_emoji: return pick_emoji(s, m.text);
    case Kind::pick_selected: {
      if (s.picker_tab == picker_tab_server) {
        const auto results = emoji_picker_results(s);
        // The highlight may point past a list that has since shrunk, in which case nothing is
        // picked.
        return s.picker_selected < results.size() ? insert_into_draft(s, results[s.picker_selected]->id) : ChatAction{};
      }
      if (s.picker_tab != picker_tab_emojis) return {};
      const std::vector<std::string> results = picker_emoji_results(s);
      if (s.picker_selected >= results.size()) return {};
      return pick_emoji(s, results[s.picker_selected]);
    }
    case Kind::move: move_highlight(s, m.dx, m.dy); return {};
    case Kind::scroll: s.picker_first_row = row_at_offset(m.offset); return {};
    default: return {};
  }
}

// Answers by message kind alone, without looking at the state. Any message that is not a picker
// message gives false.
bool changes_picker_alone(const ChatMessage& message) {
  const auto* m = message.tag == MessageTag::picker ? message.get<PickerMessage>() : nullptr;
  if (!m) return false;
  using Kind = PickerMessage::Kind;
  // Not the GIF tab's opening or a tab (they start searches and loads), nor
  // what a pick or the tone changes beside the picker.
  switch (m->kind) {
    case Kind::open:
    case Kind::close:
    case Kind::search:
    case Kind::category:
    case Kind::scroll:
    case Kind::move: return true;
    default: return false;
  }
}

PickerMessage picker_move(std::int32_t dx, std::int32_t dy) {
  PickerMessage m;
  m.kind = PickerMessage::Kind::move;
  m.dx = dx;
  m.dy = dy;
  return m;
}

// Builds the current tab's whole list to count it, so the count follows the search and category.
// move_highlight uses it as the highlight's range.
std::size_t picker_item_count(const ChatState& s) {
  switch (s.picker_tab) {
    case picker_tab_server: return emoji_picker_results(s).size();
    case picker_tab_stickers: return usable_stickers(s).size();
    default: return emoji_tab_count(s);
  }
}

// Lists the standard emojis, not the servers' own: a search that is not blank wins over the
// category, and without either the frequently used ones are shown.
std::vector<std::string> picker_emoji_results(const ChatState& s) {
  const auto& catalogue = emoji::emoji_catalogue();
  const std::uint8_t tone = s.prefs.palette.tone;
  std::vector<std::string> out;
  if (std::string_view search = trim(s.picker_search); !search.empty()) {
    for (const emoji::EmojiEntry* e : emoji::emoji_search(catalogue, search)) out.push_back(in_tone(*e, tone));
    return out;
  }
  if (s.picker_category) {
    if (*s.picker_category >= catalogue.groups.size()) return out;
    const auto& group = catalogue.groups[*s.picker_category];
    for (std::size_t i = group.begin; i < group.end && i < catalogue.entries.size(); ++i) {
      const auto& e = catalogue.entries[i];
      // The pair compares the major version first, so 14.0 and 15.1 are listed and 16.0 is left
      // out.
      if (std::pair{e.version_major, e.version_minor} <= std::pair<std::uint8_t, std::uint8_t>{15, 1})
        out.push_back(in_tone(e, tone));
    }
    return out;
  }
  // These come back as they were recorded; the current tone is not applied to them.
  return frequent_emojis(s.prefs.palette, frequent_emoji_count);
}

// Sorts pointers, leaving the stored order alone. Higher counts come first and equal counts go by
// latest use: count 5, then count 3 used at 12, then count 3 used at 10.
std::vector<std::string> frequent_emojis(const settings::PalettePrefs& prefs, std::size_t limit) {
  std::vector<const settings::Used*> used;
  for (const settings::Used& u : prefs.emoji_used) used.push_back(&u);
  std::stable_sort(used.begin(), used.end(), [](const settings::Used* a, const settings::Used* b) {
    return std::tie(a->count, a->last) > std::tie(b->count, b->last);
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < used.size() && i < limit; ++i) out.push_back(used[i]->text);
  return out;
}

void record_emoji_use(settings::PalettePrefs& prefs, std::string_view emoji) {
  // The running number of uses serves as the clock, so a larger value in last means a more recent
  // use.
  const std::uint64_t now = ++prefs.uses;
  for (settings::Used& u : prefs.emoji_used) {
    if (u.text == emoji) {
      ++u.count;
      u.last = now;
      return;
    }
  }
  if (prefs.emoji_used.size() >= emoji_usage_cap) {
    // The least used, and of those the longest unused, makes room.
    auto weakest = std::min_element(prefs.emoji_used.begin(), prefs.emoji_used.end(),
                                    [](const settings::Used& a, const settings::Used& b) {
                                      return std::tie(a.count, a.last) < std::tie(b.count, b.last);
                                    });
    prefs.emoji_used.erase(weakest);
  }
  prefs.emoji_used.push_back({std::string(emoji), 1, now});
}

// Ignores the picker's search, so expanding codes in the draft does not depend on what is typed
// there. The pointers lead into own_emojis and last only until it changes.
std::vector<const records::CustomEmoji*> usable_custom_emojis(const ChatState& s) {
  return in_display_order(s, s.own_emojis, [](const records::CustomEmoji&) { return true; });
}

// The search narrows the lists before they are put in order.
std::vector<const records::Sticker*> usable_stickers(const ChatState& s) {
  const std::string search = search_text(s);
  return in_display_order(s, s.own_stickers, [&](const records::Sticker& st) {
    return search.empty() || st.name.find(search) != std::string::npos ||
           to_lower(st.description).find(search) != std::string::npos;
  });
}

std::vector<const records::CustomEmoji*> emoji_picker_results(const ChatState& s) {
  const std::string search = search_text(s);
  return in_display_order(s, s.own_emojis, [&](const records::CustomEmoji& e) {
    return search.empty() || e.name.find(search) != std::string::npos;
  });
}

std::string expand_emoji_codes(const ChatState& s) {
  return expand_emoji_shortcodes(trim(s.draft), usable_custom_emojis(s), s.picked_emoji_names, s.selected_server);
}

// Replaces each :name: of a usable emoji with its art token and copies everything else unchanged.
// Names are at least two characters of a to z, 0 to 9 and underscore.
std::string expand_emoji_shortcodes(std::string_view text, const std::vector<const records::CustomEmoji*>& usable,
                                    const std::map<std::string, Id>& picked, const std::optional<Id>& selected_server) {
  if (usable.empty() || text.find(':') == std::string_view::npos) return std::string(text);
  auto code_char = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_'; };
  // Several servers may use the same name. The emoji picked from the picker wins if it is still
  // usable under that name, then the selected server's, then the first in the list.
  auto emoji_for = [&](std::string_view name) -> const records::CustomEmoji* {
    if (auto remembered = picked.find(std::string(name)); remembered != picked.end()) {
      for (const auto* e : usable) {
        if (e->id == remembered->second && e->name == name) return e;
      }
    }
    const records::CustomEmoji* first = nullptr;
    for (const auto* e : usable) {
      if (e->name != name) continue;
      if (selected_server == e->guild_id) return e;
      if (!first) first = e;
    }
    return first;
  };
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t colon = text.find(':', i);
    if (colon == std::string_view::npos) break;
    out.append(text.substr(i, colon - i));
    std::size_t end = colon + 1;
    while (end < text.size() && code_char(text[end])) ++end;
    // A colon right after an angle bracket may start a token already in the text, which must not
    // be wrapped in another one.
    const bool after_angle = colon > 0 && text[colon - 1] == '<';
    const records::CustomEmoji* e = nullptr;
    if (!after_angle && end < text.size() && text[end] == ':' && end - colon - 1 >= 2) {
      e = emoji_for(text.substr(colon + 1, end - colon - 1));
    }
    if (e) {
      out += models::format_art_token(e->name, e->id);
      i = end + 1;
    } else {
      // Only the opening colon is consumed, so the closing one can still open a code. In
      // "a:b:cat:" the name "b" is too short, and the scan goes on to find ":cat:".
      out += ':';
      i = colon + 1;
    }
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

// Adds the code whole or not at all, since a shortened code would no longer expand.
ChatAction insert_into_draft(ChatState& s, const Id& emoji) {
  auto usable = usable_custom_emojis(s);
  auto found = std::find_if(usable.begin(), usable.end(), [&](const records::CustomEmoji* e) { return e->id == emoji; });
  if (found == usable.end()) return {};
  std::string text = ":" + (*found)->name + ":";
  if (count_chars(s.draft) + count_chars(text) > message_char_limit(s)) return {};
  s.draft += text;
  // Remembers which emoji the name stood for, so expansion finds this one among namesakes. Picking
  // a namesake later replaces the entry for every such code in the draft.
  s.picked_emoji_names[(*found)->name] = emoji;
  return {ActionTag::focus_composer, {}};
}

// Takes text only when a conversation other than a voice channel is open and nothing else, such as
// an overlay, an edit, the find bar or a menu, is in the way. Otherwise the draft stays untouched
// and no action results.
ChatAction append_text_to_draft(ChatState& s, std::string_view text, Instant now) {
  if (!s.open_conversation || call_stage_shown(s) || any_overlay_open(s) || s.editing || s.find_bar ||
      s.picker_open || s.attach_menu_open || s.message_menu) {
    return {};
  }
  const Channel* channel = find_channel_by_id(s, *s.open_conversation);
  if (!channel || channel->channel_type == records::ChannelType::voice) return {};
  // Blank text cannot begin a draft, though it may continue one.
  if (s.draft.empty() && trim(text).empty()) return {};
  const std::size_t used = count_chars(s.draft);
  const std::size_t limit = message_char_limit(s);
  s.draft += truncate_chars(text, used < limit ? limit - used : 0);
  ActionList list{{ActionTag::focus_composer, {}}, send_typing(s, now)};
  return {ActionTag::batch, std::move(list)};
}

// Returns the downloads to start now and marks them as in flight. The caller must run every job it
// gets, because a marked image is not offered again while its mark remains.
std::vector<ArtFetchJob> art_images_to_fetch(ChatState& s, Instant now) {
  Wanted wanted = wanted_art(s);
  std::vector<ArtFetchJob> out;
  std::set<Id> emojis, stickers;
  // Each wanted id is recorded before any check can skip it, so images already cached or loading
  // also count as in use when the cache is trimmed.
  for (auto& job : wanted.jobs) {
    (job.kind == ArtKind::sticker ? stickers : emojis).insert(job.id);
    const std::pair key{job.kind, job.id};
    auto failed = s.art_failures.find(key);
    if (failed != s.art_failures.end() && waiting_to_retry(failed->second, now)) continue;
    if (themes::art_cache_contains(art_cache_kind(job.kind), job.id.bytes)) continue;
    // Skips instead of leaving the loop, so the remaining ids still reach the sets above. With
    // four in flight and five new images wanted, two are started.
    if (s.art_in_flight.contains(key) || s.art_in_flight.size() >= max_in_flight) continue;
    s.art_in_flight.insert(key);
    out.push_back(std::move(job));
  }
  art_image_cache_touch_and_trim(ArtKind::emoji, emojis);
  art_image_cache_touch_and_trim(ArtKind::sticker, stickers);
  return out;
}

// Passes the ids in use to the cache for trimming and derives the number of evictions from its
// size before and after.
void art_image_cache_touch_and_trim(ArtKind kind, const std::set<Id>& wanted) {
  std::set<themes::ArtId> ids;
  for (const Id& id : wanted) ids.insert(id.bytes);
  const themes::ArtKind cached = art_cache_kind(kind);
  const std::size_t before = themes::art_cache_size(cached);
  themes::art_cache_touch_and_trim(cached, ids);
  const std::size_t after = themes::art_cache_size(cached);
  auto& stats = perf::cache_stats()[perf::Cache::arte];
  if (before > after) stats.evictions.fetch_add(before - after, std::memory_order_relaxed);
  // The byte figure covers both kinds, so it is recomputed in full even though one kind was
  // trimmed. Ten emojis and two stickers give 77,440 + 237,568 = 315,008.
  const std::uint64_t bytes = themes::art_cache_size(themes::ArtKind::emoji) * emoji_cost +
                              themes::art_cache_size(themes::ArtKind::sticker) * sticker_cost;
  stats.bytes.store(bytes, std::memory_order_release);
}

}  // namespace tegul::chat
