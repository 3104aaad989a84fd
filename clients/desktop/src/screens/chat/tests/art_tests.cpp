/*
 * Feeds ArtMessage values to art_update on a signed-in state, then checks both the action that
 * comes back and the state left behind. The fixture adds a server owned by the user and opens its
 * settings, which the upload tests build on. Loads, image fetches and uploads are answered by hand
 * with a further message, so nothing here touches the network or the disk. Time is passed in as
 * well, which makes the retry times exact. The picture cache lies outside the state and is shared,
 * so the test that fills it empties it before and after.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "themes/resources.hpp"
#include "screens/chat/pickers/art.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using testing::id;
using testing::signed_in;
using Kind = ArtMessage::Kind;

// An art_kind of 0 means an emoji and 1 a sticker, as the failure and sending tests below show.
ArtMessage art(Kind kind, std::uint8_t art_kind = 0, std::optional<Id> target = std::nullopt) {
  ArtMessage m;
  m.kind = kind;
  m.art_kind = art_kind;
  m.id = target;
  return m;
}

struct Art : ::testing::Test {
  ChatState s = signed_in();
  Id server = id(50);
  Instant t{};
  void SetUp() override {
    Guild g;
    g.id = server;
    g.owner_id = s.own_user.id;
    s.servers.push_back(g);
    s.server_settings.emplace();
    s.server_settings->server_id = server;
  }
  void own_emojis(std::size_t n, const Id& guild) {
    for (std::size_t i = 0; i < n; ++i) {
      records::CustomEmoji e;
      e.id = random_uuid_v4();
      e.guild_id = guild;
      e.name = "e" + std::to_string(i);
      s.own_emojis.push_back(e);
    }
  }
};

TEST_F(Art, TheServerLimitCountsOnlyItsOwnEmojis) {
  // Together with the ten of another server this makes 59, so a count over all own emojis would
  // already refuse. The server itself has 49 and one place left.
  own_emojis(49, server);
  own_emojis(10, id(51));
  EXPECT_EQ(art_update(s, art(Kind::add_art), t).as<ArtRequest>().kind, ArtRequest::Kind::pick_file);
  own_emojis(1, server);
  EXPECT_TRUE(art_update(s, art(Kind::add_art), t).is_nothing());
  EXPECT_EQ(s.art_form_error, "O servidor já chegou ao limite de 50.");
}

TEST_F(Art, ReloadsAskedDuringALoadRunOnceAfterIt) {
  // The first request starts the load. The two that follow are merged into a single reload, which
  // the first answer starts and the second answer does not repeat.
  EXPECT_EQ(art_update(s, art(Kind::reload_own_art), t).tag, ActionTag::art_request);
  EXPECT_TRUE(art_update(s, art(Kind::reload_own_art), t).is_nothing());
  EXPECT_TRUE(art_update(s, art(Kind::reload_own_art), t).is_nothing());
  ArtMessage loaded = art(Kind::own_art_loaded);
  loaded.art = records::MyArt{};
  EXPECT_EQ(art_update(s, loaded, t).tag, ActionTag::art_request);
  EXPECT_TRUE(art_update(s, loaded, t).is_nothing());
  EXPECT_TRUE(s.own_art_loaded);
}

TEST_F(Art, ImageFetchesBackOffThenGiveUpUntilTheServerArtChanges) {
  ArtMessage failed = art(Kind::image_fetched, 0, id(60));
  failed.failed = true;
  std::vector<std::optional<Instant>> retries;
  // Every failure is reported at the same t, so the waits of 15, 120 and 600 seconds depend on the
  // number of failures. The fourth leaves no retry time, and only the cleared failure list gives
  // the image another chance.
  for (int i = 0; i < 4; ++i) {
    art_update(s, failed, t);
    retries.push_back(s.art_failures[{ArtKind::emoji, id(60)}].retry_at);
  }
  EXPECT_EQ(retries, (std::vector<std::optional<Instant>>{t + 15s, t + 120s, t + 600s, std::nullopt}));
  s.own_art_loaded = true;
  EXPECT_EQ(apply_guild_emojis_changed(s).tag, ActionTag::art_request);
  EXPECT_TRUE(s.art_failures.empty());
}

TEST_F(Art, FetchedImagesAreCachedUntilTheirArtLeavesTheOwnLists) {
  themes::art_cache_clear();
  auto picture = themes::make_image_handle(1, 1, {0, 0, 0, 255});
  for (std::uint8_t n : {60, 61}) {
    ArtMessage fetched = art(Kind::image_fetched, 0, id(n));
    fetched.image = std::make_shared<const themes::ArtPictures>(themes::ArtPictures{picture, picture});
    art_update(s, fetched, t);
  }
  EXPECT_TRUE(themes::art_cache_contains(themes::ArtKind::emoji, id(60).bytes));
  // The cache key includes the kind, so an emoji and a sticker with the same id do not stand in
  // for each other.
  EXPECT_FALSE(themes::art_cache_contains(themes::ArtKind::sticker, id(60).bytes));

  records::CustomEmoji kept, dropped;
  kept.id = id(60);
  dropped.id = id(61);
  // Both emojis are in the own list before the load and only one is in the answer. The one that
  // disappears takes its picture out of the cache.
  s.own_emojis = {kept, dropped};
  ArtMessage loaded = art(Kind::own_art_loaded);
  loaded.art = records::MyArt{{kept}, {}};
  art_update(s, loaded, t);
  EXPECT_TRUE(themes::art_cache_contains(themes::ArtKind::emoji, id(60).bytes));
  EXPECT_FALSE(themes::art_cache_contains(themes::ArtKind::emoji, id(61).bytes));
  themes::art_cache_clear();
}

TEST_F(Art, StickersNeedAnOwnStickerAndAnOpenConversation) {
  s.picker_open = true;
  // The sticker is not among the user's own yet, so nothing is sent and the picker stays open for
  // another choice.
  EXPECT_TRUE(art_update(s, art(Kind::send_sticker, 1, id(70)), t).is_nothing());
  EXPECT_TRUE(s.picker_open);
  records::Sticker st;
  st.id = id(70);
  s.own_stickers.push_back(st);
  s.reply_to = ReplyTarget{"Ana", "oi", 9};
  ArtRequest sent = art_update(s, art(Kind::send_sticker, 1, id(70)), t).as<ArtRequest>();
  EXPECT_EQ(sent.channel, id(10));
  EXPECT_EQ(sent.reply_to, 9u);
  EXPECT_FALSE(s.picker_open);
}

TEST_F(Art, UploadNamesComeFromTheFileAndMustBeFreeAndLongEnough) {
  // The folder and the extension go, letters become lowercase and the space turns into an
  // underscore. A single letter is too short for a name, so "_novo" is added to it.
  EXPECT_EQ(art_name_from_file_name("C:/fotos/Gato Feliz.PNG"), "gato_feliz");
  EXPECT_EQ(art_name_from_file_name("x.gif"), "x_novo");
  own_emojis(1, server);
  ArtMessage picked = art(Kind::file_picked);
  picked.file = std::vector<std::uint8_t>{1, 2, 3};
  // This gives the name "e0", which own_emojis has just used on the same server. The upload still
  // opens, and the clash blocks only the submit.
  picked.text = "e0.png";
  art_update(s, picked, t);
  ASSERT_TRUE(s.art_upload);
  EXPECT_EQ(art_name_error(s), "Já existe um com esse nome.");
  EXPECT_TRUE(art_update(s, art(Kind::submit_upload), t).is_nothing());
  ArtMessage rename = art(Kind::upload_name);
  // Typed names are filtered, not converted: both capitals, the space and the exclamation mark are
  // dropped, which leaves "ovoome".
  rename.text = "Novo Nome!";
  art_update(s, rename, t);
  EXPECT_EQ(s.art_upload->name, "ovoome");
  EXPECT_EQ(art_update(s, art(Kind::submit_upload), t).as<ArtRequest>().file.size(), 3u);
  EXPECT_TRUE(art_update(s, art(Kind::submit_upload), t).is_nothing()) << "busy";
  EXPECT_TRUE(art_update(s, art(Kind::confirm_delete), t).is_nothing());
}

}  // namespace
}  // namespace tegul::chat
