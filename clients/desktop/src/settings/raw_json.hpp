#pragma once
// The settings area's forgiving readers need a value's own text, because a
// parsed value keeps only the last of repeated keys. While a settings document
// is read its text is known here, and a value can be taken as its text.

#include <string>
#include <string_view>
#include <vector>

#include "json/reader.hpp"

namespace tegul::settings::detail {

// Makes the document known for the readers on this thread while it lives.
class DocumentScope {
 public:
  explicit DocumentScope(std::string_view text);
  ~DocumentScope();
  DocumentScope(const DocumentScope&) = delete;
  DocumentScope& operator=(const DocumentScope&) = delete;

 private:
  std::string_view previous_;
};

// Reads the next value (any kind, checked and counted against the nesting
// budget) and gives its text. Outside a known document the text is the
// compact form of the parsed value; `storage` then holds it.
bool take_raw(json::Reader& r, std::string& storage, std::string_view& out);

struct RawMember {
  std::string key;
  std::string_view text;
};

// A well-formed value's top level: its members or elements as text.
struct RawNode {
  enum class Shape { object, array, other } shape = Shape::other;
  std::vector<RawMember> members;
  std::vector<std::string_view> elements;
  bool repeated_key = false;
};
RawNode raw_node(std::string_view text);

}  // namespace tegul::settings::detail
