/*
 * Follows pictures from the paths named by the service to the images kept for display. The
 * appliers recompute art_targets, the list of pictures still to fetch, whenever servers, groups or
 * loaded images change, and a loaded image counts only for the path it was asked for. User avatars
 * live in a cache outside the state.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/people/avatars.hpp"
#include "screens/chat/servers/icons.hpp"
#include "screens/chat/lists.hpp"

namespace tegul::chat {
namespace {

using testing::direct;
using testing::id;
using testing::signed_in;
using testing::user;
using Targets = std::vector<std::pair<Id, std::string>>;

Guild server(std::uint8_t n, std::optional<std::string> icon, std::optional<std::string> banner = std::nullopt) {
  Guild g;
  g.id = id(n);
  g.name = "S";
  g.icon_url = std::move(icon);
  g.banner_url = std::move(banner);
  return g;
}

themes::ImageHandle image() { return themes::make_image_handle(1, 1, {0, 0, 0, 255}); }

TEST(Icons, ServerAndGroupPicturesAreFetchedUntilLoadedFromTheirCurrentPath) {
  ChatState s = signed_in(0);
  Channel group = direct(20, user(2));
  group.icon_url = "/g/20";
  apply_ready(s, {server(40, "/i/40", "/b/40"), server(41, std::nullopt)}, {group});
  // Server 40 asks for its icon and banner separately under one id, so the path tells them apart.
  // Server 41 has neither and adds nothing.
  EXPECT_EQ(s.art_targets, (Targets{{id(40), "/i/40"}, {id(40), "/b/40"}, {id(20), "/g/20"}}));

  apply_guild_icon_loaded(s, id(40), "/i/40", image());
  apply_guild_icon_loaded(s, id(40), "/b/40", std::nullopt);  // failed: asked again on the next change
  apply_guild_icon_loaded(s, id(20), "/g/20", image());
  apply_guild_icon_loaded(s, id(20), "/g/old", image());  // a path no longer shown is dropped
  EXPECT_TRUE(s.server_icon_images.contains(id(40)));
  EXPECT_EQ(s.group_icon_images.at(id(20)).path, "/g/20");

  apply_guilds(s, {server(40, "/i/40-new", "/b/40")});
  // The new icon path is wanted afresh and the failed banner is still wanted, while group 20 is
  // absent because its picture has loaded.
  EXPECT_EQ(s.art_targets, (Targets{{id(40), "/i/40-new"}, {id(40), "/b/40"}}));
  EXPECT_FALSE(s.server_icon_images.contains(id(40))) << "the old icon is not shown under the new path";

  apply_guild_deleted(s, id(40));
  EXPECT_TRUE(s.art_targets.empty());
  apply_channel_deleted(s, id(20));
  EXPECT_TRUE(s.group_icon_images.empty());
}

TEST(Icons, AUserWhosePictureWasRemovedLeavesTheAvatarCache) {
  // The cache is shared by the whole process, so entries left by another test must go first.
  themes::avatar_cache_clear();
  ChatState s = signed_in(1);
  UserProfile other = user(2);
  themes::avatar_cache_put(other.id.bytes, "/a/2", {image(), image()});
  other.avatar_url = "/a/2-new";
  apply_user_update(s, other);
  EXPECT_TRUE(themes::avatar_cache_get(other.id.bytes)) << "a changed picture stays until the new one arrives";
  other.avatar_url.reset();
  apply_user_update(s, other);
  EXPECT_FALSE(themes::avatar_cache_get(other.id.bytes));
  // The recipient held inside the conversation is a separate record of the same user and must lose
  // its picture too.
  EXPECT_FALSE(s.conversations[0].recipients[0].avatar_url);
}

}  // namespace
}  // namespace tegul::chat
