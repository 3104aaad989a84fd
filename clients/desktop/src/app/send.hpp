#pragma once
// The end of one send: the answer is merged into the conversation and its
// outbox entry removed, or the entry waits for a retry or is marked failed.
// With the gateway's echo of the same message it gives the "send_to_echo"
// measure, whichever of the two arrives first.

#include <chrono>
#include <cstdint>
#include <optional>

#include "app_message/message.hpp"
#include "app_message/results.hpp"
#include "app/state.hpp"
#include "tasks/conversation.hpp"
#include "tk/task.hpp"

namespace tegul::app {

tk::Task<AppMessage> on_send_finished(App& app, tasks::SendFinished finished);

// The answer of a send started at `sent_at`: the time to its echo when the
// echo came first, else nothing (the send is kept for its echo).
std::optional<std::chrono::nanoseconds> echo_match_send(App& app, std::uint64_t message, tk::Instant sent_at);
// An echo arriving at `now`: the time since its send when the answer came
// first, else nothing (the echo is kept for its answer).
std::optional<std::chrono::nanoseconds> echo_match_gateway(App& app, std::uint64_t message, tk::Instant now);

// A duration in milliseconds with its fraction.
double milliseconds(std::chrono::nanoseconds d);

}  // namespace tegul::app
