#include <gtest/gtest.h>

#include "net/records/message.hpp"

namespace {
using namespace tegul::records;

TEST(MessageRecords, Smoke) {
  auto m = parse_message(R"({"id":1,"channel_id":"00000000-0000-0000-0000-000000000001","author":{"id":"00000000-0000-0000-0000-000000000002","username":"ana","display_name":"Ana","status":"online"},"content":"oi","message_type":0,"attachments":[],"created_at":"2024-05-01T12:00:00Z"})");
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->content, "oi");
}
}  // namespace
