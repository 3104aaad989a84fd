/*
 * Checks the message reader and the records nested in it, then the stickers, custom emojis and the
 * user's own art. message() and message_array() build the object and the positional form, and
 * tables of Case compare the outcome with the expected text. The same inputs also go through
 * from_parsed, which must give equal records but words some errors differently and adds no
 * position.
 */
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "net/records/message.hpp"

namespace {
using namespace tegul::records;
using namespace records_fixtures;

// Closes the object itself, unlike the open strings in the other tests. more must be empty or
// start with a comma; repeating a field that is already here gives a duplicate field error.
std::string message(const std::string& more) {
  return R"({"id":42,"channel_id":)" + kId1 + R"(,"author":)" + kUser +
         R"(,"content":"oi","message_type":0,"attachments":[],"created_at":)" + kTime + more + "}";
}

// Joins the first entries of all. Thirteen are the full record and the fourteenth is surplus; a
// count above 14 would index past the end. Seven already reach created_at but are refused, so the
// null in eighth place has to be written out, though an object may omit that field.
std::string message_array(int elements) {
  std::string all[] = {"42", kId1, kUser, "\"oi\"", "0", "[]", kTime, "null", "true", "[]", "null", "null", "null", "1"};
  std::string out = "[";
  for (int i = 0; i < elements; ++i) {
    if (i) out += ',';
    out += all[i];
  }
  return out + "]";
}

TEST(MessageRecords, ReadsTheMinimalMessageWithItsDefaults) {
  auto m = parse_message(message(""));
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->id, 42u);
  EXPECT_EQ(m->author.username, "ana");
  EXPECT_EQ(m->author.status, UserStatus::online);
  EXPECT_FALSE(m->author.avatar_url);
  EXPECT_EQ(m->message_type, MessageType::normal);
  EXPECT_FALSE(m->edited_at);
  EXPECT_FALSE(m->pinned);
  EXPECT_TRUE(m->reactions.empty());
  EXPECT_FALSE(m->reply_to || m->forwarded_from || m->sticker);
  // The time prints back exactly as it was sent.
  EXPECT_EQ(m->created_at.to_string(), "2024-05-01T12:00:00Z");
}

TEST(MessageRecords, ReadsEveryNestedRecord) {
  // content_type, pinned and the rest come in another order than in message(), and attachments
  // stands after created_at: keys may arrive in any order.
  auto ok = parse_message(R"({"id":42,"channel_id":)" + kId1 + R"(,"author":)" + kUser +
                          R"(,"content":"oi","message_type":3,"created_at":)" + kTime + R"(,"pinned":true,
    "attachments":[{"id":)" + kId2 + R"(,"filename":"a.png","content_type":"image/png","size_bytes":10,"url":"/f"}],
    "reactions":[{"emoji":"like","count":2,"me":true}],"reply_to":{"message_id":7},
    "forwarded_from":)" + kUser + R"(,"sticker":{"id":)" + kId1 + R"(,"guild_id":)" + kId2 +
                          R"(,"name":"s","description":"","animated":false,"url":"/s"}})");
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(ok->message_type, MessageType::notice_3);
  // Type 3 is one of the values that is_notice accepts, while 0 reads as normal.
  EXPECT_TRUE(is_notice(ok->message_type));
  ASSERT_EQ(ok->attachments.size(), 1u);
  EXPECT_EQ(ok->attachments[0].size_bytes, 10u);
  ASSERT_EQ(ok->reactions.size(), 1u);
  EXPECT_TRUE(ok->reactions[0].me);
  ASSERT_TRUE(ok->reply_to);
  EXPECT_EQ(ok->reply_to->message_id, 7u);
  // A reply needs only message_id; the other three stay empty when absent.
  EXPECT_FALSE(ok->reply_to->author_id || ok->reply_to->author_name || ok->reply_to->content);
  ASSERT_TRUE(ok->sticker);
  // An empty description is valid, but leaving the key out is an error, as a row in the next test
  // shows.
  EXPECT_EQ(ok->sticker->description, "");
  EXPECT_TRUE(ok->forwarded_from);
}

TEST(MessageRecords, FollowsTheFieldRules) {
  // The short objects work because a bad value ends the read before missing fields are checked.
  // message_type 256 is outside u8, while 4 and 7 fit u8 and fail against the list 0 to 3. A blank
  // after the record is accepted, a second brace is not.
  const Case cases[] = {
      {message(R"(,"pinned":null)"), "invalid type: null, expected a boolean @"},
      {message(R"(,"edited_at":null,"reply_to":null,"forwarded_from":null,"sticker":null)"), "ok"},
      {message(R"(,"reactions":null)"), "invalid type: null, expected a sequence @"},
      {R"({"id":18446744073709551615,"channel_id":)" + kId1 + R"(,"author":)" + kUser +
           R"(,"content":"","message_type":0,"attachments":[],"created_at":)" + kTime + "}",
       "ok"},
      {R"({"id":-1,"channel_id":)" + kId1 + "}", "invalid value: integer `-1`, expected u64 @"},
      {R"({"id":1.5})", "invalid type: floating point `1.5`, expected u64 @"},
      {R"({"id":"42"})", "invalid type: string \"42\", expected u64 @"},
      {R"({"message_type":4})", "invalid value: 4, expected one of: 0, 1, 2, 3 @"},
      {R"({"message_type":7})", "invalid value: 7, expected one of: 0, 1, 2, 3 @"},
      {R"({"message_type":256})", "invalid value: integer `256`, expected u8 @"},
      {R"({"message_type":"0"})", "invalid type: string \"0\", expected u8 @"},
      {R"({"id":42,"channel_id":)" + kId1 + R"(,"author":)" + kUser +
           R"(,"content":"oi","message_type":0,"created_at":)" + kTime + "}",
       "missing field `attachments` @"},
      {R"({"author":{"id":)" + kId1 + R"(,"username":"a","status":"idle"}})", "missing field `display_name` @"},
      {R"({"author":null})", "invalid type: null, expected struct UserProfile @"},
      {message(R"(,"reactions":[{"emoji":"x","count":4294967296,"me":true}])"),
       "invalid value: integer `4294967296`, expected u32 @"},
      {message(R"(,"reactions":[{"emoji":"x","count":1}])"), "missing field `me` @"},
      {message(R"(,"sticker":{"id":)" + kId1 + R"(,"guild_id":)" + kId1 + R"(,"name":"s","animated":true,"url":"/s"})"),
       "missing field `description` @"},
      {message_array(8), "ok"},
      {message_array(13), "ok"},
      {message_array(7), "invalid length 7, expected struct Message with 13 elements @"},
      {message_array(14), "trailing characters @"},
      {message("") + " ", "ok"},
      {message("") + "}", "trailing characters @"},
      {message(R"(,"attachments":[])"), "duplicate field `attachments` @"},
      {"", "EOF while parsing a value @"},
      {"\"m\"", "invalid type: string \"m\", expected struct Message @"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_message(c.json)), c.expected) << c.json;
}

TEST(MessageRecords, ReadsFromParsedValuesAlike) {
  // With 14 elements the text reader stops at the extra one and reports trailing characters. A
  // parsed value has a known length, so here the message names 14.
  const Case cases[] = {
      {message(""), "ok"},
      {message_array(8), "ok"},
      {message_array(7), "invalid length 7, expected struct Message with 13 elements"},
      {message_array(14), "invalid length 14, expected fewer elements in array"},
      {R"({"message_type":9})", "invalid value: 9, expected one of: 0, 1, 2, 3"},
      {"null", "invalid type: null, expected struct Message"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(from_parsed<Message>(c.json)), c.expected) << c.json;
  // The same record either way.
  EXPECT_EQ(*from_parsed<Message>(message_array(13)), *parse_message(message_array(13)));
  auto v = tegul::json::parse_value(message(""));
  // Moving v hands its contents to the reader, so v must not be used after this line.
  EXPECT_EQ(*message_from_value(std::move(*v)), *parse_message(message("")));
}

TEST(ArtRecords, ReadsEmojisStickersAndTheUsersArt) {
  // Differs from the sticker below in having no description. That makes it fail as a sticker,
  // while a sticker still reads as an emoji.
  const std::string emoji = R"({"id":)" + kId1 + R"(,"guild_id":)" + kId2 + R"(,"name":"gato","animated":false,"url":"/e"})";
  const std::string sticker = R"({"id":)" + kId1 + R"(,"guild_id":)" + kId2 +
                              R"(,"name":"s","description":"d","animated":true,"url":"/s"})";
  const Case stickers[] = {
      {sticker, "ok"},
      {emoji, "missing field `description` @"},
      {"[" + kId1 + "," + kId2 + R"(,"s","d",true,"/s"])", "ok"},
  };
  for (const Case& c : stickers) EXPECT_EQ(outcome(parse_sticker(c.json)), c.expected) << c.json;
  const Case emojis[] = {
      {emoji, "ok"},
      {sticker, "ok"},  // its description is an unknown key here
      {"[" + kId1 + "," + kId2 + R"(,"g",false])", "invalid length 4, expected struct CustomEmoji with 5 elements @"},
  };
  for (const Case& c : emojis) EXPECT_EQ(outcome(parse_custom_emoji(c.json)), c.expected) << c.json;
  // Both lists may be missing, in an object or an array, but null is refused. In the row with two
  // emojis the second lacks url, and that alone fails the whole record.
  const Case art[] = {
      {"{}", "ok"},
      {"[]", "ok"},
      {R"({"stickers":[)" + sticker + "]}", "ok"},
      {R"({"emojis":null})", "invalid type: null, expected a sequence @"},
      {R"({"emojis":[],"emojis":[]})", "duplicate field `emojis` @"},
      {R"({"emojis":[)" + emoji + R"(,{"id":)" + kId1 + R"(,"guild_id":)" + kId2 + R"(,"name":"x","animated":false}]})",
       "missing field `url` @"},
      {"3", "invalid type: integer `3`, expected struct MyArt @"},
  };
  for (const Case& c : art) EXPECT_EQ(outcome(parse_my_art(c.json)), c.expected) << c.json;
  auto mine = parse_my_art(R"({"stickers":[)" + sticker + "]}");
  // The text has no emojis key, so the list is empty while the sticker is kept.
  EXPECT_TRUE(mine->emojis.empty());
  EXPECT_EQ(mine->stickers.size(), 1u);
}

}  // namespace
