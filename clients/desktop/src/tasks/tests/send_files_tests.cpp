// Sending a message with files: uploads in staging order, then the message.

#include "support.hpp"
#include "tasks/send_files.hpp"

namespace tegul::tasks::testing {
namespace {

// These tests send a message with files: the task uploads the files one after another, collects
// the ids the service gives, and posts a message that names them. The ids here are what the
// service hands out in turn, so their order in the final body shows whether staging order was
// kept. A failed upload ends the task before the post, and errors come back as text in FilesSent.
// The helper send runs the task and checks the message kind, so the tests deal with results alone.
const std::string first_id = "66666666-0000-4000-8000-000000000001";
const std::string second_id = "66666666-0000-4000-8000-000000000002";

// Makes a staged file held in memory. The bytes are shared and constant, so copies of the staged
// file need not copy the contents.
chat::StagedFile staged(std::string name, std::string bytes) {
  return {std::nullopt, std::move(name), std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()),
          media::MediaKind::image};
}

class SendFiles : public TaskTest {
 protected:
  // The text and channel are fixed; tests vary the files and the reply. The kind is checked here,
  // so failures too must arrive as files_sent.
  FilesSent send(std::vector<chat::StagedFile> files, std::optional<std::uint64_t> reply = std::nullopt) {
    const AppMessage got = run_one(send_attachments_task(client, uuid(channel_id), "olha", std::move(files), reply));
    EXPECT_EQ(got.kind, AppMessageKind::files_sent);
    return payload<FilesSent>(got);
  }
  const std::string uploads = "/api/channels/" + channel_id + "/attachments";
  const std::string messages = "/api/channels/" + channel_id + "/messages";
};

TEST_F(SendFiles, FilesGoUpOneByOneAndTheMessageNamesThemInOrder) {
  sign_in("A", "R1");
  // The first upload meets an old token. The task must refresh and repeat that file alone, so two
  // files make three uploads: 401, first id, second id.
  service.queue("POST", uploads, FakeResponse::json(401, ""));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  service.queue("POST", uploads, FakeResponse::json(201, attachment_json(first_id)));
  service.queue("POST", uploads, FakeResponse::json(201, attachment_json(second_id)));
  service.on("POST", messages, FakeResponse::json(201, message_json(5, channel_id, "olha")));
  const FilesSent sent = send({staged("foto 1.png", "PNG"), staged("ação.jpg", "JPG")}, 42);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(sent->id, 5u);
  const auto up = service.requests_to("POST", uploads);
  ASSERT_EQ(up.size(), 3u) << "the first file is sent once more after the refresh";
  // The name travels in a header, so it is percent-encoded: the space becomes %20, and below, "ç"
  // and "ã" become their UTF-8 bytes, C3 A7 and C3 A3.
  EXPECT_EQ(up[0].header("X-Filename"), "foto%201.png");
  EXPECT_EQ(up[1].header("X-Filename"), "foto%201.png");
  EXPECT_EQ(up[1].header("Authorization"), "Bearer B");
  EXPECT_EQ(up[2].header("X-Filename"), "a%C3%A7%C3%A3o.jpg");
  // The type is general even though the file was staged as an image.
  EXPECT_EQ(up[2].header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(up[2].body, "JPG");
  const auto post = service.requests_to("POST", messages);
  ASSERT_EQ(post.size(), 1u);
  // The ids follow the staging order, and the reply to message 42 is named in the same body.
  EXPECT_EQ(post[0].body, R"({"attachment_ids":[")" + first_id + R"(",")" + second_id +
                              R"("],"content":"olha","reply_to_id":42})");
  EXPECT_FALSE(post[0].header("Idempotency-Key"));
}

TEST_F(SendFiles, AFailedUploadStopsEverythingAndGivesItsText) {
  sign_in();
  service.queue("POST", uploads, FakeResponse::json(201, attachment_json(first_id)));
  service.queue("POST", uploads, FakeResponse::json(413, R"({"error":"Arquivo grande demais."})"));
  // The second of three files is refused, so two uploads are seen: "c" is never tried, and no
  // message is posted even though the first file is already up.
  EXPECT_EQ(send({staged("a~b", "1"), staged("b", "2"), staged("c", "3")}).error(), "Arquivo grande demais.");
  const auto up = service.requests_to("POST", uploads);
  ASSERT_EQ(up.size(), 2u);
  // The tilde is escaped as well, as %7E.
  EXPECT_EQ(up[0].header("X-Filename"), "a%7Eb");
  EXPECT_TRUE(service.requests_to("POST", messages).empty());

  // A success without a readable attachment gives no id to name in the message, so it counts as a
  // failed upload.
  service.queue("POST", uploads, FakeResponse::json(200, ""));
  EXPECT_TRUE(send({staged("x", "1")}).error().starts_with("Resposta inválida do servidor: "));
  EXPECT_TRUE(service.requests_to("POST", messages).empty());
}

TEST_F(SendFiles, NoFilesPostsTheMessageAloneAndAnExpiredSessionIsText) {
  sign_in();
  service.on("POST", messages, FakeResponse::json(201, message_json(6, channel_id, "olha")));
  // With no files the upload step is skipped, and the body holds neither an empty id list nor a
  // null reply.
  EXPECT_TRUE(send({}));
  EXPECT_EQ(service.requests().at(0).body, R"({"content":"olha"})");
  // With the tokens gone, the expired session is given as text in the usual result, so the
  // composer can show it beside the files that were not sent.
  plat::rt::testing::run(net::api_tokens_clear(client));
  EXPECT_EQ(send({staged("x", "1")}).error(), "Sessão expirada. Entre novamente.");
}

}  // namespace
}  // namespace tegul::tasks::testing
