#include "app/actions.hpp"

#include <string>
#include <utility>
#include <vector>

#include "app/core_tasks.hpp"
#include "app/session.hpp"
#include "net/api/client.hpp"
#include "tasks/conversation.hpp"
#include "tasks/editing.hpp"
#include "tasks/loading.hpp"
#include "tasks/logout.hpp"
#include "tasks/members.hpp"

namespace tegul::app {

namespace {

using chat::ActionTag;
using Task = tk::Task<AppMessage>;

Task focus(std::string id) { return tk::widget::focus(std::move(id)); }

// The action's payload of type T, when it carries one.
template <class T>
T* payload(chat::ChatAction& action) {
  return std::get_if<T>(&action.payload);
}

// Runs `make(value)` with the payload of type T; nothing without one.
template <class T, class F>
Task with(chat::ChatAction& action, F make) {
  T* value = payload<T>(action);
  return value ? make(*value) : Task{};
}

// The user's own sign-out: the service ends the session with the tokens
// copied now, while the local session ends at once.
Task log_out(App& app) {
  std::optional<std::string> access;
  std::optional<std::string> refresh;
  {
    std::lock_guard guard(app.api.tokens->lock);
    access = app.api.tokens->state.access_token;
    refresh = app.api.tokens->state.refresh_token;
  }
  Task service = access ? tasks::logout_task(app.api, std::move(*access), std::move(refresh)) : Task{};
  Task local = sign_out(app, std::nullopt);
  return Task::batch({std::move(service), std::move(local)});
}

// Server, channel and message requests.
std::optional<Task> server_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::load_server:
      return with<chat::Id>(action, [&](const chat::Id& server) {
        return Task::batch({tasks::load_server_channels_task(api, server), tasks::load_permissions_task(api, server)});
      });
    case ActionTag::fetch_permissions:
      return with<chat::Id>(action, [&](const chat::Id& server) { return tasks::load_permissions_task(api, server); });
    case ActionTag::load_unread: return tasks::load_unread_task(api);
    case ActionTag::load_read_receipts: return tasks::load_read_receipts_task(api);
    case ActionTag::mark_read:
      return with<chat::MarkRead>(action, [&](const chat::MarkRead& m) {
        return tasks::mark_read_task(api, m.publish, m.conversation, m.message);
      });
    case ActionTag::fetch_newest:
      return with<chat::Id>(action, [&](const chat::Id& c) { return tasks::load_latest_messages_task(api, c); });
    case ActionTag::load_older:
      return with<chat::MessageRef>(action, [&](const chat::MessageRef& r) {
        return tasks::older_messages_task(api, r.conversation, r.message);
      });
    case ActionTag::fetch_around:
      // The page that ends with the message asked for.
      return with<chat::MessageRef>(action, [&](const chat::MessageRef& r) {
        return tasks::older_messages_task(api, r.conversation, r.message + 1);
      });
    case ActionTag::fetch_pins:
      return with<chat::Id>(action, [&](const chat::Id& c) { return tasks::load_pins_task(api, c); });
    case ActionTag::open_direct:
      return with<chat::Id>(action, [&](const chat::Id& user) { return tasks::open_dm_task(api, user); });
    case ActionTag::delete_server:
      return with<chat::Id>(action, [&](const chat::Id& server) { return tasks::delete_server_task(api, server); });
    case ActionTag::remove_member:
      return with<chat::ServerItem>(action, [&](const chat::ServerItem& i) {
        return tasks::kick_member_task(api, i.server, i.item);
      });
    case ActionTag::delete_role:
      return with<chat::ServerItem>(action, [&](const chat::ServerItem& i) {
        return tasks::delete_role_task(api, i.server, i.item);
      });
    case ActionTag::create_channel:
      return with<chat::CreateChannel>(action, [&](chat::CreateChannel& c) {
        return tasks::create_channel_task(api, c.server, std::move(c.name), static_cast<records::ChannelType>(c.kind),
                                          c.parent);
      });
    case ActionTag::rename_channel:
      return with<chat::ServerItem>(action, [&](chat::ServerItem& i) {
        return tasks::rename_channel_task(api, i.server, i.item, std::move(i.name));
      });
    case ActionTag::delete_channel:
      return with<chat::ServerItem>(action, [&](const chat::ServerItem& i) {
        return tasks::delete_channel_task(api, i.server, i.item);
      });
    case ActionTag::reorder_channels:
      return with<chat::ReorderChannels>(action, [&](const chat::ReorderChannels& r) {
        std::vector<tasks::ChannelPlace> order;
        order.reserve(r.order.size());
        for (const chat::ChannelOrderEntry& e : r.order) order.push_back({e.id, e.parent});
        return tasks::reorder_channels_task(api, r.server, std::move(order));
      });
    default: return std::nullopt;
  }
}

// Member, role and group requests.
std::optional<Task> people_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::fetch_member_profile:
      return with<chat::MemberRole>(action, [&](const chat::MemberRole& m) {
        return tasks::load_member_profile_task(api, m.server, m.user);
      });
    case ActionTag::fetch_roles:
      return with<chat::Id>(action, [&](const chat::Id& server) { return tasks::load_roles_task(api, server); });
    case ActionTag::toggle_member_role:
      return with<chat::MemberRole>(action, [&](const chat::MemberRole& m) -> Task {
        if (!m.role) return {};
        return tasks::set_member_role_task(api, m.server, m.user, *m.role, m.add);
      });
    case ActionTag::create_role:
      return with<chat::ServerItem>(action, [&](chat::ServerItem& i) {
        return tasks::create_role_task(api, i.server, std::move(i.name));
      });
    case ActionTag::set_member_title:
      return with<chat::MemberRole>(action, [&](chat::MemberRole& m) {
        return tasks::set_member_title_task(api, m.server, m.user, std::move(m.name));
      });
    case ActionTag::create_group:
      return with<chat::GroupRequest>(action, [&](chat::GroupRequest& g) {
        return tasks::create_group_task(api, std::move(g.name), std::move(g.users));
      });
    case ActionTag::add_to_group:
      return with<chat::GroupRequest>(action, [&](chat::GroupRequest& g) -> Task {
        if (!g.group) return {};
        return tasks::add_group_members_task(api, *g.group, std::move(g.users));
      });
    case ActionTag::remove_from_group:
      return with<chat::GroupRequest>(action, [&](const chat::GroupRequest& g) -> Task {
        if (!g.group || g.users.empty()) return {};
        return tasks::remove_group_recipient_task(api, *g.group, g.users.front(), g.silent);
      });
    case ActionTag::rename_group:
      return with<chat::ServerItem>(action, [&](chat::ServerItem& i) {
        return tasks::rename_group_task(api, i.server, std::move(i.name));
      });
    default: return std::nullopt;
  }
}

}  // namespace

tk::Task<AppMessage> perform_action(App& app, chat::ChatAction action) {
  if (auto task = server_action(app, action)) return std::move(*task);
  if (auto task = people_action(app, action)) return std::move(*task);
  switch (action.tag) {
    case ActionTag::batch: {
      auto* list = payload<chat::ActionList>(action);
      if (!list) return {};
      std::vector<Task> tasks;
      tasks.reserve(list->size());
      for (chat::ChatAction& each : *list) tasks.push_back(perform_action(app, std::move(each)));
      return Task::batch(std::move(tasks));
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
      auto* text = payload<std::string>(action);
      return tk::clipboard::write(text ? std::move(*text) : std::string());
    }

    case ActionTag::sign_out: return log_out(app);

    case ActionTag::typing:
      return with<chat::Id>(action, [&](const chat::Id& channel) { return typing_task(app.api, channel); });
    case ActionTag::save_settings:
    case ActionTag::save_settings_and_graphics:
      return with<chat::SettingsBox>(action, [&](const chat::SettingsBox& box) -> Task {
        if (!box.settings) return {};
        app.settings = *box.settings;
        return settings_save_task(app.settings);
      });
    case ActionTag::save_profile_style:
      return with<std::optional<std::string>>(
          action, [&](std::optional<std::string>& style) { return profile_style_task(app.api, std::move(style)); });
    case ActionTag::gif_ping:
      return with<std::string>(action, [](std::string& address) { return gif_analytics_task(std::move(address)); });

    default: return {};
  }
}

}  // namespace tegul::app
