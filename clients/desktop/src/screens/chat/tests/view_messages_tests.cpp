/*
 * Checks the functions that turn a widget's value into a ChatMessage, which pairs a tag with a
 * typed argument. Most tests read the tag and argument straight from the returned message, so they
 * fix rounding, clamping and pass-through without any chat state. The last test also hands its
 * message to chat_update and compares the call command that comes out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "screens/chat/looks/look.hpp"
#include "screens/chat/tests/fixture.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/view_messages.hpp"

namespace tegul::chat {
namespace {

// The look option and value a slider's message carries.
std::pair<std::uint8_t, double> look_of(ChatMessage m) {
  EXPECT_EQ(m.tag, MessageTag::look);
  auto look = take_boxed(m.arg<LookBox>());
  EXPECT_TRUE(look);
  EXPECT_EQ(look->kind, LookMessage::Kind::set_option);
  return {look->option, look->value};
}

TEST(ViewMessages, SlidersRoundAndClampTheirPositions) {
  struct Case {
    float position;
    double transparency;  // sent for the panel transparency slider
    // Bounded by the byte rather than by 100, so position 300 gives 255 here while transparency
    // stops at 0.
    std::uint8_t percentage;
    double blur;
  };
  for (const Case& c : std::vector<Case>{
           {0, 100, 0, 0},
           {100, 0, 100, 20},
           {42.5f, 57, 43, 20},  // halves away from zero
           {300, 0, 255, 20},
           {-5, 100, 0, 0},
           {7.4f, 93, 7, 7},
           {std::nanf(""), 100, 0, 0},
       }) {
    EXPECT_EQ(look_of(panel_transparency_slider_message(c.position)), std::make_pair(std::uint8_t{4}, c.transparency))
        << c.position;
    EXPECT_EQ(look_of(background_blur_slider_message(1, c.position)), std::make_pair(std::uint8_t{2}, c.blur))
        << c.position;
    ChatMessage byte = byte_setting_slider_message(c.position);
    ASSERT_EQ(byte.tag, MessageTag::overlay_setting);
    EXPECT_EQ(byte.arg<TwoBytes>().first, 8);
    EXPECT_EQ(byte.arg<TwoBytes>().second, c.percentage) << c.position;
  }
  // A blur slider whose flag is not 1 changes nothing however it is dragged.
  for (std::uint8_t flag : {0, 2, 255}) EXPECT_EQ(background_blur_slider_message(flag, 12).tag, MessageTag::idle_186);
  // Opacity is sent as a fraction, 35 becoming 0.35, which has no exact binary form; hence the
  // tolerance.
  const auto [option, value] = look_of(background_opacity_slider_message(35));
  EXPECT_EQ(option, 1);
  EXPECT_NEAR(value, 0.35, 1e-6);
  ChatMessage text = text_size_slider_message(1.15f);
  ASSERT_EQ(text.tag, MessageTag::appearance_setting);
  EXPECT_EQ(text.arg<AppearanceSetting>().kind, 1);
  EXPECT_FLOAT_EQ(text.arg<AppearanceSetting>().scale, 1.15f);
}

TEST(ViewMessages, LinksZoomAndVoiceSettingsPassTheirValues) {
  // The space in the address shows that the text is passed on without escaping.
  ChatMessage link = link_open_message("https://exemplo.com/a b");
  EXPECT_EQ(link.tag, MessageTag::open_link);
  EXPECT_EQ(link.arg<std::string>(), "https://exemplo.com/a b");
  ChatMessage zoom = crop_zoom_slider_message(2.75f);
  EXPECT_EQ(zoom.tag, MessageTag::crop_zoom);
  EXPECT_FLOAT_EQ(zoom.arg<float>(), 2.75f);
  ChatMessage scrub = video_scrub_message(1.5f);
  // Viewer messages share the key tag with key presses; the argument's type tells them apart.
  EXPECT_EQ(scrub.tag, MessageTag::key);
  EXPECT_EQ(scrub.arg<ViewerMessage>().kind, ViewerMessage::Kind::seek_drag);
  EXPECT_FLOAT_EQ(scrub.arg<ViewerMessage>().amount, 1.5f) << "outside 0..1, unchanged";
  // The caller supplies the function that builds the edit, so the 70 below must have passed
  // through it.
  const std::function<VoiceSettingsEdit(std::uint8_t)> volume = [](std::uint8_t v) {
    VoiceSettingsEdit e;
    e.kind = VoiceSettingsEdit::Kind::input_volume;
    e.value = v;
    return e;
  };
  ChatMessage voice = voice_settings_message(volume, std::uint8_t{70});
  EXPECT_EQ(voice.tag, MessageTag::voice_settings);
  EXPECT_EQ(voice.arg<VoiceSettingsEdit>().kind, VoiceSettingsEdit::Kind::input_volume);
  EXPECT_EQ(voice.arg<VoiceSettingsEdit>().value, 70);
}

TEST(ViewMessages, AParticipantsVolumeKeepsItsOwnCopyOfTheIdUpToTheCallCommand) {
  // Declared outside the block so that it outlives the participant string it was built from.
  ChatMessage volume;
  {
    std::string participant = "membro-42";
    volume = participant_volume_message(participant, 3, 150);
    participant = "outra pessoa";  // the menu is rebuilt with another person
  }
  ASSERT_EQ(volume.tag, MessageTag::call_command);
  EXPECT_EQ(volume.arg<CallCommandMsg>().participant, "membro-42");
  ChatState s = testing::signed_in();
  CallCommand expected;
  expected.command = 13;
  expected.participant = "membro-42";
  expected.byte = 3;
  // 150 reaches the command unchanged: this volume is not cut at 100.
  expected.value = 150;
  EXPECT_EQ(chat_update(s, std::move(volume)).as<CallCommand>(), expected);
}

}  // namespace
}  // namespace tegul::chat
