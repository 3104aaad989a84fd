#pragma once
// The identity of an element among its siblings, or of a row in a list.

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tk {

// A number or a text.
struct ElementKey {
  std::uint64_t value = 0;
  template <std::integral I>
  constexpr ElementKey(I v) : value(static_cast<std::uint64_t>(v)) {}
  ElementKey(std::string_view text) : value(std::hash<std::string_view>{}(text)) {}
  ElementKey(const char* text) : ElementKey(std::string_view(text)) {}
  ElementKey(const std::string& text) : ElementKey(std::string_view(text)) {}
  friend bool operator==(const ElementKey&, const ElementKey&) = default;
};

}  // namespace tk
