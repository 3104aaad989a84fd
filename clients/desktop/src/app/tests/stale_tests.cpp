// A result that carries a chat generation is dropped once the generation has
// moved on (a sign-out, a new sign-in, a reconnect), whatever its kind.
#include <functional>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
#include "tasks/account.hpp"
#include "tasks/conversation.hpp"
#include "tasks/fetches.hpp"
#include "tasks/handoff.hpp"
#include "tasks/invitations.hpp"
#include "tasks/safety.hpp"
#include "tasks/servers.hpp"
#include "tasks/loading.hpp"
#include "tasks/members.hpp"
#include "tasks/pictures.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using net::ServiceError;
using K = AppMessageKind;

// Gives a kind the session-expired error inside the ServiceResult<T> it would have carried. T and
// the kind are independent arguments, so nothing at compile time checks that they belong together:
// a new row has to name the payload type that the kind's receiver unpacks.
template <class T>
AppMessage expired(K kind) {
  return with_payload(kind, ServiceResult<T>(tl::unexpected(ServiceError::session_expired())));
}

// One row of the table. The message comes from a function rather than being stored, because the
// test needs it twice, once boxed with an old generation and once with the current one.
struct Case {
  const char* name;
  std::function<AppMessage()> make;
};

// Every result kind of the chat screen's tasks, each as a result that shows
// when it is applied: an expired session (which signs out) or a notice.
std::vector<Case> results() {
  // Captured by value in the rows below, since the functions are called after this one has
  // returned.
  const ServiceError gone = ServiceError::session_expired();
  return {
      {"guilds_loaded", [] { return expired<std::vector<records::Guild>>(K::guilds_loaded); }},
      {"channels_loaded", [=] { return with_payload(K::channels_loaded, tasks::ChannelsLoaded{id(50), tl::unexpected(gone)}); }},
      {"channels_reordered", [=] { return with_payload(K::channels_reordered, tasks::ChannelsLoaded{id(50), tl::unexpected(gone)}); }},
      {"messages_loaded", [=] { return with_payload(K::messages_loaded, tasks::MessagesLoaded{id(10), tl::unexpected(gone)}); }},
      {"older_loaded", [=] { return with_payload(K::older_loaded, tasks::OlderLoaded{tl::unexpected(gone), id(10), 5}); }},
      {"send_finished", [=] { return with_payload(K::send_finished, tasks::SendFinished{tl::unexpected(gone), {}, 1}); }},
      {"guild_created", [=] { return with_payload(K::guild_created, tasks::GuildCreated{tl::unexpected(gone)}); }},
      {"guild_joined", [=] { return with_payload(K::guild_joined, tasks::GuildJoined(tl::unexpected(gone))); }},
      {"members_loaded", [=] { return with_payload(K::members_loaded, tasks::MembersLoaded{id(50), tl::unexpected(gone)}); }},
      {"dm_opened", [] { return expired<records::Channel>(K::dm_opened); }},
      {"message_edited", [] { return expired<records::Message>(K::message_edited); }},
      {"action_done", [] { return with_payload(K::action_done, tasks::Done(tl::unexpected(ServiceError::session_expired()))); }},
      {"guild_renamed", [] { return expired<records::Guild>(K::guild_renamed); }},
      {"pins_loaded", [=] { return with_payload(K::pins_loaded, tasks::MessagesLoaded{id(10), tl::unexpected(gone)}); }},
      {"member_profile_loaded", [] { return expired<records::MemberProfile>(K::member_profile_loaded); }},
      {"roles_loaded", [=] { return with_payload(K::roles_loaded, tasks::RolesLoaded{id(50), tl::unexpected(gone)}); }},
      {"permissions_loaded", [] { return with_payload(K::permissions_loaded, tasks::PermissionsLoaded{id(50), 0xffu}); }},
      {"self_loaded", [] { return expired<records::SelfProfile>(K::self_loaded); }},
      {"relationships_loaded", [] { return expired<std::vector<records::Relationship>>(K::relationships_loaded); }},
      {"blocks_loaded", [] { return expired<std::vector<records::UserProfile>>(K::blocks_loaded); }},
      {"report_sent", [] { return with_payload(K::report_sent, tasks::ReportSent{tl::unexpected(std::string("falhou")), {}}); }},
      {"sessions_loaded", [] { return expired<std::vector<records::SessionInfo>>(K::sessions_loaded); }},
      {"password_changed", [] { return with_payload(K::password_changed, tasks::PasswordChanged(tl::unexpected(std::string("falhou")))); }},
      {"account_deleted", [] { return with_payload(K::account_deleted, tasks::AccountDeleted()); }},
      {"group_created", [] { return expired<records::Channel>(K::group_created); }},
      {"friend_requested", [] { return expired<records::Relationship>(K::friend_requested); }},
      {"invite_preview_loaded", [] { return with_payload(K::invite_preview_loaded, tasks::InvitePreviewLoaded{"ABCD2345", tl::unexpected(std::string("x"))}); }},
      {"attachment_opened", [] { return with_payload(K::attachment_opened, tasks::AttachmentOpened("Não consegui abrir o arquivo.")); }},
      {"export_finished", [] { return with_payload(K::export_finished, tasks::ExportFinished(tl::unexpected(std::string("falhou")))); }},
      {"unread_loaded", [] { return expired<std::vector<records::UnreadChannel>>(K::unread_loaded); }},
      {"read_marked", [] { return expired<records::UnreadChannel>(K::read_marked); }},
      {"receipts_loaded", [] { return expired<std::vector<records::ReadReceipt>>(K::receipts_loaded); }},
      {"voice_loaded", [] { return expired<records::VoiceSnapshot>(K::voice_loaded); }},
      {"files_picked", [] { return with_payload(K::files_picked, tasks::Made<std::vector<chat::StagedFile>>(tl::unexpected(std::string("falhou")))); }},
      {"avatar_picked", [] { return with_payload(K::avatar_picked, tasks::ProfilePicturePicked(tl::unexpected(std::string("falhou")))); }},
      {"profile_banner_picked", [] { return with_payload(K::profile_banner_picked, tasks::ProfilePicturePicked(tl::unexpected(std::string("falhou")))); }},
      {"guild_icon_saved", [] { return with_payload(K::guild_icon_saved, tasks::Made<records::Guild>(tl::unexpected(std::string("falhou")))); }},
      {"avatar_loaded", [] { return with_payload(K::avatar_loaded, tasks::AvatarLoaded{tl::unexpected(std::string("x")), "/a.png", {}}); }},
      {"attachment_image_loaded", [] { return with_payload(K::attachment_image_loaded, tasks::AttachmentImageLoaded{tl::unexpected(std::string("x")), id(30)}); }},
      {"invite_art_loaded", [] {
         // A success, unlike most rows: the trace sees it as the join dialog's icon. The code is
         // the one fresh_chat leaves pending in that dialog.
         return with_payload(K::invite_art_loaded, tasks::InviteArtLoaded{tasks::PreparedImage{themes::make_image_handle(1, 1, {0, 0, 0, 0}), 1, 1}, "ABCD2345", false});
       }},
      {"guild_icon_loaded", [] {
         // Also a success. The address and the id are those of the server that fresh_chat adds,
         // and the trace looks for the picture under server_icon_images.
         return with_payload(K::guild_icon_loaded, tasks::GuildIconLoaded{tasks::PreparedImage{themes::make_image_handle(1, 1, {0, 0, 0, 0}), 1, 1}, "/icone.png", id(50)});
       }},
      {"retry_due", [] { return AppMessage{K::retry_due, std::uint64_t{1}}; }},
      {"chat", [] { return chat_message(chat::ChatMessage{chat::MessageTag::toggle_status_menu, {}}); }},
  };
}

// Pairs a prepared chat with a summary of it. fresh_chat leaves a state whose trace is empty, and
// each result in the table must make that trace non-empty once applied. A new kind of result
// therefore needs its row, whatever it acts on in fresh_chat, and a mark in trace if it leaves
// neither a notice nor a sign-out.
class Stale : public AppTest {
 protected:
  // A signed-in chat screen with something each result would change.
  void fresh_chat() {
    // Signing in again for each case clears what the one before left behind, which may be a notice
    // or no chat screen at all.
    sign_in(1);
    // The same code as in the invite_preview_loaded and invite_art_loaded rows, so that both
    // results are about the invitation the dialog is waiting for.
    chat().join_dialog.emplace().pending_code = "ABCD2345";
    chat().report_dialog.emplace();
    chat().outbox.entries.emplace_back();
    // retry_due carries 1 as well, so it finds this entry. The entry starts in WaitingRetry, and
    // the trace counts leaving that state as the change.
    chat().outbox.entries.back().local_id = 1;
    chat().outbox.entries.back().state = chat::OutboxState::WaitingRetry;
    records::Guild server;
    server.id = id(50);
    server.icon_url = "/icone.png";
    chat().servers.push_back(server);
    // Message 7 of conversation 10, with attachment 30: the id that the attachment_image_loaded
    // row names.
    records::Message with_file = message(id(10), 7, user(2));
    with_file.attachments.emplace_back().id = id(30);
    chat().messages[id(10)][7] = with_file;
  }
  // What an applied result leaves behind.
  std::string trace() {
    // Asked first, because the lines below read the chat state and need a chat screen. An applied
    // expired session ends here.
    if (!chat_screen(app)) return "signed out";
    // The notice's text opens the trace and the marks follow it. A result that only brings
    // permissions for server 50 gives "|permissions", and a chat that nothing has touched gives an
    // empty string.
    std::string t = chat().notice.value_or("");
    if (chat().server_permissions.contains(id(50))) t += "|permissions";
    // The other way round from its neighbours: fresh_chat opens this dialog, so its absence is the
    // change.
    if (!chat().report_dialog) t += "|report";
    if (chat().account_dialogs.password_error) t += "|password";
    // Reads the join dialog without asking whether it is open, as the next line does with the
    // first outbox entry. Both come from fresh_chat, so trace fits only a chat prepared by it.
    if (chat().join_dialog->preview_error) t += "|preview";
    if (chat().outbox.entries.front().state != chat::OutboxState::WaitingRetry) t += "|retry";
    if (chat().status_menu_open) t += "|chat";
    if (!chat().avatar_failures.empty()) t += "|avatar";
    if (!chat().attachment_media.failed.empty()) t += "|preview";
    if (!chat().server_icon_images.empty()) t += "|icon";
    if (chat().join_dialog->art.icon) t += "|art";
    return t;
  }
};

// Runs each row twice on the same chat: first boxed one generation back, which must leave no
// trace, then boxed with the current one, which must leave some.
TEST_F(Stale, AResultOfAnOlderChatGenerationChangesNothing) {
  for (const Case& c : results()) {
    fresh_chat();
    // The generation is read after fresh_chat, since a sign-in moves it. With 4 as the current
    // one, this box carries 3 and is dropped, and the next carries 4 and is applied.
    deliver(boxed(c.make(), app.chat_generation - 1));
    EXPECT_EQ(trace(), "") << c.name;
    // The same result of the current generation applies.
    deliver(boxed(c.make(), app.chat_generation));
    // Keeps the first half honest: a result that never showed anything would pass the check for an
    // empty trace without having been dropped.
    EXPECT_NE(trace(), "") << c.name;
  }
}

// The box is current when the batch is made and old when the batch is delivered. Its payload is an
// expired session, which would sign the user out if the box were judged by the moment it was
// packed.
TEST_F(Stale, ABoxInsideABatchIsJudgedWhenItIsDispatched) {
  fresh_chat();
  std::vector<AppMessage> batch;
  // Stamped with the generation of this moment: if that is 4, the box keeps 4 while the
  // application goes on to 5 on the next line.
  batch.push_back(boxed(with_payload(K::action_done, tasks::Done(tl::unexpected(ServiceError::session_expired()))), app.chat_generation));
  ++app.chat_generation;  // a reconnect between the batch's making and its dispatch
  deliver(with_payload(K::batch, std::move(batch)));
  // Still on the chat screen, so the expired session inside was dropped and did not sign out.
  EXPECT_NE(chat_screen(app), nullptr);
}

}  // namespace
}  // namespace tegul::app
