#pragma once
// The connection chip of a running call: the signal glyph and the ping,
// coloured by the measured quality, and above it, while the pointer rests
// on it, the card with ping, loss, jitter, speed and path, wider with a
// larger text size (the saved percent).

#include <cstdint>
#include <string>

#include "calls/records.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

Element call_stats_panel(const calls::CallStats& stats, std::uint16_t text_scale);

// The card's figures as texts: "12 ms", "1,2 %", "↓1,2 Mbit/s · ↑—", "Direto".
struct StatFigures {
  std::string ping, loss, jitter, speed, path;
};
StatFigures stat_figures(const calls::CallStats& stats);

// A label and its value on one row of the card.
Element stat_row(std::string label, std::string value);

}  // namespace tegul::chat::views
