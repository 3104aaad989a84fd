// The HTTP answer reader's bounds: bodies held to their cap (a declared
// length or chunk over it refused before any of it is read), interim answers,
// trailers, heads and chunk lines limited, and a body sink.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/api/answer_reader.hpp"

namespace tegul::net::testing {
namespace {

using Status = AnswerReader::Status;

// Small limits, so that a few bytes pass each.
constexpr AnswerLimits small{16, 8, 128, 2, 2};

// Joins the piece to itself the given number of times, to get one interim answer or trailer line
// more than the limits allow.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(AnswerReader, HoldsEachPartToItsLimit) {
  // The last three members describe a finished answer. Cases that expect a failure leave them at
  // their defaults, and they are not compared.
  struct Case {
    const char* what;
    std::string bytes;
    Status status;
    std::uint16_t answer_status = 0;
    bool over = false;
    std::string body;
  };
  // Ends after the status line, without the blank line that closes a head, so that each case can
  // add its own headers.
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
  // Chunk sizes are hexadecimal: "12" announces 18 bytes, which after the 5 already read would
  // pass 16, so the body stays "abcde". In the next but one case 8 and 8 just fit, and one more
  // byte is over. A length of fourteen nines still fits in 64 bits and is only over the cap, while
  // nineteen f digits need 76 bits and fail the answer. The error body has 9 bytes against a cap
  // of 8.
  const Case cases[] = {
      {"a body at its cap", ok + "Content-Length: 16\r\n\r\n" + std::string(16, 'a'), Status::done, 200, false,
       std::string(16, 'a')},
      // Done at the head: the body is never waited for.
      {"a declared length over the cap", ok + "Content-Length: 17\r\n\r\n", Status::done, 200, true, ""},
      {"a length no body could have", ok + "Content-Length: 99999999999999\r\n\r\n", Status::done, 200, true, ""},
      {"a chunk over the cap", chunked + "5\r\nabcde\r\n12\r\n", Status::done, 200, true, "abcde"},
      {"a chunk size past 64 bits", chunked + "fffffffffffffffffff\r\n", Status::failed},
      {"chunks that add up past the cap", chunked + "8\r\nabcdefgh\r\n8\r\nabcdefgh\r\n1\r\n", Status::done, 200, true,
       std::string("abcdefghabcdefgh")},
      {"an error over the small cap", "HTTP/1.1 500 Oops\r\nContent-Length: 9\r\n\r\n", Status::done, 500, true, ""},
      {"a redirect's endless body", "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n" + std::string(100, 'r'), Status::done,
       302, true, ""},
      {"two interim answers", repeat("HTTP/1.1 100 Continue\r\n\r\n", 2) + ok + "Content-Length: 1\r\n\r\nx",
       Status::done, 200, false, "x"},
      {"endless interim answers", repeat("HTTP/1.1 100 Continue\r\n\r\n", 3), Status::failed},
      {"two trailer lines", chunked + "1\r\nx\r\n0\r\nA: 1\r\nB: 2\r\n\r\n", Status::done, 200, false, "x"},
      {"endless trailer lines", chunked + "1\r\nx\r\n0\r\n" + repeat("A: 1\r\n", 3), Status::failed},
      {"trailers past the head's size", chunked + "0\r\nA: " + std::string(130, 'a'), Status::failed},
      {"a head past its size", ok + "X: " + std::string(130, 'h'), Status::failed},
      {"a chunk line past its size", chunked + "1;" + std::string(1100, 'e') + "\r\n", Status::failed},
  };
  for (const Case& c : cases) {
    // A fresh reader for each case, given all the bytes in one call, so no state carries over.
    AnswerReader reader(false, small);
    EXPECT_EQ(reader.feed(c.bytes), c.status) << c.what;
    // A failed answer has no contents to compare.
    if (c.status != Status::done) continue;
    EXPECT_EQ(reader.answer().status, c.answer_status) << c.what;
    EXPECT_EQ(reader.answer().body_over_limit, c.over) << c.what;
    EXPECT_EQ(reader.answer().body, c.body) << c.what;
    if (c.over) EXPECT_FALSE(reader.keep_alive()) << c.what << ": the rest is never read, so the connection goes";
  }
}

TEST(AnswerReader, ABodyToTheEndOfTheConnectionStopsAtItsCap) {
  AnswerReader reader(false, small);
  // With neither a length nor chunks, the body lasts until the connection closes, so the head
  // alone leaves the reader asking for more.
  ASSERT_EQ(reader.feed("HTTP/1.0 200 OK\r\n\r\n"), Status::more);
  // Each piece has 7 bytes: two make 14, within the cap of 16, and the third would make 21, so the
  // loop ends with a count of 2.
  int pieces = 0;
  while (reader.feed("0123456") == Status::more) ++pieces;
  EXPECT_EQ(pieces, 2);
  EXPECT_TRUE(reader.answer().body_over_limit);
  // Leaves open how much of the third piece is kept, as long as the cap holds.
  EXPECT_LE(reader.answer().body.size(), small.body);

  // Here the close is what completes the body, so it counts as done and not as cut short.
  AnswerReader ended(false, small);
  ended.feed("HTTP/1.0 200 OK\r\n\r\nall of it");
  EXPECT_EQ(ended.close(), Status::done);
  EXPECT_EQ(ended.answer().body, "all of it");
  EXPECT_FALSE(ended.answer().body_error);
}

TEST(AnswerReader, ASinkTakesOnlyASuccessfulBody) {
  std::vector<std::string> pieces;
  // The sink keeps each piece but returns false once it holds three. The three readers share the
  // list, so their order matters: the first leaves two pieces, the second must add none, and the
  // third then brings the one that is refused.
  auto sink = [&](std::string_view p) {
    pieces.emplace_back(p);
    return pieces.size() < 3;
  };
  AnswerReader kept(false, small, sink);
  // The two body bytes that arrive with the head go to the sink at once, which is why it sees "ab"
  // and "cdef" and not one joined body.
  kept.feed("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nab");
  EXPECT_EQ(kept.feed("cdef"), Status::done);
  EXPECT_EQ(pieces, (std::vector<std::string>{"ab", "cdef"}));
  EXPECT_TRUE(kept.answer().body.empty());

  AnswerReader error(false, small, sink);
  // The body of an error answer is kept in the answer even though a sink is set, and the count of
  // pieces stays at 2.
  EXPECT_EQ(error.feed("HTTP/1.1 404 X\r\nContent-Length: 2\r\n\r\nno"), Status::done);
  EXPECT_EQ(error.answer().body, "no");
  EXPECT_EQ(pieces.size(), 2u);

  // A sink that cannot keep the body ends it as broken.
  AnswerReader refused(false, small, sink);
  // The answer is done as soon as the sink refuses, although the closing zero chunk has not come.
  // The rest of the body is still due on the connection, so it cannot be used again.
  EXPECT_EQ(refused.feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n"), Status::done);
  EXPECT_TRUE(refused.answer().body_error);
  EXPECT_FALSE(refused.keep_alive());
}

}  // namespace
}  // namespace tegul::net::testing
