#pragma once
// Watching how fast the chat screen draws in the rich graphics mode.

#include <chrono>
#include <cstdint>

#include "screens/chat/state.hpp"

namespace tegul::chat {

inline constexpr std::chrono::milliseconds slow_frame{40};
inline constexpr std::chrono::milliseconds frame_gap_ignored{500};
inline constexpr std::uint32_t frame_window = 90;
inline constexpr std::uint32_t frame_windows_max = 6;

// On every frame: while the rich graphics mode is in force and the light
// mode has been neither offered nor answered, measures the interval since
// the previous frame (none, zero or above half a second: not counted) and
// counts those above 40 ms. After 90 counted intervals the counts start
// again, and when at least half were slow the light mode is offered. Six
// windows at most are looked at.
void track_frame_times(ChatState& state, Instant frame);

// One animation frame: counts it for the performance log, advances the
// layer animations, the server-rail hover springs (the servers plus the two
// rows above them) and the entrance animations, then watches the frame
// times.
void chat_frame(ChatState& state, Instant frame);

// Whether frames are wanted: a layer opens or closes, an entrance plays, or
// a server-rail row is still on its way to where its spring pulls it.
bool chat_animations_running(const ChatState& state);

}  // namespace tegul::chat
