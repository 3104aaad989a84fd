/*
 * Checks the table that turns a message's kind number into its name, first at chosen numbers and
 * then over the whole range, and how a boxed message gets its name. The box test uses a small
 * local Message and hands app_event_name two callbacks, one to read a kind and one to open a box.
 */
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "app_message/message_names.hpp"

namespace tegul::app {
namespace {

TEST(MessageNames, KindsHaveTheirStableNames) {
  const std::pair<std::size_t, std::string_view> cases[] = {
      {0, "call_authorized"}, {7, "preview_stream"}, {14, "booted"},        {20, "chat"},
      {22, "guilds_loaded"},  {28, "send_finished"}, {56, "files_sent"},     {73, "plugins_changed"},
      {74, "plugin_finished"}, {75, "gateway"},      {82, "update"},         {83, "tray"},
      {84, "window_minimized"},
  };
  for (auto [kind, name] : cases) EXPECT_EQ(app_message_name(kind), name) << kind;
  EXPECT_EQ(app_message_name(boxed_message_kind), "");
  EXPECT_EQ(app_message_name(85), "");
}

TEST(MessageNames, NamesAreDistinctLowerCaseSnakeCase) {
  std::set<std::string_view> seen;
  for (std::size_t kind = 0; kind < app_message_kinds; ++kind) {
    if (kind == boxed_message_kind) continue;
    const std::string_view name = app_message_names[kind];
    ASSERT_FALSE(name.empty()) << kind;
    for (char c : name) EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << name;
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
  // One fewer than the number of kinds, because the box kind is skipped above.
  EXPECT_EQ(seen.size(), app_message_kinds - 1);
}

// A message kind with an optional boxed message, as the core's type has.
struct Message {
  std::size_t kind;
  std::unique_ptr<Message> boxed;
};
Message boxed(Message inner) { return {boxed_message_kind, std::make_unique<Message>(std::move(inner))}; }

std::string_view name_of(const Message& m) {
  // The reference return type has to be spelled out: a deduced one would be Message by value, and
  // its unique_ptr makes it impossible to copy.
  return app_event_name(m, [](const Message& x) { return x.kind; }, [](const Message& x) -> const Message& {
    return *x.boxed;
  });
}

TEST(MessageNames, BoxedMessagesAreNamedAfterTheInnermostMessage) {
  EXPECT_EQ(name_of(Message{28, nullptr}), "send_finished");
  EXPECT_EQ(name_of(boxed(Message{20, nullptr})), "chat");
  // Two boxes are opened in turn before kind 83 is reached.
  EXPECT_EQ(name_of(boxed(boxed(Message{83, nullptr}))), "tray");
}

}  // namespace
}  // namespace tegul::app
