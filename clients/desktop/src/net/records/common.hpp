#pragma once
// What every record header shares: the id and time types, the result of a
// reader, and the declarations that make each record a JSON type of its own.
//
// Every record gets a codec of the JSON layer whose description stays in its
// family's .cpp file, so any code can read or write it through the layer's
// entries (json::read_document<Message>, json::from_value<Guild>, lists and
// optional values of records) without seeing how it is described. The
// records that the shared model library declares (user cards, members,
// server profiles, the plug-in catalogue) have their codecs and descriptions
// there, in models/*_json.hpp and .cpp, and the record headers name them
// with using-declarations. Each record also has its two named readers:
//   parse_{record}(text)        the record's text reader, errors with position
//   {record}_from_value(value)  the record read from a parsed value, errors without

#include <string_view>

#include <tl/expected.hpp>

#include "json/declare.hpp"
#include "json/error.hpp"
#include "json/time.hpp"
#include "json/uuid.hpp"
#include "json/value.hpp"

namespace tegul::records {

using json::Time;
using json::Uuid;

template <class T>
using Read = tl::expected<T, json::Error>;

}  // namespace tegul::records

// Declares parse_{snake} and {snake}_from_value (at namespace tegul::records).
#define TEGUL_RECORD_READERS(T, snake)               \
  Read<T> parse_##snake(std::string_view text);      \
  Read<T> snake##_from_value(json::Value value)
