// Opening a server's settings from the sidebar: who may, what gets selected
// and loaded, and the page the settings open on.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/servers/select_guild.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using records::ChannelType;
using testing::id;
using testing::user;

// Without a parent the channel sits outside a category, which matters for the choice of the topic.
Channel channel(std::uint8_t n, std::uint8_t server, ChannelType type, int position, std::optional<Id> parent = {},
                std::optional<std::string> topic = {}) {
  Channel c;
  c.id = id(n);
  c.guild_id = id(server);
  c.name = "c" + std::to_string(n);
  c.channel_type = type;
  c.position = position;
  c.parent_id = parent;
  c.topic = std::move(topic);
  return c;
}

// Server 40 is owned by the user; in server 41 the user is a member.
struct SelectGuild : ::testing::Test {
  // Initialised before SetUp runs, which needs own_user.id to make the user the owner of server
  // 40.
  ChatState s = testing::signed_in(1);
  void SetUp() override {
    Guild owned;
    owned.id = id(40);
    owned.name = "Oficina";
    owned.owner_id = s.own_user.id;
    Guild joined;
    joined.id = id(41);
    joined.name = "Clube";
    joined.owner_id = id(9);
    s.servers = {owned, joined};
    s.server_channels[id(40)] = {channel(50, 40, ChannelType::text, 0, std::nullopt, "bem-vindos")};
    s.server_channels[id(41)] = {channel(60, 41, ChannelType::text, 0)};
    // The menu starts open so that the tests can see it close.
    s.server_menu = id(40);
  }
  // Goes through chat_update, so the routing of the message is tested together with its handler.
  ChatAction run(std::uint8_t server) { return chat_update(s, {MessageTag::select_guild, id(server)}); }
};

// The page that opens takes the keys in its search, after what else the
// opening asks for.
const ChatAction focus_search{ActionTag::focus_server_settings_search, {}};
// The order matters, because batches are compared action by action: the given request comes first
// and the focus last.
ChatAction then_focus(ChatAction first) { return batch_of({std::move(first), focus_search}); }

TEST_F(SelectGuild, TheOwnerGetsTheOverviewOfAFreshlySelectedServer) {
  // Leftover settings of server 41 with every checked field filled in: anything not rebuilt for
  // server 40 would show up below.
  s.server_settings = ServerSettings{};
  s.server_settings->server_id = id(41);
  s.server_settings->section = 3;
  s.server_settings->edited_name = "Outro";
  s.server_settings->edited_topic = "velho";
  EXPECT_EQ(run(40), then_focus({ActionTag::fetch_newest, id(50)})) << "its first text channel opens";
  EXPECT_EQ(s.selected_server, id(40));
  EXPECT_FALSE(s.home_selected);
  EXPECT_FALSE(s.server_menu);
  ASSERT_TRUE(s.server_settings);
  EXPECT_EQ(s.server_settings->server_id, id(40));
  EXPECT_EQ(s.server_settings->section, 0);
  EXPECT_EQ(s.server_settings->edited_name, "Oficina");
  EXPECT_EQ(s.server_settings->edited_topic, "bem-vindos");
  EXPECT_FALSE(s.own_art_loading) << "the owner starts on the overview, which needs no art";
  EXPECT_TRUE(layer_is_open(s, LayerKind::server_settings));
}

TEST_F(SelectGuild, ArtManagersStartOnTheirPageAndLoadTheArtOnlyWhenNeverLoaded) {
  // Server 41 belongs to user 9, so access comes from the permission bits alone. manage_art is the
  // deciding one: the test below shows that manage_channels by itself does not open the settings.
  s.server_permissions[id(41)] = records::role_permission::manage_art | records::role_permission::manage_channels;
  ChatAction action = run(41);
  ASSERT_EQ(action.tag, ActionTag::batch);
  const auto& list = action.as<ActionList>();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (ChatAction{ActionTag::fetch_newest, id(60)})) << "the request first";
  EXPECT_EQ(list[1], (ChatAction{ActionTag::art_request, ArtRequest{}}));
  EXPECT_EQ(list[2], focus_search);
  // The flag is raised together with the request and is what keeps the next opening from asking
  // again.
  EXPECT_TRUE(s.own_art_loading);
  EXPECT_EQ(s.server_settings->section, 6);
  EXPECT_EQ(s.server_settings->edited_topic, "") << "a channel without a topic";

  // Already selected, and the lists on their way: the settings reopen fresh
  // and nothing is asked for.
  s.server_settings->section = 2;
  // The server is already selected, so no fetch_newest, and the art is loading, so no art_request.
  // What remains is the bare focus action, not a batch of one.
  EXPECT_EQ(run(41), focus_search);
  EXPECT_EQ(s.server_settings->section, 6);
  // Now the other flag is tested: lists that have finished loading hold the request back just as
  // pending ones do.
  s.own_art_loading = false;
  s.own_art_loaded = true;
  EXPECT_EQ(run(41), focus_search);
}

TEST_F(SelectGuild, OthersOnlyCloseTheMenu) {
  s.server_menu = id(41);
  // The user neither owns server 41 nor has manage_art, so the menu closes but neither the
  // selection nor the settings change.
  s.server_permissions[id(41)] = records::role_permission::manage_channels;
  EXPECT_TRUE(run(41).is_nothing());
  EXPECT_FALSE(s.server_menu);
  EXPECT_FALSE(s.selected_server);
  EXPECT_FALSE(s.server_settings);
  EXPECT_TRUE(run(77).is_nothing()) << "an unknown server";
  EXPECT_FALSE(s.server_settings);
}

TEST_F(SelectGuild, TheTopicComesFromTheFirstTextChannelOutsideACategory) {
  const Id category = id(70);
  // Channel 71 has the lowest position but a parent, and 72 is a voice channel. Of the two left,
  // 74 at position 4 beats 73 at position 5 although it is listed later, so position decides and
  // not list order.
  s.server_channels[id(40)] = {channel(70, 40, ChannelType::category, 0),
                               channel(71, 40, ChannelType::text, 0, category, "dentro"),
                               channel(72, 40, ChannelType::voice, 1, std::nullopt, "voz"),
                               channel(73, 40, ChannelType::text, 5, std::nullopt, "fora, segundo"),
                               channel(74, 40, ChannelType::text, 4, std::nullopt, "fora")};
  run(40);
  EXPECT_EQ(s.server_settings->edited_topic, "fora");
  // With no text channel outside a category, the one inside is better than no topic.
  s.server_channels[id(40)] = {channel(71, 40, ChannelType::text, 3, category, "dentro")};
  run(40);
  EXPECT_EQ(s.server_settings->edited_topic, "dentro") << "only channels inside a category";
}

TEST_F(SelectGuild, OpeningAnOwnedServerFromTheDeleteAccountDialogGoesToItsTransferPage) {
  // User settings and the dialog are both open, and the password is shown; the jump has to close
  // and reset all of it, or it would lie over the server's settings.
  s.settings_section = 3;
  s.account_dialogs.delete_open = true;
  s.account_dialogs.passwords_visible = true;
  ChatAction action = chat_update(s, {MessageTag::account_section, AccountMessage{17, id(40), {}}});
  // The same actions as opening server 40 from the sidebar; the difference is the page, section 7
  // instead of the owner's usual 0.
  EXPECT_EQ(action, then_focus({ActionTag::fetch_newest, id(50)}));
  EXPECT_FALSE(s.settings_section);
  EXPECT_FALSE(s.account_dialogs.delete_open);
  EXPECT_FALSE(s.account_dialogs.passwords_visible);
  EXPECT_EQ(s.selected_server, id(40));
  ASSERT_TRUE(s.server_settings);
  EXPECT_EQ(s.server_settings->section, 7);
}

}  // namespace
}  // namespace tegul::chat
