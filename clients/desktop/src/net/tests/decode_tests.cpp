// Answer decoding, the wait of a rate limit, user texts and the measure label.

#include <gtest/gtest.h>

#include "net/api/decode.hpp"
#include "net/api/send.hpp"

namespace tegul::net {
namespace {

// Builds an answer by hand, so decoding is tested without a connection. Header names are stored
// just as given.
HttpAnswer answer(std::uint16_t status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
  HttpAnswer a;
  a.status = status;
  a.body = std::move(body);
  a.headers = std::move(headers);
  return a;
}

TEST(RetryAfter, TheWaitIsOneToSixtySecondsOrTwo) {
  struct Case {
    std::optional<std::string> header;
    std::uint64_t seconds;
  };
  // Readable numbers are clamped to 1..60, so 0 gives 1 and 61 gives 60. Text that does not read
  // as a number gives 2: a sign of minus, a unit, a date, or 21 digits, which overflow 64 bits and
  // so do not clamp to 60. A leading plus and surrounding blanks or tabs are accepted, but the
  // control byte 0x7f is not trimmed.
  Case cases[] = {{"0", 1},       {"60", 60},   {"61", 60},     {"123456789012345678901", 2},
                  {"+5", 5},      {" 7 ", 7},   {"-3", 2},      {"5s", 2},
                  {"", 2},        {"+", 2},     {"Wed, 21 Oct 2015 07:28:00 GMT", 2},
                  {std::nullopt, 2}, {"\t9\t", 9}, {"4\x7f", 2}};
  for (const auto& c : cases) {
    HttpAnswer a = answer(429, R"({"error":"x"})");
    if (c.header) a.headers.emplace_back("retry-after", *c.header);
    EXPECT_EQ(retry_after_seconds(a), c.seconds) << c.header.value_or("(none)");
    // The decoder must carry the same wait into its error, and for status 429 the `error` text of
    // the body is not used.
    auto decoded = api_decode_value(a);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), ServiceError::rate_limited(c.seconds));
  }
}

TEST(ApiDecode, EmptyAnswersAcceptOnlyBlanksOrNull) {
  for (const char* body : {"", "  \n", "null", " null\t"}) EXPECT_TRUE(api_decode_empty(answer(200, body))) << body;
  EXPECT_TRUE(api_decode_empty(answer(204, "")));
  // The first three are valid JSON but not null, and "nul" is not JSON at all; both sorts give the
  // same user-facing prefix. `rfind(prefix, 0)` looks at position 0 alone, so the detail after the
  // prefix stays free to change.
  for (const char* body : {"{}", "[]", "1", "nul"}) {
    auto got = api_decode_empty(answer(200, body));
    ASSERT_FALSE(got) << body;
    EXPECT_EQ(got.error().text.rfind("Resposta inválida do servidor: ", 0), 0u) << got.error().text;
  }
  // Where a value is wanted, an empty body reads as the default value instead of failing as
  // truncated JSON.
  EXPECT_EQ(*api_decode_value(answer(200, "")), json::Value());
}

TEST(ApiDecode, UnsuccessfulStatusesGiveTheServiceTextOrTheStatus) {
  // The service's own `error` text wins and the status is kept beside it. A body without such a
  // text, like the HTML below, falls back to a sentence built from the status.
  EXPECT_EQ(api_decode_value(answer(404, R"({"error":"Não achei","code":3})")).error(),
            ServiceError::server("Não achei", 404));
  EXPECT_EQ(api_decode_value(answer(502, "<html>")).error(), ServiceError::server("Erro 502 do servidor.", 502));
  EXPECT_EQ(api_decode_value(answer(301, "")).error().text, "Erro 301 do servidor.");
  // Invalid UTF-8 is replaced, then fails as JSON, not as transport.
  auto bad = api_decode_value(answer(200, "\"\xff\""));
  // The single byte 0xff turns into U+FFFD, the three bytes EF BF BD, and the quoted string then
  // reads as an ordinary value.
  ASSERT_TRUE(bad);
  EXPECT_EQ(*bad->as_string(), "\xef\xbf\xbd");
  // A body that broke off in transit counts as a network failure even though a status of 500 had
  // already arrived; the half-read text is not parsed.
  HttpAnswer cut = answer(500, "{\"err");
  cut.body_error = "Connection closed at http://host/api/x?token=secret";
  auto network = api_decode_value(cut);
  ASSERT_EQ(network.error().kind, ServiceError::Kind::Network);
  // The transport's message holds a URL with a token in its query, and that part must not survive
  // into the error's text.
  EXPECT_EQ(network.error().text.find("secret"), std::string::npos);
}

TEST(ServiceErrors, UserTextsAndDebugForms) {
  EXPECT_EQ(api_error_text(ServiceError::session_expired()), "Sessão expirada. Entre novamente.");
  EXPECT_EQ(api_error_text(ServiceError::network("x")),
            "Sem conexão com o servidor. Confira sua internet e tente de novo.");
  EXPECT_EQ(api_error_text(ServiceError::rate_limited(9)), "Muitas requisições. Tente de novo em 9 s.");
  EXPECT_EQ(api_error_text(ServiceError::server("Canal cheio")), "Canal cheio");
  // The debug form quotes the text and escapes quotes inside it, so the end of the message stays
  // clear in a log.
  EXPECT_EQ(ServiceError::server("a\"b").debug(), R"(Server("a\"b"))");
  EXPECT_EQ(ServiceError::rate_limited(3).debug(), "RateLimited(3)");
  // A delay with a fraction is shown rounded up and kept whole in the record.
  EXPECT_EQ(api_error_text(ServiceError::rate_limited(7, 500'000'000)), "Muitas requisições. Tente de novo em 8 s.");
  // The second argument is nanoseconds: 500,000,000 prints as .5 with trailing zeros dropped, and
  // 1 keeps all nine decimals.
  EXPECT_EQ(ServiceError::rate_limited(7, 500'000'000).debug(), "RateLimited(7.5)");
  EXPECT_EQ(ServiceError::rate_limited(0, 1).debug(), "RateLimited(0.000000001)");
  // Equality takes the fraction into account, so 7.5 s and 7 s are different errors though they
  // share the whole seconds.
  EXPECT_NE(ServiceError::rate_limited(7, 500'000'000), ServiceError::rate_limited(7));
}

// Global because the sink is a plain function with no context to carry a list; a test clears it
// before use.
std::vector<std::string> perf_lines;
void record_perf(std::string_view name, double, std::string_view detail) {
  perf_lines.push_back(std::string(name) + " " + std::string(detail));
}

TEST(RestMeasure, WritesOnlyWhenSomethingListens) {
  perf_lines.clear();
  // No sink is set here, so the call must leave no line.
  rest_request_record("GET", "/api/x", std::chrono::milliseconds(3), false);
  EXPECT_TRUE(perf_lines.empty());
  set_measure_sink(&record_perf);
  // The recorded path drops the query and replaces the UUID and the number by {id}, so requests to
  // the same route share one label. The final false is what appears as "erro".
  rest_request_record("DELETE", "/api/channels/3f2504e0-4f89-11d3-9a0c-0305e82c3301/pins/123?x=1", std::chrono::milliseconds(3), false);
  // Unset before the check, so later tests do not write into this list.
  set_measure_sink(nullptr);
  EXPECT_EQ(perf_lines, std::vector<std::string>{"rest_request DELETE /api/channels/{id}/pins/{id} erro"});
}

TEST(Paths, SegmentsStayOneSegment) {
  EXPECT_EQ(path_segment("accept"), "accept");
  // Left raw, the slash would start a new segment, the question mark a query and the hash a
  // fragment.
  EXPECT_EQ(path_segment("a/b?c#d"), "a%2Fb%3Fc%23d");
  // These are refused and not encoded: dot segments are resolved away in URLs, and an empty one
  // would leave two slashes together.
  for (const char* bad : {"", ".", ".."}) EXPECT_FALSE(path_segment(bad)) << bad;
  EXPECT_EQ(percent_encode_filename(""), "");
}

}  // namespace
}  // namespace tegul::net

#include "net/api/entries.hpp"

namespace tegul::net {
namespace {

TEST(ReadingEntries, OneValueThenOnlyBlanks) {
  EXPECT_TRUE(json_read_api_error("{\"error\":\"x\"} \t\r\n"));
  struct Case {
    const char* document;
    const char* error;
  };
  // Columns count bytes from 1: the object takes 13, the blank is 14, so the stray x is at 15.
  // Empty input reports column 0, and a byte order mark is not skipped but refused as the start of
  // a value.
  Case cases[] = {
      {"{\"error\":\"x\"} x", "trailing characters at line 1 column 15"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xef\xbb\xbf{\"error\":\"x\"}", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto got = json_read_api_error(c.document);
    ASSERT_FALSE(got) << c.document;
    EXPECT_EQ(got.error().text(), c.error);
  }
  // The column is that of the last character read, the 4th of "null".
  EXPECT_EQ(json_read_messages("null").error().text(), "invalid type: unit value, expected a sequence at line 1 column 4");
  EXPECT_EQ(json_read_roles("{}").error().text().rfind("invalid type: map, expected a sequence", 0), 0u);
  // This reader refuses invalid UTF-8, whereas `api_decode_value` above replaces it.
  EXPECT_EQ(json_read_gif_response("{\"data\":[{\"title\":\"\xff\"}]}").error().message, "invalid unicode code point");
}

}  // namespace
}  // namespace tegul::net
