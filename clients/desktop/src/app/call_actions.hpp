#pragma once
// The call glue: the chat screen's call commands (joining, leaving and
// declining here, the rest handed to the running call), the answers that
// start a call, the service's call records, and the call task's events.
// Every answer or event of an older call generation is dropped.

#include <cstdint>

#include "app/message.hpp"
#include "app/state.hpp"
#include "net/records/call.hpp"
#include "screens/chat/action.hpp"
#include "tk/task.hpp"

namespace tegul::tasks {
struct CallAuthorized;
struct CallSignaled;
}  // namespace tegul::tasks

namespace tegul::app {

// One command of the call views: 0 join (the channel given), 1 leave,
// 10 decline, 6 share (the picker when not sharing), 26 the call's full view
// off; the others go to the running call, and a refused one shows why.
tk::Task<AppMessage> run_call_command(App& app, const chat::CallCommand& command);

// The room's admission: the running call starts with the chat screen's audio
// settings; an error ends the attempt with its text.
tk::Task<AppMessage> on_call_authorized(App& app, tasks::CallAuthorized authorized);

// The service's answer to a direct or group call placed or accepted here.
tk::Task<AppMessage> on_call_signaled(App& app, tasks::CallSignaled signaled);

// A call record of the service: an incoming call rings, the shown call
// learns its record, joins its room once the call is active, or ends with
// the reason the record gives.
tk::Task<AppMessage> apply_call_update(App& app, records::CallSession call);

// An event of the running call, of the current generation.
tk::Task<AppMessage> apply_call_event(App& app, calls::CallEvent event);

}  // namespace tegul::app
