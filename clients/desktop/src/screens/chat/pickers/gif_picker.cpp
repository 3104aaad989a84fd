/*
 * Runs the GIF picker and the loading of GIFs shown in messages, with s.gifs as the shared state.
 * gif_picker_update receives every event; searches, tabs and paging go through gif_search_start,
 * which numbers each request, and the answer returns as a page message that apply_page accepts
 * only if its number is still current. A chosen GIF is sent by queueing its address as a message.
 * Separately, gif_preview_fetch_tasks lists the animations to download, their frames come back
 * through an animation message, and gif_cache_trim keeps the cache within its budget.
 */
#include "screens/chat/pickers/gif_picker.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

#include "emoji/emoji.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "config/build_settings.hpp"
#include "config/server.hpp"
#include "perf/counters.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using Kind = GifMessage::Kind;

constexpr std::uint32_t reachable_offsets = 240;
constexpr std::size_t ids_per_request = 50;
constexpr std::size_t longest_ping = 1024;
constexpr std::size_t id_chars = 40;
constexpr std::size_t title_chars = 120;

// The provider name the service gives for this GIF service: the first label
// of its domain.
std::string_view provider_name() {
  std::string_view domain = config::gif_domain();
  return domain.substr(0, domain.find('.'));
}

std::string_view language_code() {
  // The position is the language number used by i18n, so the order must match it. A number past
  // the end falls back to "pt".
  static constexpr std::array<std::string_view, 7> codes{"pt", "en", "es", "ja", "ru", "de", "fr"};
  std::uint8_t language = i18n::current_language();
  return language < codes.size() ? codes[language] : "pt";
}

std::optional<std::uint32_t> pixel_size(const std::optional<std::string>& text, std::uint32_t max) {
  if (!text) return std::nullopt;
  std::uint32_t value = 0;
  // The whole text has to be a number from 1 to max: "200" passes, while "200px", "0", "-5" and an
  // empty text give nothing.
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc{} || end != text->data() + text->size() || value < 1 || value > max) return std::nullopt;
  return value;
}

std::optional<std::string> ping_of(const std::optional<records::Ping>& ping) {
  if (!ping) return std::nullopt;
  return ping->url;
}

const std::vector<std::string>& memory_list(const ChatState& s, GifTab tab) {
  return tab == GifTab::favourites ? s.prefs.palette.gif_favorites : s.prefs.palette.gif_recent;
}

bool listed_tab(GifTab tab) { return tab == GifTab::favourites || tab == GifTab::recent; }

void close_viewer(GifPickerState& g) { g.selected.reset(); }

ChatAction run_search(ChatState& s) {
  GifPickerState& g = s.gifs;
  // Blank text shows the trending list instead of searching for nothing.
  g.tab = trim(g.search).empty() ? GifTab::trending : GifTab::search;
  close_viewer(g);
  return gif_search_start(s, 0);
}

ChatAction apply_page(ChatState& s, GifMessage& m) {
  GifPickerState& g = s.gifs;
  // Answers of an earlier request, or of one made before the configuration
  // went away, are dropped without a change.
  if (m.generation != g.request_generation || !gif_request_params(g)) return {};
  std::optional<GifPage> page = m.body ? gif_parse_page(*m.body, m.offset) : std::nullopt;
  if (!page) {
    // Results already on screen stay. Since load_more needs the ready status, paging stops until a
    // new search or tab change.
    g.status = {GifStatus::Kind::failed, i18n::tr("Não deu para buscar GIFs agora.")};
    return {};
  }
  if (listed_tab(g.tab)) {
    const auto& list = memory_list(s, g.tab);
    // An answer to an ids request need not follow the saved order, so results are ranked by their
    // place in the list. With b, a, c saved, an answer of a, b, c gets ranks 1, 0, 2 and is shown
    // as b, a, c.
    auto rank = [&](const GifResult& r) {
      auto it = std::ranges::find(list, r.id);
      return it == list.end() ? std::ptrdiff_t{-1} : it - list.begin();
    };
    std::ranges::stable_sort(page->results, {}, rank);
    // An ids request carries no offset, so there is no next page to ask for.
    page->more_available = false;
  }
  for (const GifResult& r : page->results) {
    if (g.results.size() >= gif_results_cap) break;
    g.results.push_back(r);
  }
  g.more_available = page->more_available;
  g.next_offset = page->next_offset;
  g.status = {g.results.empty() ? GifStatus::Kind::empty : GifStatus::Kind::ready, {}};
  ActionList pings;
  for (const GifResult& r : page->results) {
    // The insert marks a result as seen, so its load ping goes out at most once even if later
    // searches return it again.
    if (!g.impressions_sent.insert(r.id).second || !r.load_ping) continue;
    pings.push_back(gif_analytics_ping(s, r.load_ping));
  }
  return batch_of(std::move(pings));
}

ChatAction toggle_favourite(ChatState& s, const std::string& id) {
  s.gifs.context_menu.reset();
  auto& favourites = s.prefs.palette.gif_favorites;
  if (auto it = std::ranges::find(favourites, id); it != favourites.end()) {
    favourites.erase(it);
  } else {
    emoji::recent_list_push(favourites, id, gif_favourites_cap);
  }
  return save_settings(s);
}

// Records the outcome of a download, with null frames meaning failure. The failed entry stays in
// the cache, which keeps gif_preview_fetch_tasks from asking for the same key on every pass.
void store_animation(ChatState& s, const std::string& key, std::shared_ptr<const GifFrames> frames) {
  GifPickerState& g = s.gifs;
  g.cache[key] = frames ? GifCacheEntry{GifCacheEntry::Kind::loaded, std::move(frames)}
                        : GifCacheEntry{GifCacheEntry::Kind::failed, nullptr};
  gif_use_order_touch(g, key);
  ++s.pictures_revision;
  std::vector<std::string> visible = collect_visible_gif_keys(s);
  gif_cache_trim(g, std::set<std::string>(visible.begin(), visible.end()));
}

void start_clock(GifPickerState& g, Instant at) {
  // Only the first call sets the start, so later hovers and ticks don't restart running
  // animations.
  if (!g.clock_start) g.clock_start = at;
}

}  // namespace

// Acts as the switch for the whole service: without a configuration, or with one naming another
// provider, searches and pings do nothing.
std::optional<GifRequestParams> gif_request_params(const GifPickerState& g) {
  if (!g.config || !g.config->provider || *g.config->provider != provider_name()) return std::nullopt;
  return GifRequestParams{g.config->rating, g.config->api_key.value_or(std::string{}), std::string(language_code())};
}

std::string gif_request_url(const GifRequestParams& p, const GifRequestKind& kind, std::uint32_t offset) {
  using config::percent_encode_query;
  const std::string base = "https://api." + std::string(config::gif_domain()) + "/v1/gifs";
  if (kind.kind == GifRequestKind::Kind::ids) {
    std::string url = base + "?api_key=" + percent_encode_query(p.api_key) + "&ids=";
    // Only the first 50 ids are requested; later entries of a longer list are left out. Commas are
    // added outside the encoding, so a and b become "ids=a,b".
    const std::size_t n = std::min(kind.ids.size(), ids_per_request);
    for (std::size_t i = 0; i < n; ++i) {
      if (i > 0) url += ',';
      url += percent_encode_query(kind.ids[i]);
    }
    return url;
  }
  const std::string common = "api_key=" + percent_encode_query(p.api_key) + "&rating=" +
                             percent_encode_query(p.rating) + "&limit=" + std::to_string(gif_page_size) +
                             "&offset=" + std::to_string(offset);
  if (kind.kind == GifRequestKind::Kind::trending) return base + "/trending?" + common;
  // The text is trimmed and cut here as well, because search_for stores its text at full length.
  return base + "/search?" + common + "&q=" +
         percent_encode_query(truncate_chars(trim(kind.query), gif_search_chars)) + "&lang=" +
         percent_encode_query(p.lang);
}

std::optional<GifResult> gif_result_from_item(const records::Item& item) {
  GifResult r;
  // Ids are kept in the preferences and put into later requests, so only ASCII letters and digits
  // survive. The cut to 40 characters comes first: "ab-12" becomes "ab12", and an id with nothing
  // left drops the item.
  for (char c : truncate_chars(item.id, id_chars)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) r.id += c;
  }
  if (r.id.empty()) return std::nullopt;
  const auto& full = item.images.fixed_width;
  const auto& still = item.images.fixed_width_small_still;
  if (!full || !still || !full->url || !still->url) return std::nullopt;
  // gif_url is later posted as message content and preview_url is downloaded, so an item with
  // either one on another host is dropped entirely.
  if (!config::is_gif_media_host(*full->url) || !config::is_gif_media_host(*still->url)) return std::nullopt;
  auto width = pixel_size(full->width, 1000);
  auto height = pixel_size(full->height, 2000);
  if (!width || !height) return std::nullopt;
  r.title = truncate_chars(item.title, title_chars);
  r.preview_url = *still->url;
  r.gif_url = *full->url;
  if (item.analytics) {
    r.load_ping = ping_of(item.analytics->onload);
    r.click_ping = ping_of(item.analytics->onclick);
    r.sent_ping = ping_of(item.analytics->onsent);
  }
  r.width = *width;
  r.height = *height;
  return r;
}

// Unusable items are skipped one by one; only a body that can't be parsed fails the page.
std::optional<GifPage> gif_parse_page(std::string_view body, std::uint32_t requested_offset) {
  auto response = records::parse_gif_response(body);
  if (!response) return std::nullopt;
  GifPage page;
  for (const records::Item& item : response->data) {
    if (auto r = gif_result_from_item(item)) page.results.push_back(std::move(*r));
  }
  if (!response->pagination) return page;
  const records::Pagination& p = *response->pagination;
  const std::uint64_t start = p.offset.value_or(requested_offset);
  page.next_offset = static_cast<std::uint32_t>(std::min<std::uint64_t>(start, UINT32_MAX));
  // The next offset uses the service's own count, not the number of results kept, so skipped items
  // don't cause a page to overlap the previous one.
  if (p.count && *p.count > 0) {
    // Offset 24 with count 24 gives 48: there is more if the total is 500, but not if it is 48.
    // Paging also ends at 240, so offset 216 with count 24 is the last page whatever the total.
    const std::uint64_t next = start + *p.count;
    page.next_offset = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, UINT32_MAX));
    page.more_available = next < reachable_offsets && (!p.total_count || next < *p.total_count);
  }
  return page;
}

std::optional<std::string> gif_ping_url(std::string_view address, std::string_view customer_id,
                                        std::uint64_t time_ms) {
  if (address.size() > longest_ping) return std::nullopt;
  // An address that already has a query is extended with "&"; otherwise "?" starts one.
  const char separator = address.find('?') != std::string_view::npos ? '&' : '?';
  auto host = config::https_host(address);
  // The address comes from the service's answer, so anything not on the analytics host gets no
  // ping, and the customer id isn't sent there.
  if (!host || *host != config::gif_analytics_host()) return std::nullopt;
  std::string url(address);
  url += separator;
  url += "customer_id=" + config::percent_encode_query(customer_id) + "&ts=" + std::to_string(time_ms);
  return url;
}

// Starts a request for the current tab. Offset 0 replaces the results, while a higher offset keeps
// them so that apply_page can append. The ids tabs read their list from the preferences.
ChatAction gif_search_start(ChatState& s, std::uint32_t offset) {
  GifPickerState& g = s.gifs;
  auto params = gif_request_params(g);
  if (!params) return {};
  GifRequestKind kind;
  if (g.tab == GifTab::search) {
    kind = {GifRequestKind::Kind::search, g.search, {}};
  } else if (listed_tab(g.tab)) {
    kind = {GifRequestKind::Kind::ids, {}, memory_list(s, g.tab)};
    if (kind.ids.empty()) {
      // No request goes out, but an answer still on its way belongs to the
      // tab left behind and must not land here.
      ++g.request_generation;
      g.results.clear();
      g.status = {GifStatus::Kind::empty, {}};
      g.more_available = false;
      return {};
    }
  }
  if (offset == 0) g.results.clear();
  // Also blocks a second load_more while this request is out, as that needs the ready status.
  g.status = {GifStatus::Kind::loading, {}};
  // Raising the number makes every answer still under way stale, so a slow earlier search can't
  // mix into the new results.
  ++g.request_generation;
  return {ActionTag::gif_page, GifPageRequest{g.request_generation, offset, gif_request_url(*params, kind, offset)}};
}

ChatAction send_selected_gif(ChatState& s) {
  GifPickerState& g = s.gifs;
  if (!s.open_conversation || !g.selected) return {};
  std::optional<MessageId> reply = s.reply_to ? std::optional<MessageId>(s.reply_to->message) : std::nullopt;
  // The queue may refuse the message. Returning before anything is cleared keeps the viewer, the
  // reply and the picker as they were.
  if (!send_queue_push(s.outbox, *s.open_conversation, g.selected->gif_url, reply)) return {};
  // Moved out first because the reset below destroys the selection, while its id and sent ping are
  // still needed.
  GifResult sent = std::move(*g.selected);
  g.selected.reset();
  s.reply_to.reset();
  s.picker_open = false;
  s.picker_search.clear();
  emoji::recent_list_push(s.prefs.palette.gif_recent, sent.id, gif_recent_cap);
  return batch_of({save_settings(s), gif_analytics_ping(s, sent.sent_ping)});
}

ChatAction gif_analytics_ping(ChatState& s, const std::optional<std::string>& address) {
  if (!address || !gif_request_params(s.gifs)) return {};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  std::string& customer = s.prefs.palette.gif_customer;
  // The customer id is created when the first ping is due and reused afterwards: 16 random bytes
  // written as 32 hex digits, each byte high half first, so 0x3f becomes "3f".
  if (customer.empty()) {
    static constexpr char hex[] = "0123456789abcdef";
    for (std::uint8_t b : random_uuid_v4().bytes) {
      customer += hex[b >> 4];
      customer += hex[b & 15];
    }
  }
  auto url = gif_ping_url(*address, customer, ms);
  if (!url) return {};
  return {ActionTag::gif_ping, std::move(*url)};
}

// Returns true only if a viewer was actually showing in the open GIF tab and has now been closed;
// the picker itself stays open.
bool close_gif_viewer(ChatState& s) {
  if (!s.picker_open || s.picker_tab != picker_tab_gifs || !s.gifs.selected) return false;
  s.gifs.selected.reset();
  return true;
}

ChatAction gif_picker_update(ChatState& s, GifMessage m) {
  GifPickerState& g = s.gifs;
  switch (m.kind) {
    case Kind::config: g.config = std::move(m.config); return {};
    case Kind::tab:
      g.tab = m.tab;
      close_viewer(g);
      return gif_search_start(s, 0);
    // Typing only stores the text; no request goes out until run_search arrives.
    case Kind::search_typed: g.search = truncate_chars(m.text, gif_search_chars); return {};
    case Kind::run_search: return run_search(s);
    case Kind::search_for: g.search = std::move(m.text); return run_search(s);
    case Kind::load_more:
      // Ignored while a page is loading or after a failure, so the same offset isn't requested
      // twice.
      if (!g.more_available || g.status.kind != GifStatus::Kind::ready) return {};
      return gif_search_start(s, g.next_offset);
    case Kind::page: return apply_page(s, m);
    case Kind::open:
      if (!m.gif) return {};
      g.selected = std::move(*m.gif);
      return gif_analytics_ping(s, g.selected->click_ping);
    case Kind::close_viewer: close_viewer(g); return {};
    case Kind::send_selected: return send_selected_gif(s);
    case Kind::context_menu: g.context_menu = std::move(m.key); return {};
    case Kind::send_now:
      g.context_menu.reset();
      if (!m.gif) return {};
      // Sending straight from a result passes through the selection, because send_selected_gif
      // reads the GIF from there.
      g.selected = std::move(*m.gif);
      return send_selected_gif(s);
    case Kind::favourite: return toggle_favourite(s, m.text);
    case Kind::animation: store_animation(s, m.text, std::move(m.frames)); return {};
    case Kind::start:
      // The badge plays and pauses.
      if (!g.started.erase(m.text)) g.started.insert(m.text);
      start_clock(g, m.at);
      return {};
    case Kind::hover:
      g.hovered = std::move(m.key);
      if (g.hovered) start_clock(g, m.at);
      return {};
    case Kind::enlarge:
      if (!g.enlarged.erase(m.text)) g.enlarged.insert(m.text);
      return {};
    case Kind::copy_link: g.context_menu.reset(); return {ActionTag::copy_text, std::move(m.text)};
    case Kind::tick:
      start_clock(g, m.at);
      g.last_tick = m.at;
      return {};
  }
  return {};
}

std::vector<std::string> collect_visible_gif_keys(const ChatState& s) {
  std::vector<std::string> keys;
  if (!s.open_conversation) return keys;
  auto tree = s.messages.find(*s.open_conversation);
  if (tree == s.messages.end()) return keys;
  for (MessageId id : visible_message_window(s)) {
    auto it = tree->second.find(id);
    if (it == tree->second.end()) continue;
    const Message& message = it->second;
    // A GIF sent as a message is keyed by its address and an attachment by "anexo:" plus its id,
    // so the two kinds can share one cache without clashing.
    if (auto url = config::gif_media_url(message.content)) keys.emplace_back(*url);
    for (const records::Attachment& a : message.attachments) {
      if (a.content_type == "image/gif" || a.content_type == "image/webp") keys.push_back("anexo:" + a.id.to_string());
    }
  }
  return keys;
}

std::vector<std::string> gif_preview_fetch_tasks(ChatState& s) {
  GifPickerState& g = s.gifs;
  std::vector<std::string> wanted = collect_visible_gif_keys(s);
  // Reversed so the last messages of the window get download slots and autoplay first: keys a, b,
  // c are handled as c, b, a.
  std::reverse(wanted.begin(), wanted.end());
  // Taken before the picker's keys are added, so previews in the picker never use up autoplay
  // places.
  g.autoplay_keys.assign(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(std::min(wanted.size(), gif_autoplay_count)));
  if (s.picker_open && s.picker_tab == picker_tab_gifs) {
    if (g.selected) wanted.push_back(g.selected->gif_url);
    for (const GifResult& r : g.results) wanted.push_back(r.preview_url);
  }
  std::size_t loading = 0;
  // Downloads started by earlier passes count towards the limit too.
  for (const auto& [key, entry] : g.cache) loading += entry.kind == GifCacheEntry::Kind::loading ? 1 : 0;

  auto& stats = perf::cache_stats()[perf::Cache::gif];
  std::vector<std::string> out;
  for (const std::string& key : wanted) {
    gif_use_order_touch(g, key);
    // Attachment keys are never queued here, only marked as used. A cached key may be loaded,
    // loading or failed; none of these is requested again.
    if (key.starts_with("anexo:") || g.cache.contains(key)) {
      stats.hits.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    // Continues instead of stopping, so the remaining keys are still marked as used.
    if (loading >= gif_downloads_at_once) continue;
    // The entry is added before the download starts, so the next pass already finds the key taken.
    g.cache[key] = GifCacheEntry{};
    stats.misses.fetch_add(1, std::memory_order_relaxed);
    out.push_back(key);
    ++loading;
  }
  gif_cache_trim(g, std::set<std::string>(wanted.begin(), wanted.end()));
  return out;
}

// Keeps each key once, with the least recently used at the front. The key must not refer to an
// element of use_order itself, since the erase moves those strings.
void gif_use_order_touch(GifPickerState& g, const std::string& key) {
  std::erase(g.use_order, key);
  g.use_order.push_back(key);
}

// Evicts in two passes, least recently used first, stopping as soon as the total fits. The first
// spares the protected keys; the second may drop those as well, except GIFs that autoplay or were
// started by hand. What remains can therefore still exceed the budget.
void gif_cache_trim(GifPickerState& g, const std::set<std::string>& protected_keys) {
  std::uint64_t total = 0;
  for (const auto& [key, entry] : g.cache) {
    if (entry.frames) total += entry.frames->byte_size;
  }
  auto& stats = perf::cache_stats()[perf::Cache::gif];
  auto pass = [&](auto skip) {
    // Works on a copy because the loop erases from use_order, and the key in hand must outlive
    // that.
    const std::vector<std::string> order = g.use_order;
    for (const std::string& key : order) {
      if (total <= gif_cache_budget) return;
      if (skip(key)) continue;
      auto it = g.cache.find(key);
      if (it == g.cache.end()) continue;
      // Entries without frames free no memory, but are removed as they are passed, so a failed key
      // can be requested again later.
      if (it->second.frames) {
        total -= it->second.frames->byte_size;
        stats.evictions.fetch_add(1, std::memory_order_relaxed);
      }
      g.cache.erase(it);
      std::erase(g.use_order, key);
      g.started.erase(key);
    }
  };
  pass([&](const std::string& key) { return protected_keys.contains(key); });
  pass([&](const std::string& key) {
    return std::ranges::find(g.autoplay_keys, key) != g.autoplay_keys.end() || g.started.contains(key);
  });
  stats.bytes.store(total, std::memory_order_relaxed);
}

}  // namespace tegul::chat
