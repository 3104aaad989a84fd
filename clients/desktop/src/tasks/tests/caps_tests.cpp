// Each download of a picture or a look file is held to the cap of its
// purpose, not to the client's general one: one byte over it is refused
// before any picture is made, and the cap itself still comes through.

#include <functional>
#include <optional>
#include <string>

#include "env.hpp"
#include "fake_picture_kit.hpp"
#include "media/art_file.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "screens/chat/message.hpp"
#include "support.hpp"
#include "tasks/art.hpp"
#include "tasks/banners.hpp"
#include "tasks/fetches.hpp"
#include "tasks/look.hpp"
#include "tasks/requests.hpp"
#include "tasks/store.hpp"
#include "themes/folders.hpp"
#include "themes/package_reader.hpp"

namespace tegul::tasks::testing {
namespace {

// Downloads through each task twice, with a body of exactly its cap and with one a single byte
// longer, and checks that only the longer one is refused. A table pairs each purpose with its
// path, its cap and a function that runs the task and reduces its own kind of result to one shape:
// no text for success, the failure's text otherwise. The loop scripts the body, calls that
// function and compares. The picture kit is a fake that accepts the filler bytes, so size alone
// decides the outcome.
const chat::ChatMessage& chat_of(const AppMessage& m) { return **m.get<app::ChatBox>(); }

// Turns success into an empty optional and failure into its text, so the loop can treat results of
// different types alike.
template <class T>
std::optional<std::string> failure_of(const Made<T>& made) {
  return made ? std::nullopt : std::optional(made.error());
}

class Caps : public TaskTest {
 protected:
  // Signing in here means that every case starts with a session, and no failure can come from a
  // missing one.
  Caps() { sign_in(); }
  std::shared_ptr<FakePictureKit> kit = std::make_shared<FakePictureKit>();
};

TEST_F(Caps, EachDownloadIsHeldToTheCapOfItsPurpose) {
  // A body over the cap is reported with the same words as a lost connection, so this is the text
  // expected for each oversized download.
  const std::string lost = "Sem conexão com o servidor. Confira sua internet e tente de novo.";
  const std::string icon = "/api/guilds/" + server_id + "/icon";
  const std::string banner = "/api/guilds/" + server_id + "/banner";
  struct Case {
    const char* name;
    std::string path;
    std::uint64_t cap;
    // The failure's text, none when the download came through.
    std::function<std::optional<std::string>()> fetch;
  };
  const themes::AvatarKey key = uuid(other_id).bytes;
  // The inner function is stored in the table and runs after this one has returned, so kind is
  // captured by value; a reference to the parameter would dangle by then.
  const auto art = [&](themes::ArtKind kind) {
    return [&, kind]() -> std::optional<std::string> {
      // Takes a copy of the payload, so reading it does not depend on how long the message lives.
      const auto m = std::get<chat::ArtMessage>(chat_of(run_one(fetch_art_image_task(client, kind, uuid(other_id), "/api/art/a.png", kit))).payload);
      return m.image ? std::nullopt : std::optional(m.text);
    };
  };
  // The icon and the banner of a server go through the same task and differ only in path; each
  // needs its own row to show that both are capped.
  const Case cases[] = {
      {"a profile photo", "/api/avatars/ana.png", picture_max_bytes,
       [&] { return failure_of(payload<AvatarLoaded>(run_one(avatar_fetch_task(client, key, "/api/avatars/ana.png", kit))).result); }},
      {"a server icon", icon, picture_max_bytes,
       [&] { return failure_of(payload<GuildIconLoaded>(run_one(icon_fetch_task(client, uuid(server_id), icon, kit))).result); }},
      {"a server banner", banner, picture_max_bytes,
       [&] { return failure_of(payload<GuildIconLoaded>(run_one(icon_fetch_task(client, uuid(server_id), banner, kit))).result); }},
      {"profile art", "/api/avatars/ani.gif", picture_max_bytes,
       [&] {
         return failure_of(payload<ProfileArtLoaded>(
                               run_one(load_profile_art_task(client, "/api/avatars/ani.gif", ProfileArtKind::banner, true, kit)))
                               .result);
       }},
      {"an emoji", "/api/art/a.png", media::emoji_file_limits.max_bytes, art(themes::ArtKind::emoji)},
      {"a sticker", "/api/art/a.png", media::sticker_file_limits.max_bytes, art(themes::ArtKind::sticker)},
      {"a store theme's card", "/api/themes/a/preview.png", themes::max_saved_background_bytes,
       [&]() -> std::optional<std::string> {
         const auto m = *std::get<chat::ThemeStoreBox>(
             chat_of(run_one(store_image_task(client, "hash-a", "/api/themes/a/preview.png", uuid(other_id), kit))).payload);
         return m.image ? std::nullopt : std::optional(m.text);
       }},
      {"a theme package", "/api/themes/" + other_id + "/package", themes::max_package_bytes,
       [&]() -> std::optional<std::string> {
         // A package that arrives whole fails only its digest.
         const auto m = *std::get<chat::ThemeStoreBox>(
             chat_of(run_one(theme_package_task(client, std::string(64, '0'), 3, uuid(other_id)))).payload);
         // Both sizes end in package_failed, so the kind cannot tell them apart. Only the text
         // can: a digest mismatch means the whole body arrived and counts here as coming through.
         EXPECT_EQ(m.kind, chat::ThemeStoreMessage::Kind::package_failed);
         return m.text == "O tema baixado não confere com o da loja. Tente de novo." ? std::nullopt : std::optional(m.text);
       }},
  };
  for (const Case& c : cases) {
    for (const std::uint64_t size : {c.cap, c.cap + 1}) {
      // The route is scripted anew before every fetch because rows can share a path: the emoji and
      // the sticker both use /api/art/a.png with their own limits. A body of "P" starts with
      // neither "bad" nor "throw", so the fake kit makes a picture from it.
      service.on("GET", c.path, FakeResponse{200, {}, std::string(size, 'P'), FakeResponse::Mode::answer});
      const std::optional<std::string> failure = c.fetch();
      if (size == c.cap) {
        EXPECT_FALSE(failure) << c.name << ": its cap comes through; " << failure.value_or("");
      } else {
        // An empty optional never equals a string, so an oversized download that wrongly succeeds
        // fails this check too.
        EXPECT_EQ(failure, lost) << c.name << ": one byte over its cap";
      }
    }
  }
}

}  // namespace
}  // namespace tegul::tasks::testing
