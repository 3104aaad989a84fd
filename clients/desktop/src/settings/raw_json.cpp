/*
 * Hands out JSON values as slices of their source text. A DocumentScope notes the document for its
 * thread, take_raw cuts the next value out of it by reader offsets, and raw_node splits such a
 * slice one level deep.
 */
#include "settings/raw_json.hpp"

#include "json/value.hpp"

namespace tegul::settings::detail {

namespace {
thread_local std::string_view t_document;
thread_local bool t_known = false;
}  // namespace

DocumentScope::DocumentScope(std::string_view text) : previous_(t_document) {
  t_document = text;
  t_known = true;
}

DocumentScope::~DocumentScope() {
  // Scopes nest: the outer text comes back. After the outermost one the view has null data again,
  // so no document is known.
  t_document = previous_;
  t_known = previous_.data() != nullptr;
}

bool take_raw(json::Reader& r, std::string& storage, std::string_view& out) {
  if (t_known) {
    const std::size_t begin = r.position();
    if (!r.skip_value()) return false;
    // The offsets fit only if the reader runs over the very text the scope was given.
    out = t_document.substr(begin, r.position() - begin);
    return true;
  }
  json::Value v;
  if (!r.read_value(v)) return false;
  storage = json::to_text(v);
  out = storage;
  return true;
}

// Any failure returns a fresh node of shape `other`, never a half-filled one.
RawNode raw_node(std::string_view text) {
  RawNode node;
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return node;
  json::Reader r(text);
  if (text[first] == '{') {
    node.shape = RawNode::Shape::object;
    if (!r.begin_object("map")) return {};
    for (;;) {
      std::string_view key;
      bool more = false;
      if (!r.next_key(key, more)) return {};
      if (!more) break;
      std::string k(key);
      if (!r.colon()) return {};
      const std::size_t begin = r.position();
      if (!r.skip_value()) return {};
      // Compared before the push, or the key would match itself.
      for (const RawMember& m : node.members) node.repeated_key = node.repeated_key || m.key == k;
      node.members.push_back({std::move(k), text.substr(begin, r.position() - begin)});
    }
  } else if (text[first] == '[') {
    node.shape = RawNode::Shape::array;
    if (!r.begin_array("a sequence")) return {};
    for (;;) {
      bool more = false;
      if (!r.next_element(more)) return {};
      if (!more) break;
      const std::size_t begin = r.position();
      if (!r.skip_value()) return {};
      node.elements.push_back(text.substr(begin, r.position() - begin));
    }
  }
  return node;
}

}  // namespace tegul::settings::detail
