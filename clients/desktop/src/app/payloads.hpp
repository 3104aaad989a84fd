#pragma once
// The payload records of the plug-in messages: the outcome of a listing job
// and the answer of a plug-in run with the context it was asked with.

#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "app/message.hpp"
#include "screens/chat/social.hpp"

namespace tegul::app {

struct PluginsChanged {
  tl::expected<std::vector<chat::InstalledPlugin>, std::string> listing;  // or the error text
};
struct PluginFinished {
  chat::PluginRun context;
  chat::PluginResult outcome;
};

AppMessage plugins_changed(tl::expected<std::vector<chat::InstalledPlugin>, std::string> listing);
AppMessage plugin_finished(chat::PluginRun context, chat::PluginResult outcome);

}  // namespace tegul::app
