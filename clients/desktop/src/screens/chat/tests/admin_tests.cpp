/*
 * Checks what a server's owner can do from the chat screen: edit a room's voice rules, hand the
 * server over, and see its invites. Messages go through voice_policy_update and
 * server_transfer_update, which change the ChatState and return the request to send. The tests
 * then play the service's answer, through apply_voice_policy_result for rooms and through further
 * messages for the settings. Both editors are optionals in ChatState, and a successful save or
 * transfer empties the one it came from.
 */
#include <functional>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/servers/admin.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::signed_in;
using Kind = VoiceRuleMessage::Kind;

struct RoomPermissions : ::testing::Test {
  ChatState s = signed_in(0);
  Id server = id(50);
  Id room = id(60);
  void SetUp() override {
    Guild g;
    g.id = server;
    g.owner_id = s.own_user.id;
    s.servers.push_back(g);
    s.selected_server = server;
  }
  // The meaning of a and b follows the kind: for set_bit they are the bit and its state, for
  // toggle_base a is the bit, and for select_target a tells a person from a role.
  ChatAction send(Kind kind, std::optional<Id> target = std::nullopt, std::uint8_t a = 0, std::uint8_t b = 0) {
    return voice_policy_update(s, {kind, target, a, b});
  }
  void open_loaded() {
    // The editor has to be open before the result arrives; false marks the answer to a load, true
    // the answer to a save.
    send(Kind::open, room);
    apply_voice_policy_result(s, room, false, records::VoicePolicy{7, {{id(70), true, 2, 0}}});
  }
};

TEST_F(RoomPermissions, AFailedLoadCannotSaveDefaultsOverTheRealRules) {
  ChatAction open = send(Kind::open, room);
  EXPECT_EQ(open.as<VoicePolicyRequest>(), (VoicePolicyRequest{false, server, room, 31, {}}));
  apply_voice_policy_result(s, room, false, tl::unexpected(std::string("Falhou.")));
  EXPECT_EQ(s.room_permissions_editor->error, "Falhou.");
  // 31 is the base held before a load succeeds. Toggling 4 would make it 27, so an unchanged 31
  // shows that the edit was refused.
  send(Kind::toggle_base, std::nullopt, 4);
  EXPECT_EQ(s.room_permissions_editor->base, 31);
  EXPECT_TRUE(send(Kind::save).is_nothing());
  // Closing discards the failed editor, so the next open starts a new load.
  send(Kind::close);
  open_loaded();
  EXPECT_EQ(s.room_permissions_editor->base, 7);
  EXPECT_EQ(send(Kind::save).as<VoicePolicyRequest>().rules.size(), 1u);
  EXPECT_TRUE(send(Kind::save).is_nothing()) << "saving";
  apply_voice_policy_result(s, room, true, records::VoicePolicy{});
  EXPECT_FALSE(s.room_permissions_editor);
}

TEST_F(RoomPermissions, RuleBitsKeepOnlyRealOverrides) {
  open_loaded();
  send(Kind::select_target, id(71), 1);
  // As a bit, 3 is two at once (1 + 2) and 32 lies above the highest one in 31; as a state, 3 is
  // past the last one, 2.
  send(Kind::set_bit, std::nullopt, 3, 1);
  send(Kind::set_bit, std::nullopt, 32, 1);
  send(Kind::set_bit, std::nullopt, 4, 3);
  EXPECT_EQ(s.room_permissions_editor->rules.size(), 1u) << "invalid bits and states change nothing";
  send(Kind::set_bit, std::nullopt, 4, 1);
  ASSERT_EQ(s.room_permissions_editor->rules.size(), 2u);
  send(Kind::select_target, id(71), 0);
  send(Kind::set_bit, std::nullopt, 4, 2);
  EXPECT_EQ(s.room_permissions_editor->rules.size(), 3u) << "a person and a role with one id differ";
  send(Kind::select_target, id(71), 1);
  // State 0 clears the only bit this rule holds, and a rule with no override left is dropped, so 3
  // become 2.
  send(Kind::set_bit, std::nullopt, 4, 0);
  EXPECT_EQ(s.room_permissions_editor->rules.size(), 2u);
}

TEST_F(RoomPermissions, OnlyTheOwnerOpensTheEditor) {
  s.servers[0].owner_id = id(9);
  // A permission to manage channels is not enough, because opening depends on ownership.
  s.server_permissions[server] = records::role_permission::manage_channels;
  EXPECT_TRUE(send(Kind::open, room).is_nothing());
  EXPECT_FALSE(s.room_permissions_editor);
}

ChatAction transfer(ChatState& s, TransferMessage::Kind kind, std::optional<Id> user = std::nullopt,
                    std::string text = {}, bool failed = false) {
  TransferMessage m;
  m.kind = kind;
  m.user = user;
  m.text = std::move(text);
  m.failed = failed;
  return server_transfer_update(s, std::move(m));
}

// The owner's settings of a server whose loaded members are Ana (2) and Bruno (3).
ChatState owner_with_members() {
  ChatState s = signed_in(0);
  Guild g;
  g.id = id(50);
  g.owner_id = s.own_user.id;
  s.servers.push_back(g);
  s.server_members[g.id] = {Member{testing::user(2, "Ana")}, Member{testing::user(3, "Bruno")}};
  // The transfer and invite state lives inside this optional, so it must exist before the checks
  // read through it.
  s.server_settings.emplace();
  s.server_settings->server_id = id(50);
  return s;
}

TEST(ServerTransfer, SubmitsOnceWithAPasswordCutTo128Characters) {
  ChatState s = owner_with_members();
  using T = TransferMessage::Kind;
  transfer(s, T::choose, s.own_user.id);
  EXPECT_FALSE(s.server_settings->transfer_target);
  EXPECT_TRUE(transfer(s, T::submit).is_nothing());
  transfer(s, T::choose, id(2));
  transfer(s, T::password, {}, std::string(200, 'x'));
  ChatAction a = transfer(s, T::submit);
  EXPECT_EQ(a.as<ServerTransfer>().password.size(), 128u);
  // Submitting takes the password out of the state, and a second submit before the answer sends
  // nothing.
  EXPECT_TRUE(s.server_settings->transfer_password.empty());
  EXPECT_TRUE(transfer(s, T::submit).is_nothing());
  transfer(s, T::result, {}, "Senha errada.", true);
  EXPECT_EQ(s.server_settings->settings_error, "Senha errada.");
  // A result without the failed flag counts as success and closes the settings.
  transfer(s, T::result);
  EXPECT_FALSE(s.server_settings);
  EXPECT_EQ(s.notice, "Servidor transferido.");
}

// Enter in the password field submits whatever the list shows: the handler
// keeps the section's rule instead of trusting the stored choice.
TEST(ServerTransfer, GoesOnlyToSomeoneStillAmongTheMembersAndOnlyFromTheOwner) {
  using T = TransferMessage::Kind;
  struct Case {
    const char* name;
    std::function<void(ChatState&)> change;
  };
  for (const Case& c : std::vector<Case>{
           {"the chosen member left", [](ChatState& s) { s.server_members[id(50)].pop_back(); }},
           {"the members are not loaded", [](ChatState& s) { s.server_members.clear(); }},
           {"the server changed hands", [](ChatState& s) { s.servers[0].owner_id = id(9); }},
       }) {
    ChatState s = owner_with_members();
    transfer(s, T::choose, id(3));
    transfer(s, T::password, {}, "segredo");
    // The change comes after the choice, so the stored target is out of date when submit runs;
    // pop_back, for one, removes Bruno, who was chosen.
    c.change(s);
    EXPECT_TRUE(transfer(s, T::submit).is_nothing()) << c.name;
    EXPECT_FALSE(s.server_settings->transfer_in_flight) << c.name;
  }
  // The same steps with no change go through, which ties the refusals above to the changes.
  ChatState s = owner_with_members();
  transfer(s, T::choose, id(3));
  transfer(s, T::password, {}, "segredo");
  EXPECT_EQ(transfer(s, T::submit).as<ServerTransfer>().new_owner, id(3));
}

TEST(ServerInvites, AFailedLoadIsKeptApartFromAnEmptyListAndFromTheTransfer) {
  ChatState s = owner_with_members();
  TransferMessage failed;
  failed.kind = TransferMessage::Kind::invites;
  failed.failed = true;
  failed.text = "Sem conexão.";
  server_transfer_update(s, failed);
  // An unset list means not loaded, while a set but empty one means there are no invites.
  EXPECT_FALSE(s.server_settings->server_invites) << "not an empty list";
  EXPECT_EQ(s.server_settings->invites_error, "Sem conexão.");
  EXPECT_FALSE(s.server_settings->settings_error) << "the transfer section's error stays its own";
  TransferMessage loaded;
  loaded.kind = TransferMessage::Kind::invites;
  server_transfer_update(s, loaded);
  EXPECT_TRUE(s.server_settings->server_invites);
  EXPECT_FALSE(s.server_settings->invites_error);
}

}  // namespace
}  // namespace tegul::chat
