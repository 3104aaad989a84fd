// The real program under the test run's display: the composer's GIF button
// opens the picker on its GIF tab where the twin draws it (the in-project
// service offers no GIF service, so the tab says so), Escape closes it, and
// the window still answers: the composer takes typing afterwards.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "display.hpp"
#include "program.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

TEST_F(Program, OpensTheGifTabFromTheComposerAndClosesIt) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(channel_shown());

  const auto button = twin->harness->find_text("GIF");
  ASSERT_TRUE(button);
  ASSERT_TRUE(shows_as_twin(button->center()));
  ASSERT_TRUE(screen::click(window, button->center()));
  twin->harness->click(button->center());
  const std::string unavailable = "GIFs ainda não estão disponíveis neste servidor.";
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text(unavailable);
  }));
  EXPECT_TRUE(twin->chat()->picker_open);
  const auto notice = twin->harness->find_text(unavailable);
  ASSERT_TRUE(notice);
  ASSERT_TRUE(shows_area_as_twin(inside(*notice)));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_gif_tab.png")));

  ASSERT_TRUE(screen::key("Escape"));
  twin->harness->press_key(tk::Key::named(tk::Named::Escape));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return !twin->shows_text(unavailable);
  }));
  EXPECT_FALSE(twin->chat()->picker_open);
  ASSERT_TRUE(shows_area_as_twin(inside(*notice))) << "the feed shows again where the picker was";

  // The window still answers.
  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);
  ASSERT_TRUE(twin->harness->click_id("composer-input"));
  twin->harness->type_text("Depois do GIF");
  ASSERT_TRUE(screen::click(window, composer->center()));
  ASSERT_TRUE(screen::type("Depois do GIF"));
  ASSERT_TRUE(shows_typed_as_twin(composer->x));
  auto record = record_of(port);
  ASSERT_TRUE(record);
  expect_no_secrets(end_and_read_logs(), *record);
}

}  // namespace
}  // namespace tegul::e2e
