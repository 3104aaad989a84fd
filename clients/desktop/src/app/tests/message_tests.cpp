/*
 * Checks the core's AppMessage against the name table, how boxes nest and carry a chat generation,
 * and how a payload of any type is stored, read and taken. Messages are built with plain,
 * with_payload or boxed, and app_event_name then looks through the boxes to the message inside.
 */
#include <gtest/gtest.h>

#include "app/core.hpp"
#include "app_message/message.hpp"
#include "app_message/message_names.hpp"

namespace tegul::app {
namespace {

TEST(AppMessages, EveryKindIsNamedFromTheTableByItsNumber) {
  for (std::size_t kind = 0; kind < app_message_kinds; ++kind) {
    if (kind == boxed_message_kind) continue;
    const AppMessage m = plain(static_cast<AppMessageKind>(kind));
    EXPECT_EQ(app_message_kind(m), kind);
    EXPECT_EQ(app_event_name(m), app_message_names[kind]) << kind;
  }
  EXPECT_EQ(static_cast<std::size_t>(AppMessageKind::preview_stream), 7u);
  EXPECT_EQ(static_cast<std::size_t>(AppMessageKind::plugins_changed), 73u);
  EXPECT_EQ(static_cast<std::size_t>(AppMessageKind::plugin_finished), 74u);
  EXPECT_EQ(static_cast<std::size_t>(AppMessageKind::update), 82u);
}

TEST(AppMessages, BoxedMessagesAreNamedAfterWhatTheyCarryWhateverThePayload) {
  EXPECT_EQ(app_event_name(update_message(update::event::CheckNow{})), "update");
  EXPECT_EQ(app_event_name(call_runtime(3, calls::event::Ended{})), "call_runtime");
  EXPECT_EQ(app_event_name(boxed(plain(AppMessageKind::send_finished), 1)), "send_finished");
  EXPECT_EQ(app_event_name(boxed(boxed(tray_message(0, 2), 1), 2)), "tray");
  // The box keeps its own kind even though it is named after its content, and the 7 given here
  // comes back as its chat_generation.
  const AppMessage box = boxed(plain(AppMessageKind::chat), 7);
  EXPECT_EQ(box.kind, AppMessageKind::boxed);
  ASSERT_NE(box.get<Boxed>(), nullptr);
  EXPECT_EQ(box.get<Boxed>()->chat_generation, 7u);
}

TEST(AppMessages, ABoxWithNothingInItIsNamelessAndChangesNothing) {
  AppMessage empty_box = boxed(plain(AppMessageKind::tray), 0);
  empty_box.get<Boxed>()->inner.reset();
  // Naming must stop at a box kind made without content, a Boxed whose inner message was reset,
  // and a box around the first sort.
  const AppMessage cases[] = {plain(AppMessageKind::boxed), empty_box, boxed(plain(AppMessageKind::boxed), 0)};
  for (const AppMessage& m : cases) {
    EXPECT_EQ(app_event_name(m), "");
    App app;
    EXPECT_EQ(app_update_match(app, m).units(), 0u);
  }
}

TEST(AppMessages, AnyPayloadIsReadByItsTypeAndTakenWithoutDisturbingACopy) {
  struct Answer {
    std::string text;
  };
  AppMessage m = with_payload(AppMessageKind::send_finished, Answer{"feito"});
  // Asking for a type other than the stored one gives null.
  EXPECT_EQ(m.boxed_as<int>(), nullptr);
  ASSERT_NE(m.boxed_as<Answer>(), nullptr);
  EXPECT_EQ(m.boxed_as<Answer>()->text, "feito");

  {
    const AppMessage kept = m;  // another window's copy
    // kept still holds the payload here, so m must hand out a copy; moving the text would empty it
    // for both.
    EXPECT_EQ(m.take_payload<Answer>()->text, "feito");
    EXPECT_EQ(kept.boxed_as<Answer>()->text, "feito");
  }
  EXPECT_EQ(m.take_payload<Answer>()->text, "feito");  // now the only holder: moved out
  // The Answer is still found after the take; only its text was moved away.
  EXPECT_EQ(m.boxed_as<Answer>()->text, "");
  EXPECT_FALSE(plain(AppMessageKind::tray).take_payload<Answer>());
}

}  // namespace
}  // namespace tegul::app
