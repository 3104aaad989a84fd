// Avatars, attachment previews and server icons: what is asked, what is
// made, and the gate on attachment decodes.

#include "env.hpp"
#include "fake_picture_kit.hpp"
#include "media/decode_gate.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/message.hpp"
#include "support.hpp"
#include "tasks/fetches.hpp"

namespace tegul::tasks::testing {
namespace {

// Drives the picture-fetch tasks against a fake service and a FakePictureKit that records the
// sizes it was asked for and can hold decodes open. The fixture signs in before the test body
// starts, and the store is built inside a temporary directory, so dir has to stay declared before
// store. The tests script the service's answers, run a task, then compare the delivered message
// with what the service and the kit recorded. The two tests that hold decodes also work through
// the shared decode gate, so a permit left out by one of them would change what a later one sees.
class Fetches : public TaskTest {
 protected:
  Fetches() : store(media::temp_store_new(dir / "m")) { sign_in(); }
  tegul::testing::TempDir dir;
  media::TempStoreHandle store;
  std::shared_ptr<FakePictureKit> kit = std::make_shared<FakePictureKit>();
  const themes::AvatarKey key = uuid(other_id).bytes;
};

TEST_F(Fetches, AvatarsComeAtTwoSizesOrAsOneText) {
  service.on("GET", "/api/avatars/ana.png", FakeResponse{200, {}, "PNG", FakeResponse::Mode::answer});
  const auto loaded = payload<AvatarLoaded>(run_one(avatar_fetch_task(client, key, "/api/avatars/ana.png", kit)));
  ASSERT_TRUE(loaded.result) << loaded.result.error();
  EXPECT_EQ(loaded.result->small->width, 48u);
  EXPECT_EQ(loaded.result->large->width, 96u);
  // The path and the key come back with the pictures, so the receiver can tell which request an
  // answer belongs to.
  EXPECT_EQ(loaded.path, "/api/avatars/ana.png");
  EXPECT_EQ(loaded.key, key);
  // One task makes both sizes. The calls are compared as an ordered list, so making 96 before 48
  // would fail here even though both pictures were right.
  EXPECT_EQ(kit->icon_calls, (std::vector<std::pair<std::uint32_t, float>>{{48, 0.22f}, {96, 0.22f}}));

  // The two 200 answers get through the download, so it is the decoding of their bodies that
  // fails: once with the kit's own text, once with the fixed text for a job that throws. The 404
  // fails earlier and passes on the server's own words.
  const struct {
    FakeResponse answer;
    std::string text;
  } failures[] = {
      {{200, {}, "bad", FakeResponse::Mode::answer}, "Não consegui abrir essa imagem."},
      {{200, {}, "throw", FakeResponse::Mode::answer}, "foto indisponível"},
      {FakeResponse::json(404, R"({"error":"Sumiu."})"), "Sumiu."},
  };
  for (const auto& f : failures) {
    service.queue("GET", "/api/avatars/x.png", f.answer);
    EXPECT_EQ(payload<AvatarLoaded>(run_one(avatar_fetch_task(client, key, "/api/avatars/x.png", kit))).result.error(), f.text);
  }
  // Counted after the failures above, so that an unchanged count shows the foreign address was
  // refused before a request left, and not merely that its answer was unusable.
  const std::size_t asked = service.requests().size();
  EXPECT_EQ(payload<AvatarLoaded>(run_one(avatar_fetch_task(client, key, "https://outro.com/a.png", kit))).result.error(),
            "Endereço de arquivo inválido.");
  EXPECT_EQ(service.requests().size(), asked) << "the token never goes to another origin";
}

TEST_F(Fetches, AttachmentsTakeTheImageOrVideoRoadAndAnimationsAlsoReachTheGifCache) {
  const std::string path = "/api/attachments/" + other_id + "/a";
  service.on("GET", path, FakeResponse{200, {}, "GIF89a...", FakeResponse::Mode::answer});
  const Ran animated = run_all(attachment_preview_task(client, store, "image/gif", uuid(other_id), 0, path, kit));
  ASSERT_EQ(animated.messages.size(), 1u);
  ASSERT_EQ(animated.messages[0].kind, AppMessageKind::batch);
  // The batch carries the preview first and the animation second. The first is the same
  // AttachmentImageLoaded that a still picture delivers alone, so its receiver needs no special
  // case for animations.
  const auto both = payload<std::vector<AppMessage>>(animated.messages[0]);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(payload<AttachmentImageLoaded>(both[0]).result->width, 340u);
  const auto& gif = *std::get<chat::GifBox>((*both[1].get<app::ChatBox>())->payload);
  EXPECT_EQ(gif.kind, chat::GifMessage::Kind::animation);
  // The animation is named by the attachment's id behind a fixed prefix, which ties the cached
  // frames to that attachment.
  EXPECT_EQ(gif.text, "anexo:" + other_id);
  EXPECT_EQ(gif.frames->frames.size(), 2u);

  service.on("GET", path, FakeResponse{200, {}, "PNG", FakeResponse::Mode::answer});
  // Whatever is neither a GIF nor a video takes the still road, even a PDF type and "imagem",
  // which is no media type at all. They deliver one plain message and not a batch.
  for (const std::string type : {"image/png", "application/pdf", "imagem"}) {
    const AppMessage still = run_one(attachment_preview_task(client, store, type, uuid(other_id), 0, path, kit));
    EXPECT_EQ(still.kind, AppMessageKind::attachment_image_loaded) << type;
  }
  // The still previews above have already added requests, so the video is measured from here: one
  // more request means that one download feeds both the stored file and its preview.
  const std::size_t downloads = service.requests().size();
  const auto video = payload<AttachmentImageLoaded>(run_one(attachment_preview_task(client, store, "video/mp4",
                                                                                    uuid(other_id), 0, path, kit)));
  ASSERT_TRUE(video.result);
  EXPECT_EQ(video.result->width, 340u);
  EXPECT_EQ(service.requests().size(), downloads + 1);
  EXPECT_TRUE(std::filesystem::exists(media::temp_store_path(*store, uuid(other_id), "video/mp4")))
      << "a video is previewed from its file in the store";
}

TEST_F(Fetches, AtMostTwoAttachmentDecodesRunAtOnce) {
  // Held decodes do not finish until release(), so the number running at once stays put long
  // enough to be counted.
  kit->hold = true;
  std::vector<Started> running;
  for (int i = 0; i < 3; ++i) {
    const std::string path = "/api/attachments/" + other_id + "/" + std::to_string(i);
    service.on("GET", path, FakeResponse{200, {}, "PNG", FakeResponse::Mode::answer});
    running.push_back(start_task(attachment_preview_task(client, store, "image/png", uuid(other_id), 0, path, kit)));
  }
  tegul::testing::pump_until([&] { return kit->now_running() == 2; }, "two decodes to run");
  // That something does not start cannot be waited for, so the loop gives the third decode fifty
  // turns in which it could wrongly begin before the count is read again.
  for (int i = 0; i < 50; ++i) tegul::testing::pump();
  EXPECT_EQ(kit->now_running(), 2) << "the third waits for a permit";
  kit->release();
  tegul::testing::pump_until([&] { return std::ranges::all_of(running, [](const Started& s) { return s.finished(); }); },
                             "every preview to end");
  // The highest count also covers the time after the release: the third decode must have started
  // only once one of the first two had given its permit back.
  EXPECT_EQ(kit->max_running, 2);
}

TEST_F(Fetches, AnAttachmentDecodeLeftBehindWhenItsTaskIsDroppedIsToldToStop) {
  const std::string path = "/api/attachments/" + other_id + "/a";
  service.on("GET", path, FakeResponse{200, {}, "GIF89a...", FakeResponse::Mode::answer});
  kit->hold = true;
  {
    // The thread lives in this block alone, so it ends while the kit still holds the decode.
    // Releasing inside the block could let the decode finish normally, and nothing would be left
    // behind to stop.
    TaskThread thread;
    const Started started = start_task(attachment_preview_task(client, store, "image/gif", uuid(other_id), 0, path, kit));
    // A task dropped before its decode had started might never reach the kit, and then there would
    // be no stop flag to look at below.
    tegul::testing::pump_until([&] { return kit->now_running() == 1; }, "the decode to start");
  }  // the tasks' thread ends and drops its tasks
  kit->release();
  tegul::testing::pump_until([&] { return !kit->stops_seen().empty(); }, "the animation decode to begin");
  // Exactly one animation decode began, and it found its stop flag already set.
  EXPECT_EQ(kit->stops_seen(), std::vector<bool>{true});
  // The permit comes back when the abandoned decode ends, not when its task is dropped. Waiting
  // for both permits also leaves the gate full for the tests that follow.
  tegul::testing::pump_until([&] { return media::decode_gate().available() == 2; }, "the permit to come back");
}

TEST_F(Fetches, IconsAndBannersAreToldByTheirPath) {
  const std::string icon = "/api/guilds/" + server_id + "/icon";
  const std::string banner = "/api/guilds/" + server_id + "/banner";
  service.on("GET", icon, FakeResponse{200, {}, "PNG", FakeResponse::Mode::answer});
  service.on("GET", banner, FakeResponse{200, {}, "PNG", FakeResponse::Mode::answer});
  // The service is scripted for the bare path and still answers the request with "?v=2". The
  // message must return the path with its query, as it was asked for.
  const auto icon_loaded = payload<GuildIconLoaded>(run_one(icon_fetch_task(client, uuid(server_id), icon + "?v=2", kit)));
  EXPECT_EQ(icon_loaded.result->width, 128u);
  EXPECT_EQ(icon_loaded.path, icon + "?v=2");
  EXPECT_EQ(icon_loaded.target, uuid(server_id));
  EXPECT_EQ(kit->icon_calls.back(), (std::pair<std::uint32_t, float>{128, 0.3f}));
  // The task and the server id are the same as for the icon; the path ending in "/banner" is what
  // turns the width from 128 into 600.
  EXPECT_EQ(payload<GuildIconLoaded>(run_one(icon_fetch_task(client, uuid(server_id), banner + "?v=3", kit))).result->width,
            600u);
  // "/api/users/@me" is on the right service but is neither an icon nor a banner, so it is refused
  // by its shape and the request count stays where it was.
  const std::size_t asked = service.requests().size();
  EXPECT_EQ(payload<GuildIconLoaded>(run_one(icon_fetch_task(client, uuid(server_id), "/api/users/@me", kit))).result.error(),
            "ícone indisponível");
  EXPECT_EQ(service.requests().size(), asked);
  EXPECT_EQ(payload<GuildIconLoaded>(run_one(icon_fetch_task(client, uuid(server_id), icon, nullptr))).result.error(),
            "ícone indisponível") << "without media handling the icon is simply not there";
}

}  // namespace
}  // namespace tegul::tasks::testing
