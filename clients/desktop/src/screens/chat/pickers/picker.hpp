#pragma once
// What the emoji and sticker picker offers, a picked custom emoji put into
// the draft, and the plan of emoji and sticker images to fetch with the
// upkeep of their shared caches.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"

namespace tegul::chat {

// Every own custom emoji, ordered: the selected server's first, then by
// their server's place in the server list (unlisted servers last), then
// by name byte by byte; ties keep the order of the own list.
std::vector<const records::CustomEmoji*> usable_custom_emojis(const ChatState& state);
// The own stickers matching the picker's search, in the same order.
std::vector<const records::Sticker*> usable_stickers(const ChatState& state);
// The usable custom emojis whose name contains the picker's search.
std::vector<const records::CustomEmoji*> emoji_picker_results(const ChatState& state);

// The picker's tabs.
inline constexpr std::uint8_t picker_tab_emojis = 0;
inline constexpr std::uint8_t picker_tab_server = 1;
inline constexpr std::uint8_t picker_tab_stickers = 2;
inline constexpr std::uint8_t picker_tab_gifs = 3;

// Opens, closes and moves the picker: its target, tab, emoji group, search
// text, highlighted item and first visible grid row. Choosing the server
// emoji or sticker tab loads the own art lists when they are neither loaded
// nor loading. Apart from opening and closing, a closed picker ignores them.
ChatAction picker_update(ChatState& state, const PickerMessage& message);
// Whether the message changes the picker alone (and what its opening closes:
// the attach menu, the message menu), leaving all else the screen shows.
bool changes_picker_alone(const ChatMessage& message);
// The message that moves the highlight by `dx` items and `dy` grid rows.
PickerMessage picker_move(std::int32_t dx, std::int32_t dy);
// How many items the current tab lists: the server emoji results, the
// usable stickers, or the built-in emoji list.
std::size_t picker_item_count(const ChatState& state);

// The emoji tab's list: the search results, else the chosen group's emojis
// up to version 15.1, both in the chosen skin tone where the emoji has it,
// else the 24 most used as they were used.
std::vector<std::string> picker_emoji_results(const ChatState& state);
// The most used emojis, by count and then by last use, at most `limit`.
std::vector<std::string> frequent_emojis(const settings::PalettePrefs& prefs, std::size_t limit);
// Counts a use of the emoji, keeping at most 48 in the usage list.
void record_emoji_use(settings::PalettePrefs& prefs, std::string_view emoji);

// Appends ":name:" to the draft when it fits, remembering the pick.
ChatAction insert_into_draft(ChatState& state, const Id& emoji);

// The trimmed draft with its emoji codes written as art tokens, ready to send.
std::string expand_emoji_codes(const ChatState& state);
// Each ":name:" code (two or more of 0-9, _ and a-z, not right after "<")
// becomes the art token of its emoji: the one last picked under that name
// while still usable, else the selected server's, else the first usable one;
// a code without emoji stays as typed.
std::string expand_emoji_shortcodes(std::string_view text, const std::vector<const records::CustomEmoji*>& usable,
                                    const std::map<std::string, Id>& picked, const std::optional<Id>& selected_server);

// Appends a text chosen outside the composer to the draft, as much as fits,
// when the composer is shown and free; focuses it and may send typing.
ChatAction append_text_to_draft(ChatState& state, std::string_view text, Instant now);

struct ArtFetchJob {
  ArtKind kind = ArtKind::emoji;
  Id id;
  std::string url;
  friend bool operator==(const ArtFetchJob&, const ArtFetchJob&) = default;
};

// The image fetches to start now, at most six running at once; stamps the
// wanted images as just used and trims both caches.
std::vector<ArtFetchJob> art_images_to_fetch(ChatState& state, Instant now);
void art_image_cache_touch_and_trim(ArtKind kind, const std::set<Id>& wanted);

}  // namespace tegul::chat
