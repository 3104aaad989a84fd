#pragma once
// The stable short names of the application's messages, by the position of
// the message kind (0 to 83). Update timing and the performance log use them,
// so they never change. Kind 21 wraps another message in a box of its own and
// is named after the message inside.

#include <array>
#include <cstddef>
#include <string_view>

namespace tegul::app {

inline constexpr std::size_t app_message_kinds = 85;
inline constexpr std::size_t boxed_message_kind = 21;

// The name of each kind; the boxed kind has none of its own ("").
extern const std::array<std::string_view, app_message_kinds> app_message_names;

// The name of a kind that is not the boxed one; "" for the boxed kind and
// for a kind beyond the table.
std::string_view app_message_name(std::size_t kind);

// The name of a message, unwrapping boxed messages until another kind is
// reached. `kind_of(m)` gives a message's kind and `inner(m)` the message a
// boxed one holds (a reference). Allocates nothing.
template <class Message, class KindOf, class Inner>
std::string_view app_event_name(const Message& message, KindOf kind_of, Inner inner) {
  const Message* m = &message;
  while (kind_of(*m) == boxed_message_kind) m = &inner(*m);
  return app_message_name(kind_of(*m));
}

}  // namespace tegul::app
