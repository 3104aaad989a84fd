#pragma once
// Structured warnings of the network layer: a target (the module path), a
// message and named fields. Callers never pass tokens, passwords or addresses
// that carry them.

#include <initializer_list>
#include <string_view>
#include <utility>

namespace tegul::net::log {

using Field = std::pair<std::string_view, std::string_view>;

void warn(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {});

}  // namespace tegul::net::log
