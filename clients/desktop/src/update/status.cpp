/*
 * Parses version triples and decides how the update status reacts to events. The merge touches no
 * outside state: it takes a status and an event and returns the next status with the task to
 * start. The usual path is idle, checking, ready, installing, and a required release skips the
 * stop at ready.
 */
#include "update/status.hpp"

#include <charconv>

#include "models/unicode.hpp"

namespace tegul::update {
namespace {

std::optional<std::uint64_t> digits(std::string_view part) {
  if (part.empty()) return std::nullopt;
  for (char c : part)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // A number too large is refused instead of wrapping: 18446744073709551616, one past the 64-bit
  // maximum, gives none.
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

// Joins lambdas into one visitor with an overload for each variant alternative; an alternative
// left without a handler does not compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

UpdateMerge check_finished(const UpdateStatus& current, const UpdateCheckResult& result) {
  // A result that arrives when no check is under way changes nothing.
  if (current.state != UpdateState::checking) return {current, UpdateAction::none};
  return std::visit(
      Overload{
          [](const check::UpToDate&) { return UpdateMerge{{UpdateState::idle, {}}, UpdateAction::none}; },
          [](const check::NotInstalled&) { return UpdateMerge{{UpdateState::idle, {}}, UpdateAction::none}; },
          [](const check::Ready& r) {
            // A required release goes straight to installing and starts the apply; an optional one
            // waits in ready for ApplyNow.
            return r.required ? UpdateMerge{{UpdateState::installing, r.version}, UpdateAction::apply}
                              : UpdateMerge{{UpdateState::ready, r.version}, UpdateAction::none};
          },
          [](const check::BelowMinimum& b) {
            return UpdateMerge{{UpdateState::outdated, b.minimum}, UpdateAction::none};
          },
          [](const check::Failed&) { return UpdateMerge{{UpdateState::failed, {}}, UpdateAction::none}; },
      },
      result);
}

}  // namespace

std::optional<VersionTriple> split_version_triple(std::string_view text) {
  text = models::trim_white_space(text);
  std::optional<std::uint64_t> parts[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;  // exactly two dots
    parts[i] = digits(text.substr(0, dot));
    if (!parts[i]) return std::nullopt;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return VersionTriple{*parts[0], *parts[1], *parts[2]};
}

UpdateMerge update_status_merge(const UpdateStatus& current, const UpdateEvent& event) {
  const UpdateMerge keep{current, UpdateAction::none};
  return std::visit(
      Overload{
          [&](const event::CheckNow&) {
            // Only idle and failed lead to a check, so a ready release is not checked again and
            // outdated stays as it is.
            if (current.state == UpdateState::idle || current.state == UpdateState::failed)
              return UpdateMerge{{UpdateState::checking, {}}, UpdateAction::check};
            return keep;
          },
          [&](const event::CheckFinished& finished) { return check_finished(current, finished.result); },
          [&](const event::ApplyNow&) {
            if (current.state != UpdateState::ready) return keep;
            return UpdateMerge{{UpdateState::installing, current.version}, UpdateAction::apply};
          },
          [&](const event::Applied& applied) {
            // A successful apply keeps the status at installing.
            if (current.state != UpdateState::installing || !applied.error) return keep;
            return UpdateMerge{{UpdateState::failed, {}}, UpdateAction::none};
          },
      },
      event);
}

}  // namespace tegul::update
