/*
 * Turns actions on servers, roles, server pictures and the user's profile on one server into
 * tasks. server_admin_action switches on the tag; cases that need nothing but an id go through
 * by_id, and cropped pictures go through with_crop, which checks the payload before its parts are
 * dereferenced. A picture takes two actions: one picks the file, a later one brings the image back
 * with its chosen square. Tags without a case give an empty task.
 */
#include <optional>
#include <string>
#include <utility>

#include "app/action_families.hpp"
#include "tasks/invitations.hpp"
#include "tasks/personal.hpp"
#include "tasks/pictures.hpp"
#include "tasks/banners.hpp"
#include "tasks/server_profiles.hpp"
#include "tasks/servers.hpp"

namespace tegul::app {

namespace {

using chat::ActionTag;

// A picture from the crop editor with its chosen square and its owner.
template <class F>
ActionTask with_crop(chat::ChatAction& action, bool needs_owner, F make) {
  // The payload is taken by mutable reference so that make can move the image out of it.
  return with_action_payload<chat::CroppedImage>(action, [&](chat::CroppedImage& c) -> ActionTask {
    // After this check make may dereference the rectangle, and the owner too when needs_owner is
    // true. A payload lacking a needed part gives an empty task, and make is not called.
    if (!c.image || !c.rect || (needs_owner && !c.owner)) return {};
    return make(c);
  });
}

}  // namespace

ActionTask server_admin_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  // Serves task functions callable with the API client and one id, so they can be named directly
  // in the cases below. The payload must be a chat::Id.
  const auto by_id = [&](auto make) {
    return with_action_payload<chat::Id>(action, [&](const chat::Id& id) { return make(api, id); });
  };
  switch (action.tag) {
    case ActionTag::create_server:
      return with_action_payload<chat::CreateServer>(action, [&](chat::CreateServer& c) {
        // The chosen template is turned into its list of channels here, so the task receives the
        // channels and not the choice.
        return tasks::create_server_task(api, std::move(c.name), tasks::template_channels(c.template_choice),
                                         std::move(c.icon_jpeg));
      });
    case ActionTag::join_server:
      return with_action_payload<std::string>(action, [&](std::string& code) { return tasks::join_by_invite_task(api, std::move(code)); });
    case ActionTag::mark_server_read: return by_id(tasks::mark_server_read_task);
    case ActionTag::leave_server: return by_id(tasks::leave_server_task);
    case ActionTag::remove_server_banner: return by_id(tasks::remove_server_banner_task);
    case ActionTag::update_role:
      return with_action_payload<chat::RoleUpdate>(action, [&](chat::RoleUpdate& u) {
        records::Role& r = u.role;
        // The role's fields are passed one by one from the payload, unchanged ones included. Name
        // and colour are moved, so u.role is no longer whole afterwards.
        return tasks::role_edit_task(api, u.server, r.id, r.permissions, std::move(r.name), r.hoist, std::move(r.color));
      });

    // Pictures: the dialog first, then the crop editor's square goes up.
    case ActionTag::pick_server_icon:
      // Here a missing payload is a valid request and not an error, unlike in the other picture
      // cases.
      if (const chat::Id* server = action_payload<chat::Id>(action)) return tasks::pick_server_icon_task(*server);
      return tasks::pick_server_icon_task(std::nullopt);  // the server being created
    case ActionTag::pick_server_banner:
      return with_action_payload<chat::Id>(action, [](const chat::Id& server) { return tasks::pick_server_image_task(server); });
    case ActionTag::pick_group_icon:
      return with_action_payload<chat::Id>(action, [](const chat::Id& group) { return tasks::pick_group_icon_task(group); });
    case ActionTag::pick_server_avatar:
      return with_action_payload<chat::Id>(action, [](const chat::Id& server) { return tasks::pick_server_avatar_task(server); });
    case ActionTag::use_new_server_icon:
      // No owner is asked for, because the server does not exist yet. The task only prepares the
      // picture and gets no API client; create_server later takes an icon of its own.
      return with_crop(action, false, [](chat::CroppedImage& c) {
        return tasks::prepare_server_icon_task(std::move(c.image), *c.rect);
      });
    case ActionTag::upload_server_icon:
      // Passing true is what allows *c.owner below; with false, a payload without an owner would
      // be dereferenced empty.
      return with_crop(action, true, [&](chat::CroppedImage& c) {
        return tasks::save_server_icon_task(api, *c.owner, std::move(c.image), *c.rect);
      });
    case ActionTag::upload_group_icon:
      return with_crop(action, true, [&](chat::CroppedImage& c) {
        return tasks::upload_group_icon_task(api, *c.owner, std::move(c.image), *c.rect);
      });
    case ActionTag::upload_server_avatar:
      return with_crop(action, true, [&](chat::CroppedImage& c) {
        return tasks::upload_server_avatar_task(api, *c.owner, std::move(c.image), *c.rect);
      });

    // The own profile on one server.
    case ActionTag::load_own_server_profile: return by_id(tasks::load_own_server_profile_task);
    case ActionTag::remove_server_avatar: return by_id(tasks::remove_server_avatar_task);
    case ActionTag::reset_server_profile: return by_id(tasks::reset_server_profile_task);
    case ActionTag::save_own_server_profile:
      return with_action_payload<chat::ServerProfileSave>(action, [&](chat::ServerProfileSave& s) {
        return tasks::save_own_server_profile_task(api, s.server, std::move(s.display_name), std::move(s.bio));
      });
    default: return {};
  }
}

}  // namespace tegul::app
