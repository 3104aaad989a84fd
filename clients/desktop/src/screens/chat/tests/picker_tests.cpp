/*
 * Tests how the pickers read the chat state: which custom emojis and stickers are offered and in
 * what order, how a choice gets into the draft, how typed codes become tokens before sending, and
 * which images to fetch next. The tests fill a ChatState by hand and compare results. The image
 * plan also depends on the art cache, which lives outside that state, and it records in the state
 * what it has handed out, so a second call can differ from the first.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "models/art.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "themes/resources.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

// The server number decides the emoji's place in the order. The url is made from the emoji's own
// number, so a fetch job built from this record can be told from one built from a token in a
// message.
records::CustomEmoji emoji(std::uint8_t n, std::uint8_t server, std::string name) {
  records::CustomEmoji e;
  e.id = id(n);
  e.guild_id = id(server);
  e.name = std::move(name);
  e.url = "/e/" + std::to_string(n);
  return e;
}

records::Sticker sticker(std::uint8_t n, std::uint8_t server, std::string name, std::string description) {
  records::Sticker st;
  st.id = id(n);
  st.guild_id = id(server);
  st.name = std::move(name);
  st.description = std::move(description);
  st.url = "/s/" + std::to_string(n);
  return st;
}

// Reduces a list to the last byte of each id, the number passed to emoji() or sticker(), so an
// expected order can be written as a short row of numbers.
template <class T>
std::vector<std::uint8_t> numbers(const std::vector<const T*>& items) {
  std::vector<std::uint8_t> out;
  for (const T* item : items) out.push_back(item->id.bytes[15]);
  return out;
}

// Servers 40 and 41 are added in that order, which the sorting tests rely on. The time t is fixed,
// so waits are tested by adding to it.
struct Picker : ::testing::Test {
  ChatState s = signed_in(1);
  Instant t{};
  void SetUp() override {
    // The cache outlives a single test. An image left in it would count as already fetched and
    // drop out of another test's plan.
    themes::art_cache_clear();
    for (std::uint8_t n : {40, 41}) {
      Guild g;
      g.id = id(n);
      s.servers.push_back(g);
    }
  }
  void TearDown() override { themes::art_cache_clear(); }
};

TEST_F(Picker, EmojisOfTheSelectedServerComeFirstThenServerOrderThenName) {
  // Server 99 is not in the list; the two "b" emojis of server 41 tie and keep their order.
  s.own_emojis = {emoji(1, 99, "a"), emoji(2, 41, "b"), emoji(3, 40, "z"), emoji(4, 41, "a"), emoji(5, 41, "b"),
                  emoji(6, 40, "c")};
  // With no server selected, server 40 gives c and z, server 41 gives a and the two b, and the
  // emoji of the unlisted server comes last.
  EXPECT_EQ(numbers(usable_custom_emojis(s)), (std::vector<std::uint8_t>{6, 3, 4, 2, 5, 1}));
  // Selecting 41 brings its group to the front; inside the groups nothing moves, and 99 is still
  // last.
  s.selected_server = id(41);
  EXPECT_EQ(numbers(usable_custom_emojis(s)), (std::vector<std::uint8_t>{4, 2, 5, 6, 3, 1}));

  // The search is trimmed and lower-cased, so " B " finds the two emojis named "b" once the picker
  // is open.
  s.picker_search = " B ";
  EXPECT_EQ(numbers(emoji_picker_results(s)).size(), 6u) << "a closed picker searches nothing";
  s.picker_open = true;
  EXPECT_EQ(numbers(emoji_picker_results(s)), (std::vector<std::uint8_t>{2, 5}));
}

TEST_F(Picker, StickersMatchTheirNameOrTheirDescriptionInLowerCase) {
  s.own_stickers = {sticker(1, 40, "gato", "Um bicho"), sticker(2, 40, "cao", "ÉGUA e gato"), sticker(3, 40, "x", "")};
  s.picker_open = true;
  // The description has "ÉGUA" in capitals, so lower-casing has to reach beyond ASCII letters.
  s.picker_search = "égua";
  EXPECT_EQ(numbers(usable_stickers(s)), (std::vector<std::uint8_t>{2}));
  s.picker_search = "gato";
  // Sticker 1 matches by name and sticker 2 by description. The result is still in name order,
  // "cao" before "gato", so a match in the name ranks no higher.
  EXPECT_EQ(numbers(usable_stickers(s)), (std::vector<std::uint8_t>{2, 1}));
}

TEST_F(Picker, APickedEmojiIsAppendedWhenItFitsAndRemembered) {
  s.own_emojis = {emoji(1, 40, "ola")};
  s.draft = "oi ";
  EXPECT_EQ(insert_into_draft(s, id(1)).tag, ActionTag::focus_composer);
  EXPECT_EQ(s.draft, "oi :ola:");
  // The id is stored under the name because two servers can use the same name, and
  // expand_emoji_codes looks here first.
  EXPECT_EQ(s.picked_emoji_names.at("ola"), id(1));
  EXPECT_TRUE(insert_into_draft(s, id(9)).is_nothing());
  // The code has five characters and 3996 + 5 is one over 4000. An emoji code is refused whole,
  // since a cut one would no longer name an emoji.
  s.draft = std::string(3996, 'a');
  EXPECT_TRUE(insert_into_draft(s, id(1)).is_nothing());
  EXPECT_EQ(s.draft.size(), 3996u);
}

TEST_F(Picker, AChosenTextIsAppendedUpToTheLimitWhenTheComposerIsFree) {
  ChatAction a = append_text_to_draft(s, "https://gif/1", t);
  ASSERT_EQ(a.tag, ActionTag::batch);
  const auto& list = a.as<ActionList>();
  EXPECT_EQ(list[0].tag, ActionTag::focus_composer);
  EXPECT_EQ(list[1].tag, ActionTag::typing);
  EXPECT_EQ(s.draft, "https://gif/1");
  // The batch keeps its two places; within the wait the second one holds an action that does
  // nothing.
  EXPECT_TRUE(append_text_to_draft(s, "x", t + 1s).as<ActionList>()[1].is_nothing()) << "typing waits five seconds";

  // Plain text is cut instead of refused: 3998 + 3 goes one over, so only "xy" is added.
  s.draft = std::string(3998, 'a');
  append_text_to_draft(s, "xyz", t + 10s);
  EXPECT_EQ(s.draft.size(), 4000u);

  ChatState empty = signed_in(1);
  EXPECT_TRUE(append_text_to_draft(empty, "  ", t).is_nothing()) << "nothing blank into an empty draft";
  empty.picker_open = true;
  EXPECT_TRUE(append_text_to_draft(empty, "oi", t).is_nothing());
  // The picker is closed again so that the message being edited is the only thing left to block
  // the text.
  empty.picker_open = false;
  empty.editing = EditingMessage{};
  EXPECT_TRUE(append_text_to_draft(empty, "oi", t).is_nothing());
  EXPECT_TRUE(empty.draft.empty());
}

TEST_F(Picker, CodesBecomeArtTokensOfTheRememberedThenTheSelectedServersThenTheFirstEmoji) {
  // Two servers have an emoji called "ola", so the order in which sources are tried decides which
  // one is sent.
  s.own_emojis = {emoji(1, 40, "ola"), emoji(2, 41, "ola"), emoji(3, 41, "gato"), emoji(4, 40, "x")};
  auto token = [](std::uint8_t n, const char* name) { return models::format_art_token(name, id(n)); };
  struct Case {
    std::string draft;
    std::optional<std::uint8_t> selected;
    std::string sent;
  };
  // Besides the choice of emoji, the cases show that the draft is trimmed, that names are matched
  // with their case, and that a finished token in angle brackets is not expanded again. The
  // one-letter code ":x:" stays as typed although an emoji has that name.
  const std::vector<Case> cases{
      {"  :ola: ", std::nullopt, token(1, "ola")},
      {":ola:", 41, token(2, "ola")},
      {"a:b:gato:", std::nullopt, "a:b" + token(3, "gato")},  // a failed code scans on from its first colon
      {":gato::gato:", std::nullopt, token(3, "gato") + token(3, "gato")},
      {":x: :GATO: :nada:", std::nullopt, ":x: :GATO: :nada:"},
      {"<:gato:" + id(3).to_string() + ">", std::nullopt, "<:gato:" + id(3).to_string() + ">"},
  };
  for (const auto& c : cases) {
    s.draft = c.draft;
    s.selected_server = c.selected ? std::optional<Id>(id(*c.selected)) : std::nullopt;
    EXPECT_EQ(expand_emoji_codes(s), c.sent) << c.draft;
  }
  s.selected_server = id(40);
  s.picked_emoji_names["ola"] = id(2);
  s.draft = ":ola:";
  EXPECT_EQ(expand_emoji_codes(s), token(2, "ola")) << "the remembered pick wins over the selected server";
  // This removes emoji 2, the remembered one. The selected server 40 is next in line and gives
  // emoji 1.
  s.own_emojis.erase(s.own_emojis.begin() + 1);
  EXPECT_EQ(expand_emoji_codes(s), token(1, "ola")) << "a pick no longer usable is passed over";
}

TEST_F(Picker, FetchPlanTakesMessagesNewestFirstThenThePickerPageAtMostSixAtOnce) {
  Id c = *s.open_conversation;
  std::string token = models::format_art_token("aa", id(60));
  s.messages[c][1] = message(c, 1, user(2), token + " " + models::format_art_token("bb", id(61)));
  Message with_sticker = message(c, 2, user(2), token);
  with_sticker.sticker = sticker(70, 40, "s", "");
  s.messages[c][2] = with_sticker;
  // The names run from "b" to "f", so the order by name is also the order by number.
  for (std::uint8_t n = 1; n <= 5; ++n) s.own_emojis.push_back(emoji(n, 40, std::string(1, char('a' + n))));
  s.picker_open = true;
  s.picker_tab = 1;

  // Message 2 is newer and gives emoji 60 and then its sticker. Message 1 repeats 60, which is not
  // fetched twice, and adds 61. Three of the six places are left for the picker's page.
  auto jobs = art_images_to_fetch(s, t);
  std::vector<ArtFetchJob> expected{{ArtKind::emoji, id(60), models::art_image_path(id(60))},
                                    {ArtKind::sticker, id(70), "/s/70"},
                                    {ArtKind::emoji, id(61), models::art_image_path(id(61))},
                                    {ArtKind::emoji, id(1), "/e/1"},
                                    {ArtKind::emoji, id(2), "/e/2"},
                                    {ArtKind::emoji, id(3), "/e/3"}};
  EXPECT_EQ(jobs, expected);
  // The call above marked its six jobs as in flight, so no place is free. That mark is also why
  // the test clears art_in_flight before asking again.
  EXPECT_TRUE(art_images_to_fetch(s, t).empty());

  // A fetched image is served from the cache; a failed one waits its back-off.
  s.art_in_flight.clear();
  auto picture = themes::make_image_handle(1, 1, {0, 0, 0, 255});
  themes::art_cache_put(themes::ArtKind::emoji, id(60).bytes, {picture, picture});
  s.art_failures[{ArtKind::sticker, id(70)}] = {1, t + 15s};
  auto next = art_images_to_fetch(s, t);
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next[0].id, id(61));
  // With 60 in the cache and sticker 70 waiting until t + 15s, exactly six are left: 61 and the
  // picker's emojis 1 to 5.
  EXPECT_EQ(next.size(), 6u);
  EXPECT_EQ(next.back().id, id(5));
}

TEST_F(Picker, TheArtManagerWantsEveryImageOfTheManagedServer) {
  // With no conversation open and the picker closed, only the server settings can ask for images.
  s.open_conversation.reset();
  s.own_emojis = {emoji(1, 40, "a"), emoji(2, 41, "b")};
  s.own_stickers = {sticker(3, 40, "c", "")};
  s.server_settings = ServerSettings{};
  s.server_settings->server_id = id(40);
  // This section makes the settings ask for the server's images. Emoji 2 belongs to server 41 and
  // is left out.
  s.server_settings->section = 6;
  auto jobs = art_images_to_fetch(s, t);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].id, id(1));
  EXPECT_EQ(jobs[1].kind, ArtKind::sticker);
}

}  // namespace
}  // namespace tegul::chat
