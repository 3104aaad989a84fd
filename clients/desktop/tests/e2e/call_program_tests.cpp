// Two real programs in one call: the stand-in media server in this test
// program's own network namespace, the fake service (whose voice room it
// serves) and two programs signed in as two people, each with a microphone
// that hears a tone of its own and a speaker the test records, on the test
// run's sound server. Both click into the voice room through their windows,
// each sees the other's tile and hears the other's tone, one shares a window
// of the display and the other sees its picture, and both leave. Where to
// click is where the twin draws it: the program in process at the same size,
// in a call on a fake room with the same two people.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "call_program.hpp"
#include "display.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

namespace fs = std::filesystem;

TEST_F(CallProgram, TwoProgramsMeetInTheVoiceRoomHearEachOtherAndOneSharesAWindow) {
  NEEDS_X_DISPLAY();
  PlainWindow shared;
  ASSERT_TRUE(shared.shown());
  std::optional<tk::Rect> room;
  ASSERT_NO_FATAL_FAILURE(start_both_signed_in(false, room));

  // Both click the voice room in the sidebar.
  ASSERT_NO_FATAL_FAILURE(join_the_room(*room, 2));

  // Each sees the other's tile: the other's avatar where the twin draws Bruno's.
  const auto avatar = twin_text_in("B", "call-panel");
  ASSERT_TRUE(avatar) << "the twin draws no tile of the other person";
  const tk::Point in_avatar{avatar->x - 6, avatar->center().y};
  EXPECT_TRUE(shows_colour(ana, in_avatar, bruno_avatar)) << "Ana sees Bruno's tile";
  EXPECT_TRUE(shows_colour(bruno, in_avatar, ana_avatar)) << "Bruno sees Ana's tile";

  // Each hears the other's tone.
  EXPECT_TRUE(hears(ana, bruno.tone));
  EXPECT_TRUE(hears(bruno, ana.tone));

  // Bruno's controls stay as they are now; Ana's grow with her share.
  const auto bruno_leave = twin->harness->find_id("call-leave");
  ASSERT_TRUE(bruno_leave);

  // Ana shares the plain window.
  ASSERT_NO_FATAL_FAILURE(share_the_plain_window(ana));

  // Bruno sees its picture.
  std::size_t most = 0;
  for (auto end = std::chrono::steady_clock::now() + 60s; most <= 20'000 && std::chrono::steady_clock::now() < end;)
    most = std::max(most, shown_in(bruno, &PlainWindow::near));
  // Ana's own tile shows what her program captures: where the picture stops.
  EXPECT_GT(most, 20'000u) << "Bruno's window never showed the shared window (at most " << most
                           << " of its pixels); Ana's shows " << shown_in(ana, &PlainWindow::near) << "\nAna's output:\n"
                           << output_tail(ana) << "\nBruno's output:\n" << output_tail(bruno);
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_call_two_programs.png")));
  EXPECT_TRUE(save_window(ana.window, "e2e_call_program_ana.png"));
  EXPECT_TRUE(save_window(bruno.window, "e2e_call_program_bruno.png"));

  // Both leave with the control where the twin draws it, and the service hears of it.
  const auto ana_leave = twin->harness->find_id("call-leave");
  ASSERT_TRUE(ana_leave);
  ASSERT_TRUE(screen::click(ana.window, ana_leave->center()));
  ASSERT_TRUE(screen::click(bruno.window, bruno_leave->center()));
  EXPECT_TRUE(wait_for_record([&](const Record& r) { return r.to("DELETE", call_path()).size() == 2; }));
  twin->harness->click(ana_leave->center());
  ASSERT_TRUE(twin->wait_for([&] { return !twin->chat()->call_ui; }));

  // And the windows still answer: each opens the text channel.
  const auto channel = twin->harness->find_text("geral");
  ASSERT_TRUE(channel);
  twin->harness->click(channel->center());
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("composer-input"); }));
  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);
  for (Side* side : {&ana, &bruno}) {
    window = side->window;
    ASSERT_TRUE(screen::click(side->window, channel->center()));
    EXPECT_TRUE(shows_area_as_twin(inside(*composer)));
  }
  for (Side* side : {&ana, &bruno}) {
    side->program->stop();
    std::string logged;
    for (const auto& entry : fs::recursive_directory_iterator(side->logs())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      logged.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto record = record_of(port);
    ASSERT_TRUE(record);
    expect_no_secrets(logged, *record, {FakeTegul::friend_password});
  }
}

}  // namespace
}  // namespace tegul::e2e

int main(int argc, char** argv) {
  // The namespace comes first, before any thread exists, so every program
  // this one starts lives in it too.
  tegul::e2e::standin_problem = tegul::e2e::standin.start();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  tegul::e2e::standin.stop();
  return result;
}
