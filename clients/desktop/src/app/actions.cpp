/*
 * Turns one chat action into the task that carries it out. perform_action switches on the tag:
 * small widget, clipboard, window and settings actions are answered in place, and larger groups go
 * by reference to a family function, which unpacks the payload and hands its fields to a task. The
 * settings and the gateway counter in App change while the task is being built, not when it runs.
 * An empty Task means there is nothing more to run. The family switches here end in a default,
 * which hides a forgotten case from the compiler, so a grouped tag needs its case in both places.
 */
#include "app/actions.hpp"

#include <string>
#include <utility>
#include <vector>

#include "app/action_families.hpp"
#include "app/core_tasks.hpp"
#include "app/exits.hpp"
#include "app/session.hpp"
#include "app/video_player.hpp"
#include "app/window_tasks.hpp"
#include "app/forward.hpp"
#include "screens/chat/views/feed/rows.hpp"
#include "screens/chat/views/rail/rail.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "net/api/client.hpp"
#include "tasks/art.hpp"
#include "tasks/banners.hpp"
#include "tasks/conversation.hpp"
#include "tasks/friends.hpp"
#include "tasks/gifs.hpp"
#include "tasks/invitations.hpp"
#include "tasks/messages.hpp"
#include "tasks/personal.hpp"
#include "tasks/safety.hpp"
#include "tasks/server_profiles.hpp"
#include "tasks/user_names.hpp"
#include "tasks/editing.hpp"
#include "theme/package.hpp"
#include "tasks/loading.hpp"
#include "tasks/logout.hpp"
#include "tasks/members.hpp"

// Every chat action has its case in the dispatcher: a new tag without one
// does not build.
#pragma GCC diagnostic error "-Wswitch"

namespace tegul::app {

namespace {

using chat::ActionTag;
using Task = tk::Task<AppMessage>;

Task focus(std::string id) { return tk::widget::focus(std::move(id)); }

// The user's own sign-out: the service ends the session with the tokens
// copied now, while the local session ends at once.
Task log_out(App& app) {
  // The tokens are shared state, so they are copied under their lock. The inner scope releases it
  // again before the tasks are built, so sign_out below runs without this function holding the
  // lock.
  std::optional<std::string> access;
  std::optional<std::string> refresh;
  {
    std::lock_guard guard(app.api.tokens->lock);
    access = app.api.tokens->state.access_token;
    refresh = app.api.tokens->state.refresh_token;
  }
  // Without an access token no logout request is made: an empty task takes its place in the batch
  // and the local sign-out still goes ahead. The refresh token is passed on as an optional,
  // whether it is present or not.
  Task service = access ? tasks::logout_task(app.api, std::move(*access), std::move(refresh)) : Task{};
  // The copies above must be taken before this call, so that the request does not depend on what
  // the local sign-out leaves in the shared tokens.
  Task local = sign_out(app, std::nullopt);
  return Task::batch({std::move(service), std::move(local)});
}

// The custom emoji and sticker request of the art manager and the picker.
Task art_task(const net::ApiClient& api, chat::ArtRequest& r) {
  using Kind = chat::ArtRequest::Kind;
  // The payload holds the kind as a value of its own type, and the cast checks nothing, so its
  // numbers have to agree with those of tasks::ArtKind.
  const auto kind = static_cast<tasks::ArtKind>(r.art_kind);
  switch (r.kind) {
    case Kind::load_own: return tasks::load_my_art_task(api);
    case Kind::upload: {
      // The ids in the request are optional because one struct serves all the kinds. Each case
      // tests the ones it dereferences and answers with an empty task when one is absent.
      if (!r.server) return {};
      // The type is read from the bytes, so this has to come before the next line moves them out
      // of the request. Afterwards there would be nothing reliable left to sniff.
      std::string mime = picture_mime_type(r.file);
      // The picture is moved into one shared, constant buffer. Copies of the pointer then share
      // the same bytes instead of duplicating the whole file, and none of the holders can change
      // them through it.
      auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(r.file));
      return tasks::upload_art_task(api, kind, *r.server, std::move(r.name), std::move(r.description),
                                    tasks::ArtUpload{std::move(bytes), std::move(mime)});
    }
    case Kind::edit:
      // An edit names its target by server and art id together, so either one missing ends it
      // here. The new name and description are moved out of the request.
      if (!r.server || !r.art) return {};
      return tasks::edit_art_task(api, kind, *r.server, *r.art, std::move(r.name), std::move(r.description));
    case Kind::remove:
      if (!r.server || !r.art) return {};
      return tasks::delete_art_task(api, kind, *r.server, *r.art);
    case Kind::send_sticker:
      // A sticker is addressed to a channel, so this case needs the channel and the art id but no
      // server. The reply target is handed over untested, since a sticker can be sent without one.
      if (!r.channel || !r.art) return {};
      return tasks::send_sticker_task(api, *r.channel, *r.art, r.reply_to);
    // The picker takes the request's own kind value, not the converted one used by the upload,
    // edit and delete requests.
    case Kind::pick_file: return pick_art_file_task(r.art_kind);
  }
  // Each named kind returns above, so this is reached only by a value outside the enumeration.
  return {};
}

// Server, channel and message requests.
Task server_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::load_server:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& server) {
        // Loading a server asks for its channels and its permissions together. The
        // fetch_permissions case below repeats only the second request, for when the channels need
        // not be loaded again.
        return Task::batch({tasks::load_server_channels_task(api, server), tasks::load_permissions_task(api, server)});
      });
    case ActionTag::fetch_permissions:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& server) { return tasks::load_permissions_task(api, server); });
    case ActionTag::load_unread: return tasks::load_unread_task(api);
    case ActionTag::load_read_receipts: return tasks::load_read_receipts_task(api);
    case ActionTag::mark_read:
      return with_action_payload<chat::MarkRead>(action, [&](const chat::MarkRead& m) {
        return tasks::mark_read_task(api, m.publish, m.conversation, m.message);
      });
    case ActionTag::fetch_newest:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& c) { return tasks::load_latest_messages_task(api, c); });
    case ActionTag::load_older:
      return with_action_payload<chat::MessageRef>(action, [&](const chat::MessageRef& r) {
        // The message passed here is the boundary of the page, so the caller gives the oldest one
        // it already has. fetch_around below uses the same request with a shifted boundary.
        return tasks::older_messages_task(api, r.conversation, r.message);
      });
    case ActionTag::fetch_around:
      // The page that ends with the message asked for.
      return with_action_payload<chat::MessageRef>(action, [&](const chat::MessageRef& r) {
        // The request stops short of the id it is given, so the next id is passed to include the
        // target. For message 500 the boundary is 501, and 500 itself closes the page; passing 500
        // would leave it out.
        return tasks::older_messages_task(api, r.conversation, r.message + 1);
      });
    case ActionTag::fetch_pins:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& c) { return tasks::load_pins_task(api, c); });
    case ActionTag::open_direct:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& user) { return tasks::open_dm_task(api, user); });
    case ActionTag::delete_server:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& server) { return tasks::delete_server_task(api, server); });
    case ActionTag::remove_member:
      // ServerItem is shared by several actions, and the meaning of item follows the tag: the
      // member here, the role for delete_role, the channel for rename_channel and delete_channel.
      // Its name is read only by the actions that create or rename something.
      return with_action_payload<chat::ServerItem>(action, [&](const chat::ServerItem& i) {
        return tasks::kick_member_task(api, i.server, i.item);
      });
    case ActionTag::delete_role:
      return with_action_payload<chat::ServerItem>(action, [&](const chat::ServerItem& i) {
        return tasks::delete_role_task(api, i.server, i.item);
      });
    case ActionTag::create_channel:
      // The payload is taken by non-const reference so that the name can be moved into the task.
      // The channel kind is converted by an unchecked cast, so its numbers must agree with
      // records::ChannelType.
      return with_action_payload<chat::CreateChannel>(action, [&](chat::CreateChannel& c) {
        return tasks::create_channel_task(api, c.server, std::move(c.name), static_cast<records::ChannelType>(c.kind),
                                          c.parent);
      });
    case ActionTag::rename_channel:
      return with_action_payload<chat::ServerItem>(action, [&](chat::ServerItem& i) {
        return tasks::rename_channel_task(api, i.server, i.item, std::move(i.name));
      });
    case ActionTag::delete_channel:
      return with_action_payload<chat::ServerItem>(action, [&](const chat::ServerItem& i) {
        return tasks::delete_channel_task(api, i.server, i.item);
      });
    case ActionTag::reorder_channels:
      return with_action_payload<chat::ReorderChannels>(action, [&](const chat::ReorderChannels& r) {
        // The screen's entries are copied into the type the request takes, in the same sequence.
        // The position in the vector carries the order, and each entry keeps its parent, so one
        // request can describe both a new order and a move to another parent.
        std::vector<tasks::ChannelPlace> order;
        order.reserve(r.order.size());
        for (const chat::ChannelOrderEntry& e : r.order) order.push_back({e.id, e.parent});
        return tasks::reorder_channels_task(api, r.server, std::move(order));
      });
    case ActionTag::save_server_overview:
      return with_action_payload<chat::ServerOverview>(action, [&](chat::ServerOverview& o) {
        // Only the fields that are set are sent, each by its own request. With a name and a topic
        // but no topic channel, just the rename goes out; with nothing set, the batch is empty. As
        // the requests are separate, one can succeed while the other fails.
        std::vector<Task> saves;
        if (o.name) saves.push_back(tasks::rename_server_task(api, o.server, std::move(*o.name)));
        if (o.topic_channel && o.topic) {
          saves.push_back(tasks::channel_topic_task(api, o.server, *o.topic_channel, std::move(*o.topic)));
        }
        return Task::batch(std::move(saves));
      });
    default: return {};
  }
}

// Requests on single messages: reactions, pins, edits, deletions, forwards.
Task message_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::react:
      return with_action_payload<chat::ReactPayload>(action, [&](chat::ReactPayload& r) {
        // One task covers both directions: the add flag says whether the reaction is set or taken
        // back. The pin case below does the same with its pinned flag.
        return tasks::set_reaction_task(api, r.add, r.conversation, r.message, std::move(r.emoji));
      });
    case ActionTag::pin:
      return with_action_payload<chat::PinPayload>(action, [&](const chat::PinPayload& p) {
        return tasks::set_pin_task(api, p.pinned, p.conversation, p.message);
      });
    case ActionTag::edit_message:
      return with_action_payload<chat::EditPayload>(action, [&](chat::EditPayload& e) {
        return tasks::edit_message_task(api, e.conversation, e.message, std::move(e.text));
      });
    case ActionTag::delete_message:
      return with_action_payload<chat::MessageRef>(action, [&](const chat::MessageRef& r) {
        return tasks::delete_message_task(api, r.conversation, r.message);
      });
    case ActionTag::forward_message:
      return with_action_payload<chat::ForwardRequest>(action, [&](chat::ForwardRequest& f) {
        // The source conversation and message identify what is forwarded, and target says where it
        // goes. Only the comment is moved, as the ids are still plain values of the payload.
        return tasks::forward_message_task(api, f.source, f.message, f.target, std::move(f.comment));
      });
    default: return {};
  }
}

// The helpers' requests: invitation previews, user names and custom art.
Task helper_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::fetch_invite_preview:
      return with_action_payload<std::string>(action, [&](std::string& code) { return tasks::invite_preview_task(api, std::move(code)); });
    case ActionTag::check_username_later:
      // This task only waits and therefore gets no API client. The request itself belongs to
      // check_username, so the two tags keep the pause while typing apart from the question to the
      // service.
      return with_action_payload<std::string>(action, [](std::string& name) { return tasks::username_check_delay_task(std::move(name)); });
    case ActionTag::check_username:
      return with_action_payload<std::string>(action, [&](std::string& name) { return tasks::username_check_task(api, std::move(name)); });
    case ActionTag::change_username:
      return with_action_payload<chat::UsernameChange>(action, [&](chat::UsernameChange& c) {
        return tasks::username_change_task(api, std::move(c.username), std::move(c.password));
      });
    case ActionTag::art_request:
      // The request is passed as a mutable reference because art_task moves the file, the name and
      // the description out of it. It must not be read again after this call.
      return with_action_payload<chat::ArtRequest>(action, [&](chat::ArtRequest& r) { return art_task(api, r); });
    default: return {};
  }
}

// The loads that follow a READY, and the public profiles they lead to.
Task load_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    // The loads without a payload concern the signed-in user and need nothing but the client. Only
    // fetch_public_profile has to be told whose data to fetch.
    case ActionTag::load_self: return tasks::load_self_task(api);
    case ActionTag::load_relationships: return tasks::load_relationships_task(api);
    case ActionTag::load_blocks: return tasks::load_blocks_task(api);
    case ActionTag::load_gif_config: return tasks::gif_config_task(api);
    case ActionTag::load_profile_style: return tasks::load_profile_style_task(api);
    case ActionTag::fetch_public_profile:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& user) { return tasks::user_profile_task(api, user); });
    default: return {};
  }
}

// Member, role and group requests.
Task people_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::fetch_member_profile:
      return with_action_payload<chat::MemberRole>(action, [&](const chat::MemberRole& m) {
        return tasks::load_member_profile_task(api, m.server, m.user);
      });
    case ActionTag::fetch_roles:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& server) { return tasks::load_roles_task(api, server); });
    case ActionTag::toggle_member_role:
      // The return type is spelled out because one branch returns empty braces, from which a
      // lambda cannot deduce a type. The other lambdas here with an early empty return do the
      // same.
      return with_action_payload<chat::MemberRole>(action, [&](const chat::MemberRole& m) -> Task {
        // MemberRole also serves the profile and title actions, which do not read the role, so it
        // is optional and has to be tested before use. The add flag then chooses between giving
        // the role and taking it away.
        if (!m.role) return {};
        return tasks::set_member_role_task(api, m.server, m.user, *m.role, m.add);
      });
    case ActionTag::create_role:
      return with_action_payload<chat::ServerItem>(action, [&](chat::ServerItem& i) {
        // The input was emptied when the name left; a refusal puts it back,
        // so the owner corrects it instead of typing it again.
        return tasks::create_role_task(api, i.server, i.name).then([name = i.name](AppMessage done) {
          const auto* result = done.boxed_as<tasks::Done>();
          // A message that is not a Done, or a Done that reports success, passes through
          // unchanged. Only a refusal goes on to the next line.
          if (!result || *result) return Task::done(std::move(done));
          // A refusal yields two messages. If "Helpers" was refused, one puts "Helpers" back into
          // the input and the other is the original result, which still has to be delivered so
          // that the failure is handled as usual.
          return Task::batch({Task::done(tasks::chat_message({chat::MessageTag::role_name_input, name})), Task::done(std::move(done))});
        });
      });
    case ActionTag::set_member_title:
      return with_action_payload<chat::MemberRole>(action, [&](chat::MemberRole& m) {
        return tasks::set_member_title_task(api, m.server, m.user, std::move(m.name));
      });
    case ActionTag::create_group:
      return with_action_payload<chat::GroupRequest>(action, [&](chat::GroupRequest& g) {
        return tasks::create_group_task(api, std::move(g.name), std::move(g.users));
      });
    case ActionTag::add_to_group:
      return with_action_payload<chat::GroupRequest>(action, [&](chat::GroupRequest& g) -> Task {
        // GroupRequest also describes a group yet to be created, where no id is read, so the id is
        // optional and is tested before it is dereferenced.
        if (!g.group) return {};
        return tasks::add_group_members_task(api, *g.group, std::move(g.users));
      });
    case ActionTag::remove_from_group:
      return with_action_payload<chat::GroupRequest>(action, [&](const chat::GroupRequest& g) -> Task {
        // One request removes one recipient, the first in the list; with three users given, the
        // other two are not touched. The test for an empty list must stay, because front() on an
        // empty vector is undefined.
        if (!g.group || g.users.empty()) return {};
        return tasks::remove_group_recipient_task(api, *g.group, g.users.front(), g.silent);
      });
    case ActionTag::rename_group:
      return with_action_payload<chat::ServerItem>(action, [&](chat::ServerItem& i) {
        // The group's id travels in the server field here, as the payload type is the one used for
        // things inside a server. Its item field is not read.
        return tasks::rename_group_task(api, i.server, std::move(i.name));
      });
    default: return {};
  }
}

}  // namespace

// Names the type of a picture from its content instead of a file name. Bytes that match no known
// kind get the general binary type, so the caller always has a type to send and no failure to
// handle.
std::string picture_mime_type(const std::vector<std::uint8_t>& bytes) {
  // The sniffed kind is used directly as an index, so the order must follow the enumeration in the
  // theme package code. A kind with the value 2 gives "image/gif". A new kind there needs its
  // entry here, or the lookup runs past the end.
  static constexpr const char* types[] = {"image/png", "image/jpeg", "image/gif", "image/webp"};
  if (auto sniffed = theme::sniff_image_kind(bytes)) return types[static_cast<std::size_t>(*sniffed)];
  return "application/octet-stream";
}

// The action is taken by value, so this function owns the payload and the family functions may
// move parts out of it. The switch has no default, which is what lets the compiler report a tag
// without a case.
tk::Task<AppMessage> perform_action(App& app, chat::ChatAction action) {
  switch (action.tag) {
    case ActionTag::batch: {
      auto* list = action_payload<chat::ActionList>(action);
      if (!list) return {};
      std::vector<Task> tasks;
      tasks.reserve(list->size());
      // Each entry goes through the whole dispatcher, so a batch may contain further batches. The
      // entries are handled in list order, and so are the changes they make to App on the way: a
      // later entry already sees the settings stored by an earlier one.
      for (chat::ChatAction& each : *list) tasks.push_back(perform_action(app, std::move(each)));
      return Task::batch(std::move(tasks));
    }
    case ActionTag::nothing: return {};

    // Focus and scroll: widget operations on the ids the views give.
    case ActionTag::focus_composer: return focus("composer-input");
    case ActionTag::focus_caption: return focus("caption-input");
    // Offset zero is the end of the feed, where the newest messages are, so no height has to be
    // known to get there.
    case ActionTag::scroll_feed_to_end: return tk::widget::snap_to("feed", 0.0f, 0.0f);
    case ActionTag::reveal_message:
      return with_action_payload<chat::MessageRef>(action, [&](const chat::MessageRef& r) {
        // The row is found by the key that the feed derives from the message id, and is brought to
        // the middle. The second task takes the highlight off the same message, wrapped by
        // chat_scoped to tie it to the current chat.
        return Task::batch({tk::widget::scroll_to_row("feed", chat::views::feed_message_key(r.message), tk::Alignment::Center),
                            chat_scoped(app, clear_highlight_task(r.message))});
      });
    case ActionTag::focus_edit: return focus("edit-input");
    case ActionTag::focus_switcher: return focus("switcher-input");
    case ActionTag::reveal_switcher_row:
      return with_action_payload<std::uint8_t>(action, [](std::uint8_t row) {
        // The list and row ids come from the view's own helpers, not from literals here, so a
        // change to the way rows are named reaches this operation too.
        return tk::widget::scroll_into_view(chat::views::switcher_list_id, chat::views::switcher_row_id(row));
      });
    case ActionTag::reveal_server_tile:
      return with_action_payload<std::uint8_t>(action, [](std::uint8_t position) {
        return tk::widget::scroll_into_view(chat::views::server_rail_strip_id, chat::views::server_tile_id(position));
      });
    case ActionTag::focus_find: return focus("find-input");
    case ActionTag::focus_add_friend: return focus("friend-input");
    case ActionTag::focus_group_name: return focus("group-name-input");
    case ActionTag::focus_channel_name: return focus("channel-name-input");
    case ActionTag::focus_picker_search: return focus("palette-search");
    case ActionTag::focus_server_name: return focus("server-name-input");
    case ActionTag::focus_invite_code: return focus("invite-code-input");
    case ActionTag::focus_settings_search: return focus("settings-search");
    case ActionTag::focus_server_settings_search: return focus("server-settings-search");
    case ActionTag::focus_art_upload_name: return focus("art-upload-name");
    case ActionTag::focus_art_edit_name: return focus("art-edit-name");

    // Reconnecting the gateway now: a new generation restarts its stream
    // and leaves the answers of every chat task still running unread.
    case ActionTag::reconnect_now: ++app.gateway_attempt; return {};

    case ActionTag::copy_text: {
      auto* text = action_payload<std::string>(action);
      // Without a text in the payload an empty string is written, so the clipboard is still
      // replaced.
      return tk::clipboard::write(text ? std::move(*text) : std::string());
    }
    // Dragging and maximizing share one window handler, which tells them apart by its first
    // number: 0 here and 2 for toggle_maximize.
    case ActionTag::drag_window: return on_window_message(app, 0, 0);
    case ActionTag::toggle_maximize: return on_window_message(app, 2, 0);
    case ActionTag::sign_out: return log_out(app);
    case ActionTag::restart_program: return restart_program(app);

    case ActionTag::typing:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& channel) { return typing_task(app.api, channel); });
    case ActionTag::save_settings:
      return with_action_payload<chat::SettingsBox>(action, [&](const chat::SettingsBox& box) -> Task {
        if (!box.settings) return {};
        apply_display_settings(*box.settings);
        // A running call hears of changed voice and video settings at once.
        if (app.call && box.settings->audio != app.settings.audio) {
          (void)calls::call_command_send(*app.call, calls::command::ApplySettings{box.settings->audio});
        }
        app.settings = *box.settings;
        return settings_save_task(app.settings);
      });
    // A change that only a new process applies: written before the new copy
    // starts, so that it reads the new settings.
    case ActionTag::save_settings_and_graphics:
      return with_action_payload<chat::SettingsBox>(action, [&](const chat::SettingsBox& box) -> Task {
        if (!box.settings) return {};
        // The display values and a running call are left alone here, unlike in save_settings. The
        // new settings are stored and saved, and the next process picks them up as it starts.
        app.settings = *box.settings;
        Task save = settings_save_task(app.settings);
        return Task::batch({std::move(save), restart_program(app)});
      });
    case ActionTag::save_profile_style:
      // The payload is itself an optional, so an absent style is a valid value and differs from an
      // absent payload. It is handed on as it is.
      return with_action_payload<std::optional<std::string>>(
          action, [&](std::optional<std::string>& style) { return profile_style_task(app.api, std::move(style)); });
    case ActionTag::gif_ping:
      return with_action_payload<std::string>(action, [](std::string& address) { return gif_analytics_task(std::move(address)); });

    // From here on the tags are mostly just sorted into families. Moving a tag to another group
    // means moving its case as well: left behind, it would reach the default of the new family and
    // quietly do nothing.
    case ActionTag::load_server:
    case ActionTag::fetch_permissions:
    case ActionTag::load_unread:
    case ActionTag::load_read_receipts:
    case ActionTag::mark_read:
    case ActionTag::fetch_newest:
    case ActionTag::load_older:
    case ActionTag::fetch_around:
    case ActionTag::fetch_pins:
    case ActionTag::open_direct:
    case ActionTag::delete_server:
    case ActionTag::remove_member:
    case ActionTag::delete_role:
    case ActionTag::create_channel:
    case ActionTag::rename_channel:
    case ActionTag::delete_channel:
    case ActionTag::reorder_channels:
    case ActionTag::save_server_overview: return server_action(app, action);

    case ActionTag::fetch_member_profile:
    case ActionTag::fetch_roles:
    case ActionTag::toggle_member_role:
    case ActionTag::create_role:
    case ActionTag::set_member_title:
    case ActionTag::create_group:
    case ActionTag::add_to_group:
    case ActionTag::remove_from_group:
    case ActionTag::rename_group: return people_action(app, action);

    case ActionTag::react:
    case ActionTag::pin:
    case ActionTag::edit_message:
    case ActionTag::delete_message:
    case ActionTag::forward_message: return message_action(app, action);

    case ActionTag::fetch_invite_preview:
    case ActionTag::check_username_later:
    case ActionTag::check_username:
    case ActionTag::change_username:
    case ActionTag::art_request: return helper_action(app, action);

    case ActionTag::load_self:
    case ActionTag::load_relationships:
    case ActionTag::load_blocks:
    case ActionTag::load_gif_config:
    case ActionTag::load_profile_style:
    case ActionTag::fetch_public_profile: return load_action(app, action);

    case ActionTag::set_mute:
    case ActionTag::create_invite:
    case ActionTag::send_direct_text:
    case ActionTag::save_banner_color:
    case ActionTag::banner_to_color:
    case ActionTag::load_user_menu:
    case ActionTag::transfer_server:
    case ActionTag::load_server_invites:
    case ActionTag::revoke_invite:
    case ActionTag::send_feedback:
    case ActionTag::pick_avatar:
    case ActionTag::pick_banner:
    case ActionTag::remove_avatar:
    case ActionTag::remove_banner:
    case ActionTag::upload_avatar:
    case ActionTag::upload_banner:
    case ActionTag::upload_animated_avatar:
    case ActionTag::upload_animated_banner:
    case ActionTag::set_status:
    case ActionTag::set_read_receipts:
    case ActionTag::send_friend_request:
    case ActionTag::row_first:
    case ActionTag::row_second:
    case ActionTag::save_own_profile:
    case ActionTag::second_user_action: return profile_action(app, action);

    case ActionTag::load_sessions:
    case ActionTag::end_session:
    case ActionTag::change_password:
    case ActionTag::export_data:
    case ActionTag::delete_account:
    case ActionTag::set_friends_only_dms:
    case ActionTag::block:
    case ActionTag::unblock:
    case ActionTag::send_report: return account_action(app, action);

    case ActionTag::create_server:
    case ActionTag::join_server:
    case ActionTag::mark_server_read:
    case ActionTag::leave_server:
    case ActionTag::remove_server_banner:
    case ActionTag::update_role:
    case ActionTag::pick_server_icon:
    case ActionTag::pick_server_banner:
    case ActionTag::pick_group_icon:
    case ActionTag::pick_server_avatar:
    case ActionTag::use_new_server_icon:
    case ActionTag::upload_server_icon:
    case ActionTag::upload_group_icon:
    case ActionTag::upload_server_avatar:
    case ActionTag::load_own_server_profile:
    case ActionTag::remove_server_avatar:
    case ActionTag::reset_server_profile:
    case ActionTag::save_own_server_profile: return server_admin_action(app, action);

    case ActionTag::pick_attachments:
    case ActionTag::open_screen_clip:
    case ActionTag::paste_attachment:
    case ActionTag::check_dropped_files:
    case ActionTag::send_files:
    case ActionTag::open_url:
    case ActionTag::open_attachment:
    case ActionTag::save_attachment_copy:
    case ActionTag::load_viewer_media: return file_action(app, action);
    case ActionTag::play_video:
      return with_action_payload<chat::VideoStart>(action, [&](chat::VideoStart& v) { return play_video(app, std::move(v)); });
    case ActionTag::video_command:
      return with_action_payload<chat::VideoCommand>(action, [&](chat::VideoCommand& c) { return video_command(app, c); });

    // The cases for these tags are in desktop_action, whose default answers with an empty task, so
    // a tag added only to this list would build and have no effect.
    case ActionTag::set_autostart:
    case ActionTag::install_update:
    case ActionTag::show_notification:
    case ActionTag::set_full_screen:
    case ActionTag::list_devices:
    case ActionTag::run_look_task:
    case ActionTag::load_theme_catalogue:
    case ActionTag::theme_store:
    case ActionTag::gif_page:
    case ActionTag::save_voice_rules: return desktop_action(app, action);

    case ActionTag::install_plugin:
    case ActionTag::load_plugin_catalogue:
    case ActionTag::uninstall_plugin:
    case ActionTag::switch_plugin:
    case ActionTag::save_plugin_values:
    case ActionTag::run_plugin_action: return plugin_action(app, action);

    case ActionTag::call_command:
    case ActionTag::call_user: return call_action(app, action);
    // A message in a conversation this screen does not know yet: the
    // conversation itself arrives with its own gateway event.
    case ActionTag::fetch_conversation: return {};
  }
  // All the cases above return, so this line only serves a tag value outside the enumeration.
  return {};
}

}  // namespace tegul::app
