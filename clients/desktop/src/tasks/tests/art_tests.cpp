// Custom emoji and stickers.

#include "screens/chat/message.hpp"
#include "support.hpp"
#include "tasks/art.hpp"

namespace tegul::tasks::testing {
namespace {

// Emoji and sticker answers share their ids and name; the sticker adds a description, which emojis
// do not have.
const std::string emoji_json = R"({"id":")" + other_id + R"(","guild_id":")" + server_id +
                               R"(","name":"gato","animated":false,"url":"/api/emojis/x.png"})";
const std::string sticker_json = R"({"id":")" + other_id + R"(","guild_id":")" + server_id +
                                 R"(","name":"gato","description":"d","animated":false,"url":"/api/stickers/x.png"})";

// Unwraps the chat message down to its art payload. std::get throws when the payload is of another
// type, so a wrong message fails the test.
chat::ArtMessage art_of(const AppMessage& m) { return std::get<chat::ArtMessage>((*m.get<app::ChatBox>())->payload); }

ArtUpload png() {
  // Only the start looks like a PNG. The hex escape ends before the P, which is not a hex digit,
  // so the first byte is 0x89. The tests compare the bytes and never decode them.
  const std::string bytes = "\x89PNG-sniffed";
  return {std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()), "image/png"};
}

class Art : public TaskTest {};

// Covers the requests for art in one table, emojis and stickers side by side, because the same
// tasks serve both and differ by ArtKind.
TEST_F(Art, EachTaskSendsItsRequest) {
  sign_in();
  const json::Uuid server = uuid(server_id), art = uuid(other_id);
  const std::string base = "/api/guilds/" + server_id;
  // In the sticker's query "á" becomes its two UTF-8 bytes, %C3%A1, the space %20 and the
  // ampersand %26, which would otherwise start a new parameter. The text "ignorada" given for
  // emojis must not appear in any request. A sticker edited with an empty description still sends
  // the empty string, and a sticker sent without a reply carries an explicit null.
  expect_requests({
      {[&] { return load_my_art_task(client); }, "GET", "/api/users/@me/emojis", "", R"({"emojis":[],"stickers":[]})",
       AppMessageKind::chat},
      {[&] { return upload_art_task(client, ArtKind::sticker, server, "gato_feliz", "olá & tchau", png()); }, "POST",
       base + "/stickers?name=gato_feliz&description=ol%C3%A1%20%26%20tchau", "\x89PNG-sniffed", sticker_json,
       AppMessageKind::chat},
      {[&] { return upload_art_task(client, ArtKind::emoji, server, "gato", "ignorada", png()); }, "POST",
       base + "/emojis?name=gato", "\x89PNG-sniffed", emoji_json, AppMessageKind::chat},
      {[&] { return edit_art_task(client, ArtKind::emoji, server, art, "gato2", "ignorada"); }, "PATCH",
       base + "/emojis/" + other_id, R"({"name":"gato2"})", emoji_json, AppMessageKind::chat},
      {[&] { return edit_art_task(client, ArtKind::sticker, server, art, "gato2", ""); }, "PATCH",
       base + "/stickers/" + other_id, R"({"description":"","name":"gato2"})", sticker_json, AppMessageKind::chat},
      {[&] { return delete_art_task(client, ArtKind::emoji, server, art); }, "DELETE", base + "/emojis/" + other_id, "",
       "", AppMessageKind::chat},
      {[&] { return send_sticker_task(client, uuid(channel_id), art, std::nullopt); }, "POST",
       "/api/channels/" + channel_id + "/messages", R"({"reply_to_id":null,"sticker_id":")" + other_id + R"("})",
       message_json(3, channel_id), AppMessageKind::chat},
  });
  // Index 1 is the second row, the sticker upload. Its type comes from the ArtUpload, and no file
  // name is sent along.
  const FakeRequest upload = service.requests().at(1);
  EXPECT_EQ(upload.header("Content-Type"), "image/png");
  EXPECT_FALSE(upload.header("X-Filename"));
}

// The picker blames the connection only when no answer came at all.
TEST_F(Art, AFailedLoadOfTheOwnArtSaysWhetherTheServiceAnswered) {
  sign_in();
  const std::string mine = "/api/users/@me/emojis";
  // A 404 is still an answer, so offline stays false. The body is empty, and the text falls back
  // to the status code.
  service.on("GET", mine, FakeResponse::json(404, ""));
  const auto missing = art_of(run_one(load_my_art_task(client)));
  EXPECT_TRUE(missing.failed);
  EXPECT_FALSE(missing.offline);
  EXPECT_EQ(missing.text, "Erro 404 do servidor.");
  // The connection is dropped without any answer, the one case here that also sets offline.
  service.on("GET", mine, FakeResponse{200, {}, "", FakeResponse::Mode::drop});
  const auto unanswered = art_of(run_one(load_my_art_task(client)));
  EXPECT_TRUE(unanswered.failed);
  EXPECT_TRUE(unanswered.offline);
}

TEST_F(Art, ChangesReportToTheManagerAsText) {
  // The tokens get names of their own, so that the pair before the refresh, A and R1, differs from
  // the pair after it, B and R2.
  sign_in("A", "R1");
  const std::string emojis = "/api/guilds/" + server_id + "/emojis";
  // Registered with on, this answers every upload, so the resend with the new token is refused as
  // well.
  service.on("POST", emojis, FakeResponse::json(401, ""));
  service.on("POST", "/api/auth/refresh", FakeResponse::json(200, auth_body("B", "R2")));
  const auto expired = art_of(run_one(upload_art_task(client, ArtKind::emoji, uuid(server_id), "x", "", png())));
  EXPECT_EQ(expired.kind, chat::ArtMessage::Kind::manager_done);
  EXPECT_TRUE(expired.failed);
  EXPECT_EQ(expired.text, "Sessão expirada. Entre novamente.");
  EXPECT_EQ(service.requests_to("POST", emojis).size(), 2u) << "one resend after the refresh, no third";
  // The second refusal ends the session: the client no longer holds a token.
  EXPECT_FALSE(net::api_token_get(client));

  // The session was lost above, so the following cases need a new one.
  sign_in();
  // The service asks for 120 seconds, but the text names 60, the most it will show here.
  service.on("POST", emojis, FakeResponse{429, {{"Retry-After", "120"}}, "", FakeResponse::Mode::answer});
  EXPECT_EQ(art_of(run_one(upload_art_task(client, ArtKind::emoji, uuid(server_id), "x", "", png()))).text,
            "Muitas requisições. Tente de novo em 60 s.");
  // The status is a success, yet the body "{}" makes the deletion count as failed.
  service.on("DELETE", emojis + "/" + other_id, FakeResponse::json(200, "{}"));
  const auto deleted = art_of(run_one(delete_art_task(client, ArtKind::emoji, uuid(server_id), uuid(other_id))));
  EXPECT_TRUE(deleted.failed) << "an answer other than empty or null is invalid";

  service.on("POST", "/api/channels/" + channel_id + "/messages", FakeResponse::json(403, R"({"error":"Bloqueado."})"));
  // The refusal comes back under the same kind as a sent sticker, with the service's text. The
  // reply id 9 is sent as a JSON number, where the table above had null.
  const auto sticker = art_of(run_one(send_sticker_task(client, uuid(channel_id), uuid(other_id), 9)));
  EXPECT_EQ(sticker.kind, chat::ArtMessage::Kind::sticker_sent);
  EXPECT_EQ(sticker.text, "Bloqueado.");
  EXPECT_EQ(service.requests().back().body, R"({"reply_to_id":9,"sticker_id":")" + other_id + R"("})");
}

}  // namespace
}  // namespace tegul::tasks::testing
