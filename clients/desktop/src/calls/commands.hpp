#pragma once
// The commands the application sends the call task, and the handle it keeps
// of the running call: the room to join, the settings at joining, the
// sending end of the command channel and the generation that tags every
// event of the call.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "calls/records.hpp"
#include "net/records/call.hpp"
#include "runtime/channel.hpp"
#include "settings/audio.hpp"

namespace tegul::calls {

// The tiles in focus, as the call views send them.
struct SubscriptionFocus {
  std::vector<std::pair<std::string, bool>> focused;  // (identity, is_screen)
  bool show_others = false;
  friend bool operator==(const SubscriptionFocus&, const SubscriptionFocus&) = default;
};

// A microphone test of 5 s and a speaker tone of 2 s; each request restarts
// both from its own flags.
struct AudioTest {
  bool mic = false;
  bool tone = false;
  friend bool operator==(const AudioTest&, const AudioTest&) = default;
};

namespace command {
// Commands the application handles itself or the call task leaves alone;
// their meaning belongs to the application.
template <int N>
struct Other {
  std::optional<std::string> text;
};
struct Leave {};
struct ToggleMute {};
struct PushToTalk {
  bool held = false;
};
struct ToggleDeafen {};
struct ToggleCamera {};
struct ToggleShare {};
struct StartShare {
  CaptureTarget target;
};
struct SetFocus {
  std::optional<SubscriptionFocus> focus;
};
struct ScreenSound {
  bool on = false;
};
struct ApplySettings {
  settings::AudioSettings settings;
};
struct RunAudioTest {
  AudioTest test;
};
struct ReportAudioStatus {
  bool on = false;
};
struct SetPermissions {
  records::CallPermissions permissions;
};
struct LimitShareRate {
  std::uint32_t max_fps = 0;
};
struct ShowOwnShare {
  bool visible = true;
};
// The box each video track is shown in, in pixels, by track id: with the
// light graphics, frames are fitted to it here rather than while drawn.
struct ShowSizes {
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> sizes;
};
}  // namespace command

// One command; the variant's index is the command's fixed number.
using CallCommand =
    std::variant<command::Other<0>, command::Leave, command::ToggleMute, command::PushToTalk, command::ToggleDeafen,
                 command::ToggleCamera, command::ToggleShare, command::Other<7>, command::Other<8>,
                 command::StartShare, command::Other<10>, command::Other<11>, command::SetFocus, command::Other<13>,
                 command::Other<14>, command::Other<15>, command::Other<16>, command::ScreenSound, command::Other<18>,
                 command::Other<19>, command::Other<20>, command::Other<21>, command::Other<22>, command::Other<23>,
                 command::Other<24>, command::Other<25>, command::Other<26>, command::ApplySettings,
                 command::RunAudioTest, command::ReportAudioStatus, command::SetPermissions, command::LimitShareRate,
                 command::ShowOwnShare, command::ShowSizes>;

// What joining needs of the service's join answer. The token admits the
// user to the room once; it is never logged or shown.
struct CallStart {
  std::string url;
  std::string token;
  records::CallPermissions permissions;
  std::uint32_t screen_max_fps = 30;
  std::uint32_t screen_max_height = 1080;
};
CallStart call_start_from(const records::CallJoin& join);

inline constexpr std::size_t command_capacity = 32;

// Where the call task takes the command receiver from, once.
struct CommandSlot {
  std::mutex lock;
  std::optional<plat::rt::Receiver<CallCommand>> receiver;
};

// What the application keeps of the running call. The generation comes
// first so that a handle made for a test is just `CallHandle{generation}`.
struct CallHandle {
  std::uint64_t generation = 0;
  CallStart start;
  settings::AudioSettings settings;
  std::optional<plat::rt::Sender<CallCommand>> commands;
  std::shared_ptr<CommandSlot> receiver;
};

// A handle with a fresh command channel of 32 and default settings.
CallHandle call_handle_new(CallStart start, std::uint64_t generation);

// Offers the command without waiting. A full channel, or a call task that
// is gone, gives "A chamada está ocupada. Tente de novo em instantes.".
std::optional<std::string> call_command_send(const CallHandle& handle, CallCommand command);

}  // namespace tegul::calls
