// The crop editor: opened by a picked photo from the profile page, zoomed
// with the wheel and the slider, dragged, turned and reset, saved and
// cancelled, with its texts for every kind of picture.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "i18n/language.hpp"
#include "media/crop.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/views/settings/crop_editor.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using media::CropKind;
using views::testing::harness;
using views::testing::published;
using views::testing::sample;
using views::testing::Screen;

// Sent near the end of the window test to leave the editor without saving.
const tk::Key escape = tk::Key::named(tk::Named::Escape);

// A picture of four coloured quarters, so the previews show where they are.
themes::ImageHandle quarters(std::uint32_t width, std::uint32_t height) {
  // Four bytes a pixel, red, green, blue and full opacity, row after row from the top. For an odd
  // width the middle column counts as left: at width 5, x = 2 gives 4 < 5 and x = 3 gives 6 >= 5.
  std::vector<std::uint8_t> pixels;
  pixels.reserve(std::size_t(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool right = x * 2 >= width, low = y * 2 >= height;
      // Top left comes out as (40, 90, 220), top right (240, 90, 60), bottom left (40, 200, 60)
      // and bottom right (240, 200, 220), so a turn or a mirroring can be told from the picture.
      const std::uint8_t r = right ? 240 : 40, g = low ? 200 : 90, b = right == low ? 220 : 60;
      pixels.insert(pixels.end(), {r, g, b, 255});
    }
  return themes::make_image_handle(width, height, std::move(pixels));
}

// The sample state with motion off, so what is read after a frame does not depend on an
// animation's progress. The name field starts equal to the user's own name, as if nothing had been
// typed on the profile page.
ChatState still() {
  ChatState s = sample().state;
  s.layer_animations.motion_allowed = false;
  s.display_name_input = s.own_user.display_name;
  return s;
}

// Here the view stands alone: messages are collected and never applied, so the session stays as it
// was made until the test itself changes it. That is why the save button can still be pressed
// after the cancel button.
TEST(CropEditor, EachControlSendsItsMessage) {
  const ChatState s = still();
  media::CropSession session = media::crop_session_new(quarters(600, 400), {CropKind::profile_photo, {}});
  auto h = harness([&] { return crop_editor_view(s, session); }, {1280, 800});
  // Reading the messages also empties the list, so each later read holds only what the step before
  // it sent.
  published(h);

  // The click finds the label even though the button does nothing; the empty list afterwards is
  // the real check.
  ASSERT_TRUE(h.click_text("Redefinir"));
  EXPECT_TRUE(published(h).empty()) << "a fresh session has nothing to reset";
  struct Press {
    const char* text;
    MessageTag tag;
    int tool;  // the tool a tool button sends, else -1
  };
  // The four tool buttons share one tag and differ only in the number they carry: 0 and 1 turn
  // left and right, 2 mirrors, 3 flips.
  for (const Press& p : {Press{"-90°", MessageTag::crop_setting, 0}, Press{"+90°", MessageTag::crop_setting, 1},
                         Press{"Espelhar", MessageTag::crop_setting, 2}, Press{"Inverter", MessageTag::crop_setting, 3},
                         Press{"Trocar imagem", MessageTag::crop_pick_another, -1},
                         Press{"Cancelar", MessageTag::escape, -1}, Press{"Salvar foto", MessageTag::crop_confirm, -1}}) {
    ASSERT_TRUE(h.click_text(p.text)) << p.text;
    const std::vector<ChatMessage> sent = published(h);
    ASSERT_EQ(sent.size(), 1u) << p.text;
    EXPECT_EQ(sent[0].tag, p.tag) << p.text;
    if (p.tool >= 0) {
      EXPECT_EQ(sent[0].arg<std::uint8_t>(), p.tool) << p.text;
    }
  }

  // Measured once and reused for the harnesses below, which show the same view in a window of the
  // same size.
  const auto preview = h.find_id("crop-preview");
  ASSERT_TRUE(preview);
  struct Wheel {
    float zoom;
    tk::ScrollDelta delta;
    float sent;
  };
  using Unit = tk::ScrollDelta::Unit;
  // One line of the wheel is worth 0.1 of zoom and 40 pixels are worth the same, so 120 pixels
  // turn 1.0 into 1.3. The result is held between 1 and 4: 3.95 + 0.1 stops at 4.0, and 1.0 - 0.1
  // stays at 1.0.
  for (const Wheel& w : {Wheel{3.95f, {Unit::Lines, 0, 1}, 4.0f}, Wheel{1.0f, {Unit::Lines, 0, -1}, 1.0f},
                         Wheel{1.0f, {Unit::Pixels, 0, 120}, 1.3f}, Wheel{2.0f, {Unit::Lines, 0, -3}, 1.7f}}) {
    session.crop.zoom = w.zoom;
    // The message carries the new zoom rather than the step, so the view has to be built from this
    // case's starting value.
    auto turned = harness([&] { return crop_editor_view(s, session); }, {1280, 800});
    turned.scroll(preview->center(), w.delta);
    const std::vector<ChatMessage> all = published(turned);
    // The zoom is looked for in the last message; an empty list gives a default one, since back()
    // on an empty vector is undefined.
    const ChatMessage sent = all.empty() ? ChatMessage{} : all.back();
    ASSERT_EQ(sent.tag, MessageTag::crop_zoom) << w.zoom;
    EXPECT_NEAR(sent.arg<float>(), w.sent, 1e-5f) << w.zoom << " by " << w.delta.y;
  }

  h.move_to(preview->center());
  // Drops what the move onto the preview may have sent, so that the count of three covers the drag
  // alone.
  published(h);
  h.press(tk::MouseButton::Left);
  h.move_to({preview->center().x + 30, preview->center().y + 10});
  h.release(tk::MouseButton::Left);
  const std::vector<ChatMessage> drag = published(h);
  ASSERT_EQ(drag.size(), 3u);
  EXPECT_EQ(drag[0].tag, MessageTag::crop_drag_start);
  ASSERT_EQ(drag[1].tag, MessageTag::crop_drag);
  EXPECT_EQ(drag[2].tag, MessageTag::crop_drag_end);
  // The drag sends where the pointer is, not how far it went. In a preview 290 px wide, the middle
  // plus 30 would be 175.
  const auto at = drag[1].arg<TwoFloats>();
  EXPECT_GT(at.first, 0) << "the position within the preview";
  EXPECT_LT(at.first, 300);
}

// Unlike the test above, the messages sent here change the state, so each step starts from what
// the one before it left.
TEST(CropEditor, APickedPhotoIsAdjustedAndSavedThroughTheWindow) {
  Screen screen(still());
  screen.send({MessageTag::open_settings_section, static_cast<std::uint8_t>(SettingsSection::profile)});
  screen.h.frame();
  // Empties the actions caused by opening the page; the comparison after the click is with the
  // whole list.
  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Trocar foto"));
  // The button only asks for a file. The editor opens once the picked image comes back, which the
  // test plays below.
  EXPECT_EQ(screen.actions(), (std::vector<ChatAction>{{ActionTag::pick_avatar, {}}}));

  PickedProfileImage picked;
  picked.image = quarters(900, 600);
  apply_picked_avatar(screen.state(), picked);
  // The image went into the state directly, so a message follows to have the screen built from it.
  screen.send({MessageTag::idle_12, {}});
  ASSERT_TRUE(screen.h.find_text("Ajustar foto"));
  EXPECT_TRUE(screen.h.find_text("1.0×"));
  EXPECT_TRUE(views::testing::texts_outside(screen.h).empty()) << "the whole dialog fits the window";

  const auto preview = screen.h.find_id("crop-preview");
  ASSERT_TRUE(preview);
  // Five lines at 0.1 each take the zoom from 1.0 to 1.5.
  screen.h.scroll(preview->center(), {tk::ScrollDelta::Unit::Lines, 0, 5});
  screen.h.frame();
  EXPECT_FLOAT_EQ(screen.state().crop_session->crop.zoom, 1.5f);
  EXPECT_TRUE(screen.h.find_text("1.5×"));

  const float before = screen.state().crop_session->crop.center_x;
  screen.h.move_to(preview->center());
  screen.h.press(tk::MouseButton::Left);
  EXPECT_EQ(screen.h.cursor_shape(screen.h.main()), tk::Interaction::Grabbing);
  screen.h.move_to({preview->center().x + 20, preview->center().y});
  screen.h.move_to({preview->center().x + 40, preview->center().y});
  screen.h.release(tk::MouseButton::Left);
  screen.h.frame();
  // The centre belongs to the cut-out part, not to the picture: pulling the picture right brings
  // parts further left into the frame, so center_x falls.
  EXPECT_LT(screen.state().crop_session->crop.center_x, before) << "the picture follows the pointer to the right";

  ASSERT_TRUE(screen.h.click_text("Redefinir"));
  EXPECT_EQ(screen.state().crop_session->crop.zoom, 1.0f);
  EXPECT_TRUE(screen.h.find_text("1.0×"));
  ASSERT_TRUE(screen.h.click_text("Espelhar"));
  // Mirroring puts a new image into the session and keeps the picked one beside it.
  EXPECT_NE(screen.state().crop_session->image, screen.state().crop_session->picked);

  screen.actions();
  ASSERT_TRUE(screen.h.click_text("Salvar foto"));
  const std::vector<ChatAction> saved = screen.actions();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].tag, ActionTag::upload_avatar);
  // The session ends as soon as the upload is asked for, without waiting for its result.
  EXPECT_FALSE(screen.state().crop_session);
  EXPECT_FALSE(screen.h.find_text("Ajustar foto"));
  EXPECT_TRUE(screen.h.find_text("Foto de perfil")) << "back on the profile page";

  apply_picked_avatar(screen.state(), picked);
  screen.send({MessageTag::idle_12, {}});
  ASSERT_TRUE(screen.h.find_text("Ajustar foto"));
  screen.key(escape);
  EXPECT_FALSE(screen.state().crop_session);
  EXPECT_TRUE(screen.state().settings_section) << "Escape closes the editor, not the settings";
  EXPECT_TRUE(screen.h.click_text("Trocar foto")) << "the page answers again";
}

TEST(CropEditor, EveryKindHasItsTitleHintAndSaveLabel) {
  struct Case {
    CropKind kind;
    const char* title;
    const char* save;
    // Name of the screenshot to save, or null for a kind that gets none.
    const char* picture;
  };
  const std::string square_hint = "Arraste para mover · roda do mouse aproxima";
  for (const Case& c : {Case{CropKind::profile_photo, "Ajustar foto", "Salvar foto", "crop_editor_photo"},
                        Case{CropKind::new_server_icon, "Ajustar ícone", "Usar imagem", nullptr},
                        Case{CropKind::server_icon, "Ajustar ícone", "Salvar ícone", nullptr},
                        Case{CropKind::group_photo, "Foto do grupo", "Salvar foto", nullptr},
                        Case{CropKind::server_photo, "Foto neste servidor", "Salvar foto", nullptr},
                        Case{CropKind::banner, "Ajustar banner", "Salvar banner", "crop_editor_banner"}}) {
    ChatState s = still();
    s.crop_session = media::crop_session_new(quarters(1200, 700), {c.kind, chat::testing::id(50)});
    // The layer is empty without a session, so the dereference relies on the line above. The
    // lambda reads s by reference whenever the view is built, so s has to outlive the harness.
    auto h = harness([&] { return *crop_editor_layer(s); }, {1280, 800});
    EXPECT_TRUE(h.find_text(c.title)) << c.title;
    EXPECT_TRUE(h.find_text(c.save)) << c.title;
    EXPECT_TRUE(h.find_text("Perfil")) << c.title << ": the heading of every kind";
    const bool banner = c.kind == CropKind::banner;
    EXPECT_TRUE(h.find_text(banner ? square_hint + " · proporção 3:1" : square_hint)) << c.title;
    EXPECT_TRUE(views::testing::texts_outside(h).empty()) << c.title;
    const auto preview = h.find_id("crop-preview");
    ASSERT_TRUE(preview);
    // At least 510 px for the banner and 290 px for the others: the frame's own size plus 30.
    EXPECT_GE(preview->width, (banner ? 480.0f : 260.0f) + 30) << "the preview keeps its size in its well";
    if (c.picture) {
      EXPECT_TRUE(views::testing::save_png(h, c.picture));
    }
  }
  EXPECT_FALSE(crop_editor_layer(still())) << "nothing without a session";
}

// In the smallest window the card is taller than the room: centred with no
// margin, it reaches the window's foot, and its top stays below the window's
// own buttons.
TEST(CropEditor, InTheSmallestWindowTheCardReachesTheFootBelowTheWindowsButtons) {
  ChatState s = still();
  s.crop_session = media::crop_session_new(quarters(1200, 700), {CropKind::profile_photo, chat::testing::id(50)});
  auto h = harness([&] { return *crop_editor_layer(s); }, {800, 480});
  // Beside the 520 px card lies the backdrop alone.
  const auto card_at = [&](float y) { return h.pixel(h.main(), {400, y}) != h.pixel(h.main(), {20, y}); };
  // A card of 520 px centred in 800 spans 140 to 660, so x = 400 lies on it and x = 20 does not.
  // Differing colours in one row mean the card is there; the two checks below place its top
  // between 30 and 70.
  EXPECT_TRUE(card_at(478)) << "the card down to the foot";
  EXPECT_TRUE(card_at(70));
  EXPECT_FALSE(card_at(30)) << "the window's own buttons clear";
  EXPECT_TRUE(views::testing::save_png(h, "crop_editor_smallest"));
}

// The footer's buttons ("Сменить изображение", "Отмена", "Сохранить фото")
// keep their words whole with the largest text, in every language.
TEST(CropEditor, TheFooterKeepsItsWordsWholeAtTheLargestTextSize) {
  // The language is set for the whole program. The checks in this loop are EXPECT and not ASSERT,
  // so a failure does not leave the test before the language is put back.
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const CropKind kind : {CropKind::profile_photo, CropKind::server_icon, CropKind::banner}) {
      ChatState s = still();
      s.prefs.text_scale = 130;
      s.crop_session = media::crop_session_new(quarters(1200, 700), {kind, chat::testing::id(50)});
      // The scale is given twice, in the preferences the view reads and to the harness that lays
      // out the text.
      auto h = harness([&] { return *crop_editor_layer(s); }, {1280, 800}, 130);
      const auto broken = views::testing::word_broken_in(h);
      EXPECT_FALSE(broken) << "language " << int(language) << ", kind " << int(kind) << ": " << broken.value_or("");
      EXPECT_TRUE(views::testing::texts_outside(h).empty()) << "language " << int(language);
      if (language == static_cast<std::uint8_t>(settings::Language::ru) && kind == CropKind::profile_photo)
        EXPECT_TRUE(views::testing::save_png(h, "crop_editor_photo_ru_130"));
    }
  }
  // Other tests look for Portuguese texts and would not find them in the loop's last language.
  i18n::set_current_language(settings::Language::pt_br);
}

}  // namespace
}  // namespace tegul::chat::views
