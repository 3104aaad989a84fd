/*
 * Turns actions on the user's own profile, friends, invitations and account into tasks.
 * profile_action and account_action each switch on the tag, unpack the matching payload and pass
 * its fields to a task function together with the App's API client. Where the screen sends a
 * choice as a small number, a helper above them looks it up in a table after a bounds check.
 * Blocking is the one case that also looks at the chat screen and the running call. Tags without a
 * case in a switch give an empty task.
 */
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/action_families.hpp"
#include "app/call_actions.hpp"
#include "app/desktop_services.hpp"
#include "app/session.hpp"
#include "net/api/bodies.hpp"
#include "net/payloads/bodies.hpp"
#include "platform/desktop/dialogs.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/state.hpp"
#include "tasks/account.hpp"
#include "tasks/banners.hpp"
#include "tasks/friends.hpp"
#include "tasks/invitations.hpp"
#include "tasks/loading.hpp"
#include "tasks/personal.hpp"
#include "tasks/pictures.hpp"
#include "tasks/safety.hpp"

namespace tegul::app {

namespace {

using chat::ActionTag;

// Pairs the picked file with the MIME type worked out from its bytes. Without a file the type is
// asked for an empty byte list, so the null holder is not dereferenced.
tasks::PictureFile picture_file(const chat::PickedProfileImage& picked) {
  return {picked.file, picture_mime_type(picked.file ? *picked.file : std::vector<std::uint8_t>{})};
}

// Target type 1 means a server, and every other value is treated as a channel.
ActionTask mute(const net::ApiClient& api, const chat::MuteRequest& m) {
  const auto target = m.target_type == 1 ? records::MuteTargetType::guild : records::MuteTargetType::channel;
  // Lifting a mute uses the same task with no request body; duration and hide_unread are not read
  // in that case.
  if (m.unmute) return tasks::mute_task(api, target, m.target_id, std::nullopt);
  static constexpr payloads::MuteDuration durations[] = {
      payloads::MuteDuration::one_hour, payloads::MuteDuration::eight_hours, payloads::MuteDuration::one_week,
      payloads::MuteDuration::forever};
  // The number indexes the table, so its order must match the choices on the screen: 1 gives eight
  // hours. Anything past the end, such as 4, becomes forever.
  const auto duration = m.duration < std::size(durations) ? durations[m.duration] : payloads::MuteDuration::forever;
  return tasks::mute_task(api, target, m.target_id, payloads::MuteRequest{duration, m.hide_unread});
}

ActionTask feedback(const net::ApiClient& api, chat::FeedbackRequest& f) {
  static constexpr records::FeedbackKind kinds[] = {records::FeedbackKind::idea, records::FeedbackKind::problem,
                                                    records::FeedbackKind::praise};
  // An unknown number falls back to idea, so the written text is still sent: 1 gives problem, 3 or
  // more gives idea.
  const auto kind = f.kind < std::size(kinds) ? kinds[f.kind] : records::FeedbackKind::idea;
  return tasks::feedback_task(api, kind, std::move(f.text), std::move(f.details), f.form);
}

ActionTask status(const net::ApiClient& api, std::uint8_t wanted) {
  // The chat screen's own status: online, away, do not disturb, invisible.
  static constexpr records::UserStatus statuses[] = {records::UserStatus::online, records::UserStatus::idle,
                                                     records::UserStatus::do_not_disturb,
                                                     records::UserStatus::invisible};
  // Unlike the other tables there is no fallback: 2 sets do not disturb, while 4 gives an empty
  // task and leaves the status as it is.
  if (wanted >= std::size(statuses)) return {};
  return tasks::set_status_task(api, statuses[wanted]);
}

// A report of a user or of one of their messages, blocking them too when asked.
ActionTask report(const net::ApiClient& api, chat::ReportRequest& r) {
  static constexpr net::ReportReason reasons[] = {net::ReportReason::spam, net::ReportReason::harassment,
                                                  net::ReportReason::inappropriate, net::ReportReason::other};
  net::ReportRequest body;
  body.user_id = r.user;
  // The table's last entry doubles as the fallback, so 3 and every higher number are reported as
  // other.
  body.reason = r.reason < std::size(reasons) ? reasons[r.reason] : net::ReportReason::other;
  body.details = std::move(r.details);
  // The message and its channel are filled in together, and only for a report of a message;
  // otherwise the body names the user alone.
  if (r.message) {
    body.message_id = r.message->message;
    body.channel_id = r.message->conversation;
  }
  return tasks::report_user_task(api, std::move(body), r.also_block, r.form);
}

// Blocking the person of the running call in the direct conversation with
// them leaves that call first.
ActionTask block(App& app, const chat::Id& user) {
  // Built up front because both ways out need it: alone when there is no chat screen or no call
  // with this user, otherwise in the batch after the leave command.
  ActionTask blocking = tasks::block_user_task(app.api, user);
  const chat::ChatState* chat = chat_screen(app);
  if (!chat || !chat::in_call_with_user(*chat, user)) return blocking;
  constexpr std::uint8_t leave_command = 1;
  // Leaving goes through the same function as other call commands, with neither of the command's
  // further fields in use.
  ActionTask leaving = run_call_command(app, chat::CallCommand{leave_command, std::nullopt, false});
  return ActionTask::batch({std::move(leaving), std::move(blocking)});
}

}  // namespace

ActionTask profile_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::set_mute:
      return with_action_payload<chat::MuteRequest>(action, [&](const chat::MuteRequest& m) { return mute(api, m); });
    case ActionTag::create_invite:
      return with_action_payload<chat::InviteCreate>(action, [&](const chat::InviteCreate& i) {
        // No expiry and no use limit are sent as absent.
        std::optional<std::uint32_t> age;
        // An age of 0 stays absent, while 3600 is sent as 3600. Only the age needs this step;
        // max_uses is passed on as it stands in the payload.
        if (i.max_age_seconds != 0) age = i.max_age_seconds;
        return tasks::create_invite_task(api, i.server, age, i.max_uses, i.request);
      });
    case ActionTag::send_direct_text:
      return with_action_payload<chat::DirectText>(action, [&](chat::DirectText& d) {
        return tasks::send_invite_to_friend_task(api, d.user, std::move(d.text));
      });
    case ActionTag::save_banner_color:
      return with_action_payload<std::string>(action, [&](std::string& color) {
        // An empty string means no colour and becomes an absent value. The string is moved only in
        // the other branch, after the test has read it.
        return tasks::banner_color_task(api, color.empty() ? std::nullopt : std::optional(std::move(color)));
      });
    case ActionTag::banner_to_color:
      return with_action_payload<std::string>(action, [&](std::string& color) {
        // Follows the same rule for an empty string as save_banner_color, but goes to a different
        // task.
        return tasks::set_banner_color_task(api, color.empty() ? std::nullopt : std::optional(std::move(color)));
      });
    case ActionTag::load_user_menu: return tasks::own_banner_load_task(api);
    case ActionTag::transfer_server:
      return with_action_payload<chat::ServerTransfer>(action, [&](chat::ServerTransfer& t) {
        // The password is moved out of the payload, so nothing may read it from the action
        // afterwards.
        return tasks::transfer_ownership_task(api, t.server, t.new_owner, std::move(t.password));
      });
    case ActionTag::load_server_invites:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& server) { return tasks::list_invites_task(api, server); });
    case ActionTag::revoke_invite:
      return with_action_payload<chat::ServerItem>(action, [&](chat::ServerItem& i) {
        return tasks::revoke_invite_task(api, i.server, std::move(i.name));
      });
    case ActionTag::send_feedback:
      return with_action_payload<chat::FeedbackRequest>(action, [&](chat::FeedbackRequest& f) { return feedback(api, f); });
    case ActionTag::pick_avatar: return tasks::pick_avatar_task();
    case ActionTag::pick_banner: return tasks::pick_banner_image_task();
    case ActionTag::remove_avatar: return tasks::remove_avatar_task(api);
    case ActionTag::remove_banner: return tasks::remove_banner_task(api);
    case ActionTag::upload_avatar:
      // The return type is spelled out because the empty braces below give the compiler nothing to
      // deduce it from.
      return with_action_payload<chat::CroppedImage>(action, [&](chat::CroppedImage& c) -> ActionTask {
        // Both parts are needed: the rectangle is dereferenced in the next statement, and without
        // a picture there is nothing to cut. A payload lacking either gives an empty task.
        if (!c.image || !c.rect) return {};
        return tasks::upload_avatar_task(api, std::move(c.image), *c.rect);
      });
    case ActionTag::upload_banner:
      return with_action_payload<chat::CroppedImage>(action, [&](chat::CroppedImage& c) -> ActionTask {
        // The same check as for the avatar, since the rectangle is dereferenced here too.
        if (!c.image || !c.rect) return {};
        return tasks::save_banner_crop_task(api, std::move(c.image), *c.rect);
      });
    case ActionTag::upload_animated_avatar:
      return with_action_payload<chat::PickedProfileImage>(action, [&](const chat::PickedProfileImage& p) -> ActionTask {
        // Only animated pictures take this way, where the file goes up with its MIME type and no
        // rectangle. A still picture gives an empty task; the cropped upload is the case for it.
        if (!p.animated()) return {};
        return tasks::upload_avatar_file_task(api, picture_file(p));
      });
    case ActionTag::upload_animated_banner:
      return with_action_payload<chat::PickedProfileImage>(action, [&](const chat::PickedProfileImage& p) -> ActionTask {
        // Still banners are left to upload_banner, which needs a crop rectangle.
        if (!p.animated()) return {};
        return tasks::upload_banner_file_task(api, picture_file(p));
      });
    case ActionTag::set_status:
      // The range check is in status, so the raw number is passed on unchanged.
      return with_action_payload<std::uint8_t>(action, [&](std::uint8_t wanted) { return status(api, wanted); });
    case ActionTag::set_read_receipts:
      return with_action_payload<bool>(action, [&](bool on) { return tasks::set_read_receipts_task(api, on); });
    case ActionTag::send_friend_request:
      return with_action_payload<std::string>(action, [&](std::string& name) {
        return tasks::send_friend_request_task(api, std::move(name));
      });
    // The rows of friend requests: accept, or decline (which also ends a friendship).
    case ActionTag::row_first:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& user) { return tasks::accept_friend_request_task(api, user); });
    case ActionTag::row_second:
      // Removes the relationship with this user, whatever state it is in, which is why declining
      // and unfriending share one case.
      return with_action_payload<chat::Id>(action, [&](const chat::Id& user) { return tasks::remove_relationship_task(api, user); });
    case ActionTag::save_own_profile:
      return with_action_payload<chat::ProfileUpdate>(action, [&](chat::ProfileUpdate& p) {
        // All three texts are handed over on every save, so the payload has to hold the fields the
        // user left alone as well as the edited ones.
        return tasks::update_profile_task(api, std::move(p.display_name), std::move(p.status_text), std::move(p.bio));
      });
    // The user card's second button: a message to that person.
    case ActionTag::second_user_action:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& user) { return tasks::open_dm_task(api, user); });
    default: return {};
  }
}

// A second switch of the same shape for sessions, password, privacy, reports and blocking. A tag
// handled by profile_action falls to the default here and gives an empty task.
ActionTask account_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::load_sessions: return tasks::load_sessions_task(api);
    case ActionTag::end_session:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& session) { return tasks::revoke_session_task(api, session); });
    case ActionTag::change_password:
      return with_action_payload<chat::PasswordChange>(action, [&](chat::PasswordChange& p) {
        return tasks::change_password_task(api, std::move(p.current), std::move(p.next));
      });
    // The dialog service goes along with the API client because the task works with the desktop's
    // file dialogs as well as the server.
    case ActionTag::export_data: return tasks::export_data_task(api, desktop_services().dialogs);
    case ActionTag::delete_account:
      return with_action_payload<std::string>(action, [&](std::string& password) {
        return tasks::delete_account_task(api, std::move(password));
      });
    case ActionTag::set_friends_only_dms:
      return with_action_payload<bool>(action, [&](bool on) { return tasks::set_friends_only_dms_task(api, on); });
    case ActionTag::send_report:
      return with_action_payload<chat::ReportRequest>(action, [&](chat::ReportRequest& r) { return report(api, r); });
    case ActionTag::block:
      // Passes the whole App instead of the API client, since block has to look at the chat screen
      // and may have to command the running call.
      return with_action_payload<chat::Id>(action, [&](const chat::Id& user) { return block(app, user); });
    case ActionTag::unblock:
      return with_action_payload<chat::Id>(action, [&](const chat::Id& user) { return tasks::unblock_user_task(api, user); });
    default: return {};
  }
}

}  // namespace tegul::app
