#pragma once
// What every view of the chat screen shares: the element type of its
// message and a few leaf builders (icon glyphs, labels in the fonts the
// views name, pictures, row keys) that nearly every area draws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "screens/chat/message.hpp"
#include "themes/pictures.hpp"
#include "tk/image.hpp"
#include "tk/element.hpp"
#include "tk/text.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/text.hpp"

namespace tegul::chat::views {

// An element of the chat screen: everything it publishes is a ChatMessage.
using Element = tk::Element<ChatMessage>;

// The glyph at a size, in the icon font, line height 1.3.
tk::Text icon(char32_t code_point, float size);
// A text in "Instrument Sans" at a size, line height 1.3.
tk::Text label(std::string text, float size, bool bold = false);
// A text in the interface's default (reading) font at a size, line height 1.3.
tk::Text plain(std::string text, float size);

// A width sized for a text at 100 %, grown with a larger text size (the
// saved percent, held to the slider's range as the window's theme holds it),
// so that the text keeps its lines as it grows; smaller text has room enough.
float text_room(std::uint16_t text_scale, float width);
// The factor text_room grows by: 1 at 100 % and below.
float text_growth(std::uint16_t text_scale);

// A picture the program keeps, as the toolkit draws it: the same picture id,
// so wrapping it again in every build costs nothing.
tk::Image toolkit_image(const themes::ImageHandle& picture);

// The control with its tip, 12 px text in the tooltip box, shown beside it
// (above unless `below`) with no gap. A long tip wraps at `text_width`.
Element with_tooltip(Element control, std::string text, bool below = false, std::optional<float> text_width = {});

// The key of a lazy row: a running hash of everything its picture shows.
class RowKey {
 public:
  RowKey& add(std::string_view bytes) {
    for (char c : bytes) h_ = (h_ ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ull;
    h_ = (h_ ^ 0xff) * 0x100000001b3ull;  // ends the field, so ("ab", "c") differs from ("a", "bc")
    return *this;
  }
  template <class T>
    requires std::is_trivially_copyable_v<T>
  RowKey& add(const T& value) {
    return add(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
  }
  // Whether it holds one, and then the value (an empty one adds no stale
  // bytes of its storage).
  template <class T>
  RowKey& add(const std::optional<T>& value) {
    add(value.has_value());
    return value ? add(*value) : *this;
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

// The display values of the process that views and their styles read
// (language, motion, fonts, spacing, icons, theme, appearance...).
std::uint64_t display_key();

// What `build` returns, built again only when `key` changes while `kept`
// holds; while it does not, built afresh on every view (for what reads more
// of the state than a key could tell), in the same place in the tree.
template <class K, class F>
auto lazy_while(bool kept, K key, F build) {
  static std::uint64_t builds = 0;  // the interface thread's alone
  using Key = std::pair<std::optional<K>, std::uint64_t>;
  auto lazy = tk::lazy(kept ? Key{std::move(key), 0} : Key{std::nullopt, ++builds}, std::move(build));
  if (!kept) lazy.as_plain();
  return lazy;
}

// What `build` returns, kept while `key()` gives a key and built again when
// that changes, also when a kept element around it is diffed again; while it
// gives none (a menu open, a drag under way), built afresh on every view and
// every touch, in the same place in the tree.
template <class KeyFn, class F>
auto lazy_by_key(KeyFn key, F build) {
  static std::uint64_t builds = 0;  // the interface thread's alone
  using K = typename std::invoke_result_t<KeyFn&>::value_type;
  using Key = std::pair<std::optional<K>, std::uint64_t>;
  auto keyed = [key = std::move(key)] {
    std::optional<K> k = key();
    return k ? Key{std::move(k), 0} : Key{std::nullopt, ++builds};
  };
  Key now = keyed();
  const bool kept = now.first.has_value();
  auto lazy = tk::lazy(std::move(now), std::move(build));
  lazy.rekey(std::move(keyed));
  if (!kept) lazy.as_plain();
  return lazy;
}

// A message without payload, or with one.
inline ChatMessage message(MessageTag tag, MessagePayload payload = {}) { return ChatMessage{tag, std::move(payload)}; }

}  // namespace tegul::chat::views
