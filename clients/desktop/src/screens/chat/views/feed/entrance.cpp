/*
 * Works out where a newly arrived row stands in its slide and wraps the row to be drawn there.
 * Progress is looked up in the state's entrance queue by kind and id and turned into a factor,
 * which scales a shift of 10 sideways and 26 down. A row not in the queue gets factor 0 and no
 * shift.
 */
#include "screens/chat/views/feed/entrance.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tk/widget/floating.hpp"
#include "ui/top_probe.hpp"

namespace tegul::chat::views {
namespace {

constexpr float slide_side = 10;
constexpr float slide_rise = 26;
constexpr float pop_swell = 0.28f;

}  // namespace

// The opening curve runs from 1 to 0 and dips below zero for the overshoot: at progress 0.5, e is
// -0.5, eased is 1.025 and the result is -0.025.
float entrance_offset_factor(float progress, bool closing) {
  if (closing) return progress * progress;
  const float e = std::clamp(progress, 0.0f, 1.0f) - 1;
  const float eased = 1 + 2.2f * e * e * e + 1.2f * e * e;
  return 1 - eased;
}

float row_entrance_factor(const ChatState& s, EntranceKind kind, std::uint64_t id) {
  const EntranceKey key{static_cast<std::uint64_t>(kind), id};
  const auto& items = s.entrance_queue.items;
  auto it = std::find_if(items.begin(), items.end(), [&](const EntranceItem& e) { return e.key == key; });
  return it == items.end() ? 0 : entrance_offset_factor(it->progress, it->quick);
}

Element row_entrance_wrap(EntranceKind kind, std::uint64_t id, bool own, float v, Element row) {
  if (kind == EntranceKind::message) row = ui::top_probe(message(MessageTag::set_return_marker, MessageId{id}), std::move(row));
  if (v == 0) return row;
  return tk::floating(std::move(row)).translate({v * (own ? slide_side : -slide_side), v * slide_rise});
}

Element row_entrance_wrap(const ChatState& s, EntranceKind kind, std::uint64_t id, bool own, Element row) {
  return row_entrance_wrap(kind, id, own, row_entrance_factor(s, kind, id), std::move(row));
}

// The cube brings the peak of 1.28 forward to about progress 0.2, leaving a long settling.
float reaction_pop_scale(float progress) {
  const float t = std::clamp(progress, 0.0f, 1.0f);
  const float u = 1 - t;
  return 1 + pop_swell * std::sin(std::numbers::pi_v<float> * (1 - u * u * u));
}

}  // namespace tegul::chat::views
