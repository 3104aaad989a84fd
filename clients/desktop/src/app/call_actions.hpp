#pragma once
// The call glue: the chat screen's call commands (joining, leaving and
// declining here, the rest handed to the running call), the answers that
// start a call, the service's call records, and the call task's events.
// Every answer or event of an older call generation is dropped.

#include <cstdint>
#include <vector>

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "net/records/call.hpp"
#include "net/records/channel.hpp"
#include "screens/chat/action.hpp"
#include "tk/task.hpp"

namespace tegul::tasks {
struct CallAuthorized;
struct CallSignaled;
}  // namespace tegul::tasks

namespace tegul::app {

// One command of the call views: joining, leaving and declining, the share
// picker, the stage, the pop-out window, menus and per-person volumes are
// handled here; the others go to the running call, and a refused one shows
// why.
tk::Task<AppMessage> run_call_command(App& app, const chat::CallCommand& command);

// A server's new channel list, before the chat screen takes it: the call's
// permissions follow its channel, and the call ends when the channel went
// away or may no longer be seen or joined.
void recheck_call_channel(App& app, const json::Uuid& server, const std::vector<records::Channel>& channels);

// A channel record that arrived on its own (created or changed): the shown
// call of that channel takes its speak, camera and share rights, and the
// running call is told.
void apply_call_permissions(App& app, const records::Channel& channel);

// The room's admission: the running call starts with the chat screen's audio
// settings; an error ends the attempt with its text.
tk::Task<AppMessage> on_call_authorized(App& app, tasks::CallAuthorized authorized);

// The service's answer to a direct or group call placed or accepted here.
tk::Task<AppMessage> on_call_signaled(App& app, tasks::CallSignaled signaled);

// A call record of the service: an incoming call rings, the shown call
// learns its record, joins its room once the call is active, or ends with
// the reason the record gives.
tk::Task<AppMessage> apply_call_update(App& app, records::CallSession call);

}  // namespace tegul::app
