/*
 * Lists the custom emojis and stickers the user can pick, puts picked emojis into the draft, and
 * plans which art images to download. Both listings share one sort, and the download plan pages
 * through those same listings, so it asks for the rows the picker is scrolled to. A picked emoji
 * enters the draft as :name: with its id kept in picked_emoji_names, and expand_emoji_codes later
 * turns such codes into tokens carrying the id. art_images_to_fetch takes slots in art_in_flight,
 * which art_update gives back when the image's answer arrives.
 */
#include "screens/chat/picker.hpp"

#include <algorithm>
#include <tuple>

#include "models/art.hpp"
#include "perf/counters.hpp"
#include "screens/chat/art.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/typing.hpp"
#include "screens/chat/update.hpp"
#include "themes/resources.hpp"

namespace tegul::chat {
namespace {

constexpr std::size_t emoji_columns = 8;
// Pages count items, not rows: 48 emojis fill six rows of eight, 16 stickers four rows of four.
constexpr std::size_t emoji_page = 48;
constexpr std::size_t sticker_columns = 4;
constexpr std::size_t sticker_page = 16;
constexpr std::size_t max_in_flight = 6;
constexpr std::uint8_t art_settings_section = 6;
// Bytes assumed per cached image for the statistics; nothing measures the real size.
constexpr std::uint64_t emoji_cost = 7'744;
constexpr std::uint64_t sticker_cost = 118'784;

// The display order shared by emojis and stickers.
template <class T>
std::vector<const T*> in_display_order(const ChatState& s, const std::vector<T>& items) {
  // A server missing from the list gets the place servers.size(), so its art sorts behind that of
  // the listed ones.
  auto server_place = [&](const Id& server) {
    auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == server; });
    return static_cast<std::size_t>(it - s.servers.begin());
  };
  std::vector<std::tuple<bool, std::size_t, std::string_view, std::size_t>> keys;
  keys.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const T& item = items[i];
    // false sorts before true, so the selected server's art leads, then the servers in their list
    // order, then names within a server.
    keys.emplace_back(s.selected_server != item.guild_id, server_place(item.guild_id), item.name, i);
  }
  std::sort(keys.begin(), keys.end());  // the position makes every key distinct
  // The pointers lead into items and die with its elements: art_update replaces both lists when a
  // load arrives, so results must not be kept across updates.
  std::vector<const T*> out;
  out.reserve(keys.size());
  for (const auto& key : keys) out.push_back(&items[std::get<3>(key)]);
  return out;
}

// A closed picker counts as no search, so text left in its field does not filter the listings.
std::string search_text(const ChatState& s) {
  if (!s.picker_open) return {};
  return to_lower(trim(s.picker_search));
}

// Jobs in order of first mention, each kind and id once; the order matters because only the first
// few get a download slot.
struct Wanted {
  std::vector<ArtFetchJob> jobs;
  std::set<std::pair<ArtKind, Id>> seen;
  void add(ArtKind kind, const Id& id, std::string url) {
    if (seen.insert({kind, id}).second) jobs.push_back({kind, id, std::move(url)});
  }
};

template <class T>
void add_page(Wanted& w, ArtKind kind, const std::vector<const T*>& items, std::size_t skip, std::size_t take) {
  for (std::size_t i = skip; i < items.size() && i < skip + take; ++i) w.add(kind, items[i]->id, items[i]->url);
}

// Visible messages come first, then the picker's page, then the server settings, so art in the
// conversation gets the free slots before the rest.
Wanted wanted_art(const ChatState& s) {
  Wanted w;
  if (s.open_conversation) {
    if (auto tree = s.messages.find(*s.open_conversation); tree != s.messages.end()) {
      auto window = visible_message_window(s);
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
    // picker_first_row is scaled to the taller sticker rows and rounded down: row 10 gives 380 /
    // 84 = 4, so 16 stickers are skipped.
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

}  // namespace

std::vector<const records::CustomEmoji*> usable_custom_emojis(const ChatState& s) {
  return in_display_order(s, s.own_emojis);
}

std::vector<const records::Sticker*> usable_stickers(const ChatState& s) {
  const std::string search = search_text(s);
  std::vector<const records::Sticker*> out;
  for (const records::Sticker* st : in_display_order(s, s.own_stickers)) {
    // The search text is already in lower case; the name is matched as stored, while the
    // description is lowered first.
    if (search.empty() || st->name.find(search) != std::string::npos ||
        to_lower(st->description).find(search) != std::string::npos) {
      out.push_back(st);
    }
  }
  return out;
}

std::vector<const records::CustomEmoji*> emoji_picker_results(const ChatState& s) {
  const std::string search = search_text(s);
  std::vector<const records::CustomEmoji*> out = usable_custom_emojis(s);
  if (!search.empty()) {
    std::erase_if(out, [&](const records::CustomEmoji* e) { return e->name.find(search) == std::string::npos; });
  }
  return out;
}

std::string expand_emoji_codes(const ChatState& s) {
  return expand_emoji_shortcodes(trim(s.draft), usable_custom_emojis(s), s.picked_emoji_names, s.selected_server);
}

std::string expand_emoji_shortcodes(std::string_view text, const std::vector<const records::CustomEmoji*>& usable,
                                    const std::map<std::string, Id>& picked, const std::optional<Id>& selected_server) {
  if (usable.empty() || text.find(':') == std::string_view::npos) return std::string(text);
  auto code_char = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_'; };
  // A remembered pick wins while that emoji is still usable under the same name; then the selected
  // server's emoji, then the first in display order.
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
    // A colon right after '<' stays literal, so a token already written in that form is not
    // expanded a second time.
    const bool after_angle = colon > 0 && text[colon - 1] == '<';
    const records::CustomEmoji* e = nullptr;
    if (!after_angle && end < text.size() && text[end] == ':' && end - colon - 1 >= 2) {
      e = emoji_for(text.substr(colon + 1, end - colon - 1));
    }
    if (e) {
      out += models::format_art_token(e->name, e->id);
      i = end + 1;
    } else {
      // Only the opening colon is consumed, so the closing one may open the next code: in
      // "12:30:ok:" the lookup of "30" fails, and "ok" is still found from the second colon.
      out += ':';
      i = colon + 1;
    }
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

ChatAction insert_into_draft(ChatState& s, const Id& emoji) {
  auto usable = usable_custom_emojis(s);
  auto found = std::find_if(usable.begin(), usable.end(), [&](const records::CustomEmoji* e) { return e->id == emoji; });
  if (found == usable.end()) return {};
  std::string text = ":" + (*found)->name + ":";
  // Measured in characters with the code written out; an emoji that does not fit leaves the draft
  // untouched instead of cutting its code.
  if (count_chars(s.draft) + count_chars(text) > message_char_limit(s)) return {};
  s.draft += text;
  // Without this, expansion would choose by server when several emojis share the name, and could
  // send another one than was picked.
  s.picked_emoji_names[(*found)->name] = emoji;
  return {ActionTag::focus_composer, {}};
}

ChatAction append_text_to_draft(ChatState& s, std::string_view text, Instant now) {
  if (!s.open_conversation || call_stage_shown(s) || any_overlay_open(s) || s.editing || s.find_bar ||
      s.picker_open || s.attach_menu_open || s.message_menu) {
    return {};
  }
  const Channel* channel = find_channel_by_id(s, *s.open_conversation);
  if (!channel || channel->channel_type == records::ChannelType::voice) return {};
  if (s.draft.empty() && trim(text).empty()) return {};
  const std::size_t used = count_chars(s.draft);
  const std::size_t limit = message_char_limit(s);
  // The comparison keeps the unsigned subtraction from wrapping when the draft is already at or
  // over the limit; then nothing is added.
  s.draft += truncate_chars(text, used < limit ? limit - used : 0);
  ActionList list{{ActionTag::focus_composer, {}}, send_typing(s, now)};
  return {ActionTag::batch, std::move(list)};
}

std::vector<ArtFetchJob> art_images_to_fetch(ChatState& s, Instant now) {
  Wanted wanted = wanted_art(s);
  std::vector<ArtFetchJob> out;
  std::set<Id> emojis, stickers;
  // Every wanted id goes into the sets, even when its job is skipped below, because the sets tell
  // the cache trim what is in use.
  for (auto& job : wanted.jobs) {
    (job.kind == ArtKind::sticker ? stickers : emojis).insert(job.id);
    const std::pair key{job.kind, job.id};
    auto failed = s.art_failures.find(key);
    if (failed != s.art_failures.end() && waiting_to_retry(failed->second, now)) continue;
    if (themes::art_cache_contains(art_cache_kind(job.kind), job.id.bytes)) continue;
    // The cap covers downloads from earlier calls too: with four running, at most two new jobs
    // leave here, and the others are found again on a later call.
    if (s.art_in_flight.contains(key) || s.art_in_flight.size() >= max_in_flight) continue;
    s.art_in_flight.insert(key);
    out.push_back(std::move(job));
  }
  art_image_cache_touch_and_trim(ArtKind::emoji, emojis);
  art_image_cache_touch_and_trim(ArtKind::sticker, stickers);
  return out;
}

void art_image_cache_touch_and_trim(ArtKind kind, const std::set<Id>& wanted) {
  std::set<themes::ArtId> ids;
  for (const Id& id : wanted) ids.insert(id.bytes);
  const themes::ArtKind cached = art_cache_kind(kind);
  const std::size_t before = themes::art_cache_size(cached);
  themes::art_cache_touch_and_trim(cached, ids);
  const std::size_t after = themes::art_cache_size(cached);
  auto& stats = perf::cache_stats()[perf::Cache::arte];
  if (before > after) stats.evictions.fetch_add(before - after, std::memory_order_relaxed);
  // The figure covers both kinds, so it is computed anew whichever was trimmed: 10 emojis and 2
  // stickers give 77,440 + 237,568 = 315,008 bytes.
  const std::uint64_t bytes = themes::art_cache_size(themes::ArtKind::emoji) * emoji_cost +
                              themes::art_cache_size(themes::ArtKind::sticker) * sticker_cost;
  stats.bytes.store(bytes, std::memory_order_release);
}

}  // namespace tegul::chat
