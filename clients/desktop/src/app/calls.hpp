#pragma once
// The glue between the call task and the chat screen: the events of the
// running call, applied to the chat screen's call interface, and ending a
// call on this side.

#include <cstdint>
#include <functional>
#include <optional>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::calls {
struct CallEnvironment;
}

namespace tegul::app {

// What a running call reaches outside itself (the media room library, the
// sound server, screens and cameras). Start-up sets the call engine's; with
// none set, a call ends as soon as it starts.
using CallEnvironmentSource = std::function<calls::CallEnvironment()>;
void set_call_environment_source(CallEnvironmentSource source);
std::optional<calls::CallEnvironment> call_environment_now();

// Drops an event of another call generation; otherwise applies it and gives
// the follow-up work.
tk::Task<AppMessage> on_call_runtime_event(App& app, std::uint64_t generation, calls::CallEvent event);

// Ends any call on this side: raises the call generation (so every event of
// that call is stale at once), drops the call handle and removes the chat
// screen's call interface.
void end_call_locally(App& app);

}  // namespace tegul::app
