// Gateway frames: the exact text written, and what reads.

#include <gtest/gtest.h>

#include "net/gateway/frame.hpp"
#include "net/records/gateway.hpp"

namespace tegul::net {
namespace {

TEST(GatewayFrames, WritesOpDataSequenceAndNameInThatOrder) {
  // The data is written even when absent, as null, while an absent sequence and name leave no key.
  EXPECT_EQ(gateway_frame_text(GatewayPayload{1, std::nullopt, std::nullopt, std::nullopt}), R"({"op":1,"d":null})");
  EXPECT_EQ(gateway_frame_text(GatewayPayload{0, json::Value(json::Object{}), 7, "READY"}),
            R"({"op":0,"d":{},"s":7,"t":"READY"})");

  // A state without a session gives op 2, identify. The frame's own keys keep a fixed order, but
  // those inside `d` are sorted.
  GatewayResumeState fresh;
  EXPECT_EQ(gateway_frame_text(gateway_auth_frame(fresh, "tok\"en")),
            R"({"op":2,"d":{"properties":{"client_version":"0.2.6","device":"Tegul","os":"linux"},"token":"tok\"en"}})");
  // A sequence of 0 is a real value: with a session id it still resumes, as op 3.
  GatewayResumeState kept{"S1", 0};
  EXPECT_EQ(gateway_frame_text(gateway_auth_frame(kept, "t")),
            R"({"op":3,"d":{"sequence":0,"session_id":"S1","token":"t"}})");
}

TEST(GatewayFrames, ReadsObjectAndArrayFormsAndRefusesTheRest) {
  auto ack = read_gateway_frame(R"({"op":5})");
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->op, 5);
  EXPECT_FALSE(ack->d || ack->s || ack->t);
  // An explicit null reads the same as a missing key.
  auto nulls = read_gateway_frame(R"({"op":0,"t":null,"s":null,"d":null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->d || nulls->s || nulls->t);
  // Key order is free and blanks around the object are allowed.
  auto ready = read_gateway_frame(" {\"s\":7,\"op\":0,\"t\":\"READY\",\"d\":{}}\n");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->s, 7u);
  EXPECT_EQ(ready->t, "READY");
  EXPECT_EQ(ready->d, json::Value(json::Object{}));
  // Unknown keys are skipped together with whatever is nested in them.
  auto hello = read_gateway_frame(R"({"op":4,"d":{"heartbeat_interval":41250},"x":[1,{"y":2}]})");
  ASSERT_TRUE(hello);
  EXPECT_EQ(records::hello_payload_from_value(*hello->d)->heartbeat_interval, 41250u);
  // The array form is op, data, sequence and name by position, and it needs all four: one, two or
  // five elements are refused below.
  auto array = read_gateway_frame(R"([4,{"heartbeat_interval":41250},null,null])");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->op, 4);

  // The op must appear once, as an integer that fits 0 to 255, so 256, -1, 1.0 and "1" fail. A
  // second document after the first fails as well.
  for (const char* bad : {R"({"op":256})", R"({"op":-1})", R"({"op":1.0})", R"({"op":"1"})", R"({"d":{}})",
                          R"({"op":1,"op":1})", "[4]", "[4,null]", "[4,null,null,null,null]", R"({"op":1}{"op":1})",
                          R"({"op":0,"s":"1"})", R"({"op":0,"t":5})", "null", "\"x\"", "7"}) {
    EXPECT_FALSE(read_gateway_frame(bad)) << bad;
  }
  // The 130 brackets are balanced, so the nesting depth alone makes this unreadable.
  std::string deep(130, '[');
  EXPECT_FALSE(read_gateway_frame(R"({"op":0,"d":)" + deep + std::string(130, ']') + "}"));
}

TEST(GatewayFrames, HelloNeedsAnIntervalAndNothingElse) {
  EXPECT_TRUE(records::hello_payload_from_value(*json::parse_value(R"({"heartbeat_interval":0,"other":"x"})")));
  // The array form works here too, and the largest 64-bit number is accepted; how long a period
  // that gives is settled later, by `gateway_heartbeat_period`.
  EXPECT_TRUE(records::hello_payload_from_value(*json::parse_value("[18446744073709551615]")));
  for (const char* bad : {"{}", R"({"heartbeat_interval":-1})", R"({"heartbeat_interval":"5"})",
                          R"({"heartbeat_interval":1.5})", "7", R"("x")"}) {
    EXPECT_FALSE(records::hello_payload_from_value(*json::parse_value(bad))) << bad;
  }
}

}  // namespace
}  // namespace tegul::net
