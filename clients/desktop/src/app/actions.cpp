#include "app/actions.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tegul::app {

namespace {

using chat::ActionTag;

tk::Task<AppMessage> focus(std::string id) { return tk::widget::focus(std::move(id)); }

}  // namespace

tk::Task<AppMessage> perform_action(App& app, chat::ChatAction action) {
  switch (action.tag) {
    case ActionTag::batch: {
      auto* list = std::get_if<chat::ActionList>(&action.payload);
      if (!list) return {};
      std::vector<tk::Task<AppMessage>> tasks;
      tasks.reserve(list->size());
      for (chat::ChatAction& each : *list) tasks.push_back(perform_action(app, std::move(each)));
      return tk::Task<AppMessage>::batch(std::move(tasks));
    }
    case ActionTag::nothing: return {};

    // Focus and scroll: widget operations on the ids the views give.
    case ActionTag::focus_composer: return focus("composer-input");
    case ActionTag::focus_caption: return focus("caption-input");
    case ActionTag::scroll_feed_to_end: return tk::widget::snap_to("feed", 0.0f, 0.0f);
    case ActionTag::focus_edit: return focus("edit-input");
    case ActionTag::focus_switcher: return focus("switcher-input");
    case ActionTag::focus_find: return focus("find-input");
    case ActionTag::focus_add_friend: return focus("friend-input");
    case ActionTag::focus_group_name: return focus("group-name-input");
    case ActionTag::focus_channel_name: return focus("channel-name-input");

    // Reconnecting the gateway now: a new generation restarts its stream
    // and leaves the answers of every chat task still running unread.
    case ActionTag::reconnect_now: ++app.chat_generation; return {};

    case ActionTag::copy_text: {
      auto* text = std::get_if<std::string>(&action.payload);
      return tk::clipboard::write(text ? std::move(*text) : std::string());
    }

    default: return {};
  }
}

}  // namespace tegul::app
