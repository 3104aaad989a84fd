/*
 * Defines the records and enumerations that the JSON tests read, each with a json_description
 * overload that ties its keys to its members. The overloads take a tag of the described type and
 * stand in the same namespace as that type, so argument-dependent lookup can find them through the
 * tag. The two helpers at the end turn a read into a plain string, which lets the tests compare
 * outcomes in tables.
 */
#pragma once
// Small records that exercise every part of the JSON layer's descriptions.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "json/maps.hpp"

namespace fixtures {

using tegul::json::Time;
using tegul::json::Uuid;
using tegul::json::Value;

enum class Status : std::uint8_t { online, idle, do_not_disturb, invisible, offline };
inline auto json_description(tegul::json::tag<Status>) {
  using S = Status;
  // The order of this list is the order in which the unknown-variant message names the choices.
  return tegul::json::enumeration<Status>({{"online", S::online},
                                           {"idle", S::idle},
                                           {"do_not_disturb", S::do_not_disturb},
                                           {"invisible", S::invisible},
                                           {"offline", S::offline}});
}

enum class Accent : std::uint8_t { laranja, urucum, telha };
inline auto json_description(tegul::json::tag<Accent>) {
  // The first list holds the current names. The second holds old names that still read, both as
  // laranja, and the error text places them around that name.
  return tegul::json::enumeration<Accent>({{"laranja", Accent::laranja}, {"urucum", Accent::urucum}, {"telha", Accent::telha}},
                                          {{"azul", Accent::laranja}, {"verde_agua", Accent::laranja}});
}

struct Profile {
  Uuid id;
  std::string username;
  // This default serves records built in code; a document must still give the status, since the
  // key is required.
  Status status = Status::offline;
  friend bool operator==(const Profile&, const Profile&) = default;
};
inline auto json_description(tegul::json::tag<Profile>) {
  using namespace tegul::json;
  return record<Profile>("UserProfile", required("id", &Profile::id), required("username", &Profile::username),
                         required("status", &Profile::status));
}

struct Reaction {
  std::string emoji;
  std::uint32_t count = 0;
  bool me = false;
  friend bool operator==(const Reaction&, const Reaction&) = default;
};
inline auto json_description(tegul::json::tag<Reaction>) {
  using namespace tegul::json;
  return record<Reaction>("Reaction", required("emoji", &Reaction::emoji), required("count", &Reaction::count),
                          required("me", &Reaction::me));
}

struct Message {
  std::uint64_t id = 0;
  Uuid channel_id;
  Profile author;
  std::string content;
  std::optional<Time> edited_at;
  bool pinned = false;
  std::vector<Reaction> reactions;
  std::optional<Profile> forwarded_from;
  friend bool operator==(const Message&, const Message&) = default;
};
inline auto json_description(tegul::json::tag<Message>) {
  using namespace tegul::json;
  // The order here fixes the array form and the index of each key: `content` is 3. The kinds
  // differ when something is absent. `edited_at` may be missing as a key, but the array form needs
  // an element for it, even if null. The last three fields may be left off the end of an array
  // too, and take their default or none.
  return record<Message>("Message", required("id", &Message::id), required("channel_id", &Message::channel_id),
                         required("author", &Message::author), required("content", &Message::content),
                         optional("edited_at", &Message::edited_at), defaulted("pinned", &Message::pinned),
                         defaulted("reactions", &Message::reactions),
                         optional_default_none("forwarded_from", &Message::forwarded_from));
}

// A required field, a defaulted one, a required one: the array form names
// the index of the first missing field that has no default.
struct Three {
  std::uint32_t a = 0;
  // A default other than 0 shows whether the member's initial value was kept or a zero was put in
  // its place.
  std::uint32_t b = 7;
  std::uint32_t c = 0;
  friend bool operator==(const Three&, const Three&) = default;
};
inline auto json_description(tegul::json::tag<Three>) {
  using namespace tegul::json;
  return record<Three>("Three", required("a", &Three::a), defaulted("b", &Three::b), required("c", &Three::c));
}

struct Hello {
  std::uint64_t heartbeat_interval = 0;
};
inline auto json_description(tegul::json::tag<Hello>) {
  using namespace tegul::json;
  // Error messages use this quoted name and not the C++ type name, so tests expect `struct
  // HelloPayload`.
  return record<Hello>("HelloPayload", required("heartbeat_interval", &Hello::heartbeat_interval));
}

// Every field optional: any object reads.
struct Loose {
  std::optional<std::string> text;
  // Holds any JSON value, which lets tests place arbitrary syntax or deep nesting under a key that
  // is kept.
  std::optional<Value> state;
  std::optional<Uuid> ref;
  friend bool operator==(const Loose&, const Loose&) = default;
};
inline auto json_description(tegul::json::tag<Loose>) {
  using namespace tegul::json;
  return record<Loose>("Output", optional_default_none("text", &Loose::text),
                       optional_default_none("state", &Loose::state), optional_default_none("ref", &Loose::ref));
}

// Settings-like: defaults that differ between a new record and a missing key,
// enumerations with old names, a language that may be null, maps and lists.
struct Prefs {
  bool show_members = true;
  Accent accent = Accent::laranja;
  // Described as defaulted and not as optional, yet null is accepted because the member's own type
  // allows it.
  std::optional<Status> language;
  std::vector<Uuid> pinned_chats;
  std::map<std::string, std::string> names;
  std::uint16_t text_scale = 100;
  std::uint32_t schema = 4;
  friend bool operator==(const Prefs&, const Prefs&) = default;
};
inline auto json_description(tegul::json::tag<Prefs>) {
  using namespace tegul::json;
  // Without a third argument a missing key takes the member's initial value, so text_scale becomes
  // 100. The 0u given for schema replaces its initial 4, which tells a document without the key
  // apart from a new record.
  return record<Prefs>("Prefs", defaulted("show_members", &Prefs::show_members), defaulted("accent", &Prefs::accent),
                       defaulted("language", &Prefs::language), defaulted("pinned_chats", &Prefs::pinned_chats),
                       defaulted("names", &Prefs::names), defaulted("text_scale", &Prefs::text_scale),
                       defaulted("schema", &Prefs::schema, 0u));
}

// A request body whose absent values are left out.
struct Register {
  std::string username;
  std::optional<std::string> display_name;
};
inline auto json_description(tegul::json::tag<Register>) {
  using namespace tegul::json;
  // omit_when_none affects writing: an empty display_name leaves its key out of the output.
  return record<Register>("RegisterRequest", required("username", &Register::username),
                          optional("display_name", &Register::display_name).omit_when_none());
}

// The text of the error a whole-document read gives, or "ok".
template <class T>
std::string doc_error(std::string_view text) {
  // The value is dropped on success, so accepted and refused texts can share a table. The error
  // text ends with the line and column.
  auto r = tegul::json::read_document<T>(text);
  return r ? "ok" : r.error().text();
}

// The same through a record's own text reader.
template <class T>
std::string text_error(std::string_view text) {
  // This entry differs from the whole-document one in two ways the tests rely on: null is named
  // `null` and not `unit value`, and nesting under unknown keys does not count towards the limit.
  auto r = tegul::json::read_text<T>(text);
  return r ? "ok" : r.error().text();
}

}  // namespace fixtures
