#pragma once
// The GIF tab of the picker: searches and pages through the outside GIF
// service, the favourites and recently sent lists, the viewer with its send
// confirmation, the analytics pings the service expects, and the decoded
// animations the tab and the feed share.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "net/records/catalog.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

struct GifMessage {
  enum class Kind : std::uint8_t {
    config = 0,         // config
    tab = 1,            // tab
    search_typed = 2,   // text
    run_search = 3,
    search_for = 4,     // text
    load_more = 5,
    page = 6,           // generation, offset, body (or the error in text)
    open = 7,           // gif
    close_viewer = 8,
    send_selected = 9,
    context_menu = 10,  // key: the GIF id, none closes
    send_now = 11,      // gif
    favourite = 12,     // text: the GIF id
    animation = 13,     // text: the key; frames, none on failure
    start = 14,         // text: the key
    hover = 15,         // key
    enlarge = 16,       // text: the key
    copy_link = 17,     // text
    tick = 18,          // at
  };
  Kind kind = Kind::close_viewer;
  std::optional<records::GifConfig> config;
  GifTab tab = GifTab::trending;
  std::string text;
  std::optional<std::string> key;
  std::uint64_t generation = 0;
  std::uint32_t offset = 0;
  std::optional<std::string> body;
  std::optional<GifResult> gif;
  std::shared_ptr<const GifFrames> frames;
  Instant at{};
};

// What a page request needs of the configuration and the interface language.
struct GifRequestParams {
  std::string rating;
  std::string api_key;
  std::string lang;  // two letters
};
struct GifRequestKind {
  enum class Kind : std::uint8_t { trending, search, ids };
  Kind kind = Kind::trending;
  std::string query;             // search
  std::vector<std::string> ids;  // ids
};
struct GifPage {
  std::vector<GifResult> results;
  bool more_available = false;
  std::uint32_t next_offset = 0;
};

inline constexpr std::uint32_t gif_page_size = 24;
inline constexpr std::size_t gif_search_chars = 50;
inline constexpr std::size_t gif_favourites_cap = 50;
inline constexpr std::size_t gif_recent_cap = 24;

ChatAction gif_picker_update(ChatState& state, GifMessage message);
// Starts a page request for the current tab: page request (71), or nothing
// without a usable configuration or with an empty favourites or recent list.
ChatAction gif_search_start(ChatState& state, std::uint32_t offset);
// Sends the selected GIF to the open conversation.
ChatAction send_selected_gif(ChatState& state);
// Analytics request (72) for a service address, or nothing.
ChatAction gif_analytics_ping(ChatState& state, const std::optional<std::string>& address);
// Esc: true when the viewer was open on the GIF tab and has closed.
bool close_gif_viewer(ChatState& state);

// None unless the service gave a configuration for this GIF provider.
std::optional<GifRequestParams> gif_request_params(const GifPickerState& gifs);
std::string gif_request_url(const GifRequestParams& params, const GifRequestKind& kind, std::uint32_t offset);
// None when the body is not the service's answer.
std::optional<GifPage> gif_parse_page(std::string_view body, std::uint32_t requested_offset);
std::optional<GifResult> gif_result_from_item(const records::Item& item);
std::optional<std::string> gif_ping_url(std::string_view address, std::string_view customer_id,
                                        std::uint64_t time_ms);

// The animation keys of the messages in view, in message order.
std::vector<std::string> collect_visible_gif_keys(const ChatState& state);
void gif_use_order_touch(GifPickerState& gifs, const std::string& key);
// Evicts decoded animations, least recently used first, until they fit in
// the budget; protected keys go last, autoplay and started keys never.
void gif_cache_trim(GifPickerState& gifs, const std::set<std::string>& protected_keys);

inline constexpr std::size_t gif_downloads_at_once = 8;
inline constexpr std::size_t gif_autoplay_count = 3;

// One planning pass, after every update: the addresses of the GIFs in view
// (newest first; the three newest play by themselves) and of the open GIF
// tab that are not cached yet, at most eight loading at a time, each entered
// in the cache as loading. Attachment animations come with their previews.
std::vector<std::string> gif_preview_fetch_tasks(ChatState& state);

}  // namespace tegul::chat
