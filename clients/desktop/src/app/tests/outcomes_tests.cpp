// Request results on the chat screen: where each error goes (the alert line,
// a dialog, nowhere, a sign-out), and what the values change.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "fake_picture_kit.hpp"
#include "screens/chat/state.hpp"
#include "tasks/account.hpp"
#include "tasks/calls.hpp"
#include "tasks/conversation.hpp"
#include "tasks/editing.hpp"
#include "tasks/invitations.hpp"
#include "tasks/loading.hpp"
#include "tasks/servers.hpp"
#include "tasks/viewer.hpp"
#include "tasks/voice.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using net::ServiceError;
using K = AppMessageKind;
namespace ev = records::event;

// Each test starts signed in, with a chat screen for chat() to read. An expired session or a
// deleted account takes that screen away, so steps that sign out come last in their tests.
class Outcomes : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    sign_in(1);
  }
};

TEST_F(Outcomes, ErrorsGoToTheAlertLineExceptWhereTheirRequestSaysOtherwise) {
  // The service result rule, and a success that replaces an error.
  deliver(with_payload(K::guild_renamed, tasks::GuildRenamed(tl::unexpected(ServiceError::server("Nome ruim.")))));
  EXPECT_EQ(chat().notice, "Nome ruim.");
  records::Guild renamed;
  renamed.id = id(50);
  deliver(with_payload(K::guild_renamed, tasks::GuildRenamed(renamed)));
  EXPECT_EQ(chat().notice, "Alterações salvas.");

  // Permissions ignore every error, an expired session included.
  chat().notice.reset();
  deliver(with_payload(K::permissions_loaded, tasks::PermissionsLoaded{id(50), tl::unexpected(ServiceError::session_expired())}));
  EXPECT_NE(chat_screen(app), nullptr);
  EXPECT_FALSE(chat().notice);
  // Only the low half of the byte is kept: 0xF7 & 0x0F is 7, so the upper F leaves no trace in the
  // stored permissions.
  deliver(with_payload(K::permissions_loaded, tasks::PermissionsLoaded{id(50), 0xF7u}));
  EXPECT_EQ(chat().server_permissions[id(50)], 7u) << "the low four bits";

  // A refused edit goes to the alert line and opens again with its text.
  chat().notice.reset();
  const Id conversation = id(60);
  chat().open_conversation = conversation;
  chat().messages[conversation][7] = records::Message{};
  // The refused answer carries just an error, so the text and message number checked below can
  // come only from this record of what was sent. The conversation is open and still holds message
  // 7, so there is something to edit again.
  chat().edit_sent = chat::EditPayload{conversation, 7, "corrigido"};
  deliver(with_payload(K::message_edited, ServiceResult<records::Message>(tl::unexpected(ServiceError::network("x")))));
  EXPECT_TRUE(chat().notice);
  ASSERT_TRUE(chat().editing);
  EXPECT_EQ(chat().editing->text, "corrigido");
  EXPECT_EQ(chat().editing->message, 7u);
  chat().notice.reset();

  // Recovered calls show no error; an expired session still signs out.
  deliver(with_payload(K::calls_recovered, tasks::CallsRecovered(tl::unexpected(ServiceError::network("x")))));
  EXPECT_FALSE(chat().notice);
  // The same message with another error: a network failure was silent above, while an expired
  // session removes the chat screen. It has to be the last step, since nothing on that screen can
  // be read afterwards.
  deliver(with_payload(K::calls_recovered, tasks::CallsRecovered(tl::unexpected(ServiceError::session_expired()))));
  EXPECT_EQ(chat_screen(app), nullptr);
}

TEST_F(Outcomes, JoiningErrorsGoToTheDialogThatAsked) {
  // Both dialogs wait at once, so the error has two possible takers. The join dialog comes first,
  // then the invitation dialog, and the alert line gets it when neither is open.
  chat().join_dialog.emplace().busy = true;
  chat().accept_invite.emplace().joining = true;
  deliver(with_payload(K::guild_joined, tasks::GuildJoined(tl::unexpected(ServiceError::server("Convite vencido.")))));
  EXPECT_EQ(chat().join_dialog->error, "Convite vencido.");
  EXPECT_FALSE(chat().join_dialog->busy);
  EXPECT_FALSE(chat().accept_invite->error) << "the join dialog took it";
  // Closing one dialog at a time and delivering the same error again moves it one step down that
  // order.
  chat().join_dialog.reset();
  deliver(with_payload(K::guild_joined, tasks::GuildJoined(tl::unexpected(ServiceError::server("Convite vencido.")))));
  EXPECT_EQ(chat().accept_invite->error, "Convite vencido.");
  chat().accept_invite.reset();
  deliver(with_payload(K::guild_joined, tasks::GuildJoined(tl::unexpected(ServiceError::server("Convite vencido.")))));
  EXPECT_EQ(chat().notice, "Convite vencido.");

  // A server made with a warning: listed, opened, and the warning shown.
  chat().join_dialog.emplace();
  records::Guild made;
  made.id = id(51);
  made.name = "Novo";
  // The creation succeeded, so the string beside the new server is a warning and not an error: the
  // dialog closes and the server is selected, yet the text still reaches the alert line.
  deliver(with_payload(K::guild_created,
                       tasks::GuildCreated{tasks::GuildCreated::Made{made, std::string("faltou um canal")}}));
  EXPECT_FALSE(chat().join_dialog);
  ASSERT_FALSE(chat().servers.empty());
  EXPECT_EQ(chat().selected_server, id(51));
  EXPECT_EQ(chat().notice, "faltou um canal");
}

TEST_F(Outcomes, ARefusedChannelOrderIsShownAndTheServersOrderLoadedAgain) {
  record_requests();
  // deliver returns the follow-up work without carrying it out; the requests are made when run is
  // given that work.
  const auto reload = deliver(
      with_payload(K::channels_reordered, tasks::ChannelsReordered{id(50), tl::unexpected(ServiceError::server("Não."))}));
  EXPECT_EQ(chat().notice, "Não.");
  run(reload);
  std::vector<std::string> asked = requests_made();
  // Sorted because the order in which the two requests go out is not part of what is checked.
  std::sort(asked.begin(), asked.end());
  const std::string server = "/api/guilds/" + id(50).to_string();
  EXPECT_EQ(asked, (std::vector<std::string>{"GET " + server + "/channels", "GET " + server + "/permissions"}))
      << "the channels and permissions are asked again";
}

TEST_F(Outcomes, AReadMarkLeavesTheOpenFocusedConversationAloneUnlessItIsRead) {
  // The count starts at 2 so that a mark of 5 that wrongly got through would show. The same mark
  // for id(11), which has no entry yet, is stored as 5.
  chat().unread[id(10)] = chat::UnreadEntry{2, false, std::nullopt};
  deliver(with_payload(K::read_marked, tasks::ReadMarked(records::UnreadChannel{id(10), std::nullopt, 5})));
  EXPECT_EQ(chat().unread[id(10)].count, 2u);
  deliver(with_payload(K::read_marked, tasks::ReadMarked(records::UnreadChannel{id(11), std::nullopt, 5})));
  EXPECT_EQ(chat().unread[id(11)].count, 5u);
  // A count of zero does apply to the open conversation, and it removes the entry instead of
  // storing 0.
  deliver(with_payload(K::read_marked, tasks::ReadMarked(records::UnreadChannel{id(10), std::nullopt, 0})));
  // Asked with contains, since reading through [] would create the missing entry.
  EXPECT_FALSE(chat().unread.contains(id(10)));
}

// A message in a channel of a server whose list is not loaded asks where it
// is: the unread counts, then that server's channels. A failed answer lets
// the next message ask again.
TEST_F(Outcomes, WhereAnUnknownChannelLiesIsAskedAgainAfterAFailure) {
  chat().window_focused = false;
  const auto message_in = [&](std::uint8_t channel, MessageId m) {
    return gateway(ev::MessageCreate{std::make_unique<records::Message>(message(id(channel), m, user(2)))});
  };
  record_requests();
  run(message_in(61, 1));
  EXPECT_EQ(requests_made(), std::vector<std::string>{"GET /api/users/@me/unread"});
  // The failure has to clear whatever marks the question as already asked, or message 2 would send
  // nothing and the total would stay at 1.
  deliver(with_payload(K::unread_loaded, tasks::UnreadLoaded(tl::unexpected(ServiceError::network("x")))));
  run(message_in(61, 2));
  EXPECT_EQ(requests_made().size(), 2u) << "asked again after the failure";

  const std::string channels = "GET /api/guilds/" + id(51).to_string() + "/channels";
  // The answer places channel 61 in server 51, whose channel list is not loaded, so running the
  // follow-up work asks for that list. Requests add up over the whole test, hence the count of
  // this one path.
  run(deliver(with_payload(K::unread_loaded, tasks::UnreadLoaded(std::vector{records::UnreadChannel{id(61), id(51), 2}}))));
  std::vector<std::string> asked = requests_made();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), channels), 1);
  EXPECT_EQ(chat().unread[id(61)].server, id(51));
  // Channel 61 is still unlisted after this failure, so message 3 asks for the list once more and
  // the count goes from 1 to 2.
  deliver(with_payload(K::channels_loaded, tasks::ChannelsLoaded{id(51), tl::unexpected(ServiceError::network("x"))}));
  run(message_in(61, 3));
  asked = requests_made();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), channels), 2) << "the list is asked again after the failure";
}

// A member list that could not come says why in the panel that waits for
// it, as well as on the alert line; an expired session only signs out.
TEST_F(Outcomes, AFailedMemberListSaysWhyInItsPanel) {
  const std::string lost = "Sem conexão com o servidor. Confira sua internet e tente de novo.";
  const auto failed = [&](ServiceError error) {
    deliver(with_payload(K::members_loaded, tasks::MembersLoaded{id(50), tl::unexpected(std::move(error))}));
  };
  // The detail inside a network error is not shown; the general connection text replaces it. A
  // server error, as in the next step, is shown in its own words.
  failed(ServiceError::network("o corpo da resposta 200 passa de 16777216 bytes"));
  EXPECT_EQ(chat().member_fetch_errors[id(50)], lost);
  EXPECT_EQ(chat().notice, lost);
  failed(ServiceError::server("Sem acesso."));
  EXPECT_EQ(chat().member_fetch_errors[id(50)], "Sem acesso.");
  EXPECT_FALSE(chat().member_fetch_errors.contains(id(51)));

  chat().member_fetch_errors.clear();
  // An empty list counts as loaded too: what matters is that the server has an entry, not that it
  // has members.
  chat().server_members[id(50)] = {};
  failed(ServiceError::server("Sem acesso."));
  EXPECT_FALSE(chat().member_fetch_errors.contains(id(50))) << "a list loaded meanwhile stays";

  chat().server_members.clear();
  deliver(with_payload(K::members_loaded, tasks::MembersLoaded{id(51), tl::unexpected(ServiceError::session_expired())}));
  EXPECT_EQ(chat_screen(app), nullptr);
}

TEST_F(Outcomes, TheRoomPermissionEditorTakesOnlyItsChannelsAnswer) {
  chat().room_permissions_editor.emplace().channel_id = id(60);
  // One policy serves every answer in this test, so the channel id and the saving flag alone
  // decide what happens to it.
  records::VoicePolicy policy;
  policy.base_permissions = 3;
  deliver(with_payload(K::voice_policy_loaded, tasks::VoicePolicyLoaded{id(61), policy}));
  // A new editor starts out loading, so the flag still being set shows that the answer for id(61)
  // changed nothing.
  EXPECT_TRUE(chat().room_permissions_editor->loading) << "another channel's answer is dropped";
  deliver(with_payload(K::voice_policy_loaded, tasks::VoicePolicyLoaded{id(60), policy}));
  EXPECT_EQ(chat().room_permissions_editor->base, 3);
  EXPECT_FALSE(chat().room_permissions_editor->loading) << "a load keeps the editor open";
  deliver(with_payload(K::voice_policy_loaded, tasks::VoicePolicyLoaded{id(60), tl::unexpected(ServiceError::server("Sem acesso."))}));
  EXPECT_EQ(chat().room_permissions_editor->error, "Sem acesso.");
  // Loads and saves are answered by the same message, and this flag tells them apart: without it
  // the answer fills the editor, with it the editor closes.
  chat().room_permissions_editor->saving = true;
  deliver(with_payload(K::voice_policy_loaded, tasks::VoicePolicyLoaded{id(60), policy}));
  EXPECT_FALSE(chat().room_permissions_editor) << "a save closes it";
}

TEST_F(Outcomes, ADeletedAccountSignsOutWithItsNoticeAndAFailureStaysInItsDialog) {
  deliver(with_payload(K::account_deleted, tasks::AccountDeleted(tl::unexpected(std::string("Senha errada.")))));
  ASSERT_NE(chat_screen(app), nullptr);
  EXPECT_EQ(chat().account_dialogs.delete_error, "Senha errada.");
  // A default-made result holds no error, so it stands for success.
  deliver(with_payload(K::account_deleted, tasks::AccountDeleted()));
  ASSERT_NE(login_screen(app), nullptr);
  // The login screen shows this confirmation through its error field, although nothing failed.
  EXPECT_EQ(login_screen(app)->error, "Sua conta foi excluída.");
}

TEST_F(Outcomes, AnInvitationsArtIsFetchedOnlyForADialogStillShowingItsCode) {
  record_requests();
  tasks::set_platform_picture_kit(std::make_shared<tasks::testing::FakePictureKit>());
  records::InvitePreview preview;
  preview.code = "ABCD2345";
  preview.guild_name = "Casa";
  preview.icon_url = "/api/invites/ABCD2345/icon";
  preview.banner_url = "/api/invites/ABCD2345/banner";
  const auto loaded = [&](std::string code) {
    return deliver(with_payload(K::invite_preview_loaded, tasks::InvitePreviewLoaded{std::move(code), preview}));
  };
  // The only open dialog waits for another code, so the preview finds no taker and no art is
  // requested.
  chat().join_dialog.emplace().pending_code = "OUTRO999";
  run(loaded("ABCD2345"));
  EXPECT_TRUE(requests_made().empty()) << "the dialog moved on to another code";
  chat().accept_invite.emplace().code = "ABCD2345";
  run(loaded("ABCD2345"));
  std::vector<std::string> asked = requests_made();
  std::sort(asked.begin(), asked.end());
  // Put back before the ASSERT below, which leaves the test at once when it fails and would keep
  // the fake kit in place for later tests.
  tasks::set_platform_picture_kit(nullptr);
  EXPECT_EQ(asked, (std::vector<std::string>{"GET /api/invites/ABCD2345/banner", "GET /api/invites/ABCD2345/icon"}));
  ASSERT_TRUE(chat().accept_invite->preview);
  EXPECT_FALSE(chat().join_dialog->preview);

  // The pictures land in the dialogs that show the code; a failed one is none.
  chat().join_dialog->pending_code = "ABCD2345";
  const auto icon = themes::make_image_handle(1, 1, {0, 0, 0, 255});
  // The last field picks the picture: false is the icon, true the banner.
  deliver(with_payload(K::invite_art_loaded, tasks::InviteArtLoaded{tasks::PreparedImage{icon, 1, 1}, "ABCD2345", false}));
  deliver(with_payload(K::invite_art_loaded, tasks::InviteArtLoaded{std::nullopt, "ABCD2345", true}));
  // No dialog shows this code any more. If the picture were taken anyway, the banners checked
  // below would hold the icon's handle instead of null.
  deliver(with_payload(K::invite_art_loaded, tasks::InviteArtLoaded{tasks::PreparedImage{icon, 1, 1}, "OUTRO999", true}));
  EXPECT_EQ(chat().accept_invite->art.icon, icon);
  EXPECT_EQ(chat().join_dialog->art.icon, icon);
  EXPECT_EQ(chat().accept_invite->art.banner, nullptr);
  EXPECT_EQ(chat().join_dialog->art.banner, nullptr);
}

TEST_F(Outcomes, TheViewerTakesOnlyTheAnswerToItsLastRequest) {
  chat().media_viewer.emplace().gallery.emplace_back();
  // Answers carry the number of the request they belong to, and only number 4 is taken from here
  // on.
  chat().media_viewer->load_generation = 4;
  // 3 by 2 pixels at four bytes each make the 24 bytes.
  const auto picture = themes::make_image_handle(3, 2, std::vector<std::uint8_t>(24, 255));
  deliver(with_payload(K::viewer_loaded, tasks::ViewerLoaded{3, tasks::PreparedImage{picture, 3, 2}}));
  EXPECT_EQ(chat().media_viewer->media.kind, chat::ViewerMedia::Kind::loading) << "an earlier request";
  deliver(with_payload(K::viewer_loaded, tasks::ViewerLoaded{4, tasks::PreparedImage{picture, 3, 2}}));
  EXPECT_EQ(chat().media_viewer->media.kind, chat::ViewerMedia::Kind::image);
  EXPECT_EQ(chat().media_viewer->media.width, 3u);
  // A string in place of a picture means failure. Number 4 was already answered once, but it is
  // still the current request, so this answer replaces the image.
  deliver(with_payload(K::viewer_loaded, tasks::ViewerLoaded{4, std::string("Não consegui abrir.")}));
  EXPECT_EQ(chat().media_viewer->media.kind, chat::ViewerMedia::Kind::failed);
  EXPECT_EQ(chat().media_viewer->media.error, "Não consegui abrir.");
}

}  // namespace
}  // namespace tegul::app
