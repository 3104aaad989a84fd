// The media viewer in the real program's window against the standalone fake
// service: the first of two pictures a friend sent in the direct
// conversation opened with a click where the twin draws it, the second
// reached with the right arrow key, closed with Escape and with its close
// button, and the window answering a click and typing afterwards.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "display.hpp"
#include "program.hpp"
#include "screens/chat/state.hpp"

namespace tegul::e2e {
namespace {

const std::string picture_text = "Olha a praia de hoje!";

class Viewer : public Program {
 protected:
  // A click in the real window and the same in the twin.
  void click_both(tk::Point at) {
    ASSERT_TRUE(screen::click(window, at));
    twin->harness->click(at);
    twin->harness->frame();
  }
  // Where the twin shows the picture of the friend's message: below its text.
  std::optional<tk::Point> picture_place() {
    const auto text = twin->harness->find_text(picture_text);
    if (!text) return std::nullopt;
    return tk::Point{text->x + 40, text->y + text->height + 40};
  }
  bool viewer_shows_picture(std::uint64_t position = 0) {
    return twin->wait_for([&] {
      twin->harness->frame();
      const chat::ChatState* c = twin->chat();
      return c && c->media_viewer && c->media_viewer->position == position &&
             c->media_viewer->media.kind == chat::ViewerMedia::Kind::image && twin->shows_id("viewer-close");
    });
  }
};

TEST_F(Viewer, OpensAPictureFromAMessageAndClosesIt) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;

  ASSERT_NO_FATAL_FAILURE(open_direct_conversation());
  const std::string file = "/api/attachments/" + [] {
    json::Uuid id;
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    id.bytes[15] = 90;
    return id.to_string();
  }() + "/praia.png";
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return !r.to("GET", file).empty(); }));

  // The picture in its row, as the twin shows it once the previews are in.
  ASSERT_TRUE(twin_has_direct_pictures());
  const auto picture = picture_place();
  ASSERT_TRUE(picture);
  ASSERT_TRUE(shows_as_twin(*picture));

  // Opened, then closed with Escape.
  click_both(*picture);
  ASSERT_TRUE(viewer_shows_picture());
  const auto close = twin->harness->find_id("viewer-close");
  ASSERT_TRUE(close);
  const auto media = twin->harness->find_id("viewer-media");
  ASSERT_TRUE(media);
  ASSERT_TRUE(shows_as_twin(media->center()));
  ASSERT_TRUE(shows_as_twin({close->x + 2, close->y + 2}));
  // The right arrow steps to the second picture, the left one back.
  ASSERT_TRUE(screen::key("Right"));
  twin->harness->press_key(tk::Key::named(tk::Named::ArrowRight));
  ASSERT_TRUE(viewer_shows_picture(1));
  ASSERT_TRUE(shows_as_twin(media->center()));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_media_viewer.png")));
  ASSERT_TRUE(screen::key("Left"));
  twin->harness->press_key(tk::Key::named(tk::Named::ArrowLeft));
  ASSERT_TRUE(viewer_shows_picture(0));
  ASSERT_TRUE(shows_as_twin(media->center()));
  ASSERT_TRUE(screen::key("Escape"));
  twin->harness->press_key(tk::Key::named(tk::Named::Escape));
  twin->harness->frame();
  ASSERT_FALSE(twin->chat()->media_viewer);
  ASSERT_TRUE(shows_as_twin(*picture));

  // Opened again, closed with its button.
  click_both(*picture);
  ASSERT_TRUE(viewer_shows_picture());
  ASSERT_TRUE(shows_as_twin(media->center()));
  click_both(close->center());
  ASSERT_FALSE(twin->chat()->media_viewer);
  ASSERT_TRUE(shows_as_twin(*picture));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_media_viewer_closed.png")));

  // The window still answers: a click on the composer, typing, and the send.
  ASSERT_NO_FATAL_FAILURE(type_in_composer_and_send("Que lugar lindo!"));
  const std::string direct = messages_path(twin->fake.direct().id);
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("POST", direct).size() == 1; }));

  auto record = record_of(port);
  ASSERT_TRUE(record);
  for (const Asked& a : record->to("GET", file)) EXPECT_TRUE(a.bearer) << "the picture goes only to the signed-in user";
  EXPECT_TRUE(program->running());
  expect_no_secrets(end_and_read_logs(), *record);
}

}  // namespace
}  // namespace tegul::e2e
