/*
 * Builds the texts and durations of named measures and passes them to the performance log. Request
 * paths are reduced to route labels by replacing identifying pieces, so requests to the same route
 * share one label. The call marks measure from an instant the caller supplies.
 */
#include "perf/marks.hpp"

#include <fmt/format.h>

#include "perf/log.hpp"

namespace tegul::perf {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_uuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? s[i] != '-' : !is_hex(s[i])) return false;
  }
  return true;
}

// True for empty text as well; the caller skips empty pieces first.
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string translated(const Translate& tr, std::string_view text) { return tr ? tr(text) : std::string(text); }

// Fills "{name}" in a template; other text stays as it is.
std::string fill(std::string text, std::string_view name, std::string_view value) {
  const std::string key = fmt::format("{{{}}}", name);
  // Replaces the first occurrence only, and leaves the text alone when the placeholder is missing.
  if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

}  // namespace

std::string perf_request_label(std::string_view method, std::string_view path) {
  // Without a query or fragment the search gives npos, which keeps the whole path.
  // "/api/invites/aB3/?x=1" with GET becomes "GET /api/invites/{code}".
  path = path.substr(0, path.find_first_of("?#"));
  std::string label = fmt::format("{} /", method);
  std::string_view previous;
  bool first = true;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view piece = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Skips the empty pieces made by leading, doubled or trailing slashes.
    if (piece.empty()) continue;
    if (!first) label += '/';
    first = false;
    // Tested before the invites rule, so an all-digit piece after "invites" becomes "{id}".
    if (is_uuid(piece) || all_digits(piece)) {
      label += "{id}";
    } else if (previous == "invites") {
      label += "{code}";
    } else {
      label += piece;
    }
    // Keeps the raw piece, not its replacement, for the comparison with "invites".
    previous = piece;
  }
  return label;
}

std::string share_start_detail(std::string_view label, bool reused, std::optional<std::uint32_t> fps,
                               const Translate& tr) {
  const std::string track = translated(tr, reused ? "faixa reaproveitada" : "faixa nova");
  // The label goes in last, so that nothing in it is taken for a placeholder.
  std::string detail = fill(fill(translated(tr, "{label}, {if}"), "if", track), "label", label);
  if (fps) detail += fmt::format(", {}fps", *fps);
  return detail;
}

void share_start_mark(Instant since, std::string_view label, bool reused, std::optional<std::uint32_t> fps,
                      const Translate& tr) {
  // Avoids translating and formatting the detail when the log has not started.
  if (!perf_started_at()) return;
  perf_event("share_start", perf_ms_since(since), share_start_detail(label, reused, fps, tr));
}

void call_join_mark(Instant since) { perf_event("call_join", perf_ms_since(since)); }

}  // namespace tegul::perf
