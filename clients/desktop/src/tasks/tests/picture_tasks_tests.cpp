// The tasks that make pictures through media handling: invitation art, GIFs,
// custom art, the viewer, store cards, covers, profile art, and picking,
// preparing and uploading pictures.

#include "env.hpp"
#include "fake_picture_kit.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/looks/theme_gallery.hpp"
#include "support.hpp"
#include "tasks/art.hpp"
#include "tasks/banners.hpp"
#include "tasks/gifs.hpp"
#include "tasks/invitations.hpp"
#include "tasks/look.hpp"
#include "tasks/pictures.hpp"
#include "tasks/store.hpp"
#include "tasks/viewer.hpp"

namespace tegul::tasks::testing {
namespace {

// These tests cover tasks that fetch, decode, pick, encode or upload pictures, with a scripted
// service for the network and a fake picture kit for the media work. A test sets what the kit or
// service will give, runs a task, and reads its message; the kit also records the fetches, picks,
// covers and paste limits it was asked for. Those records and settings last for the whole test, so
// a later step sees what an earlier one left. Many results come inside a chat message, which
// chat_of unwraps as a reference that must not outlive the app message.
const chat::ChatMessage& chat_of(const AppMessage& m) { return **m.get<app::ChatBox>(); }

themes::ImageHandle picture(std::uint32_t w, std::uint32_t h) { return FakePictureKit::picture(w, h); }

// Fixture for picture tasks: signed in, with a temporary file store and a fresh kit for the test.
class PictureTasks : public TaskTest {
 protected:
  // Members are built in the order they are declared, so dir must stay above store, whose path
  // comes from it. In the other direction the store goes before its directory does. The base class
  // is complete by the time sign_in runs.
  PictureTasks() : store(media::temp_store_new(dir / "m")) { sign_in(); }
  tegul::testing::TempDir dir;
  media::TempStoreHandle store;
  // Shared, because tasks receive the kit as a shared pointer while the test keeps its own to set
  // answers and read the records.
  std::shared_ptr<FakePictureKit> kit = std::make_shared<FakePictureKit>();
};

TEST_F(PictureTasks, InvitationArtIsAskedWithoutTheTokenAndAFailureIsNoPicture) {
  service.queue("GET", "/api/invites/abc123/banner", FakeResponse{200, {}, "PNG", FakeResponse::Mode::answer});
  // The typed code is cleaned for the address, as for the preview, and returned unchanged. The
  // true asks for the banner, the false further down for the icon, and the flag comes back in the
  // message.
  const auto art = payload<InviteArtLoaded>(run_one(invite_art_task(client, " abc-123 ", true, kit)));
  ASSERT_TRUE(art.picture);
  EXPECT_EQ(art.picture->width, 600u);
  EXPECT_EQ(art.code, " abc-123 ");
  EXPECT_TRUE(art.banner);
  // The fixture is signed in, so a missing header shows that the task leaves the token out, not
  // that there was none to send.
  EXPECT_FALSE(service.requests().at(0).header("Authorization"));
  // A 404 and two bodies the kit cannot turn into a picture, one of them named for throwing, must
  // end alike: a message arrives and its picture is empty. One answer is queued per pass.
  for (FakeResponse answer : {FakeResponse::json(404, ""), FakeResponse{200, {}, "bad", FakeResponse::Mode::answer},
                              FakeResponse{200, {}, "throw", FakeResponse::Mode::answer}}) {
    service.queue("GET", "/api/invites/abc123/icon", answer);
    EXPECT_FALSE(payload<InviteArtLoaded>(run_one(invite_art_task(client, "abc123", false, kit))).picture);
  }
}

TEST_F(PictureTasks, GifPagesAndGifsComeFromTheirHostsWithinTheirCaps) {
  kit->fetched = std::string(R"({"data":[]})");
  // The offset 25 and the generation 7 are handed in beside the address and come back in the
  // message, so the picker can place a page and tell an old search from the current one.
  const AppMessage page = run_one(gif_search_task("https://api.gifs/search?q=gato&api_key=segredo", 25, 7, kit));
  const auto& m = *std::get<chat::GifBox>(chat_of(page).payload);
  EXPECT_EQ(m.kind, chat::GifMessage::Kind::page);
  EXPECT_EQ(m.generation, 7u);
  EXPECT_EQ(m.offset, 25u);
  EXPECT_EQ(m.body, R"({"data":[]})");
  ASSERT_EQ(kit->fetches.size(), 1u);
  // The cap for a page of results is 2 × 1024 × 1024 = 2,097,152 bytes; the GIF below may have
  // four times that, 8 × 1024 × 1024 = 8,388,608.
  EXPECT_EQ(kit->fetches[0].cap, 2'097'152u);
  // Searches and GIFs are fetched under different host rules: the flag is false for a search and
  // true for the picture itself.
  EXPECT_FALSE(kit->fetches[0].media_host);

  kit->fetched = std::string("GIF89a");
  const AppMessage gif = run_one(gif_preview_task("https://media.gifs/a.gif", kit));
  const auto& frames = *std::get<chat::GifBox>(chat_of(gif).payload);
  EXPECT_EQ(frames.kind, chat::GifMessage::Kind::animation);
  // The address serves as the key by which the picker finds the GIF the frames belong to.
  EXPECT_EQ(frames.text, "https://media.gifs/a.gif");
  EXPECT_TRUE(frames.frames);
  EXPECT_EQ(kit->fetches[1].cap, 8'388'608u);
  EXPECT_TRUE(kit->fetches[1].media_host);

  // A fetch can succeed and the decoding still fail; the message then comes without frames.
  kit->fetched = std::string("throw");
  EXPECT_FALSE(std::get<chat::GifBox>(chat_of(run_one(gif_preview_task("https://media.gifs/b.gif", kit))).payload)->frames);
  // Here the fetch itself is refused, and the kit's text must reach the picker unchanged.
  kit->fetched = tl::unexpected(std::string("endereço não permitido"));
  const AppMessage refused = run_one(gif_search_task("http://outro/", 0, 8, kit));
  EXPECT_EQ(std::get<chat::GifBox>(chat_of(refused).payload)->text, "endereço não permitido");
}

TEST_F(PictureTasks, ArtImagesStoreCardsAndProfileArtAreDecodedForTheirKey) {
  service.on("GET", "/api/emojis/gato.png", FakeResponse{200, {}, "PNG", FakeResponse::Mode::answer});
  // The kind and id are passed in only to label the result; the picture comes from the path.
  const AppMessage art = run_one(fetch_art_image_task(client, themes::ArtKind::emoji, uuid(other_id), "/api/emojis/gato.png", kit));
  const auto& decoded = std::get<chat::ArtMessage>(chat_of(art).payload);
  EXPECT_EQ(decoded.kind, chat::ArtMessage::Kind::image_fetched);
  EXPECT_EQ(decoded.id, uuid(other_id));
  ASSERT_TRUE(decoded.image);
  EXPECT_EQ(decoded.image->small->width, 44u);
  const std::size_t asked = service.requests().size();
  // "/x.png" is not accepted as a file address, so the task answers with its own text and the
  // request count must not move.
  const AppMessage refused = run_one(fetch_art_image_task(client, themes::ArtKind::sticker, uuid(other_id), "/x.png", kit));
  EXPECT_EQ(std::get<chat::ArtMessage>(chat_of(refused).payload).text, "Endereço de arquivo inválido.");
  EXPECT_EQ(service.requests().size(), asked);

  service.on("GET", "/api/themes/a/preview.png", FakeResponse{200, {}, "PNG", FakeResponse::Mode::answer});
  // The card is matched by the package hash, which the message carries back along with the decoded
  // picture.
  const AppMessage card = run_one(store_image_task(client, "hash-a", "/api/themes/a/preview.png", uuid(other_id), kit));
  const auto& loaded = *std::get<chat::ThemeStoreBox>(chat_of(card).payload);
  EXPECT_EQ(loaded.kind, chat::ThemeStoreMessage::Kind::card_image_loaded);
  EXPECT_EQ(loaded.package_sha256, "hash-a");
  EXPECT_EQ(loaded.image->width, 240u);

  service.on("GET", "/api/avatars/ani.gif", FakeResponse{200, {}, "GIF89a", FakeResponse::Mode::answer});
  // The same file is loaded both ways: animated it gives two frames, still it gives one. The
  // message repeats the flag so that a still version is not taken for the animated one.
  for (bool animate : {true, false}) {
    const auto art_loaded = payload<ProfileArtLoaded>(
        run_one(load_profile_art_task(client, "/api/avatars/ani.gif", ProfileArtKind::photo, animate, kit)));
    EXPECT_EQ(art_loaded.animate, animate);
    ASSERT_TRUE(art_loaded.result);
    EXPECT_EQ(art_loaded.result->at(0).frames.size(), animate ? 2u : 1u);
  }
}

// A picture larger than the viewer comes twice: fitted, then whole, both
// for the same request; a video comes as its file, a failure as its text.
TEST_F(PictureTasks, TheViewerGetsAPictureOrAVideosFile) {
  const std::string path = "/api/attachments/" + other_id + "/a";
  service.on("GET", path, FakeResponse{200, {}, "bytes", FakeResponse::Mode::answer});
  // run_all is needed here, as one task sends two messages; their order matters, since the fitted
  // picture is there to be shown until the whole one arrives.
  const Ran picture = run_all(viewer_decode_task(client, store, 5, uuid(other_id), 0, path, "image/png", false, kit));
  ASSERT_EQ(picture.messages.size(), 2u);
  const auto fitted = payload<ViewerLoaded>(picture.messages[0]);
  const auto whole = payload<ViewerLoaded>(picture.messages[1]);
  for (const ViewerLoaded& l : {fitted, whole}) {
    EXPECT_EQ(l.request, 5u);
    // Both messages give the size of the whole picture, 3840 by 1000, even though the fitted one
    // is 1920 wide, so the viewer knows the full size from the start.
    EXPECT_EQ(std::pair(l.whole_width, l.whole_height), std::pair(3840u, 1000u));
    ASSERT_TRUE(std::holds_alternative<PreparedImage>(l.result));
  }
  EXPECT_FALSE(fitted.whole);
  EXPECT_EQ(std::get<PreparedImage>(fitted.result).width, 1920u);
  EXPECT_TRUE(whole.whole);
  EXPECT_EQ(std::get<PreparedImage>(whole.result).width, 3840u);
  EXPECT_EQ(service.requests().size(), 1u) << "the file is fetched once";
  // A video is not decoded: the result is the path of its file in the store. The expected path is
  // worked out from the id and the media type, so both must match.
  const auto video = payload<ViewerLoaded>(run_one(viewer_decode_task(client, store, 6, uuid(other_id), 0, path, "video/mp4", true, kit)));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(video.result));
  EXPECT_EQ(std::get<std::filesystem::path>(video.result), media::temp_store_path(*store, uuid(other_id), "video/mp4"));
  service.on("GET", path, FakeResponse::json(404, ""));
  // The earlier loads left files under this id. Forgetting them makes the task ask the service
  // again, so that the new 404 decides the outcome.
  media::temp_store_forget(*store, {uuid(other_id)});
  const auto gone = payload<ViewerLoaded>(run_one(viewer_decode_task(client, store, 7, uuid(other_id), 0, path, "image/png", false, kit)));
  // The third form of the result is a text, and a 404 is worded as lost access.
  EXPECT_EQ(std::get<std::string>(gone.result), "Você não tem mais acesso a este arquivo.");
}

// A render that ended without a message would leave the screen waiting, so the finish must come
// back with its generation even when nothing could be drawn.
TEST_F(PictureTasks, ARenderAlwaysEndsForItsGeneration) {
  // Builds a job with a new cache slot each time, so one render cannot find the cover of another.
  auto job = [&](std::uint64_t generation, std::uint32_t width, std::uint32_t height) {
    return chat::CoverJob{picture(4, 4), std::make_shared<themes::CoverCacheSlot>(), theme::BackgroundFit::cover,
                          generation, width, height};
  };
  const AppMessage done = run_one(background_render_task(job(12, 1280, 800), kit));
  const auto& m = *std::get<chat::LookBox>(chat_of(done).payload);
  EXPECT_EQ(m.kind, chat::LookMessage::Kind::render_finished);
  EXPECT_EQ(m.generation, 12u);
  EXPECT_EQ(kit->covers, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1280, 800}}));
  // The kit is null here, so the task must check for it before use and still send the finish for
  // generation 13.
  EXPECT_EQ(std::get<chat::LookBox>(chat_of(run_one(background_render_task(job(13, 1, 1), nullptr))).payload)->generation,
            13u) << "without media handling the render still ends";
}

TEST_F(PictureTasks, PickedPicturesSayWhatTheyAreFor) {
  // No picture has been set in the kit, which stands for a closed dialog: the result is empty,
  // which is different from an error. Without a server id the purpose is the icon of a new server.
  const auto closed = payload<PicturePicked>(run_one(pick_server_icon_task(std::nullopt, kit)));
  EXPECT_EQ(closed.purpose, PictureFor::new_server_icon);
  EXPECT_FALSE(closed.result);
  ASSERT_EQ(kit->picks.size(), 1u);
  EXPECT_EQ(kit->picks[0].first, "Escolher a imagem do servidor");
  EXPECT_EQ(kit->picks[0].second, (std::vector<std::string>{"png", "jpg", "jpeg"}));

  kit->picked = Made<themes::ImageHandle>(picture(300, 300));
  const auto group = payload<PicturePicked>(run_one(pick_group_icon_task(uuid(channel_id), kit)));
  EXPECT_EQ(group.purpose, PictureFor::group_icon);
  EXPECT_EQ(group.owner, uuid(channel_id));
  // The layers are opened in turn: whether something was picked, whether it could be read, and the
  // handle to the picture.
  EXPECT_EQ((**group.result)->width, 300u);
  // The kit still holds the 300 by 300 picture, so this checks just that a server's image is
  // marked as its banner.
  EXPECT_EQ(payload<PicturePicked>(run_one(pick_server_image_task(uuid(server_id), kit))).purpose, PictureFor::server_banner);

  // From here on the kit gives an error for each pick, so the remaining tasks show how their
  // receivers learn of it.
  kit->picked = Made<themes::ImageHandle>(tl::unexpected(std::string("A imagem é grande demais (máximo de 8 MB).")));
  const AppMessage book = run_one(pick_server_avatar_task(uuid(server_id), kit));
  // The photo for one server goes to the chat screen's server profile book, not out as
  // PicturePicked, and brings the kit's text with it.
  const auto& picked = std::get<chat::ServerProfileBookMessage>(chat_of(book).payload);
  EXPECT_EQ(picked.kind, chat::ServerProfileBookMessage::Kind::image_picked);
  EXPECT_EQ(picked.text, "A imagem é grande demais (máximo de 8 MB).");

  const AppMessage avatar = run_one(pick_avatar_task(kit));
  EXPECT_EQ(avatar.kind, AppMessageKind::avatar_picked);
  // The error set above still applies, so the profile photo arrives without a picture, but under
  // its own message kind.
  EXPECT_FALSE(payload<ProfilePicturePicked>(avatar));
  EXPECT_EQ(kit->picks.back().first, "Escolher a foto do perfil");
  EXPECT_EQ(run_one(pick_banner_image_task(kit)).kind, AppMessageKind::profile_banner_picked);
  EXPECT_EQ(kit->picks.back().first, "Escolher a imagem do banner");
}

TEST_F(PictureTasks, PreparedPicturesGoUpAsJpegAndAFailedPreparationSendsNothing) {
  const chat::PixelRect square{0, 0, 256, 256};
  // Preparing an icon for a server that does not exist yet sends nothing: the message holds a
  // 128-wide preview and the JPEG bytes, kept until the server is created.
  const auto icon = payload<Made<NewServerIcon>>(run_one(prepare_server_icon_task(picture(256, 256), square, kit)));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->preview.width, 128u);
  EXPECT_EQ(icon->jpeg->size(), 3u);

  service.on("PUT", "/api/guilds/" + server_id + "/icon", FakeResponse::json(200, guild_json(server_id)));
  EXPECT_TRUE(payload<Made<records::Guild>>(run_one(save_server_icon_task(client, uuid(server_id), picture(8, 8), square, kit))));
  service.on("PUT", "/api/users/@me/avatar", FakeResponse::json(200, self_json()));
  EXPECT_TRUE(payload<AvatarChanged>(run_one(upload_avatar_task(client, picture(8, 8), square, kit))));
  // Copied before the request count is taken, so the checks below look at the avatar upload, the
  // last request so far.
  const FakeRequest sent = service.requests().back();
  EXPECT_EQ(sent.header("Content-Type"), "image/jpeg");
  // Unlike a file sent in a message, a profile picture goes up without a name.
  EXPECT_FALSE(sent.header("X-Filename"));
  // The body is the three bytes the fake encoder gives, FF D8 FF, the opening bytes of a JPEG;
  // they show that the encoded form was sent, not the pixels.
  EXPECT_EQ(sent.body, std::string("\xFF\xD8\xFF"));

  const std::size_t asked = service.requests().size();
  // A default-made picture has no pixels, which makes the preparation fail. The three tasks below
  // must then stop before the network, and the count taken above proves it at the end.
  const auto empty = std::make_shared<const themes::RgbaImage>();
  EXPECT_EQ(payload<AvatarChanged>(run_one(upload_avatar_task(client, empty, square, kit))).error(),
            "Não consegui preparar a foto.");
  // The banner tasks report through Done, whose error is a ServiceError, so the local text is
  // wrapped as a server error without a status.
  EXPECT_EQ(payload<Done>(run_one(upload_server_banner_task(client, uuid(server_id), empty, kit))).error(),
            net::ServiceError::server("Não consegui preparar a imagem.")) << "an encoder fault has its own text";
  EXPECT_EQ(payload<Done>(run_one(save_banner_crop_task(client, empty, square, kit))).error(),
            net::ServiceError::server("Não consegui preparar o banner.")) << "never an empty text";
  EXPECT_EQ(service.requests().size(), asked);
}

TEST_F(PictureTasks, GroupIconsBannersAndServerPhotosReachTheirReceivers) {
  const chat::PixelRect square{0, 0, 8, 8};
  // The helper gives a complete JSON object, so its last character, the closing brace, is cut off
  // and the icon's address is added before a new brace: {...} becomes
  // {...,"icon_url":"/api/i.png"}.
  service.on("PUT", "/api/channels/" + channel_id + "/icon",
             FakeResponse::json(200, channel_json(channel_id, "grupo").substr(0, channel_json(channel_id, "grupo").size() - 1) +
                                         R"(,"icon_url":"/api/i.png"})"));
  const AppMessage group = run_one(upload_group_icon_task(client, uuid(channel_id), picture(8, 8), square, kit));
  // The channel from the service's answer is passed on whole, so the group menu can replace its
  // copy.
  const auto& updated = std::get<chat::GroupMenuMessage>(chat_of(group).payload);
  EXPECT_EQ(updated.kind, chat::GroupMenuMessage::Kind::group_updated);
  ASSERT_TRUE(updated.channel);
  EXPECT_EQ(updated.channel->name, "grupo");

  // The answer is a full profile of one's own, with the fields around the user that the reading of
  // it expects.
  service.on("PUT", "/api/users/@me/banner",
             FakeResponse::json(200, R"({"user":)" + user_json() + R"(,"friends_only_dms":false,"needs_username":false,"read_receipts":true})"));
  // The crop is the whole 1200 by 400 picture, so the test is about who receives the answer, not
  // about the cutting.
  const AppMessage banner = run_one(save_banner_crop_task(client, picture(1200, 400), {0, 0, 1200, 400}, kit));
  EXPECT_EQ(std::get<chat::ProfileEditorMessage>(chat_of(banner).payload).kind, chat::ProfileEditorMessage::Kind::banner_loaded);

  // The nulls stand for a name and bio not set for this server; they must be read without error
  // for the saved message to arrive.
  service.on("PUT", "/api/guilds/" + server_id + "/members/@me/profile/avatar",
             FakeResponse::json(200, R"({"display_name":null,"avatar_url":"/api/a.png","bio":null,"active":true})"));
  const AppMessage photo = run_one(upload_server_avatar_task(client, uuid(server_id), picture(8, 8), square, kit));
  const auto& saved = std::get<chat::ServerProfileBookMessage>(chat_of(photo).payload);
  EXPECT_EQ(saved.kind, chat::ServerProfileBookMessage::Kind::saved);
  EXPECT_EQ(saved.profile->avatar_url, "/api/a.png");

  service.on("PUT", "/api/guilds/" + server_id + "/banner", FakeResponse::json(200, guild_json(server_id)));
  // The server's banner has no crop in its call, and the answer's guild is reduced to success.
  EXPECT_TRUE(payload<Done>(run_one(upload_server_banner_task(client, uuid(server_id), picture(900, 900), kit))));
}

// The limits have to reach the kit, because it is the kit that reads the clipboard and can stop
// before taking too much.
TEST_F(PictureTasks, PastingHandsTheLimitsToTheClipboardReading) {
  chat::StagedFile pasted;
  pasted.name = "colado.png";
  kit->pasted = std::vector<chat::StagedFile>{pasted};
  const auto files = payload<Made<std::vector<chat::StagedFile>>>(run_one(paste_files_task({2, 100, 200}, kit)));
  ASSERT_TRUE(files);
  EXPECT_EQ(files->size(), 1u);
  // The three numbers differ, so a mix-up of their order would show.
  EXPECT_EQ(kit->pasted_limits, (chat::UploadLimits{2, 100, 200}));
  // Without a kit there is no clipboard to read; the task answers with a text instead of using the
  // null pointer.
  EXPECT_EQ(payload<Made<std::vector<chat::StagedFile>>>(run_one(paste_files_task({}, nullptr))).error(), "Não consegui colar.");
}

}  // namespace
}  // namespace tegul::tasks::testing
