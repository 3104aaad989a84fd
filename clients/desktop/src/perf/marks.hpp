#pragma once
// Labels and marks of the named measures that the log owns: the route label
// of a REST request and the two call marks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "perf/counters.hpp"

namespace tegul::perf {

// "GET /api/channels/{id}/messages": the path without its query and fragment,
// identifiers and numbers as "{id}", the piece after "invites" as "{code}".
std::string perf_request_label(std::string_view method, std::string_view path);

// The translation of an interface text (the Portuguese text is the key).
using Translate = std::function<std::string(std::string_view)>;

// "{label}, faixa nova" or "{label}, faixa reaproveitada", then ", 30fps"
// when the frame rate is known.
std::string share_start_detail(std::string_view label, bool reused, std::optional<std::uint32_t> fps,
                               const Translate& tr = {});

// "share_start": milliseconds since publishing began.
void share_start_mark(Instant since, std::string_view label, bool reused, std::optional<std::uint32_t> fps,
                      const Translate& tr = {});
// "call_join": milliseconds since joining began.
void call_join_mark(Instant since);

}  // namespace tegul::perf
