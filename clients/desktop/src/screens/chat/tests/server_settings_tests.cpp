/*
 * Drives the server settings form, and the voice settings after it, by sending messages through
 * run and checking the returned ChatAction together with the state left behind. The fixture opens
 * the form on a server owned by the signed-in user, with the saved name and topic already in the
 * edited fields. Edits change the form's own copies, and a save returns an action describing the
 * change, or nothing when there is no valid change to send. Steps within a test share one state,
 * so later expectations rest on earlier edits.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/servers/server_settings.hpp"
#include "screens/chat/update.hpp"
#include "settings/settings.hpp"

namespace tegul::chat {
namespace {

using testing::run;
using testing::id;
using testing::signed_in;
using testing::user;
using Kind = ServerSettingsEdit::Kind;

struct ServerSettingsForm : ::testing::Test {
  ChatState s = signed_in(0);
  Id server = id(50);
  // The saved values and the form's edited values start out equal, which is why a save without any
  // edit has nothing to send.
  void SetUp() override {
    Guild g;
    g.id = server;
    g.name = "Casa";
    g.owner_id = s.own_user.id;
    s.servers.push_back(g);
    Channel inside, outside, voice;
    inside.id = id(60);
    inside.parent_id = id(59);
    inside.position = 0;
    inside.topic = "dentro";
    outside.id = id(61);
    outside.position = 3;
    outside.topic = "geral";
    voice.id = id(62);
    voice.channel_type = records::ChannelType::voice;
    // The voice channel is listed first and inside has a lower position than outside, so neither
    // list order nor position alone leads to id 61. It wins because it is a text channel with no
    // parent.
    s.server_channels[server] = {voice, inside, outside};
    Role mod;
    mod.id = id(70);
    mod.name = "Moderação";
    mod.permissions = 2;
    s.server_roles[server] = {mod};
    s.server_settings = ServerSettings{};
    s.server_settings->server_id = server;
    s.server_settings->edited_name = "Casa";
    // Must equal the topic of outside, the channel the overview edits, or the untouched form would
    // count as changed.
    s.server_settings->edited_topic = "geral";
  }
  // Sends one edit to the form. Value comes before flag in the parameters but after it in
  // ServerSettingsEdit, so keep the swap in mind when adding a field.
  ChatAction edit(Kind kind, std::optional<std::string> text = std::nullopt, std::optional<Id> target = std::nullopt,
                  std::uint32_t value = 0, bool flag = false) {
    return run(s, MessageTag::server_settings_edit, ServerSettingsEdit{kind, std::move(text), target, flag, value});
  }
};

TEST_F(ServerSettingsForm, OverviewSavesOnlyWhatChanged) {
  EXPECT_EQ(server_settings_first_text_channel(s)->id, id(61)) << "channels outside a category come first";
  EXPECT_TRUE(edit(Kind::save_overview).is_nothing()) << "nothing changed";
  // The topic is cut while it is typed: 130 characters go in and 120 stay in the field.
  edit(Kind::topic, std::string(130, 't'));
  EXPECT_EQ(s.server_settings->edited_topic.size(), 120u);
  edit(Kind::topic, std::string("  novo tópico "));
  // Outer spaces are trimmed on saving, and the name is nullopt because it still equals the saved
  // one.
  EXPECT_EQ(edit(Kind::save_overview),
            (ChatAction{ActionTag::save_server_overview, ServerOverview{server, std::nullopt, id(61), "novo tópico"}}));
  edit(Kind::name, std::string(" Lar "));
  EXPECT_EQ(edit(Kind::save_overview).as<ServerOverview>().name, "Lar");
  // Trimmed, " L " is one character. The whole save is refused, even though the topic edit from
  // above is still pending.
  edit(Kind::name, std::string(" L "));
  EXPECT_TRUE(edit(Kind::save_overview).is_nothing()) << "a one-character name";
  // The saves above returned actions without changing the stored server or channel, so undo still
  // finds the old name and topic there.
  edit(Kind::undo_overview);
  EXPECT_EQ(s.server_settings->edited_name, "Casa");
  EXPECT_EQ(s.server_settings->edited_topic, "geral");

  s.servers[0].owner_id = id(9);
  // "Lar" was accepted for the owner a few lines up, so the refusal here comes from the change of
  // owner alone.
  edit(Kind::name, std::string("Lar"));
  EXPECT_TRUE(edit(Kind::save_overview).is_nothing()) << "only the owner saves";
  EXPECT_TRUE(edit(Kind::pick_banner).is_nothing());
}

TEST_F(ServerSettingsForm, RoleEditsApplyToACopyUntilSaved) {
  edit(Kind::role_name, std::string("x"));
  EXPECT_FALSE(s.server_settings->edited_role) << "no role selected";
  edit(Kind::select_role, std::nullopt, id(70));
  ASSERT_TRUE(s.server_settings->edited_role);
  EXPECT_TRUE(edit(Kind::save_role).is_nothing()) << "unchanged";
  // The role starts with permissions 2. Adding 8 gives 10, and the edit with 16 leaves that value
  // as it is.
  edit(Kind::role_permission, std::nullopt, std::nullopt, 8);
  edit(Kind::role_permission, std::nullopt, std::nullopt, 16);
  edit(Kind::role_color, std::string("#123456"));
  // The refused "#123456" comes first, so the final colour shows both that it was ignored and that
  // a palette colour is still accepted afterwards.
  edit(Kind::role_color, std::string("#44c795"));
  edit(Kind::role_hoist, std::nullopt, std::nullopt, 0, true);
  // Refers into the form's optional role, so it is read before the steps below that undo the edit
  // or select another role.
  const Role& r = *s.server_settings->edited_role;
  EXPECT_EQ(r.permissions, 10u) << "bit 16 is no role permission";
  EXPECT_EQ(r.color, "#44c795") << "only palette colours";
  EXPECT_EQ(s.server_roles[server][0].permissions, 2u) << "the stored role is untouched";
  ChatAction save = edit(Kind::save_role);
  ASSERT_EQ(save.tag, ActionTag::update_role);
  EXPECT_EQ(save.as<RoleUpdate>().role.permissions, 10u);
  edit(Kind::role_name, std::string("   "));
  EXPECT_TRUE(edit(Kind::save_role).is_nothing()) << "a blank name";
  // Undo copies the stored role back into the form, and the role stays selected.
  edit(Kind::undo_role);
  EXPECT_EQ(*s.server_settings->edited_role, s.server_roles[server][0]);
  // Selecting an id that no role has clears the selection instead of keeping the previous role
  // open.
  edit(Kind::select_role, std::nullopt, id(99));
  EXPECT_FALSE(s.server_settings->edited_role);
}

TEST_F(ServerSettingsForm, RoleDeletionWaitsForTheConfirmation) {
  // Asking to delete returns no action. It records the role id, and the confirmation later reads
  // the id from there, which is why confirm_delete_role is sent without a target.
  EXPECT_TRUE(edit(Kind::delete_role, std::nullopt, id(70)).is_nothing());
  EXPECT_EQ(s.server_settings->pending_role_delete, id(70));
  edit(Kind::cancel_delete_role);
  // Had the cancel left the pending id in place, this confirmation would return a delete_role
  // action.
  EXPECT_TRUE(edit(Kind::confirm_delete_role).is_nothing());
  edit(Kind::delete_role, std::nullopt, id(70));
  EXPECT_EQ(edit(Kind::confirm_delete_role), (ChatAction{ActionTag::delete_role, ServerItem{server, id(70), {}}}));
  EXPECT_FALSE(s.server_settings->pending_role_delete);
}

TEST_F(ServerSettingsForm, TextFieldsAreCutAndSwitchingSectionsDropsTheDeletionName) {
  edit(Kind::member_search, std::string(45, 'm'));
  // "ç" takes two bytes, so the kept text is 1 + 39 = 40 characters but 41 bytes. A cut by bytes
  // would lose one more "s".
  edit(Kind::search_typed, "ç" + std::string(45, 's'));
  EXPECT_EQ(s.server_settings->search, "ç" + std::string(39, 's')) << "40 characters, not bytes";
  edit(Kind::delete_confirmation, std::string(120, 'd'));
  edit(Kind::member_menu, std::nullopt, id(3));
  EXPECT_EQ(s.server_settings->member_search.size(), 40u);
  EXPECT_EQ(s.server_settings->delete_name.size(), 100u);
  // Changing section clears the typed deletion name and the open member menu, so neither is still
  // set on coming back.
  run(s, MessageTag::server_settings_tab, std::uint8_t{4});
  EXPECT_EQ(s.server_settings->section, 4);
  EXPECT_TRUE(s.server_settings->delete_name.empty());
  EXPECT_FALSE(s.server_settings->member_menu);
  EXPECT_EQ(s.server_settings->member_search.size(), 40u) << "the search stays";
  // An invite list that is already loaded must not be reused: opening section 5 drops it and asks
  // for a fresh one.
  s.server_settings->server_invites.emplace();
  EXPECT_EQ(run(s, MessageTag::server_settings_tab, std::uint8_t{5}), (ChatAction{ActionTag::load_server_invites, server}));
  EXPECT_FALSE(s.server_settings->server_invites);
  run(s, MessageTag::server_settings_tab, std::uint8_t{9});
  EXPECT_EQ(s.server_settings->section, 5) << "no such section";

  // A leftover error and an unfinished edit are planted first to show that opening section 6
  // clears both as it starts the load.
  s.art_form_error = "falhou";
  s.art_edit = ArtEdit{};
  EXPECT_EQ(run(s, MessageTag::server_settings_tab, std::uint8_t{6}).tag, ActionTag::art_request);
  EXPECT_TRUE(s.own_art_loading);
  EXPECT_FALSE(s.art_form_error);
  EXPECT_FALSE(s.art_edit);
  // Opening the section again during the load sends no second request. It sets a flag that
  // remembers the wish to reload.
  EXPECT_TRUE(run(s, MessageTag::server_settings_tab, std::uint8_t{6}).is_nothing()) << "a load is under way";
  EXPECT_TRUE(s.own_art_reload_pending);
}

// Each section loads what it lists when it opens: roles for the roles and
// members sections, the member list for those and the ownership transfer,
// also with the member panel hidden.
TEST_F(ServerSettingsForm, SectionsLoadTheRolesAndMembersTheyList) {
  // With the member panel hidden, a member fetch can be due only because of the open settings
  // section.
  s.prefs.show_members = false;
  s.selected_server = server;
  s.server_roles.clear();
  EXPECT_FALSE(members_fetch_due(s)) << "the overview lists nobody";
  struct Case {
    std::uint8_t section;
    bool roles, members;
  };
  // Section 5 is absent here because its own load, the invites, is checked in the test above.
  const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, false}, {3, true, true}, {4, true, true},
                        {6, false, false}, {7, false, true},  {8, false, false}};
  for (const Case& c : cases) {
    // members_fetch_due notes the server it has asked for, so without this reset an earlier case
    // would hide the fetch of a later one.
    s.member_fetches.clear();
    const ChatAction a = run(s, MessageTag::server_settings_tab, c.section);
    EXPECT_EQ(a == (ChatAction{ActionTag::fetch_roles, server}), c.roles) << int(c.section);
    EXPECT_EQ(members_fetch_due(s), c.members ? std::optional(server) : std::nullopt) << int(c.section);
  }
  run(s, MessageTag::server_settings_tab, std::uint8_t{4});
  EXPECT_EQ(members_fetch_due(s), server);
  EXPECT_FALSE(members_fetch_due(s)) << "asked once";
  s.member_fetches.clear();
  // An empty member list still counts as loaded: what matters is that the server has an entry, not
  // how many members it holds.
  s.server_members[server] = {};
  EXPECT_FALSE(members_fetch_due(s)) << "already loaded";
}

TEST_F(ServerSettingsForm, MemberRoleIsGivenUnlessTheMemberHoldsIt) {
  Member holder;
  holder.user = user(3);
  holder.roles = s.server_roles[server];
  Member other;
  other.user = user(4);
  s.server_members[server] = {holder, other};
  struct Case {
    Id user;
    bool add;
  };
  // User 3 holds the role, so the toggle removes it. User 4 is a member without it, and user 5 is
  // not in the list at all; both are treated as not holding it and get add = true.
  for (const Case& c : {Case{id(3), false}, Case{id(4), true}, Case{id(5), true}}) {
    EXPECT_EQ(run(s, MessageTag::toggle_member_role, IdPair{c.user, id(70)}),
              (ChatAction{ActionTag::toggle_member_role, MemberRole{server, c.user, id(70), c.add, {}}}));
  }
  s.server_members.clear();
  EXPECT_TRUE(toggle_member_role(s, id(3), id(70)).as<MemberRole>().add) << "members not loaded";
  s.servers[0].owner_id = id(9);
  EXPECT_TRUE(run(s, MessageTag::toggle_member_role, IdPair{id(3), id(70)}).is_nothing()) << "only the owner";
  EXPECT_TRUE(run(s, MessageTag::remove_member, id(3)).is_nothing()) << "only the owner";
  // With the ownership restored, the same remove_member message that gave nothing above now
  // returns its action.
  s.servers[0].owner_id = s.own_user.id;
  EXPECT_EQ(run(s, MessageTag::remove_member, id(3)), (ChatAction{ActionTag::remove_member, ServerItem{server, id(3), {}}}));
  // The messages carry no server id. Without an open form there is no server to apply them to, so
  // they return nothing.
  s.server_settings.reset();
  EXPECT_TRUE(run(s, MessageTag::toggle_member_role, IdPair{id(3), id(70)}).is_nothing());
  EXPECT_TRUE(run(s, MessageTag::server_settings_edit, ServerSettingsEdit{Kind::pick_banner, {}, {}, false, 0})
                  .is_nothing());
}

TEST(VoiceSettings, StoresEachChoiceAndSavesTheWholeRecord) {
  using V = VoiceSettingsEdit::Kind;
  ChatState s = signed_in(0);
  // Here value and flag keep the order of VoiceSettingsEdit, and it is the text that moves from
  // last parameter to second field.
  auto send = [&](V kind, std::uint8_t value = 0, bool flag = false, std::optional<std::string> text = {}) {
    return run(s, MessageTag::voice_settings, VoiceSettingsEdit{kind, std::move(text), value, flag});
  };
  s.device_error = "falhou";
  EXPECT_EQ(send(V::list_devices), (ChatAction{ActionTag::list_devices, std::uint8_t{0}}));
  EXPECT_TRUE(s.devices_listing);
  EXPECT_FALSE(s.device_error);

  // The volume is limited to 100 before it is stored, so the 180 sent here never reaches the saved
  // record.
  ChatAction saved = send(V::input_volume, 180);
  ASSERT_EQ(saved.tag, ActionTag::save_settings);
  EXPECT_EQ(saved.as<SettingsBox>().settings->audio.input_volume, 100) << "the saved record holds the change";
  send(V::output_volume, 40);
  send(V::microphone, 0, false, std::string("usb-mic"));
  send(V::noise_suppression, 0, false);
  // Choices arrive as indexes: 3 is the 60 fps entry, and the 4 sent further down is refused.
  send(V::screen_fps, 3);
  send(V::camera_effect, 6);
  // A reference into the state, so the push-to-talk loop below reads the new key after each press.
  const auto& a = s.prefs.audio;
  EXPECT_EQ(a.output_volume, 40);
  EXPECT_EQ(a.microphone, "usb-mic");
  EXPECT_FALSE(a.noise_suppression);
  EXPECT_EQ(a.screen_fps, settings::ScreenFps::fps60);
  EXPECT_EQ(a.camera_effect, (settings::Effect{settings::Effect::Kind::backdrop, settings::Backdrop::forest}));
  EXPECT_TRUE(send(V::screen_fps, 4).is_nothing());
  EXPECT_TRUE(send(V::camera_effect, 11).is_nothing());
  // A kind outside the enumeration must fall through to no action.
  EXPECT_TRUE(send(static_cast<V>(12)).is_nothing());

  std::vector<std::optional<settings::PushToTalkKey>> keys;
  // Each press moves to the next key. The fifth is needed to show that the cycle passes through
  // "no key", the way to turn push-to-talk off.
  for (int i = 0; i < 5; ++i) {
    send(V::push_to_talk);
    keys.push_back(a.push_to_talk);
  }
  using K = settings::PushToTalkKey;
  EXPECT_EQ(keys, (std::vector<std::optional<K>>{K::f8, K::f9, K::f10, K::backquote, std::nullopt}));
}

}  // namespace
}  // namespace tegul::chat
