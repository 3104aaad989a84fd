#pragma once
// What the frameless main window draws of its own over every screen: the
// caption controls at the top right (an optional update badge, minimise,
// maximise and close) and the invisible resize handles along its edges.
// Their empty parts let every event through to the screen below.

#include <cstdint>
#include <optional>
#include <string>

#include "app_message/message.hpp"
#include "tk/element.hpp"
#include "update/status.hpp"

namespace tegul::app {

// The caption's update button: its text, the warning look, and whether
// pressing it applies the downloaded update.
struct UpdateBadge {
  std::string text;
  bool warning = false;
  bool clickable = false;
};

// The badge for the update status, if the status has anything to say.
std::optional<UpdateBadge> update_badge(const update::UpdateStatus& status);

tk::Element<AppMessage> window_controls(const std::optional<UpdateBadge>& badge);

// The eight handles; a press starts a system resize from that edge.
tk::Element<AppMessage> resize_frame();

}  // namespace tegul::app
