#pragma once
// The offline screen: why the program is waiting, when it tries again, the
// button that tries at once, and two tips.

#include "app_message/message.hpp"
#include "app/state.hpp"
#include "tk/element.hpp"

namespace tegul::app {

tk::Element<AppMessage> offline_view(const screen::Offline& offline);

}  // namespace tegul::app
