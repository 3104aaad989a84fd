// The question written to a plug-in and the answers read from it.

#include <gtest/gtest.h>

#include "plugins/call_records.hpp"

namespace tegul::plugins {
namespace {

TEST(PluginInput, WritesItsKeysInOrderAndHttpOnlyWithAnAnswer) {
  std::map<std::string, json::Value> config{{"b", 1}, {"a", "x"}};
  json::Value state;
  PluginInput in{"fit_to_limit", "encurtar", "a\"b\\c\t\x01é", &config, {18446744073709551615ull}, &state, nullptr};
  std::string out;
  write_plugin_input(in, out);
  EXPECT_EQ(out,
            R"({"hook":"fit_to_limit","action":"encurtar","text":"a\"b\\c\t\u0001é","config":{"a":"x","b":1},)"
            R"("limits":{"max_chars":18446744073709551615},"state":null})");
  PluginHttpResponse response{65535, "ok"};
  in.http = &response;
  // A null config is written as an empty object, whereas the null JSON state above is written as
  // null.
  in.config = nullptr;
  in.limits.max_chars = 0;
  out.clear();
  write_plugin_input(in, out);
  EXPECT_EQ(out.substr(out.find("\"config\"")),
            R"("config":{},"limits":{"max_chars":0},"state":null,"http":{"status":65535,"body":"ok"}})");
}

TEST(PluginOutput, ReadsEveryFormItAccepts) {
  auto empty = json_read_plugin_output("{}");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->send || empty->text || empty->http || empty->state);
  EXPECT_FALSE(json_read_plugin_output(R"({"text":null,"state":null})")->state);
  // An empty list is not an absent one: send holds a vector with no elements here, while "{}"
  // leaves it unset.
  EXPECT_EQ(json_read_plugin_output(R"({"send":[]})")->send, std::vector<std::string>{});
  auto kept = json_read_plugin_output(R"({"state":{"n":1},"extra":[1,2,{"x":null}]})");
  ASSERT_TRUE(kept);
  EXPECT_EQ(json::to_text(*kept->state), R"({"n":1})");
  // Headers are a list of pairs, so the repeated name "a" keeps both values. The missing body
  // reads as an empty string.
  auto http = json_read_plugin_output(R"({"http":{"method":"GET","url":"u","headers":[["a","1"],["a","2"]]}})" "\n");
  ASSERT_TRUE(http);
  EXPECT_EQ(http->http->headers.size(), 2u);
  EXPECT_EQ(http->http->body, "");
  // An array gives the members by position, send first and text second, and those past its end
  // stay unset.
  auto array = json_read_plugin_output(R"([["part"],"t"])");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->text, "t");
  EXPECT_TRUE(json_read_plugin_output("[]"));
}

TEST(PluginOutput, RefusesWhatItCannotRead) {
  struct Case {
    const char* answer;
    const char* message;
  };
  // Messages are compared whole. An http object without either member names method, so that one is
  // reported ahead of url.
  Case cases[] = {
      {"", "EOF while parsing a value"},
      {"  ", "EOF while parsing a value"},
      {R"({"text":"a","text":"b"})", "duplicate field `text`"},
      {R"({} {})", "trailing characters"},
      {R"({"http":{}})", "missing field `method`"},
      {R"({"http":{"url":"u"}})", "missing field `method`"},
      {R"({"http":{"method":"GET"}})", "missing field `url`"},
      {R"({"http":{"method":null,"url":"u"}})", "invalid type: null, expected a string"},
      {R"({"text":5})", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    auto got = json_read_plugin_output(c.answer);
    ASSERT_FALSE(got) << c.answer;
    EXPECT_EQ(got.error().message, c.message) << c.answer;
  }
  // For these the refusal matters and not its wording. The last holds the byte 0xff, which cannot
  // occur in UTF-8.
  for (const char* bad : {R"({"send":[1]})", R"(["a"])", R"({"http":{"method":"GET","url":"u","headers":{"a":"b"}}})",
                          R"({"http":{"method":"GET","url":"u","headers":[["a"]]}})", "[null,null,null,null,null,null,null]",
                          "{\"text\":\"\xff\"}"}) {
    EXPECT_FALSE(json_read_plugin_output(bad)) << bad;
  }
  // The outer object and 127 arrays make 128 levels. The brackets balance, so depth is the reason
  // for the refusal.
  std::string deep = R"({"state":)" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(json_read_plugin_output(deep).error().message, "recursion limit exceeded");
}

}  // namespace
}  // namespace tegul::plugins
