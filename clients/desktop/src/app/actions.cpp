#include "app/actions.hpp"

#include <string>
#include <utility>
#include <vector>

#include "app/core_tasks.hpp"
#include "app/session.hpp"
#include "net/api/client.hpp"
#include "tasks/art.hpp"
#include "tasks/conversation.hpp"
#include "tasks/friends.hpp"
#include "tasks/gifs.hpp"
#include "tasks/invitations.hpp"
#include "tasks/messages.hpp"
#include "tasks/personal.hpp"
#include "tasks/safety.hpp"
#include "tasks/server_profiles.hpp"
#include "tasks/user_names.hpp"
#include "theme/package.hpp"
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

// The custom emoji and sticker request of the art manager and the picker.
Task art_task(const net::ApiClient& api, chat::ArtRequest& r) {
  using Kind = chat::ArtRequest::Kind;
  const auto kind = static_cast<tasks::ArtKind>(r.art_kind);
  switch (r.kind) {
    case Kind::load_own: return tasks::load_my_art_task(api);
    case Kind::upload: {
      if (!r.server) return {};
      std::string mime = "application/octet-stream";
      if (auto sniffed = theme::sniff_image_kind(r.file)) {
        static constexpr const char* types[] = {"image/png", "image/jpeg", "image/gif", "image/webp"};
        mime = types[static_cast<std::size_t>(*sniffed)];
      }
      auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(r.file));
      return tasks::upload_art_task(api, kind, *r.server, std::move(r.name), std::move(r.description),
                                    tasks::ArtUpload{std::move(bytes), std::move(mime)});
    }
    case Kind::edit:
      if (!r.server || !r.art) return {};
      return tasks::edit_art_task(api, kind, *r.server, *r.art, std::move(r.name), std::move(r.description));
    case Kind::remove:
      if (!r.server || !r.art) return {};
      return tasks::delete_art_task(api, kind, *r.server, *r.art);
    case Kind::send_sticker:
      if (!r.channel || !r.art) return {};
      return tasks::send_sticker_task(api, *r.channel, *r.art, r.reply_to);
    case Kind::pick_file: return {};
  }
  return {};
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
    case ActionTag::save_server_overview:
      return with<chat::ServerOverview>(action, [&](chat::ServerOverview& o) {
        std::vector<Task> saves;
        if (o.name) saves.push_back(tasks::rename_server_task(api, o.server, std::move(*o.name)));
        if (o.topic_channel && o.topic) {
          saves.push_back(tasks::channel_topic_task(api, o.server, *o.topic_channel, std::move(*o.topic)));
        }
        return Task::batch(std::move(saves));
      });
    default: return std::nullopt;
  }
}

// Requests on single messages: reactions, pins, edits, deletions, forwards.
std::optional<Task> message_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::react:
      return with<chat::ReactPayload>(action, [&](chat::ReactPayload& r) {
        return tasks::set_reaction_task(api, r.add, r.conversation, r.message, std::move(r.emoji));
      });
    case ActionTag::pin:
      return with<chat::PinPayload>(action, [&](const chat::PinPayload& p) {
        return tasks::set_pin_task(api, p.pinned, p.conversation, p.message);
      });
    case ActionTag::edit_message:
      return with<chat::EditPayload>(action, [&](chat::EditPayload& e) {
        return tasks::edit_message_task(api, e.conversation, e.message, std::move(e.text));
      });
    case ActionTag::delete_message:
      return with<chat::MessageRef>(action, [&](const chat::MessageRef& r) {
        return tasks::delete_message_task(api, r.conversation, r.message);
      });
    case ActionTag::forward_message:
      return with<chat::ForwardRequest>(action, [&](chat::ForwardRequest& f) {
        return tasks::forward_message_task(api, f.source, f.message, f.target, std::move(f.comment));
      });
    default: return std::nullopt;
  }
}

// The helpers' requests: invitation previews, user names and custom art.
std::optional<Task> helper_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::fetch_invite_preview:
      return with<std::string>(action, [&](std::string& code) { return tasks::invite_preview_task(api, std::move(code)); });
    case ActionTag::check_username_later:
      return with<std::string>(action, [](std::string& name) { return tasks::username_check_delay_task(std::move(name)); });
    case ActionTag::check_username:
      return with<std::string>(action, [&](std::string& name) { return tasks::username_check_task(api, std::move(name)); });
    case ActionTag::change_username:
      return with<chat::UsernameChange>(action, [&](chat::UsernameChange& c) {
        return tasks::username_change_task(api, std::move(c.username), std::move(c.password));
      });
    case ActionTag::art_request:
      return with<chat::ArtRequest>(action, [&](chat::ArtRequest& r) { return art_task(api, r); });
    default: return std::nullopt;
  }
}

// The loads that follow a READY.
std::optional<Task> load_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::load_self: return tasks::load_self_task(api);
    case ActionTag::load_relationships: return tasks::load_relationships_task(api);
    case ActionTag::load_blocks: return tasks::load_blocks_task(api);
    case ActionTag::load_gif_config: return tasks::gif_config_task(api);
    case ActionTag::load_profile_style: return tasks::load_profile_style_task(api);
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
  if (auto task = message_action(app, action)) return std::move(*task);
  if (auto task = helper_action(app, action)) return std::move(*task);
  if (auto task = load_action(app, action)) return std::move(*task);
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
