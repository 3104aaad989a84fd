#pragma once
// Pushed gateway events applied to the chat screen: a Ready resynchronises
// everything, messages are merged by the same routine as the send answers,
// and delivery is measured ("dispatch_latency", "send_to_echo").

#include "app_message/message.hpp"
#include "app_message/results.hpp"
#include "app/state.hpp"
#include "tk/task.hpp"

namespace tegul::app {

// An expired session signs out on any screen; every other event applies
// only on the chat screen and is dropped elsewhere.
tk::Task<AppMessage> apply_gateway_event(App& app, GatewayEventBox event);

// A voice room's participants, kept unless the room held is as new or newer;
// only on the chat screen.
void apply_voice_room(App& app, records::VoiceRoom room);

}  // namespace tegul::app
