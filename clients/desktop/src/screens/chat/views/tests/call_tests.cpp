/*
 * Draws the call's parts of the chat screen, from the dock and the tiles to the share picker, and
 * checks what they show and which messages their controls send. A test takes a state from one of
 * the builders below, changes it by hand, draws it through a harness that reads it by reference,
 * and then clicks and reads the messages sent. In a bare harness those messages do not change the
 * state, so a test sets their outcome itself before it draws the next view. Pictures reach the
 * tiles only after `feed_frames` has passed them on from the snapshot. The language and the
 * palette outlive a harness, so tests that change them set them back at their end.
 */
#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "render.hpp"
#include "calls/tile.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "tk/widget/container.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/views/call/call_view.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/call/panel.hpp"
#include "screens/chat/views/call/stage.hpp"
#include "screens/chat/views/call/share_picker.hpp"
#include "screens/chat/views/call/stats.hpp"
#include "screens/chat/views/call/tiles.hpp"
#include "screens/chat/views/call/voice_bar.hpp"
#include "screens/chat/views/root/root.hpp"
#include "views_fixture.hpp"

namespace tegul::chat::views {
namespace {

using chat::testing::id;
using chat::testing::user;
using views::testing::harness;
using views::testing::published;
using views::testing::Sample;
using views::testing::add_conversation;
using views::testing::sample;

// A stand-in camera picture: a soft gradient tinted by the person.
tk::Image stand_in_frame(std::uint32_t width, std::uint32_t height, std::uint8_t tint) {
  // Width is widened first so that the product is counted in `size_t`. A 640 by 360 picture takes
  // 921600 bytes.
  std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
      // The channels stay within a byte: red reaches at most 30 + 126 + 59 = 215, and blue falls
      // no lower than 160 - 84 = 76. The tint counts modulo 8, so 8 looks like 0, and tests that
      // compare two pictures need tints that differ below that.
      p[0] = static_cast<std::uint8_t>(30 + 18 * (tint % 8) + 60 * x / width);
      p[1] = static_cast<std::uint8_t>(50 + 80 * y / height);
      p[2] = static_cast<std::uint8_t>(160 - 12 * (tint % 8));
      p[3] = 255;
    }
  }
  return tk::Image::from_rgba(width, height, std::move(pixels));
}

// The person at index i here gets the id `user(20 + i)` in the builders below: Ana is 20, Bruno
// 21. Nine names are all there are, so a builder can be asked for nine others at most.
const char* const names[] = {"Ana Souza", "Bruno Lima", "Carla Dias", "Davi Rocha", "Eduardo Nunes",
                             "Fabiana Prado", "Gil Moreira", "Helena Paz", "Ícaro Reis"};

// The sample with the user in its voice room's call, connected, with
// `others` more people in the room (cameras on when `cameras`).
Sample in_voice_call(std::size_t others, bool cameras = false) {
  Sample sm = sample();
  ChatState& s = sm.state;
  s.open_conversation = sm.voice;
  s.call_ui = CallUi{};
  CallUi& call = *s.call_ui;
  call.channel = sm.voice;
  call.title = "Sala de leitura";
  call.snapshot.connected = true;
  call.live = true;
  s.prefs.overlay.asked = true;  // the overlay's offer has its own test
  // The status has to exist before its fields can be set. An open input stands for a microphone
  // that is there, the state from which the "no_microphone" case departs.
  s.audio_status = calls::AudioStatus{};
  s.audio_status->input_open = true;
  // The user goes in first, so `participants[0]` is the user and the person called `names[i]`
  // stands at `i + 1`. Many tests index the list by this order.
  call.snapshot.participants.push_back({.identity = s.own_user.id.to_string(), .name = s.own_user.display_name});
  records::VoiceRoom& room = s.voice_rooms[sm.voice];
  // The sample already has people in this room. They are removed so that the room and the call
  // list the same people, in the same order.
  room.participants.clear();
  room.participants.push_back({s.own_user, false, false});
  for (std::size_t i = 0; i < others; ++i) {
    const UserProfile person = user(static_cast<std::uint8_t>(20 + i), names[i]);
    room.participants.push_back({person, false, false});
    calls::CallParticipant p{.identity = person.id.to_string(), .name = person.display_name};
    if (cameras) {
      // The key ties the three together: the person's track, the picture in the snapshot and the
      // feed the tile draws from. The `false` marks a camera; tests that add a screen share use
      // `true`.
      p.tracks.push_back({"c" + std::to_string(i), false});
      call.snapshot.frames.push_back({.image = stand_in_frame(640, 360, static_cast<std::uint8_t>(i)),
                                      .key = "c" + std::to_string(i),
                                      .identity = person.id.to_string(),
                                      .name = person.display_name});
    }
    call.snapshot.participants.push_back(std::move(p));
  }
  // Runs once every frame is in the snapshot, since the tiles draw from `call.frames`. A test that
  // adds or replaces a picture later has to feed the list again.
  calls::feed_frames(call.frames, call.snapshot.frames);
  return sm;
}

CallCommandMsg command_of(const ChatMessage& m) {
  // A message of another kind fails the test but yields an empty command, so its argument is not
  // read as a type it does not hold. The caller's own comparisons then still run.
  EXPECT_EQ(m.tag, MessageTag::call_command);
  return m.tag == MessageTag::call_command ? m.arg<CallCommandMsg>() : CallCommandMsg{};
}

TEST(VoiceChannelPage, ListsTheRoomAndJoinsOnlyWhenAllowedAndFree) {
  views::testing::prepare_text();
  Sample sm = sample();
  sm.state.open_conversation = sm.voice;
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(h.find_text("Canal de voz"));
  EXPECT_TRUE(h.find_text("Sala de leitura")) << "the header names the room without a #";
  EXPECT_FALSE(h.find_text("#Sala de leitura"));
  EXPECT_FALSE(h.find_text("Carregando mensagens…")) << "a voice room has no feed";
  ASSERT_TRUE(h.find_text("Bruno Lima"));
  EXPECT_TRUE(h.find_text("Carla Dias"));
  // Drops whatever was sent while the view was first built, so that the next reading holds only
  // what the click caused. Nearly every click in these tests is preceded by such a reading.
  published(h);
  ASSERT_TRUE(h.click_id("voice-join"));
  auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(command_of(sent[0]).command, 0);
  EXPECT_EQ(command_of(sent[0]).channel, sm.voice);
  views::testing::save_png(h, "chat_call_voice_page");

  struct Case {
    const char* what;
    std::uint8_t permissions;
    bool in_call;
  };
  // Each case takes away one condition. 0b11110 lacks the lowest permission bit and 0b11101 the
  // one above it, while 31 has all five set, so in the third case only the running call can
  // disable the button.
  for (const Case c : {Case{"no view right", 0b11110, false}, Case{"no join right", 0b11101, false},
                       Case{"already in a call", 31, true}}) {
    Sample other = sample();
    other.state.open_conversation = other.voice;
    // The rights are read from the server's channel list, so the room's own entry there is
    // changed, in a fresh sample that leaves the other cases alone.
    for (Channel& ch : other.state.server_channels[other.club])
      if (ch.id == other.voice) ch.voice_permissions = c.permissions;
    if (c.in_call) {
      other.state.call_ui = CallUi{};
      other.state.call_ui->channel = id(99);  // another room
    }
    auto g = harness([&] { return chat_view(other.state, 1280, 800); }, {1280, 800});
    published(g);
    // The click has to find the button even though it is disabled. Without this check a missing
    // button would pass as one that sends nothing.
    ASSERT_TRUE(g.click_id("voice-join")) << c.what;
    EXPECT_TRUE(published(g).empty()) << c.what << ": the button is disabled";
  }
}

TEST(VoiceChannelPage, TheJoinedRoomShowsItsCallPanelAndTheNoticeElsewhere) {
  views::testing::prepare_text();
  // One other person and the user make the two that the panel's line counts.
  Sample sm = in_voice_call(1);
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(h.find_id("call-panel"));
  EXPECT_FALSE(h.find_text("Canal de voz"));
  EXPECT_TRUE(h.find_text("Clube do Livro · 2 na sala")) << "the server and the room's count";
  EXPECT_FALSE(h.find_id("call-layout-button")) << "a room's call is never 'in front'";
  EXPECT_TRUE(h.find_id("call-side-panel"));

  // Only the open conversation changes. The call goes on in the voice room, which is what calls
  // for the notice in the text channel.
  sm.state.open_conversation = sm.reading;
  auto elsewhere = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(elsewhere.find_text("Você continua na Sala de leitura. Para sair da voz, use o telefone vermelho."));
  published(elsewhere);
  ASSERT_TRUE(elsewhere.click_id("voice-notice-ok"));
  auto sent = published(elsewhere);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::voice_hint_seen);
  // Clicking sent the message but left the state alone, so its effect is set by hand before the
  // notice is looked for again.
  sm.state.prefs.voice_hint_seen = true;
  auto seen = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  EXPECT_FALSE(seen.find_id("voice-room-notice"));
}

// Every control of the row reaches the call as its command.
TEST(CallDock, ShowsBesideAnotherConversationAndLeadsBackToTheCall) {
  views::testing::prepare_text();
  // Six people with the user. The dock shows four faces, which leaves the "+2" looked for below.
  Sample sm = in_voice_call(5);
  ChatState& s = sm.state;
  s.call_ui->snapshot.participants[2].speaking = true;
  s.open_conversation = sm.reading;
  add_conversation(sm);
  // Palette 0 is the dark one and 1 the light one, as the pictures' names say. The clicks are
  // tried in the first alone, since the palette only changes the look.
  for (std::uint8_t palette : {0, 1}) {
    views::testing::set_appearance(palette);
    auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
    ASSERT_TRUE(h.find_id("call-dock"));
    EXPECT_TRUE(h.find_text("+2")) << "six people: four faces and the rest";
    EXPECT_TRUE(h.find_text("6 pessoas"));
    views::testing::save_png(h, palette ? "chat_call_dock_light" : "chat_call_dock_dark");
    if (palette) continue;
    // The dock's button and the call's name beside it lead to the same place and send the same
    // command. All three clicks work on one harness because even the leave command does not end
    // the call in this state.
    for (const auto& [control, number] : {std::pair{"dock-open", 25}, std::pair{"dock-open-name", 25}, std::pair{"dock-leave", 1}}) {
      published(h);
      ASSERT_TRUE(h.click_id(control)) << control;
      const auto sent = published(h);
      ASSERT_EQ(sent.size(), 1u) << control;
      EXPECT_EQ(command_of(sent[0]).command, number) << control;
    }
  }
  // The palette stays set beyond the harness that used it, so it goes back to the dark one before
  // the next view and the next test.
  views::testing::set_appearance(0);
  s.open_conversation = sm.voice;
  auto own = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_FALSE(own.find_id("call-dock")) << "the call's own conversation shows its panel instead";
}

TEST(CallControls, MuteDeafenCameraShareAndLeaveSendTheirCommands) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(1);
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  struct Case {
    const char* id;
    std::uint8_t command;
  };
  // Each control is clicked on the same view. The state does not follow, so the microphone is
  // still on when the sound is clicked, and each command is the one for a call in which nothing
  // has been switched yet.
  for (const Case c : {Case{"call-microphone", 2}, Case{"call-sound", 4}, Case{"call-camera", 5}, Case{"call-share", 6},
                       Case{"call-leave", 1}}) {
    published(h);
    ASSERT_TRUE(h.click_id(c.id)) << c.id;
    const auto sent = published(h);
    ASSERT_EQ(sent.size(), 1u) << c.id;
    EXPECT_EQ(command_of(sent[0]).command, c.command) << c.id;
  }
  views::testing::save_png(h, "chat_call_panel_controls");

  // Before the call connects nothing but leaving reaches it.
  sm.state.call_ui->snapshot.connected = false;
  // The controls are still in the row before the connection stands, so the clicks find them. That
  // nothing is sent shows that they are disabled and not merely missing.
  auto connecting = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  for (const char* control : {"call-microphone", "call-sound", "call-share"}) {
    published(connecting);
    ASSERT_TRUE(connecting.click_id(control)) << control;
    EXPECT_TRUE(published(connecting).empty()) << control;
  }
}

TEST(CallControls, EveryStateOfTheRowInBothPalettes) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(2);
  CallUi& call = *sm.state.call_ui;
  // Sets several things at once that a real call reaches step by step, so that one picture shows
  // the muted microphone, the camera, the running share with its sound and the connection's
  // figures together.
  call.snapshot.mic_muted = true;
  call.snapshot.camera_on = true;
  call.snapshot.sharing = true;
  call.snapshot.screen_sound_on = true;
  call.screen_audio_requested = true;
  call.shared_source_title = "Editor — notas.txt";
  call.snapshot.stats = calls::CallStats{.rtt_ms = 42, .loss_permille = 12, .jitter_ms = 5, .send_kbps = 900,
                                         .receive_kbps = 1300, .quality = 1};
  for (std::uint8_t palette : {0, 1}) {
    views::testing::set_appearance(palette);
    auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
    EXPECT_TRUE(h.find_text("Você está transmitindo a janela “Editor — notas.txt”"));
    EXPECT_TRUE(h.find_text("AO VIVO"));
    EXPECT_TRUE(h.find_id("call-screen-sound"));
    views::testing::save_png(h, palette ? "chat_call_controls_light" : "chat_call_controls_dark");
  }
  views::testing::set_appearance(0);
}

// The grid gives every person a tile, each fully inside the area.
TEST(CallDeviceMenu, ListsTheDevicesAndChoosesAnOutput) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(1);
  ChatState& s = sm.state;
  s.call_ui->device_menu_open = true;
  // The first name is far longer than the menu allows. It is cut to 29 characters and the
  // ellipsis, 30 in all, which is the text looked for and clicked below.
  s.devices.outputs = {{"alsa_output.usb", "Fone USB com um nome de dispositivo bem comprido"}, {"alsa_output.hdmi", "Monitor HDMI"}};
  s.devices.microphones = {{"alsa_input.usb", "Microfone USB"}};
  s.audio_status->input_level = 420;
  // The other output is the chosen one, so a click on the USB headset is a real change of device.
  s.prefs.audio.speaker = "alsa_output.hdmi";
  for (std::uint8_t palette : {0, 1}) {
    views::testing::set_appearance(palette);
    auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
    ASSERT_TRUE(h.find_id("device-menu"));
    EXPECT_TRUE(h.find_text("Fone USB com um nome de dispo…")) << "names past 30 characters are cut";
    EXPECT_TRUE(h.find_text("Microfone USB"));
    views::testing::save_png(h, palette ? "chat_call_device_menu_light" : "chat_call_device_menu_dark");
    if (palette) continue;
    published(h);
    ASSERT_TRUE(h.click_text("Fone USB com um nome de dispo…"));
    const auto sent = published(h);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].tag, MessageTag::voice_settings);
    EXPECT_EQ(sent[0].arg<VoiceSettingsEdit>().kind, VoiceSettingsEdit::Kind::speaker);
    // The edit carries the device's id and not the name shown, which may have been cut and could
    // be the same for two devices.
    EXPECT_EQ(sent[0].arg<VoiceSettingsEdit>().text, std::optional<std::string>("alsa_output.usb"));
  }
  views::testing::set_appearance(0);
}

TEST(CameraPanel, EachBackgroundEffectOverTheOwnPicture) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(1);
  ChatState& s = sm.state;
  CallUi& call = *s.call_ui;
  call.camera_options_open = true;
  call.snapshot.camera_on = true;
  // The own entry comes first in the list. It gets a track with the same key as the frame below,
  // and the frame is marked as local, as the user's own picture is.
  call.snapshot.participants[0].tracks.push_back({"own", false});
  call.snapshot.frames.push_back({.image = stand_in_frame(640, 360, 5), .key = "own", .identity = s.own_user.id.to_string(),
                                  .name = s.own_user.display_name, .is_local = true});
  // The builder has already fed the frames, but without this one. Feeding again is what gives the
  // panel a picture to show.
  calls::feed_frames(call.frames, call.snapshot.frames);
  using settings::Effect;
  // The second of each pair only names the saved picture. A backdrop needs both the kind and which
  // backdrop it is; the other kinds stand alone.
  const std::pair<Effect, const char*> effects[] = {
      {{Effect::Kind::off}, "off"},
      {{Effect::Kind::blur_light}, "blur"},
      {{Effect::Kind::blur_strong}, "strong_blur"},
      {{Effect::Kind::backdrop, settings::Backdrop::slate}, "slate"},
      {{Effect::Kind::backdrop, settings::Backdrop::black}, "black"},
      {{Effect::Kind::backdrop, settings::Backdrop::tegul}, "tegul"},
      {{Effect::Kind::backdrop, settings::Backdrop::forest}, "forest"},
      {{Effect::Kind::backdrop, settings::Backdrop::ocean}, "ocean"},
      {{Effect::Kind::backdrop, settings::Backdrop::plum}, "plum"},
      {{Effect::Kind::backdrop, settings::Backdrop::sunset}, "sunset"},
      {{Effect::Kind::backdrop, settings::Backdrop::aurora}, "aurora"},
  };
  // The test checks that the panel is there with each effect and saves how it looks in both
  // palettes. What the effect does to the picture is left to the eye.
  for (const auto& [effect, name] : effects) {
    s.prefs.audio.camera_effect = effect;
    for (std::uint8_t palette : {0, 1}) {
      views::testing::set_appearance(palette);
      auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
      ASSERT_TRUE(h.find_id("camera-options")) << name;
      views::testing::save_png(h, std::string("chat_call_camera_panel_") + name + (palette ? "_light" : "_dark"));
    }
  }
  views::testing::set_appearance(0);
  // Back to no effect, so that choosing the light blur is a change. Here the panel still shows
  // dark, as the palette was reset just above.
  s.prefs.audio.camera_effect = {};
  auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  published(h);
  // The number in the element's id is the panel's own. The edit carries the setting's value
  // instead, and the two must not be taken for each other: the id ends in 9 while the value sent
  // is 1.
  ASSERT_TRUE(h.click_id("camera-effect-9"));
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].arg<VoiceSettingsEdit>().kind, VoiceSettingsEdit::Kind::camera_effect);
  EXPECT_EQ(sent[0].arg<VoiceSettingsEdit>().value, 1) << "the settings count the light blur as 1";
}

// In the smallest window with the largest text a name too long for its
// tile ends in an ellipsis inside the tile, in the expanded call and in the
// call beside the conversation, its marks whole.
TEST(CallGrid, TileNamesStayInsideTheirTilesWithTheLargestText) {
  views::testing::prepare_text();
  for (const auto language : {settings::Language::pt_br, settings::Language::ru}) {
    // Russian stands beside Portuguese as a second script, with letters of other widths. The
    // people's names are the same in both, while the labels around them change.
    i18n::set_current_language(language);
    for (const bool stage : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "language " << int(language) << (stage ? " expanded" : " beside"));
      Sample sm = in_voice_call(8);
      sm.state.prefs.text_scale = 130;
      sm.state.call_ui->stage_open = stage;
      sm.state.call_ui->snapshot.participants[5].muted = true;  // Eduardo Nunes
      views::testing::Screen screen(sm.state, {800, 480});
      // The texts are collected once, and each of the eight tiles then picks its own out of them
      // by position.
      const auto runs = views::testing::drawn_text_runs(screen.h);
      // Goes through the others only: the tile of `names[i]` belongs to the participant at `i +
      // 1`, after the user.
      for (std::size_t i = 0; i < 8; ++i) {
        const auto tile = screen.h.find_id("tile-" + sm.state.call_ui->snapshot.participants[i + 1].identity);
        ASSERT_TRUE(tile) << names[i];
        // Takes the first text whose centre lies in the tile and which has more than three bytes.
        // That passes over initials and a lone ellipsis, which is exactly three bytes long in
        // UTF-8.
        const auto name = std::ranges::find_if(runs, [&](const auto& r) { return tile->contains(r.box.center()) && r.text.size() > 3; });
        ASSERT_NE(name, runs.end()) << names[i];
        std::string shown = name->text;
        // Takes the ellipsis off by its length in bytes, so that the rest can be compared with the
        // start of the name: "Eduardo N…" would have to match as "Eduardo N".
        if (shown.ends_with("…")) shown.resize(shown.size() - std::string("…").size());
        EXPECT_TRUE(!shown.empty() && std::string_view(names[i]).starts_with(shown)) << names[i] << " shows " << name->text;
        // A name has to be shortened by its ellipsis, not clipped by its box. The check of the
        // prefix alone would not notice letters cut off at the edge.
        EXPECT_FALSE(name->cut) << name->text;
        EXPECT_TRUE(tile->contains(name->box)) << name->text;
      }
      if (!stage && language == settings::Language::ru) views::testing::save_png(screen.h, "chat_call_beside_800_130_ru");
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

// The camera panel's effect names keep their words whole in their cells in
// every language with spaces between words, at the largest text size too
// (where the card and its cells grow).
TEST(CameraPanel, TheEffectNamesKeepTheirWordsWholeAtEveryTextSize) {
  // Goes through the languages by number, 0 to 6. Japanese is left out because it is written
  // without spaces, so a line may break inside what would count as a word.
  for (std::uint8_t language = 0; language < 7; ++language) {
    if (language == static_cast<std::uint8_t>(settings::Language::ja)) continue;
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      Sample sm = in_voice_call(1);
      sm.state.prefs.text_scale = text_scale;
      sm.state.call_ui->camera_options_open = true;
      views::testing::Screen screen(std::move(sm.state), {1280, 800});
      ASSERT_TRUE(screen.h.find_id("camera-options"));
      // Gives the broken word, if there is one, so that a failure names it together with the
      // language and the text size.
      const auto broken = views::testing::word_broken_in(screen.h);
      EXPECT_FALSE(broken) << int(language) << " at " << text_scale << ": " << broken.value_or("");
      if (language == static_cast<std::uint8_t>(settings::Language::es) && text_scale == 130)
        EXPECT_TRUE(views::testing::save_png(screen.h, "chat_call_camera_panel_large_text_es"));
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(CallGrid, OneTwoFourAndNinePeopleEachGetATile) {
  views::testing::prepare_text();
  // One, two, four and nine are the counts at which the grid changes form: alone, the pair with a
  // floating tile, two by two and three by three.
  for (std::size_t people : {1u, 2u, 4u, 9u}) {
    Sample sm = in_voice_call(people - 1, true);
    auto h = harness([&] { return call_grid_view(sm.state, *sm.state.call_ui, 900, 560); }, {900, 560});
    const std::string what = std::to_string(people) + " people";
    EXPECT_TRUE(h.find_text("Você")) << what;
    // Runs once for each of the others, `people - 1` times. The user's tile says "Você" instead of
    // a name and is checked on its own.
    for (std::size_t i = 0; i + 1 < people; ++i) {
      const auto at = h.find_text(names[i]);
      ASSERT_TRUE(at) << what << ": " << names[i];
      // The whole text box has to lie inside the 900 by 560 area given to the grid, so a tile
      // pushed over an edge fails even though its name is found.
      EXPECT_TRUE(at->x >= 0 && at->y >= 0 && at->x + at->width <= 900 && at->y + at->height <= 560) << what;
    }
    EXPECT_TRUE(views::testing::texts_outside(h).empty()) << what;
    if (people != 2) views::testing::save_png(h, "chat_call_grid_" + std::to_string(people));
  }
}

// The grid and its tiles are kept from frame to frame: each tile follows a
// change of anything it shows during the call.
TEST(CallGrid, TilesFollowEverythingTheyShow) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(2);
  // The id is taken from the room, whose list has the user first and Ana second, like the call's.
  // The changes find her by it.
  const std::string ana = sm.state.voice_rooms[sm.voice].participants[1].user.id.to_string();
  // Looks her up in the state it is handed, since a change may be applied to a copy and a
  // reference kept from here would point to another state. It throws when she is gone, so the
  // changes listed after "not connected yet" need a state in which she is still there.
  const auto entry = [ana](ChatState& s) -> calls::CallParticipant& {
    for (calls::CallParticipant& p : s.call_ui->snapshot.participants)
      if (p.identity == ana) return p;
    throw std::logic_error("Ana is in the call");
  };
  // Each change has a name, the step itself, the texts that must appear and those that must go.
  // Where the lists are left out the change has no text of its own, and only the look of the tile
  // can tell it.
  const std::vector<views::testing::ShownChange> changes = {
          {"the name", [](ChatState& s) { s.voice_rooms[s.call_ui->channel].participants[1].user.display_name = "Ana Prado"; },
           {"Ana Prado"}, {"Ana Souza"}},
          {"the picture",
           [](ChatState& s) { views::testing::fetched_avatar(s.voice_rooms[s.call_ui->channel].participants[1].user); }},
          {"muted", [&](ChatState& s) { entry(s).muted = true; }},
          {"deafened", [&](ChatState& s) { entry(s).deafened = true; }},
          {"speaking", [&](ChatState& s) { entry(s).speaking = true; }},
          {"not connected yet",
           [&](ChatState& s) { std::erase_if(s.call_ui->snapshot.participants, [&](const auto& p) { return p.identity == ana; }); },
           {"Aguardando conexão"}},
          {"a camera turned on",
           [&](ChatState& s) {
             // The sample has no cameras on, so the key "c0" is still free. Track, frame and feed
             // have to be set together, as in the builder, before the tile has a picture to show.
             entry(s).tracks.push_back({"c0", false});
             s.call_ui->snapshot.frames.push_back(
                 {.image = stand_in_frame(640, 360, 1), .key = "c0", .identity = ana, .name = "Ana Souza"});
             calls::feed_frames(s.call_ui->frames, s.call_ui->snapshot.frames);
           }},
          {"a share", [&](ChatState& s) { entry(s).tracks.push_back({"s0", true}); }},
          {"the own share", [](ChatState& s) { s.call_ui->snapshot.sharing = true; }},
          {"the language", [](ChatState&) { i18n::set_current_language(settings::Language::en); }, {"You"}, {"Você"}},
          {"the palette", [](ChatState&) { views::testing::set_appearance(1); }},
  };
  // Compares the view that was kept with the state after each change, so something a tile shows
  // but leaves out of its key would be seen as stale here. A new thing shown on a tile belongs in
  // the list above.
  views::testing::expect_rows_follow(
      sm.state, [](const ChatState& s) { return call_grid_view(s, *s.call_ui, 900, 560); }, {900, 560}, changes);
  // The expanded call keeps its whole grid as well.
  sm.state.call_ui->stage_open = true;
  // The same changes run through the grid of the expanded call, which is built by another function
  // and keeps its parts in its own way.
  views::testing::expect_rows_follow(sm.state, [](const ChatState& s) { return call_grid_builder(s); }, {900, 560}, changes);
}

// The own tile is the call's first entry, whatever name the media room gave
// the user: connected, it never waits for its own connection as the dock
// says "Conectado", and it shows the user's own marks.
TEST(CallGrid, TheOwnTileIsTheCallsOwnEntry) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(2);
  CallUi& call = *sm.state.call_ui;
  // An identity unrelated to the user's id. Matched by identity alone, the user would seem absent
  // from the call and the own tile would wait for a connection that already stands.
  call.snapshot.participants.front().identity = "sala-7f3a";
  call.snapshot.participants.front().muted = true;
  // Only the call loses the last person; the room still lists three. The grid takes its people
  // from the room, so the missing one keeps a tile, marked as waiting.
  call.snapshot.participants.pop_back();  // the second person has not reached the room yet
  auto h = harness([&] { return call_grid_view(sm.state, *sm.state.call_ui, 900, 560); }, {900, 560});
  // The own tile is still named after the user's id and not after the media room's identity, which
  // is what lets it be found here.
  const auto own = h.find_id("tile-" + sm.state.own_user.id.to_string());
  const auto waiting = h.find_text("Aguardando conexão");
  ASSERT_TRUE(own && waiting) << "the second person still waits";
  EXPECT_FALSE(own->contains(*waiting)) << "not the user, who is connected";
  // The last of the two others has the id `user(21)`. The waiting text has to stand in that
  // person's tile, which shows that the mark went to the right one and not just away from the
  // user.
  const auto late = h.find_id("tile-" + user(21, names[1]).id.to_string());
  ASSERT_TRUE(late);
  EXPECT_TRUE(late->contains(*waiting));
}

// The expanded call view with 1, 4 and 9 cameras, in both palettes.
TEST(CallPictures, TheCallViewWithOneFourAndNineCameras) {
  views::testing::prepare_text();
  for (std::size_t people : {1u, 4u, 9u}) {
    // One person fewer is passed than the count says, since the user is in the call as well. The
    // user has no camera on, so the first of the three pictures shows no camera at all.
    Sample sm = in_voice_call(people - 1, true);
    sm.state.call_ui->stage_open = true;
    for (std::uint8_t palette : {0, 1}) {
      views::testing::set_appearance(palette);
      auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
      ASSERT_TRUE(h.find_id("call-view")) << people;
      EXPECT_TRUE(views::testing::texts_outside(h).empty()) << people;
      views::testing::save_png(h, "chat_call_view_" + std::to_string(people) + (palette ? "_light" : "_dark"));
    }
  }
  views::testing::set_appearance(0);
}

// The controls row as the call goes: connecting, calling out, deafened, the
// microphone not there, not allowed to speak, the camera's options open.
TEST(CallPictures, TheControlsInEachStateOfTheCall) {
  views::testing::prepare_text();
  struct Case {
    const char* name;
    std::function<void(ChatState&, CallUi&)> set;
    std::string shown;  // a text the row shows then
  };
  // Each case sets a single thing on a connected call. Only the call still being dialled offers
  // "Cancelar"; the other rows keep "Sair", the one still connecting among them.
  const Case cases[] = {
      {"connecting", [](ChatState&, CallUi& c) { c.snapshot.connected = false; }, "Sair"},
      {"ringing", [](ChatState&, CallUi& c) { c.dialing = true; }, "Cancelar"},
      {"deafened", [](ChatState&, CallUi& c) { c.snapshot.deafened = true; }, "Sair"},
      {"no_microphone", [](ChatState& s, CallUi&) { s.audio_status->input_open = false; }, "Sair"},
      {"may_not_speak", [](ChatState&, CallUi& c) { c.can_speak = false; }, "Sair"},
      {"camera_options", [](ChatState&, CallUi& c) { c.camera_options_open = true; }, "Sair"},
  };
  for (const Case& c : cases) {
    // A fresh sample for each case, so that the states do not add up. Both palettes then draw the
    // same one.
    Sample sm = in_voice_call(2);
    c.set(sm.state, *sm.state.call_ui);
    for (std::uint8_t palette : {0, 1}) {
      views::testing::set_appearance(palette);
      auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
      EXPECT_TRUE(h.find_text(c.shown)) << c.name;
      views::testing::save_png(h, std::string("chat_call_controls_") + c.name + (palette ? "_light" : "_dark"));
    }
  }
  views::testing::set_appearance(0);
}

// New frames reach the tiles through their feeds: the kept grid draws each
// new picture, and each video tile told once the box it shows its track in.
TEST(CallGrid, NewFramesAreDrawnByTheKeptGridAndEachTileToldItsBox) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(3, true);
  CallUi& call = *sm.state.call_ui;
  auto h = harness([&] { return call_grid_view(sm.state, call, 900, 560); }, {900, 560});
  // Keyed by the track, "c0" to "c2", and filled across the whole test, so that a tile telling its
  // box a second time is noticed whenever it happens.
  std::map<std::string, std::pair<std::uint16_t, std::uint16_t>> boxes;
  const auto take_boxes = [&] {
    for (const ChatMessage& m : h.take<ChatMessage>()) {
      // Only command 33 tells a box. In it `participant` holds the key of the track and not a
      // person's id, while `value` and `height` are the sides of the box.
      if (m.tag != MessageTag::call_command || m.arg<CallCommandMsg>().command != 33) continue;
      const CallCommandMsg c = m.arg<CallCommandMsg>();
      EXPECT_FALSE(boxes.contains(c.participant)) << "told twice: " << c.participant;
      boxes[c.participant] = {c.value, c.height};
    }
  };
  // The boxes are known only after a layout, so a frame is drawn before they are read.
  h.frame();
  take_boxes();
  const auto tile = h.find_id("tile-" + call.snapshot.frames[0].identity);
  ASSERT_TRUE(tile);
  ASSERT_EQ(boxes.size(), 3u);
  // The box is told in whole pixels, each side rounded to the nearest, and the tile's own size is
  // rounded in the same way to compare.
  EXPECT_EQ(boxes.at("c0"), (std::pair<std::uint16_t, std::uint16_t>(std::uint16_t(std::lround(tile->width)),
                                                                  std::uint16_t(std::lround(tile->height)))));
  const tk::Point middle = tile->center();
  const tk::Color before = h.pixel(h.main(), middle);
  // The first tile goes from tint 0 to tint 7, which raises its red by 18 * 7 = 126 of 255. That
  // is far above the 0.1 asked for below, so small differences of scaling cannot pass for a new
  // frame.
  for (calls::VideoFrameEntry& f : call.snapshot.frames) f.image = stand_in_frame(640, 360, 7);
  // Without this step the tiles would go on drawing the old pictures, since the snapshot alone
  // does not reach them.
  calls::feed_frames(call.frames, call.snapshot.frames);
  h.deliver(ChatMessage{MessageTag::close_banner, {}});  // any message: the view is built again
  h.frame();
  EXPECT_GT(std::abs(h.pixel(h.main(), middle).r - before.r), 0.1f) << "the new frame is drawn";
  // Reads the messages once more: a box told again for an unchanged size would fail inside the
  // helper, and a new key would raise the count.
  take_boxes();
  EXPECT_EQ(boxes.size(), 3u);
}

// A call of two in its panel beside the conversation, the other person's
// camera on the stage, its frames fitted to the box the stage told as the
// call task fits them: each new frame draws that tile's picture alone
// again, and the screen drawn so over the picture before matches the
// screen drawn whole, the tile's rounded corners, its caption and the
// speaking ring included.
TEST(CallStage, ANewFrameDrawsItsTileAloneAndMatchesTheScreenDrawnWhole) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(1, true);
  CallUi& call = *sm.state.call_ui;
  const std::string other = call.snapshot.frames[0].identity;
  auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
  // Keeps the last box told. The stage tells it once, so later calls of `next` find no new message
  // and go on using this one.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> box;
  // Plays the part of the call task for one frame: it reads the box, fits a 640 by 360 picture
  // into it, feeds the picture and has the view built and drawn. The tint is what makes one frame
  // differ from the next.
  const auto next = [&](std::uint8_t tint) {
    for (const ChatMessage& m : h.take<ChatMessage>())
      if (m.tag == MessageTag::call_command && m.arg<CallCommandMsg>().command == command::video_box)
        box = {m.arg<CallCommandMsg>().value, m.arg<CallCommandMsg>().height};
    // An assertion in a lambda leaves only the lambda. The test itself goes on and would fail
    // again at the checks that follow.
    ASSERT_TRUE(box);
    const auto size = calls::call_tile_size_within(640, 360, box->first, box->second);
    ASSERT_TRUE(size);
    call.snapshot.frames[0].image = stand_in_frame(size->first, size->second, tint);
    calls::feed_frames(call.frames, call.snapshot.frames);
    h.deliver(ChatMessage{MessageTag::close_banner, {}});
    h.frame();
  };
  // The first function runs what it is handed at once on this thread, and the second does nothing,
  // so nothing is left for an event loop that the test does not have.
  tk::render::Renderer renderer([](std::function<void()> f) { f(); }, [] {});
  // Two pictures of the screen: `kept` is only ever drawn over where something changed, `whole` is
  // drawn anew each time. The copy shares its pixels until one of them is painted, as Qt's images
  // do.
  QImage kept(1280, 800, QImage::Format_ARGB32_Premultiplied), whole(kept);
  const tk::Color background = tk::Color::black();
  h.frame();
  // The first drawing asks for the pictures to be decoded, so it may lack them. After the wait
  // everything is drawn again, and from then on `kept` is a complete screen.
  renderer.present(kept, h.display_list(h.main()), tk::Damage::everything(), background);
  renderer.images().wait_for_decodes();  // the pictures decoded on the pool show from here
  renderer.present(kept, h.display_list(h.main()), tk::Damage::everything(), background);
  // Replaces the sample's 640 by 360 picture with one fitted to the box before the steps begin.
  // From here on frames differ in content and not in size, which is what the steps are meant to
  // measure.
  next(1);
  renderer.present(kept, h.display_list(h.main()), h.damage(h.main()), background);
  const auto tile = h.find_id("stage-tile-" + other + "-camera");
  ASSERT_TRUE(tile);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool frame_only;
  };
  // The steps build on each other: the last new frame arrives while the ring of the step before is
  // still shown. `frame_only` marks those in which nothing but the picture changed.
  const Step steps[] = {
      {"a new frame", [&] { next(3); }, true},
      {"another", [&] { next(5); }, true},
      {"the other person speaking",
       [&] {
         call.snapshot.participants[1].speaking = true;
         h.deliver(ChatMessage{MessageTag::close_banner, {}});
         h.frame();
       },
       false},
      {"a new frame while speaking", [&] { next(7); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    const tk::Damage& d = h.damage(h.main());
    if (step.frame_only) {
      // A full redraw would trivially match the whole screen, and an empty one would make the loop
      // below check nothing. Both are ruled out first.
      ASSERT_FALSE(d.full);
      ASSERT_FALSE(d.rects.empty());
      for (const tk::Rect& r : d.rects) {
        // The tile may start and end between two pixels, while what is redrawn is counted in whole
        // ones. Its box is therefore widened to the next whole pixel on each side before the
        // rectangles are held against it.
        EXPECT_GE(r.x, std::floor(tile->x));
        EXPECT_GE(r.y, std::floor(tile->y));
        EXPECT_LE(r.right(), std::ceil(tile->right()));
        EXPECT_LE(r.bottom(), std::ceil(tile->bottom()));
      }
    }
    // Only the changed part is painted, over what the earlier steps left. A spot missed once stays
    // wrong in `kept`, so it shows in this comparison and in the ones after it.
    renderer.present(kept, h.display_list(h.main()), d, background);
    renderer.present(whole, h.display_list(h.main()), tk::Damage::everything(), background);
    EXPECT_EQ(views::testing::differing_pixels(kept, whole), 0);
  }
  EXPECT_TRUE(views::testing::save_png(h, "chat_call_two_in_panel_speaking"));
}

// A group call of the user and `others` more, connected and in front, in a
// conversation of its own.
Sample group_call(std::size_t others) {
  Sample sm = sample();
  ChatState& s = sm.state;
  Channel group;
  group.id = id(90);
  group.channel_type = records::ChannelType::group;
  group.name = "Leitura em voz alta";
  group.owner_id = s.own_user.id;
  // A group belongs to no server, so it is opened from the home side, with the conversations' tab
  // showing.
  s.home_selected = true;
  s.sidebar_tab = 0;
  s.call_ui = CallUi{};
  CallUi& call = *s.call_ui;
  call.channel = group.id;
  call.title = group.name;
  call.snapshot.connected = true;
  s.prefs.overlay.asked = true;
  // The order is the same as in the voice call: the user first, then `names[i]` at `i + 1`.
  call.snapshot.participants.push_back({.identity = s.own_user.id.to_string(), .name = s.own_user.display_name});
  for (std::size_t i = 0; i < others; ++i) {
    const UserProfile person = user(static_cast<std::uint8_t>(20 + i), names[i]);
    // The group's recipients are the others only; the user is not among them. The same people go
    // into the call, so everyone in the group has also joined it.
    group.recipients.push_back(person);
    call.snapshot.participants.push_back({.identity = person.id.to_string(), .name = person.display_name});
  }
  // Added once its recipients are complete, as the list takes a copy. Later changes to `group`
  // would not reach the state.
  s.conversations.push_back(group);
  s.open_conversation = group.id;
  // Indexing the map is enough to make an empty list of messages for the group, so the
  // conversation has one to show beside the call.
  s.messages[group.id];
  return sm;
}

// Every layout shows every person of the call, whatever their number.
TEST(CallLayouts, EachLayoutWithOneTwoFourAndNinePeople) {
  views::testing::prepare_text();
  struct Layout {
    settings::CallLayout layout;
    const char* shown;  // the element that holds the call
  };
  // Two of the layouts put the call in a strip and two in a panel. The check further down asks for
  // the strip in exactly those two, so that both forms never stand for the same call.
  for (const Layout l : {Layout{settings::CallLayout::side, "call-panel"}, Layout{settings::CallLayout::top, "call-strip"},
                         Layout{settings::CallLayout::faces, "call-strip"}, Layout{settings::CallLayout::stage, "call-panel"}}) {
    for (std::size_t people : {1u, 2u, 4u, 9u}) {
      Sample sm = group_call(people - 1);
      sm.state.prefs.call_layout = l.layout;
      auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
      const std::string what = "layout " + std::to_string(int(l.layout)) + ", " + std::to_string(people) + " people";
      EXPECT_TRUE(h.find_id(l.shown)) << what;
      EXPECT_EQ(h.find_id("call-strip").has_value(), l.layout == settings::CallLayout::top || l.layout == settings::CallLayout::faces) << what;
      const bool faces = l.layout == settings::CallLayout::faces;
      // Runs over the others only. In a call of one there are none, and just the container and the
      // controls are checked.
      for (std::size_t i = 0; i + 1 < people; ++i) {
        // The faces are small and cut each name to 8 characters. The expected text is made by the
        // same function as the one shown, so the test follows the rule and not one spelling.
        const std::string name = faces ? ellipsize_chars(names[i], 8) : std::string(names[i]);
        EXPECT_TRUE(h.find_text(name)) << what << ": " << name;
      }
      // However many people, the controls keep their size: the leave button's
      // label stays on one line and the button inside the pane.
      const auto leave = h.find_id("call-leave");
      const auto pane = h.find_id(l.shown);
      ASSERT_TRUE(leave && pane) << what;
      // A leave button squeezed by many people would break its label into more lines and grow
      // taller, so its height tells of a lack of width.
      EXPECT_LT(leave->height, 50) << what << ": the leave button is squeezed";
      EXPECT_LE(leave->x + leave->width, pane->x + pane->width) << what;
      if (people == 4) views::testing::save_png(h, "chat_call_layout_" + std::to_string(int(l.layout)) + "_4");
      if (people == 9 && faces) views::testing::save_png(h, "chat_call_layout_2_9");
    }
  }
}

TEST(CallGrid, TwoPeopleFloatTheUserInTheCornerUnlessTooNarrow) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(1, true);
  // At 800 by 600 the user's name has to lie below 400 and right of 500, in the last corner of the
  // area. The limits are loose so that the tile's size and margins can change.
  auto wide = harness([&] { return call_grid_view(sm.state, *sm.state.call_ui, 800, 600); }, {800, 600});
  const auto own = wide.find_text("Você");
  ASSERT_TRUE(own);
  EXPECT_GT(own->y, 400) << "the own tile sits in the bottom-right corner";
  EXPECT_GT(own->x, 500);
  // 300 px are too few for a tile floating over the other, so the two stand one below the other
  // and the order of the call decides who is on top.
  auto narrow = harness([&] { return call_grid_view(sm.state, *sm.state.call_ui, 300, 600); }, {300, 600});
  const auto own_narrow = narrow.find_text("Você");
  const auto ana = narrow.find_text("Ana Souza");
  ASSERT_TRUE(own_narrow && ana);
  EXPECT_LT(own_narrow->y, ana->y) << "one tile per row, the user first";
}

TEST(ParticipantMenu, OpensOnRightPressAndSetsVolumeAndMuteForMe) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(2);
  ChatState& s = sm.state;
  auto h = harness([&] { return call_grid_view(s, *s.call_ui, 900, 560); }, {900, 560});
  const auto tile = h.find_text("Bruno Lima");
  ASSERT_TRUE(tile);
  published(h);
  // A press has no place of its own and falls where the pointer stands, so the pointer is moved
  // onto the tile first.
  h.move_to(tile->center());
  h.press(tk::MouseButton::Right);
  h.release(tk::MouseButton::Right);
  auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(command_of(sent[0]).command, 21);
  // An id depends on the number alone, so the person can be named here without giving the name
  // again.
  const std::string bruno = user(21).id.to_string();
  EXPECT_EQ(command_of(sent[0]).participant, bruno);

  // Does what the command just sent asks for: the menu shows for the participant whose identity is
  // stored here.
  s.call_ui->menu_participant = bruno;
  // The volume is kept per person and per kind of sound. 250 lies past the slider's end, to show
  // that a stored value too large is cut to 200 when it is shown.
  s.prefs.audio.volumes[{bruno, settings::VolumeKind::voice}] = {250, false};
  auto open = harness([&] { return call_grid_view(s, *s.call_ui, 900, 560); }, {900, 560});
  EXPECT_TRUE(open.find_text("Volume da voz"));
  EXPECT_TRUE(open.find_text("200%")) << "a stored 250 shows as the slider's end";
  EXPECT_TRUE(open.find_text("Silenciar só para mim"));
  published(open);
  const auto mute_row = open.find_id("menu-mute");
  ASSERT_TRUE(mute_row);
  // Clicks near the right end of the row, away from its label, so the row has to react over its
  // whole width.
  open.click({mute_row->x + mute_row->width - 20, mute_row->y + mute_row->height / 2});
  sent = published(open);
  ASSERT_FALSE(sent.empty());
  // Only the last message is looked at, as the row may send others before it when the pointer
  // comes in.
  EXPECT_EQ(command_of(sent.back()).command, 14);
  EXPECT_EQ(command_of(sent.back()).participant, bruno);
  views::testing::save_png(open, "chat_call_participant_menu");

  // The voice slider sets the volume while it moves and saves when let go.
  const auto slider = open.find_id("menu-volume-0");
  ASSERT_TRUE(slider);
  // A quarter of the way along a scale from 0 to 200 is 50. The tolerance of 5 leaves room for the
  // handle and the ends of the track.
  open.move_to({slider->x + slider->width / 4, slider->y + slider->height / 2});
  open.press(tk::MouseButton::Left);
  open.release(tk::MouseButton::Left);
  sent = published(open);
  // Pressing sets the volume and letting go saves it, in that order. The save is a message of its
  // own, so a drag does not write the settings at each step.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(command_of(sent[0]).command, 13);
  EXPECT_EQ(command_of(sent[0]).participant, bruno);
  EXPECT_EQ(command_of(sent[0]).byte, calls::camera_stream) << "the person's voice";
  EXPECT_NEAR(command_of(sent[0]).value, 50, 5) << "a quarter of 0 to 200";
  EXPECT_EQ(command_of(sent[1]).command, 15) << "saved when let go";
}

TEST(CallLayoutMenu, TheButtonOpensTheCardAndAChoiceSetsTheLayout) {
  views::testing::prepare_text();
  Sample sm = sample();
  ChatState& s = sm.state;
  s.home_selected = true;
  s.open_conversation = sm.ana;
  s.call_ui = CallUi{};
  s.call_ui->channel = sm.ana;
  s.call_ui->title = "Ana Souza";
  s.call_ui->snapshot.connected = true;
  // The two identities have to be those of the conversation's people: the user and the one it is
  // held with.
  s.call_ui->snapshot.participants = {{.identity = s.own_user.id.to_string()}, {.identity = id(2).to_string()}};
  auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  ASSERT_TRUE(h.find_id("call-panel")) << "layout side: the panel fills the pane";
  published(h);
  ASSERT_TRUE(h.click_id("call-layout-button"));
  auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::call_layout);
  // The first byte tells what is asked: 0 for the menu, with 1 to open it, and 1 for a choice,
  // with the layout's number after it. The click on "call-layout-2" below therefore sends 1 and 2.
  EXPECT_EQ(sent[0].arg<TwoBytes>().first, 0);
  EXPECT_EQ(sent[0].arg<TwoBytes>().second, 1);

  // Opening is only asked for by the message, so the menu is opened by hand for the second view.
  s.call_layout_menu_open = true;
  auto open = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(open.find_text("Esconde a conversa; Esc volta"));
  published(open);
  ASSERT_TRUE(open.click_id("call-layout-2"));
  sent = published(open);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].arg<TwoBytes>().first, 1);
  EXPECT_EQ(sent[0].arg<TwoBytes>().second, 2);
  views::testing::save_png(open, "chat_call_layout_menu");

  // The faces strip shows the call above the conversation.
  s.call_layout_menu_open = false;
  s.prefs.call_layout = settings::CallLayout::faces;
  auto faces = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(faces.find_id("call-strip"));
  EXPECT_FALSE(faces.find_id("call-panel"));
}

TEST(CallStats, FiguresOfTheConnection) {
  struct Case {
    calls::CallStats stats;
    StatFigures figures;
  };
  // Figures not measured yet show a dash, while the path always has a text. In the second case 12
  // per thousand becomes 1,2 %, 1250 kbit/s becomes 1,2 Mbit/s with one decimal, and 900 stays in
  // kbit/s.
  const Case cases[] = {
      {{}, {"—", "—", "—", "—", "Direto"}},
      {{.rtt_ms = 42, .loss_permille = 12, .jitter_ms = 5, .send_kbps = 900, .receive_kbps = 1250, .relayed = true, .quality = 1},
       {"42 ms", "1,2 %", "5 ms", "↓1,2 Mbit/s · ↑900 kbit/s", "Pelo servidor de apoio"}},
  };
  for (const Case& c : cases) {
    const StatFigures f = stat_figures(c.stats);
    EXPECT_EQ(f.ping, c.figures.ping);
    EXPECT_EQ(f.loss, c.figures.loss);
    EXPECT_EQ(f.jitter, c.figures.jitter);
    EXPECT_EQ(f.speed, c.figures.speed);
    EXPECT_EQ(f.path, c.figures.path);
  }
  views::testing::prepare_text();
  // Puts the chip at the bottom of a square of 420 px, which leaves the rest of it free for the
  // card.
  auto h = harness([&] { return Element(tk::container(call_stats_panel(cases[1].stats, 100)).width(tk::Length::fill()).height(tk::Length::fill()).align_y(tk::Alignment::End).padding(24)); }, {420, 420});
  const auto chip = h.find_id("call-stats");
  ASSERT_TRUE(chip);
  h.move_to(chip->center());  // the card shows while the chip is hovered
  h.frame();
  const auto note = h.find_text("Medido a cada 2 s, só neste computador. Boa: até 150 ms e 1% de perda.");
  const auto value = h.find_text("1,2 %");
  // The footnote gives the card's left edge, 12 px outside its own, so both texts are needed
  // before anything can be measured.
  ASSERT_TRUE(note && value);
  // The figures span the 270 px card: a value ends at the card's 12 px
  // padding and its row's 10 px one, whatever the footnote's lines measure.
  const float card_right = note->x - 12 + 270;
  EXPECT_EQ(value->x + value->width, card_right - 12 - 10) << "the figures end short of the card";
  views::testing::save_png(h, "chat_call_stats");
}

// The card's names keep their words whole on one line inside the card,
// beside the longest figures, in every language and with the largest text;
// the speed breaks between its directions only.
TEST(CallStats, NamesStayWholeBesideTheirFiguresInEveryLanguage) {
  views::testing::prepare_text();
  // Values that give long texts: a speed in two units and the path through the relay, which is
  // longer than the direct one.
  const calls::CallStats stats{
      .rtt_ms = 42, .loss_permille = 12, .jitter_ms = 5, .send_kbps = 900, .receive_kbps = 1250, .relayed = true, .quality = 1};
  for (std::uint8_t language = 0; language < 7; ++language) {
    i18n::set_current_language(static_cast<settings::Language>(language));
    for (const std::uint16_t text_scale : {std::uint16_t{100}, std::uint16_t{130}}) {
      SCOPED_TRACE(::testing::Message() << "language " << int(language) << " at " << text_scale);
      // The height of one line: 12.5 px of text times 1.3 is 16.25 px, and 21.125 px at 130 %.
      // Half a line is added to the limits below, so that 1.5 lines still means one and 2.5 means
      // two.
      const float line = 12.5f * 1.3f * text_scale / 100.f;
      auto h = harness(
          [&] {
            return Element(tk::container(call_stats_panel(stats, text_scale))
                               .width(tk::Length::fill())
                               .height(tk::Length::fill())
                               .align_y(tk::Alignment::End)
                               .padding(24));
          },
          {480, 560}, text_scale);
      h.move_to(h.find_id("call-stats")->center());
      h.frame();
      const auto runs = views::testing::drawn_text_runs(h);
      // The texts are looked up in their translation, since the card is drawn in the language set
      // for the round. The footnote found here serves as the measure of the card's edge.
      const auto note = std::ranges::find(runs, i18n::tr("Medido a cada 2 s, só neste computador. Boa: até 150 ms e 1% de perda."),
                                          &views::testing::DrawnText::text);
      ASSERT_NE(note, runs.end());
      for (const char* name : {"Ping", "Perda de pacotes", "Jitter", "Velocidade", "Caminho"}) {
        const auto run = std::ranges::find(runs, i18n::tr(name), &views::testing::DrawnText::text);
        ASSERT_NE(run, runs.end()) << name;
        EXPECT_LT(run->box.height, 1.5f * line) << run->text << ": one line";
        EXPECT_FALSE(run->cut) << run->text;
      }
      // The speed is found by how it begins, as its numbers and units need not be written alike in
      // every language.
      const auto speed = std::ranges::find_if(runs, [](const auto& r) { return r.text.starts_with("\xE2\x86\x93"); });
      ASSERT_NE(speed, runs.end());
      EXPECT_LT(speed->box.height, 2.5f * line) << "two lines at most";
      // The figures end at the card's 12 px padding and its row's 10 px one.
      EXPECT_LE(speed->box.right(), note->box.x - 12 + 270 * std::max(1.f, text_scale / 100.f) - 22 + 0.5f) << "inside the card";
      if (language == 4 && text_scale == 130) views::testing::save_png(h, "chat_call_stats_130_ru");
    }
  }
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(CallView, ExpandedCallTakesTheBodyAndItsTogglesSendTheirActions) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(3, true);
  ChatState& s = sm.state;
  // The call is opened in its expanded form by hand; the view only reads this.
  s.call_ui->stage_open = true;
  auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  ASSERT_TRUE(h.find_id("call-view"));
  EXPECT_FALSE(h.find_id("voice-join"));
  EXPECT_FALSE(h.find_id("call-view-chat")) << "a voice room has no chat";
  struct Case {
    const char* id;
    TwoBytes action;
  };
  // The three buttons share one message, which carries two bytes: the first tells the action and
  // the second its new value. The side panel goes to 1 and the full screen on, while the way back
  // has a 0.
  for (const Case c : {Case{"call-view-people", {1, 1}}, Case{"call-view-full-screen", {4, 1}}, Case{"call-view-back", {5, 0}}}) {
    published(h);
    ASSERT_TRUE(h.click_id(c.id)) << c.id;
    const auto sent = published(h);
    ASSERT_EQ(sent.size(), 1u) << c.id;
    EXPECT_EQ(sent[0].tag, MessageTag::side_panel_resize) << c.id;
    EXPECT_EQ(sent[0].arg<TwoBytes>().first, c.action.first) << c.id;
    EXPECT_EQ(sent[0].arg<TwoBytes>().second, c.action.second) << c.id;
  }
  // The value the people button has just sent, set by hand, since the harness does not act on it.
  s.call_panel = 1;
  auto people = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(people.find_id("call-view-participants"));
  views::testing::save_png(people, "chat_call_view_people");

  // The call stays expanded in the state and only another conversation is opened, so the view has
  // to compare the two and not just look at the flag.
  s.open_conversation = sm.reading;
  auto elsewhere = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_FALSE(elsewhere.find_id("call-view")) << "the expanded call of another conversation";
}

// A room and a server of the longest names (100 characters) in the
// smallest window: the call's title, and in the room's panel the server's
// line under it, end in an ellipsis before the buttons beside them, in the
// room's panel and over the expanded call, and every button stays whole.
TEST(CallView, ALongRoomNameEndsInAnEllipsisBeforeTheButtons) {
  views::testing::prepare_text();
  // The sentence has 82 characters and the 18 letters after it make 100; the server's name below
  // is 61 and 39. The run of one letter has no space to break at, so only an ellipsis can shorten
  // it.
  const std::string name = "Sala de conversa dos amigos que jogam nas sextas à noite e falam de tudo um pouco " + std::string(18, 'x');
  for (const bool expanded : {false, true}) {
    SCOPED_TRACE(expanded);
    Sample sm = in_voice_call(1);
    sm.state.call_ui->title = name;
    sm.state.servers[0].name = "Servidor dos amigos que jogam nas sextas à noite e conversam " + std::string(39, 'x');
    sm.state.call_ui->stage_open = expanded;
    auto h = harness([&] { return chat_view(sm.state, 800, 480); }, {800, 480});
    const auto runs = views::testing::drawn_text_runs(h);
    const auto title = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.text.starts_with("Sala de conversa dos"); });
    ASSERT_NE(title, runs.end());
    EXPECT_TRUE(title->text.ends_with("…")) << title->text;
    // The title has to end before the first button beside it, and the last button has to end
    // inside the window. In the panel one button serves for both, over the expanded call they are
    // two.
    const auto beside = h.find_id(expanded ? "call-view-people" : "call-expand");
    const auto last = h.find_id(expanded ? "call-view-back" : "call-expand");
    ASSERT_TRUE(beside && last);
    EXPECT_LE(title->box.right(), beside->x) << "before the buttons, not under them";
    // Looked for in both forms but required only in the room's panel. For the expanded call the
    // test makes no claim about the server's line.
    const auto server = std::find_if(runs.begin(), runs.end(), [](const auto& r) { return r.text.starts_with("Servidor dos amigos"); });
    if (!expanded) {
      ASSERT_NE(server, runs.end()) << "the room's server under its name";
      EXPECT_TRUE(server->text.ends_with("…")) << server->text;
      EXPECT_LE(server->box.right(), beside->x);
    }
    EXPECT_LE(last->right(), 800.f) << "the buttons inside the window";
    // A squeezed button would still lie inside the window, so its width is checked as well.
    EXPECT_GE(beside->width, 30.f) << "the buttons whole";
    EXPECT_GE(last->width, 30.f);
  }
}

TEST(CallView, TheExpandedCallSitsUnderTheTitleBarUnlessFullScreen) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(3);
  sm.state.call_ui->stage_open = true;
  for (bool full_screen : {false, true}) {
    sm.state.full_screen = full_screen;
    auto h = harness([&] { return chat_view(sm.state, 1280, 800); }, {1280, 800});
    const auto call = h.find_id("call-view");
    ASSERT_TRUE(call) << full_screen;
    const float top = full_screen ? 18 : 58;  // the 58 px title bar, or the padding alone
    // Works out to 1244 by 724 at 18, 58 under the title bar, and to 1244 by 764 at 18, 18 in full
    // screen. The call has the same 18 px around it in both.
    EXPECT_EQ(*call, (tk::Rect{18, top, 1280 - 36, 800 - top - 18})) << full_screen;
  }
}

TEST(CallView, AnotherPersonsOnlyShareFillsTheFocusedLayout) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(2);
  ChatState& s = sm.state;
  CallUi& call = *s.call_ui;
  call.stage_open = true;
  const std::string ana = user(20).id.to_string();
  // The `true` makes this a shared screen and not a camera. It is the only one in the call and
  // comes from someone else, which together lead to the focused layout.
  call.snapshot.participants[1].tracks.push_back({"s1", true});
  call.snapshot.participants[1].screen_sound = true;
  call.snapshot.participants[2].muted = true;
  // The label "1080p" below comes from the height of this picture, and the title from the name of
  // the person sharing.
  call.snapshot.frames.push_back({.image = stand_in_frame(1920, 1080, 3), .key = "s1", .identity = ana, .name = "Ana Souza", .is_screen = true});
  calls::feed_frames(call.frames, call.snapshot.frames);
  for (std::uint8_t palette : {0, 1}) {
    views::testing::set_appearance(palette);
    auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
    ASSERT_TRUE(h.find_id("call-view-focused"));
    EXPECT_TRUE(h.find_text("Tela de Ana Souza"));
    EXPECT_TRUE(h.find_text("1080p · ao vivo"));
    EXPECT_TRUE(h.find_text("Você")) << "the own chip";
    views::testing::save_png(h, palette ? "chat_call_focused_light" : "chat_call_focused_dark");
    // Clicking once is enough, in the dark palette; the light one is only drawn and saved.
    if (palette) continue;
    published(h);
    ASSERT_TRUE(h.click_id("focus-popout"));
    const auto sent = published(h);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(command_of(sent[0]).command, 18);
    EXPECT_EQ(command_of(sent[0]).participant, ana);
  }
  views::testing::set_appearance(0);
  // The share goes on, but with a side panel open the focused layout gives way, although nothing
  // about the stream has changed.
  s.call_panel = 1;
  auto normal = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(normal.find_id("call-view")) << "a side panel brings the normal layout back";
  EXPECT_FALSE(normal.find_id("call-view-focused"));
}

TEST(CallStage, ANewShareIsOfferedAndTheStripHides) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(2);
  ChatState& s = sm.state;
  CallUi& call = *s.call_ui;
  const std::string ana = user(20).id.to_string(), bruno = user(21).id.to_string();
  // Both others are sharing. Ana's stream is already on the stage and only Bruno's is announced,
  // so the notice has to name him.
  call.snapshot.participants[1].tracks.push_back({"s1", true});
  call.snapshot.participants[2].tracks.push_back({"s2", true});
  call.stage.focus = {{ana, calls::screen_stream}};
  call.stage.notices = {{bruno, calls::screen_stream}};
  auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(h.find_text("Bruno Lima começou a transmitir"));
  views::testing::save_png(h, "chat_call_stage_notice");
  struct Case {
    const char* id;
    calls::StageCommand::Kind kind;
  };
  // The notice offers three ways out, all sent as the same command with the stage's own command
  // inside. The notice stays in the state after each click, so one view serves for all of them.
  for (const Case c : {Case{"notice-add", calls::StageCommand::Kind::add}, Case{"notice-only", calls::StageCommand::Kind::focus_only},
                       Case{"notice-dismiss", calls::StageCommand::Kind::dismiss_notice}}) {
    published(h);
    ASSERT_TRUE(h.click_id(c.id)) << c.id;
    const auto sent = published(h);
    ASSERT_EQ(sent.size(), 1u) << c.id;
    const auto command = command_of(sent[0]);
    EXPECT_EQ(command.command, 11) << c.id;
    ASSERT_TRUE(command.stage) << c.id;
    EXPECT_EQ(command.stage->kind, c.kind) << c.id;
  }
  published(h);
  ASSERT_TRUE(h.click_id("strip-toggle"));
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(command_of(sent[0]).command, 22);
  // Set by hand after the toggle's message. With the strip hidden the same control offers to bring
  // it back.
  call.stage_compact = true;
  auto hidden = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(hidden.find_text("Mostrar participantes"));
}

// Two focused streams sit side by side and each offers the swap; one of
// them maximised stands alone; three make a grid.
TEST(CallStage, TwoFocusedStreamsSideBySideOneMaximisedAloneThreeInAGrid) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(3);
  ChatState& s = sm.state;
  CallUi& call = *s.call_ui;
  call.stage_open = true;
  std::vector<calls::StreamKey> shares;
  // Starts at 1 because the first participant is the user, so the three shares all come from
  // others.
  for (std::size_t i = 1; i <= 3; ++i) {
    call.snapshot.participants[i].tracks.push_back({"s" + std::to_string(i), true});
    shares.push_back({call.snapshot.participants[i].identity, calls::screen_stream});
  }
  call.stage.focus = {shares[0], shares[1]};
  auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(h.find_text("Lado a lado"));
  EXPECT_EQ(h.find_id("stage-swap-" + shares[1].identity).has_value(), true);
  published(h);
  ASSERT_TRUE(h.click_id("stage-swap-" + shares[1].identity));
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  const auto swap = command_of(sent[0]);
  ASSERT_TRUE(swap.stage);
  EXPECT_EQ(swap.stage->kind, calls::StageCommand::Kind::swap);
  // The pair holds places in the focus and not people: the stream at place 1 changes with the one
  // at place 0.
  EXPECT_EQ(std::pair(swap.stage->first, swap.stage->second), (std::pair<std::uint64_t, std::uint64_t>{1, 0}));
  ASSERT_TRUE(h.click_id("stage-maximise-" + shares[0].identity));
  // The earlier messages have been read already, so the first one here belongs to this click. `at`
  // throws on an empty list instead of reading past it.
  EXPECT_EQ(command_of(published(h).at(0)).stage->kind, calls::StageCommand::Kind::toggle_maximise);

  // (The call view shows a lone share of another person in its focused
  // layout: the stage itself is drawn here.)
  call.stage.maximised = shares[0];
  // Both streams are still in focus and only one is maximised, so the other has to be hidden by
  // that alone.
  auto alone = harness([&] { return call_stage_view(s, call, 1000, 700); }, {1000, 700});
  EXPECT_TRUE(alone.find_text("Uma transmissão em destaque"));
  EXPECT_FALSE(alone.find_id("stage-swap-" + shares[0].identity)) << "nothing to swap with";
  EXPECT_FALSE(alone.find_id("stage-tile-" + shares[1].identity + "-screen"));

  // The maximised stream is cleared before the focus grows; left in place it would still stand
  // alone.
  call.stage.maximised.reset();
  call.stage.focus = shares;
  auto grid = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(grid.find_text("Grade"));
  for (const calls::StreamKey& k : shares) EXPECT_TRUE(grid.find_id("stage-tile-" + k.identity + "-screen"));
}

TEST(CallModel, StageTilesFitTheirAreaAndTheClockGoesFromMinutesToHours) {
  struct Fit {
    std::size_t count;
    float w, h;
    std::size_t columns;
    float tile_w, tile_h;
  };
  // Tiles are 16:9 with 8 px between them. Three in 1000 by 600 make two columns of (1000 - 8) / 2
  // = 496 px. Two there stand one above the other, as (600 - 8) / 2 = 296 px of height gives 526.2
  // px of width, more than 496. A single tile takes the whole area whatever its shape.
  for (const Fit f : {Fit{3, 1000, 600, 2, 496, 279}, Fit{2, 1000, 600, 1, 526.2f, 296}, Fit{2, 640, 900, 1, 640, 360},
                      Fit{1, 900, 612, 1, 900, 612}}) {
    const StageFit got = stage_tile_fit(f.count, f.w, f.h);
    EXPECT_EQ(got.columns, f.columns) << f.count << " in " << f.w << " x " << f.h;
    EXPECT_NEAR(got.width, f.tile_w, 0.1f) << f.count << " in " << f.w << " x " << f.h;
    EXPECT_NEAR(got.height, f.tile_h, 0.1f) << f.count << " in " << f.w << " x " << f.h;
  }
  // Below an hour the clock has minutes and seconds, both with two digits. From 3600 seconds on
  // the hours come in front without a leading zero.
  EXPECT_EQ(elapsed_clock(59), "00:59");
  EXPECT_EQ(elapsed_clock(3600), "1:00:00");
  // Nobody but the user is in the call, so although it is connected its state is that of waiting
  // for others.
  Sample sm = in_voice_call(0);
  EXPECT_EQ(call_status_label(*sm.state.call_ui), "Aguardando outras pessoas");
}

TEST(OverlayOffer, ShowsOnceOverTheStageUntilAnswered) {
  views::testing::prepare_text();
  Sample sm = in_voice_call(1);
  ChatState& s = sm.state;
  // The builder marks the offer as answered to keep it out of the other tests, so that is undone
  // here.
  s.prefs.overlay.asked = false;
  auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  ASSERT_TRUE(h.find_text("Ver quem fala sem sair do jogo?"));
  // Putting the offer off and closing it count as the same answer, 0, and only accepting sends 1.
  // The offer stays up after each click, as the state still says that it was not answered.
  for (const auto& [control, value] : {std::pair{"overlay-offer-on", 1}, std::pair{"overlay-offer-later", 0}, std::pair{"overlay-offer-close", 0}}) {
    published(h);
    ASSERT_TRUE(h.click_id(control)) << control;
    const auto sent = published(h);
    ASSERT_EQ(sent.size(), 1u) << control;
    EXPECT_EQ(sent[0].tag, MessageTag::overlay_setting) << control;
    EXPECT_EQ(sent[0].arg<TwoBytes>().first, 10) << control;
    EXPECT_EQ(sent[0].arg<TwoBytes>().second, value) << control;
  }
  views::testing::save_png(h, "chat_call_overlay_offer");
  // Drawn again with the call expanded and the offer still open, since the expanded view is put
  // together separately.
  s.call_ui->stage_open = true;
  auto expanded = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(expanded.find_id("overlay-offer")) << "the expanded call offers it too";
  s.prefs.overlay.asked = true;
  auto answered = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_FALSE(answered.find_id("overlay-offer"));
}

TEST(CallStage, AnOutgoingCallRingsOnTheStage) {
  views::testing::prepare_text();
  Sample sm = sample();
  ChatState& s = sm.state;
  s.home_selected = true;
  s.open_conversation = sm.ana;
  s.call_ui = CallUi{};
  s.call_ui->channel = sm.ana;
  // Neither connected nor with anyone in its list, so the stage has to draw the person being
  // called from the conversation.
  s.call_ui->dialing = true;
  s.call_ui->stage_open = true;
  auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(h.find_text("Discando…"));
  EXPECT_TRUE(h.find_text("Cancelar"));
  views::testing::save_png(h, "chat_call_ringing");

  // Not expanded, the ringing call stands above the conversation.
  s.call_ui->stage_open = false;
  // The bar measures its stage by the height given here, set by hand to that of the harness's
  // window.
  s.call_ui->view_height = 800;
  auto pane = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  ASSERT_TRUE(pane.find_id("voice-bar"));
  const auto cancel = pane.find_text("Cancelar");
  ASSERT_TRUE(cancel);
  // Below 700 at least 100 px of the window's 800 are left under the controls, where the composer
  // stands.
  EXPECT_LT(cancel->y + cancel->height, 700) << "a wide pane's stage leaves the controls and the composer in the window";
  views::testing::save_png(pane, "chat_call_voice_bar_ringing");
}

TEST(VoiceBar, ANarrowPaneGetsTheCompactStripOfADirectCall) {
  views::testing::prepare_text();
  Sample sm = sample();
  ChatState& s = sm.state;
  s.home_selected = true;
  s.open_conversation = sm.ana;
  s.call_ui = CallUi{};
  s.call_ui->channel = sm.ana;
  // 399 is the widest pane that still gets the strip, and at 400 the full form begins. The view is
  // optional, so it may be unwrapped only while the call's own conversation is open.
  auto narrow = harness([&] { return *voice_bar_view(s, 399); }, {399, 200});
  EXPECT_TRUE(narrow.find_text("Conectando…")) << "the compact strip keeps the status";
  published(narrow);
  ASSERT_TRUE(narrow.click_text("LM"));
  const auto sent = published(narrow);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::open_user_card) << "a face opens the person's card";
  EXPECT_TRUE(narrow.find_id("voice-bar-compact"));
  auto wide = harness([&] { return *voice_bar_view(s, 400); }, {400, 400});
  EXPECT_TRUE(wide.find_id("voice-bar")) << "400 px wide: the full form with its stage";
  // The status line above the stage is short; the stage still spans the bar
  // (the own tile stands in its middle), not the line's width.
  const auto bar = wide.find_id("voice-bar");
  const auto own = wide.find_id("tile-" + s.own_user.id.to_string());
  ASSERT_TRUE(bar && own);
  // A stage as narrow as the line of text would put the own tile near the left edge, so the two
  // centres agree only when the stage spans the bar.
  EXPECT_NEAR(own->center().x, bar->center().x, 1) << "the stage shrinks to the status line";
  auto pane = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  views::testing::save_png(pane, "chat_call_voice_bar_connecting");
  EXPECT_FALSE(wide.find_id("voice-bar-compact"));
  s.open_conversation = sm.reading;
  EXPECT_FALSE(voice_bar_view(s, 800)) << "another conversation is open";
  // Reopens the call's conversation, without which the loop below would unwrap an empty view.
  s.open_conversation = sm.ana;
  // Longer labels than "Sair" take the room of the faces, never a letter
  // of their own to a second line.
  for (settings::Language language : {settings::Language::pt_br, settings::Language::en, settings::Language::es, settings::Language::ja,
                                       settings::Language::ru, settings::Language::de, settings::Language::fr}) {
    i18n::set_current_language(language);
    auto strip = harness([&] { return *voice_bar_view(s, 399); }, {399, 200});
    const auto leave = strip.find_text(i18n::tr("Sair"));
    ASSERT_TRUE(leave) << int(language);
    // One line is 13 * 1.3 = 16.9 px high. The limit of one and a half, 25.35, lies clearly
    // between one line and two.
    EXPECT_LT(leave->height, 13 * 1.3f * 1.5f) << int(language) << ": the leave label on one line";
    EXPECT_LE(leave->right(), 399) << int(language);
    EXPECT_TRUE(views::testing::texts_outside(strip).empty()) << int(language);
  }
  i18n::set_current_language(settings::Language::pt_br);
}

ChatState with_picker(std::size_t screens, std::size_t windows) {
  Sample sm = in_voice_call(1);
  ChatState s = std::move(sm.state);
  calls::SharePickerState picker;
  // The first number tells the kind, 0 for a screen and 1 for a window, the second is the source's
  // id. Screens count from 1 and windows from 100, so the ids stay apart, and screens come first
  // in the list.
  for (std::size_t i = 0; i < screens; ++i) picker.sources.push_back({0, i + 1, "Tela " + std::to_string(i + 1)});
  for (std::size_t i = 0; i < windows; ++i)
    picker.sources.push_back({1, 100 + i, i == 0 ? "Documento muito longo — Editor de texto" : "Navegador " + std::to_string(i)});
  // Needs at least one source. The first one has a preview ready and the last one has failed. With
  // a single source the two are the same, and the failure replaces the picture.
  picker.previews[picker.sources[0]] = calls::PreviewReady{stand_in_frame(166, 94, 1), 166, 94, 1920, 1080};
  picker.previews[picker.sources.back()] = calls::PreviewFailed{"Minimizada"};
  s.call_ui->share_picker = std::move(picker);
  return s;
}

// What the picker sent, less the grid's reports of where it is scrolled.
std::vector<ChatMessage> picker_sent(tk::testing::Harness& h) {
  std::vector<ChatMessage> out;
  for (ChatMessage& m : published(h)) {
    // Gives null when the message holds something else, so messages that are not call commands are
    // kept, as are call commands that carry nothing for the picker.
    const auto* c = m.get<CallCommandMsg>();
    if (c && c->picker && std::holds_alternative<calls::picker::Scroll>(*c->picker)) continue;
    out.push_back(std::move(m));
  }
  return out;
}

TEST(SharePicker, ChoosingAWindowAndStartingTheShare) {
  views::testing::prepare_text();
  ChatState s = with_picker(2, 3);
  // Shows the windows' tab. The two screens are still in the list but must not count as a choice.
  s.call_ui->share_picker->tab = 1;
  auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(h.find_text("Transmitir sua tela"));
  // The title keeps 23 characters and the ellipsis makes the 24th, so the limit counts the
  // ellipsis as well.
  EXPECT_TRUE(h.find_text("Documento muito longo —…")) << "a title past 24 characters is cut";
  picker_sent(h);
  ASSERT_TRUE(h.click_id("share-start"));
  // The button is there from the start but sends nothing until a source is selected in the state,
  // which the click below alone does not bring about.
  EXPECT_TRUE(picker_sent(h).empty()) << "nothing chosen yet";
  // The element's id is made of the source's kind and id, so this is the second window. The
  // message has to carry the whole source, its title included.
  ASSERT_TRUE(h.click_id("share-source-1-101"));
  auto sent = picker_sent(h);
  ASSERT_EQ(sent.size(), 1u);
  const auto pick = command_of(sent[0]);
  EXPECT_EQ(pick.command, 16);
  ASSERT_TRUE(pick.picker);
  EXPECT_EQ(*pick.picker, (calls::PickerMessage{calls::picker::Pick{{1, 101, "Navegador 1"}}}));

  // Stores the choice as the picker would after the message. The note about the sound and the
  // working start button both depend on it.
  s.call_ui->share_picker->selected = calls::CaptureSource{1, 101, "Navegador 1"};
  auto chosen = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(chosen.find_text("Leva só o som do programa desta janela."));
  picker_sent(chosen);
  ASSERT_TRUE(chosen.click_id("share-start"));
  sent = picker_sent(chosen);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(*command_of(sent[0]).picker, (calls::PickerMessage{calls::picker::Confirm{}}));
  ASSERT_TRUE(chosen.click_id("share-tab-0"));
  sent = picker_sent(chosen);
  ASSERT_EQ(sent.size(), 1u);
  // Changing the tab is sent as a message like the rest, and the view stays on the windows until
  // the state says otherwise.
  EXPECT_EQ(*command_of(sent[0]).picker, (calls::PickerMessage{calls::picker::Tab{0}}));
  for (std::uint8_t palette : {0, 1}) {
    views::testing::set_appearance(palette);
    auto look = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
    views::testing::save_png(look, palette ? "chat_call_share_picker_light" : "chat_call_share_picker_dark");
  }
  views::testing::set_appearance(0);
}

TEST(SharePicker, TheFrameRateChipsSpanTheOptionsAndTheirTipWraps) {
  views::testing::prepare_text();
  ChatState s = with_picker(2, 3);
  const std::string tip =
      "Mais quadros por segundo deixam o movimento mais suave, mas usam mais internet e processador. Para texto e "
      "telas paradas, 15 basta.";
  // German has longer texts than Portuguese, so a row that took its width from the hint would be
  // seen to change.
  for (const auto language : {settings::Language::pt_br, settings::Language::de}) {
    i18n::set_current_language(language);
    auto h = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
    const auto chips = h.find_id("share-fps");
    const auto close = h.find_id("share-close");
    ASSERT_TRUE(chips && close) << int(language);
    // The chips do not follow the length of the hint above them.
    EXPECT_NEAR(chips->x + chips->width, close->x + close->width, 1) << int(language);
    const auto fifteen = h.find_id("fps-15");
    ASSERT_TRUE(fifteen);
    h.move_to(fifteen->center());
    h.frame();
    // The tip is looked up in its translation, and only after the pointer has been moved onto the
    // chip and a frame drawn.
    const auto shown = h.find_text(i18n::tr(tip));
    ASSERT_TRUE(shown) << int(language);
    // The tip may be 320 px wide, with half a pixel allowed for rounding. Together with a height
    // above 20 it shows that the text wraps instead of running on.
    EXPECT_LE(shown->width, 320.5f) << int(language);
    EXPECT_GT(shown->height, 20) << int(language) << ": the tip wraps";
    if (language == settings::Language::de) views::testing::save_png(h, "chat_call_share_picker_fps_tip_de");
  }
  i18n::set_current_language(settings::Language::pt_br);
}

TEST(SharePicker, ColumnsEmptyTabsAndLoading) {
  struct Width {
    float width;
    std::size_t columns;
  };
  // A new column fits at 352, 534 and 716, each 182 px after the last: columns of 170 px with 12
  // px between them, 2 * 170 + 12 = 352. There is always at least one, even in no width, and never
  // more than four.
  for (const Width w : {Width{0, 1}, Width{351, 1}, Width{352, 2}, Width{533, 2}, Width{534, 3}, Width{716, 4}, Width{2000, 4}})
    EXPECT_EQ(share_grid_columns(w.width), w.columns) << w.width;

  views::testing::prepare_text();
  // There are two windows but no screen, and the picker opens on the screens. The text has to
  // speak of the tab shown and not of the whole list.
  ChatState s = with_picker(0, 2);
  auto empty = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(empty.find_text("Nenhuma tela para compartilhar agora."));
  EXPECT_TRUE(empty.find_id("share-retry"));
  // The list is as empty as before, but while it is still being read that says nothing yet, so the
  // message must not show.
  s.call_ui->share_picker->loading = true;
  auto loading = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_FALSE(loading.find_text("Nenhuma tela para compartilhar agora.")) << "placeholders while listing";
  // The share picker is closed before the camera's takes its place, with an empty list of cameras
  // to choose from.
  s.call_ui->share_picker.reset();
  s.call_ui->camera_choices.emplace();
  auto cameras = harness([&] { return chat_view(s, 1280, 800); }, {1280, 800});
  EXPECT_TRUE(cameras.find_text("Nada para transmitir. Confira as permissões do sistema."));
}

TEST(FrameRateChips, TheMaximumDecidesTheChipsAndTheChoiceShown) {
  struct Case {
    std::uint32_t maximum;
    std::uint8_t saved;
    std::uint8_t shown;
  };
  // The choices 0 to 3 stand for 15, 20, 30 and 60. The saved one is lowered to the highest that
  // the maximum allows: with 25 a saved 30 shows as 20. When not even 15 fits, the first is shown
  // all the same.
  for (const Case c : {Case{19, 3, 0}, Case{25, 2, 1}, Case{25, 0, 0}, Case{30, 3, 2}, Case{60, 3, 3}, Case{0, 1, 0}})
    EXPECT_EQ(shown_fps_choice(c.maximum, c.saved), c.shown) << c.maximum << " " << int(c.saved);

  views::testing::prepare_text();
  Sample sm = sample();
  ChatState& s = sm.state;
  EXPECT_EQ(screen_fps_maximum(s), 30u) << "no account, no call";
  // The saved rate lies above the 25 that the call allows, so the row has to work out its choice
  // and cannot simply show what was saved.
  s.prefs.audio.screen_fps = settings::ScreenFps::fps30;
  s.call_ui = CallUi{};
  s.call_ui->screen_max_fps = 25;
  auto h = harness([&] { return *stream_fps_choices_view(s); }, {300, 60});
  EXPECT_TRUE(h.find_text("15"));
  EXPECT_TRUE(h.find_text("20"));
  EXPECT_FALSE(h.find_text("30")) << "above the call's maximum";
  published(h);
  // The chip for 60 is there although the call does not allow it, while the one for 30 is left
  // out. The click finds it and sends nothing.
  ASSERT_TRUE(h.click_id("fps-60"));
  EXPECT_TRUE(published(h).empty()) << "60 is disabled";
  ASSERT_TRUE(h.click_id("fps-20"));
  const auto sent = published(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].tag, MessageTag::voice_settings);
  EXPECT_EQ(sent[0].arg<VoiceSettingsEdit>().kind, VoiceSettingsEdit::Kind::screen_fps);
  // The edit carries the place of the choice, 1 for 20, and not the rate itself.
  EXPECT_EQ(sent[0].arg<VoiceSettingsEdit>().value, 1);
}

}  // namespace
}  // namespace tegul::chat::views

namespace tegul::chat::views {
namespace {

// In the smallest window the picker is taller than the room below the
// window's buttons: scrolled to its end, its buttons show whole in the card.
TEST(SharePicker, ItsButtonsScrollIntoViewInTheSmallestWindow) {
  views::testing::prepare_text();
  ChatState s = with_picker(1, 0);
  // With a source selected the start button works, so that the click at the end can tell whether
  // it was really reached.
  s.call_ui->share_picker->selected = s.call_ui->share_picker->sources[0];
  auto h = harness([&] { return chat_view(s, 800, 480); }, {800, 480});
  h.frame();
  // Twenty times three lines down is more than the card needs; the scrolling stops at the end by
  // itself.
  for (int i = 0; i < 20; ++i) h.scroll({400, 300}, {tk::ScrollDelta::Unit::Lines, 0, -3});
  h.frame();
  const auto start = h.find_id("share-start");
  ASSERT_TRUE(start);
  constexpr float card_margin = 24;
  // The button has to end above 456, the window's 480 less the card's margin, so it is whole and
  // not just touching the edge.
  EXPECT_LE(start->y + start->height, 480 - card_margin);
  // Clicks the place where the button is drawn instead of asking for it by id, so the button must
  // be in sight there and not under something else.
  h.click(start->center());
  const auto sent = picker_sent(h);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(*command_of(sent[0]).picker, (calls::PickerMessage{calls::picker::Confirm{}}));
}

}  // namespace
}  // namespace tegul::chat::views
