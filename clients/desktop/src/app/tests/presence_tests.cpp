// The desktop's side of the chat screen: window focus and size, the voice
// settings' device test and device lists, the automatic away status, the
// ring of an incoming call, the main window's capture exclusion during a
// call, and the subscriptions that feed them.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/presence.hpp"
#include "app/subscriptions.hpp"
#include "app_fixture.hpp"
#include "calls/commands.hpp"
#include "fake_service.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/people/profile.hpp"
#include "screens/chat/update.hpp"
#include "tasks/lists.hpp"
#include "tk/testing.hpp"
#include "tk/window.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using chat::OwnStatus;

// The chat state holds the open section as a byte, so the enum value is converted once here for
// the tests.
constexpr std::uint8_t voice_section = static_cast<std::uint8_t>(chat::SettingsSection::voice);


// Each test starts signed in with one conversation, id 10, and with the client connected to a fake
// service, so status changes can be read back from the requests it received. The main window has
// the id 1 in these tests.
class Presence : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    tk::testing::ensure_application();
    connect(service.base_url());
    sign_in(1);
  }
  // Any message would do, as the passes follow each one. The offline_tick only sets them going.
  tk::Task<AppMessage> update() { return app_update(app, plain(AppMessageKind::offline_tick)); }
  // A running call whose task has reported its first state.
  void in_call(std::uint64_t generation = 7) {
    // No call task runs in these tests, so the state it would report is written by hand. A call
    // has two halves: call_ui is what the chat screen shows, and app.call is the handle that takes
    // commands and carries the generation.
    chat().call_ui = chat::CallUi{};
    chat().call_ui->channel = id(10);
    chat().call_ui->snapshot.connected = true;
    app.call = calls::call_handle_new({}, generation);
  }
  // The numbers of the commands the call received, in order.
  std::vector<std::size_t> call_got() {
    // Reading takes the commands out of the queue, so each call returns only what arrived since
    // the last one. The variant's index tells the kind of command without its contents.
    std::vector<std::size_t> got;
    while (auto command = app.call->receiver->receiver->try_recv()) got.push_back(command->index());
    return got;
  }
  // A device test engine whose status the test writes.
  std::shared_ptr<calls::AudioShared> start_test(bool mic, bool tone) {
    // The engine given to the app shares this object. Through the returned pointer a test can
    // write the status and see the stop flag and the number of holders, even after the app has let
    // the engine go.
    auto shared = std::make_shared<calls::AudioShared>();
    shared->status.mic_test = mic;
    shared->status.tone_test = tone;
    app.audio_test.emplace(shared);
    return shared;
  }
  std::vector<std::string> status_bodies() {
    std::vector<std::string> bodies;
    for (const auto& r : service.requests()) {
      if (r.path() == "/api/users/@me/status") bodies.push_back(r.body);
    }
    return bodies;
  }

  tegul::testing::FakeService service;
};

TEST_F(Presence, OnlyTheOverlaysFocusStaysAwayFromTheChatScreen) {
  app.overlay_window = OverlayWindow{};
  app.overlay_window->window = tk::WindowId{5};
  deliver(with_payload(AppMessageKind::window_focus, WindowFocus{tk::WindowId{5}, false}));
  EXPECT_TRUE(chat().window_focused) << "the overlay never takes the focus from the chat screen";
  // A pop-out window is the user's: its focus counts.
  app.popout_window = PopoutWindow{};
  app.popout_window->window = tk::WindowId{6};
  // The same loss of focus as above, sent from another window. Since only the id differs, the id
  // must decide.
  deliver(with_payload(AppMessageKind::window_focus, WindowFocus{tk::WindowId{6}, false}));
  EXPECT_FALSE(chat().window_focused);
}

TEST_F(Presence, ASizeBelowOnePixelMinimizesAndLeavesTheCallViewsHeight) {
  // The height of the call view lives in call_ui, so a call has to be running for the sizes to
  // land anywhere.
  in_call();
  struct Case {
    tk::WindowId window;
    float width, height;
    bool minimized;
    float view_height;
  };
  app.overlay_window = OverlayWindow{};
  app.overlay_window->window = tk::WindowId{5};
  app.popout_window = PopoutWindow{};
  app.popout_window->window = tk::WindowId{6};
  // The rows build on each other. Half a pixel of width already counts as minimized, and that
  // row's height of 600 is ignored, leaving the initial 900. The second row clears the flag and
  // sets 700. The overlay and the pop-out change neither, and a height of 0 minimizes again while
  // 700 stays.
  const Case cases[] = {
      {tk::WindowId{1}, 0.5f, 600.0f, true, 900.0f},
      {tk::WindowId{1}, 800.0f, 700.0f, false, 700.0f},
      {tk::WindowId{5}, 0.0f, 0.0f, false, 700.0f},    // the overlay's size is not the main window's
      {tk::WindowId{6}, 300.0f, 150.0f, false, 700.0f},  // nor the pop-out's
      {tk::WindowId{1}, 800.0f, 0.0f, true, 700.0f},
  };
  for (const Case& c : cases) {
    deliver(with_payload(AppMessageKind::window_sized, WindowSized{c.window, c.width, c.height}));
    EXPECT_EQ(app.main_minimized, c.minimized) << c.width << " x " << c.height;
    EXPECT_EQ(chat().call_ui->view_height, c.view_height) << c.width << " x " << c.height;
  }
}

// The chat screen learns from the main window's width whether a side panel
// fits beside the conversation, so the pinned messages of a direct
// conversation open where they can be seen.
TEST_F(Presence, TheMainWindowsWidthTellsWhetherTheSidePanelFits) {
  app.overlay_window = OverlayWindow{};
  app.overlay_window->window = tk::WindowId{5};
  // The rows carry over as well. 1000 is too narrow and 1280 is wide enough. The overlay's 1920
  // would also fit if it were wrongly taken for the main window's, and the last row must keep the
  // true of the row before it.
  const std::pair<WindowSized, bool> cases[] = {
      {{tk::WindowId{1}, 1000.0f, 700.0f}, false},
      {{tk::WindowId{5}, 1920.0f, 1080.0f}, false},  // the overlay's width is not the main window's
      {{tk::WindowId{1}, 1280.0f, 800.0f}, true},
      {{tk::WindowId{1}, 0.0f, 0.0f}, true},  // minimized: the width it had stays
  };
  for (const auto& [sized, fits] : cases) {
    deliver(with_payload(AppMessageKind::window_sized, sized));
    EXPECT_EQ(chat().side_panel_fits, fits) << sized.width;
  }
}

// An animated background ticks only while its window can be seen: not
// minimised (as the window reports it), not hidden in the tray.
TEST_F(Presence, TheBackgroundAnimationTicksOnlyWhileTheWindowIsSeen) {
  using Kind = tk::detail::Recipe::Kind;
  // The subscriptions are worked out from the state at each call, so this counts what would be
  // running now. The device test ticks every 100 ms too, so no device test may be running when
  // this is used.
  const auto ticks = [&] {
    const auto all = app_subscriptions(app);
    return std::count_if(all.recipes().begin(), all.recipes().end(),
                         [](const auto& r) { return r->kind == Kind::Timer && r->period == 100ms; });
  };
  // The animation needs several things at once: rich graphics, motion allowed and, below, a ready
  // picture with more than one frame. With all of them in place there is exactly one timer, and
  // the rest of the test changes only whether the window can be seen.
  chat().prefs.graphics = settings::GraphicsMode::rich;
  chat().layer_animations.motion_allowed = true;
  chat::BackgroundPicture moving(themes::make_image_handle(1, 1, {0, 0, 0, 255}));
  moving.frames = {{moving.still, 100}, {themes::make_image_handle(1, 1, {9, 9, 9, 255}), 100}};
  chat().look.own_image = {chat::BackgroundSlot::Kind::ready, moving, {}};
  ASSERT_EQ(ticks(), 1);

  namespace we = tk::window_event;
  const tk::WindowId main{1};
  app.popout_window = PopoutWindow{};
  app.popout_window->window = tk::WindowId{6};
  // The order matters. Minimizing the main window stops the timer, the pop-out's report that it is
  // not minimized must not start it again, and only the main window's own return does.
  for (const auto& [window, minimized, shown] : {std::tuple{main, true, false}, std::tuple{tk::WindowId{6}, false, false},
                                                 std::tuple{main, false, true}}) {
    // Goes through the event filter, as a real window event would, so the test covers the filter
    // and the update together.
    auto message = chat_event_message(tk::Event{tk::WindowEvent{we::Minimized{minimized}}}, tk::Status::Ignored, window);
    ASSERT_TRUE(message);
    deliver(std::move(*message));
    EXPECT_EQ(ticks(), shown ? 1 : 0) << "minimised: " << minimized;
  }
  // The window was last reported as not minimized, so being hidden is now the only reason to stop.
  app.window_shown = false;
  EXPECT_EQ(ticks(), 0) << "hidden in the tray";
}

TEST_F(Presence, IdleForThreeHundredSecondsSetsAnOnlineUserAway) {
  struct Case {
    OwnStatus before;
    std::chrono::seconds idle;
    OwnStatus after;
    bool auto_away;
  };
  // The limit is inclusive: 299 s changes nothing and 300 s sets away. The other statuses stay
  // even at 3000 s, because only an online user is moved.
  const Case cases[] = {
      {OwnStatus::online, 299s, OwnStatus::online, false},
      {OwnStatus::online, 300s, OwnStatus::away, true},
      {OwnStatus::do_not_disturb, 3000s, OwnStatus::do_not_disturb, false},
      {OwnStatus::invisible, 3000s, OwnStatus::invisible, false},
      {OwnStatus::away, 3000s, OwnStatus::away, false},  // chosen by the user: not ours
  };
  for (const Case& c : cases) {
    // Both fields are set again for every row, since the check itself changes them.
    chat().own_status = c.before;
    chat().auto_away = false;
    const auto task = on_idle_check(app, std::chrono::milliseconds(c.idle));
    EXPECT_EQ(chat().own_status, c.after) << c.idle.count();
    EXPECT_EQ(chat().auto_away, c.auto_away) << c.idle.count();
    EXPECT_EQ(task.units() > 0, c.before != c.after) << "the service hears of a change only";
  }
  chat().own_status = OwnStatus::online;
  EXPECT_EQ(on_idle_check(app, std::nullopt).units(), 0u) << "an unreadable idle time changes nothing";
  EXPECT_EQ(chat().own_status, OwnStatus::online);
  // Outside the chat screen there is no status to change, however long the idle time.
  app.screen = screen::Loading{};
  EXPECT_EQ(on_idle_check(app, 600s).units(), 0u);
}

TEST_F(Presence, ComingBackUndoesOnlyTheAwayStatusTheProgramSet) {
  chat().own_status = OwnStatus::online;
  // The task is run, not just created, so that the status change reaches the fake service and can
  // be counted.
  run(on_idle_check(app, 301s));
  run(on_idle_check(app, 301s));  // still idle: nothing more to say
  run(on_idle_check(app, 2s));
  EXPECT_EQ(chat().own_status, OwnStatus::online);
  EXPECT_FALSE(chat().auto_away);
  const std::vector<std::string> sent = status_bodies();
  // Three checks lead to two requests: away at the first, nothing at the second because the status
  // is already set, and online again at the third.
  ASSERT_EQ(sent.size(), 2u);
  // The service's word for away is "idle".
  EXPECT_NE(sent[0].find("idle"), std::string::npos) << sent[0];
  EXPECT_NE(sent[1].find("online"), std::string::npos) << sent[1];

  // Set away by the program, then the user chose do not disturb: it stays.
  run(on_idle_check(app, 400s));
  chat::chat_update(chat(), {chat::MessageTag::set_status, static_cast<std::uint8_t>(OwnStatus::do_not_disturb)});
  run(on_idle_check(app, 1s));
  EXPECT_EQ(chat().own_status, OwnStatus::do_not_disturb);
  // Away chosen by the user is not undone either.
  chat().own_status = OwnStatus::away;
  // The status alone can't tell who set it. With auto_away false, away counts as the user's own
  // choice and stays.
  chat().auto_away = false;
  run(on_idle_check(app, 1s));
  EXPECT_EQ(chat().own_status, OwnStatus::away);
}

TEST_F(Presence, TheDeviceTestReportsWhileItsPageIsShownAndEndsWhenItIsLeft) {
  chat().settings_section = voice_section;
  auto shared = start_test(true, false);
  shared->status.notice = "Microfone não encontrado.";
  shared->status.input_level = 420;
  // The tick copies the engine's status to the chat screen and moves the notice into device_error.
  deliver(plain(AppMessageKind::audio_tick));
  ASSERT_TRUE(chat().audio_status);
  EXPECT_TRUE(chat().audio_status->mic_test);
  EXPECT_EQ(chat().audio_status->input_level, 420);
  EXPECT_EQ(chat().device_error, "Microfone não encontrado.");
  EXPECT_FALSE(shared->status.notice) << "the notice is taken, so it is told once";
  // Cleared as if the user had put the error away. A notice left in the engine would bring it back
  // at the next tick.
  chat().device_error.reset();
  deliver(plain(AppMessageKind::audio_tick));
  EXPECT_FALSE(chat().device_error);
  ASSERT_TRUE(app.audio_test);

  // Another section while the microphone test runs: gone at the next tick.
  chat().settings_section = static_cast<std::uint8_t>(chat::SettingsSection::appearance);
  deliver(plain(AppMessageKind::audio_tick));
  EXPECT_FALSE(app.audio_test);
  EXPECT_TRUE(shared->stop.load()) << "the last holder gone, the engine stops";
}

TEST_F(Presence, TheDeviceTestEndsOnceBothTestsHaveStopped) {
  chat().settings_section = voice_section;
  auto shared = start_test(true, true);
  // A copy of the engine counts as a second holder, so the app's release must not stop it.
  const calls::AudioEngine kept(*app.audio_test);  // someone else holds the engine too
  deliver(plain(AppMessageKind::audio_tick));
  // One test ending is not enough. The engine is released only when both flags are off.
  shared->status.mic_test = false;
  deliver(plain(AppMessageKind::audio_tick));
  EXPECT_TRUE(app.audio_test) << "the tone still plays";
  shared->status.tone_test = false;
  deliver(plain(AppMessageKind::audio_tick));
  EXPECT_FALSE(app.audio_test);
  EXPECT_FALSE(shared->stop.load()) << "still held elsewhere";
  // The app's engine and the copy made two holders. Releasing the app's leaves one, so the stop
  // flag stays unset.
  EXPECT_EQ(shared->handles.load(), 1u);
}

TEST_F(Presence, DeviceListsReplaceTheOldOnesAndAnErrorIsShown) {
  chat().devices_listing = true;
  // An old camera that the new lists lack. It has to disappear, which shows that the lists are
  // replaced and not merged.
  chat().devices.cameras = {{"velha", "Câmera velha"}};
  calls::DeviceLists lists;
  lists.microphones = {{"mic", "Microfone USB"}};
  deliver(with_payload(AppMessageKind::audio_devices, tasks::AudioDevicesListed(lists)));
  EXPECT_FALSE(chat().devices_listing);
  EXPECT_EQ(chat().devices, lists);
  chat().devices_listing = true;
  // A failed listing must also end the listing state, or the screen would go on waiting for it.
  deliver(with_payload(AppMessageKind::audio_devices,
                       tasks::AudioDevicesListed(tl::unexpected(std::string("Não consegui listar os dispositivos.")))));
  EXPECT_FALSE(chat().devices_listing);
  EXPECT_EQ(chat().device_error, "Não consegui listar os dispositivos.");
  EXPECT_EQ(chat().devices, lists) << "an error leaves the lists shown";
}

TEST_F(Presence, TheCallHearsOnceThatTheDeviceViewsClosedAndAgainWhenItWasBusy) {
  in_call();
  // The indexes are taken from sample commands, so reordering the command variant doesn't break
  // the test.
  const auto report_off = calls::CallCommand(calls::command::ReportAudioStatus{}).index();
  const auto tests_off = calls::CallCommand(calls::command::RunAudioTest{}).index();
  // The audio commands the call received, leaving out the others.
  const auto audio_commands = [&] {
    std::vector<std::size_t> got = call_got();
    std::erase_if(got, [&](std::size_t c) { return c != report_off && c != tests_off; });
    return got;
  };
  update();
  update();
  EXPECT_TRUE(audio_commands().empty()) << "no device view was shown";
  chat().settings_section = voice_section;
  update();
  EXPECT_TRUE(audio_commands().empty()) << "nothing while the voice settings are shown";
  chat().settings_section.reset();
  // The pass acts on the change from shown to closed, so of these two updates only the first sends
  // anything.
  update();
  update();
  EXPECT_EQ(audio_commands(), std::vector<std::size_t>{report_off}) << "told once";

  // The device menu closes while the call's commands are full: told at the next update.
  chat().call_ui->device_menu_open = true;
  // The pass has to see the menu open once. Without this update it would never notice the closing.
  update();
  chat().call_ui->device_menu_open = false;
  // The send gives a false value as long as the command finds room, so the loop ends when the
  // queue is full.
  while (!calls::call_command_send(*app.call, calls::command::ToggleMute{})) {
  }
  // The queue is full, so the pass can't deliver its command and must remember that it still owes
  // it.
  update();
  // Empties the queue and drops the mutes, which makes room for the next attempt.
  call_got();
  update();
  EXPECT_EQ(audio_commands(), std::vector<std::size_t>{report_off});
  // However many updates follow, the user's commands find room.
  for (int i = 0; i < 100; ++i) update();
  // Had each of the hundred updates added a command, the queue would be full again. A false value
  // means this one still found room.
  EXPECT_FALSE(calls::call_command_send(*app.call, calls::command::ToggleMute{}));

  // Tests still marked running are stopped, once.
  call_got();
  // The chat screen still shows a microphone test as running though no device view is open. The
  // pass sends the stop and clears the flag, and the cleared flag keeps the second update from
  // sending it again.
  chat().audio_status = calls::AudioStatus{.mic_test = true};
  update();
  update();
  EXPECT_EQ(audio_commands(), std::vector<std::size_t>{tests_off});
  EXPECT_FALSE(chat().audio_status->mic_test);
}

TEST_F(Presence, LeavingTheVoiceSettingsReleasesTheDeviceTestOnTheNextUpdate) {
  chat().settings_section = voice_section;
  auto shared = start_test(true, false);
  update();
  EXPECT_TRUE(app.audio_test);
  chat().settings_section.reset();
  // No audio_tick is delivered here, so the release has to come from the passes after the update.
  update();
  EXPECT_FALSE(app.audio_test);
  EXPECT_TRUE(shared->stop.load());
}

class Ringing : public Presence {
 protected:
  void SetUp() override {
    Presence::SetUp();
    app.ringtone_start = [this](std::optional<std::string> device, std::uint8_t volume) {
      ++starts;
      last_device = device;
      last_volume = volume;
      // An empty result means that the ring could not start, and no stop flag is made then.
      if (!ring_works) return std::optional<calls::RingtoneHandle>();
      // Every ring gets its own flag, so a ring that was stopped earlier can't be mistaken for the
      // new one.
      stop = std::make_shared<std::atomic<bool>>(false);
      return std::optional(calls::RingtoneHandle(stop));
    };
    chat().prefs.audio.speaker = "Fones";
    chat().prefs.audio.output_volume = 40;
  }
  // A call to conversation 10 from user 2, stamped with the test's clock. It only sets the banner;
  // the ring itself starts at the next update.
  void ring() {
    chat().ringing_call = chat::RingingCall{records::CallInvite{id(10), user(2, "Ana"), false}, clock.now()};
  }

  int starts = 0;
  bool ring_works = true;
  std::optional<std::string> last_device;
  std::uint8_t last_volume = 0;
  std::shared_ptr<std::atomic<bool>> stop;
};

TEST_F(Ringing, TheRingStartsOnceAndStopsWhenTheBannerGoes) {
  update();
  EXPECT_EQ(starts, 0);
  ring();
  update();
  // The banner is still up at this second update, and the ring already playing must not be started
  // again.
  update();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(last_device, "Fones");
  EXPECT_EQ(last_volume, 40);
  ASSERT_TRUE(stop);
  EXPECT_FALSE(stop->load());
  chat().ringing_call.reset();
  update();
  EXPECT_TRUE(stop->load());
  EXPECT_FALSE(app.ringtone);
}

// A conversation that goes away takes its ringing banner and the ring with
// it; another one's removal leaves them.
TEST_F(Ringing, TheBannerAndTheRingGoWithTheirConversation) {
  namespace ev = records::event;
  // Each case builds the event that removes conversation n, given the chat state as it is at that
  // moment.
  struct Case {
    const char* how;
    std::function<records::GatewayEvent(chat::ChatState&, std::uint8_t)> removal;
  };
  const Case cases[] = {
      {"deleted", [](chat::ChatState&, std::uint8_t n) { return ev::ChannelDelete{id(n)}; }},
      {"missing from a new Ready",
       [](chat::ChatState& c, std::uint8_t n) {
         // A new Ready carries the full list of conversations, so leaving n out of it is what
         // removes it.
         auto payload = std::make_unique<records::ReadyPayload>();
         for (const records::Channel& kept : c.conversations) {
           if (kept.id != id(n)) payload->private_channels.push_back(kept);
         }
         return ev::Ready{std::move(payload)};
       }},
  };
  for (const Case& c : cases) {
    sign_in(2);  // conversations 10 and 11
    ring();
    update();
    ASSERT_TRUE(stop) << c.how;
    // The other conversation goes first, while the ring still plays. In the opposite order there
    // would be no ring left to show that it survives.
    app_update(app, gateway_message(c.removal(chat(), 11)));
    EXPECT_TRUE(chat().ringing_call) << c.how << ": another conversation";
    EXPECT_FALSE(stop->load()) << c.how;
    app_update(app, gateway_message(c.removal(chat(), 10)));
    EXPECT_FALSE(chat().ringing_call) << c.how;
    EXPECT_TRUE(stop->load()) << c.how << ": the ring stopped";
    EXPECT_FALSE(app.ringtone) << c.how;
    // Forgotten so that the next round's check for a flag can only pass on a newly started ring.
    stop.reset();
  }
}

TEST_F(Ringing, NothingRingsWhenTheUserDoesNotWantToBeDisturbed) {
  struct Case {
    const char* why;
    std::function<void(App&, chat::ChatState&)> arrange;
  };
  const Case cases[] = {
      {"do not disturb", [](App&, chat::ChatState& c) { c.own_status = OwnStatus::do_not_disturb; }},
      {"notifications muted", [](App&, chat::ChatState& c) { c.prefs.tray.mute_notifications = true; }},
      {"a call runs", [](App& a, chat::ChatState&) { a.call = calls::call_handle_new({}, 1); }},
      {"answered elsewhere", [](App&, chat::ChatState& c) { c.ringing_call->handled = true; }},
  };
  for (const Case& c : cases) {
    sign_in(1);
    ring();
    // Arranged after the banner appears but before an update, so each reason has to stop the ring
    // from starting at all. The count runs on through all the rows and stays 0.
    c.arrange(app, chat());
    update();
    EXPECT_EQ(starts, 0) << c.why;
    // The call belongs to the app, not to the chat state, so signing in again doesn't end it. Left
    // in place, it would silence the next row for the wrong reason.
    app.call.reset();
  }
  // The ring stops when do not disturb is chosen while it rings.
  sign_in(1);
  ring();
  update();
  chat().own_status = OwnStatus::do_not_disturb;
  // The banner is still there. The change of status alone must stop a ring that has already begun.
  update();
  EXPECT_TRUE(stop->load());
}

TEST_F(Ringing, ARingThatCannotStartIsNotTriedAgainUntilTheNextCall) {
  ring_works = false;
  ring();
  update();
  // The failure is remembered in ringtone_failed. Otherwise every update would try the device
  // again while the banner is up.
  update();
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(app.ringtone_failed);
  // The banner going away is what clears the failure, so the next call gets a new attempt and the
  // count reaches 2.
  chat().ringing_call.reset();
  update();
  EXPECT_FALSE(app.ringtone_failed);
  ring_works = true;
  ring();
  update();
  EXPECT_EQ(starts, 2);
  EXPECT_TRUE(app.ringtone);
}

TEST_F(Presence, TheMainWindowHidesFromCapturesDuringACallUntilHidingFails) {
  chat().prefs.audio.hide_in_screen_share = true;
  // The call exists but is not connected yet, so the pass has to wait although the setting is on
  // and there is a handle.
  chat().call_ui = chat::CallUi{};
  app.call = calls::call_handle_new({}, 7);
  update();
  EXPECT_FALSE(app.call_window_flag) << "not before the call task reports the call";
  EXPECT_FALSE(app.call_window_call);

  chat().call_ui->snapshot.connected = true;
  const auto first = update();
  EXPECT_TRUE(app.call_window_flag);
  // The call is remembered by its generation, the 7 given above, which lets the pass tell this
  // call from another.
  EXPECT_EQ(app.call_window_call, 7u);
  const auto ops = window_ops(first);
  // GetOldest is how a task finds the main window. The two tasks look it up separately, hence two.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), tk::window::Command::Op::GetOldest), 2)
      << "the screen spot and the exclusion, each on the main window";
  EXPECT_EQ(window_ops(update()).size(), 0u) << "nothing again while nothing changes";

  // The system refuses: hiding is unsupported for the rest of the call.
  deliver(with_payload(AppMessageKind::capture_hidden, CaptureHidden{tl::unexpected(std::string("negado")), true}));
  EXPECT_TRUE(chat().capture_hide_unsupported);
  EXPECT_FALSE(app.call_window_flag);
  // The setting is still on and the call still runs, so only the unsupported mark keeps this
  // update from asking again.
  update();
  EXPECT_FALSE(app.call_window_flag);
  // A refusal to let captures back in marks nothing.
  chat().capture_hide_unsupported = false;
  deliver(with_payload(AppMessageKind::capture_hidden, CaptureHidden{tl::unexpected(std::string("negado")), false}));
  EXPECT_FALSE(chat().capture_hide_unsupported);
  // Put back by hand, so that the end of the call has a failure to forget.
  chat().capture_hide_unsupported = true;

  // The call ends: its window spot and failure are forgotten.
  deliver(with_payload(AppMessageKind::self_spot, tray::SelfSpot{1, false}));
  EXPECT_EQ(chat().self_spot.display, 1u);
  // Both halves of the call go, the chat screen's view and the app's handle, before the pass
  // cleans up what was kept for it.
  chat().call_ui.reset();
  app.call.reset();
  update();
  EXPECT_FALSE(app.call_window_call);
  EXPECT_FALSE(chat().capture_hide_unsupported);
  EXPECT_EQ(chat().self_spot, tray::SelfSpot{});
}

TEST_F(Presence, CallsAndTheDeviceTestBringTheirOwnSubscriptions) {
  using Kind = tk::detail::Recipe::Kind;
  // The period is compared for timers only. For other kinds the count takes every subscription of
  // that kind.
  const auto count = [&](Kind kind, std::chrono::nanoseconds period = {}) {
    const auto all = app_subscriptions(app);
    return std::count_if(all.recipes().begin(), all.recipes().end(), [&](const auto& r) {
      return r->kind == kind && (kind != Kind::Timer || r->period == period);
    });
  };
  // Taken as the starting point, so the test doesn't depend on how many listeners the chat screen
  // has anyway.
  const auto listeners = count(Kind::Listener);
  EXPECT_EQ(count(Kind::Timer, 100ms), 0);
  start_test(true, false);
  EXPECT_EQ(count(Kind::Timer, 100ms), 1) << "the device test's tick";
  app.audio_test.reset();

  // A call: its window's resizes are heard already, as the chat screen hears
  // them; once the call task reported it, every move and focus change of a
  // window asks where the main window is.
  chat().call_ui = chat::CallUi{};
  app.call = calls::call_handle_new({}, 7);
  EXPECT_EQ(count(Kind::Listener), listeners);
  chat().call_ui->snapshot.connected = true;
  // Exactly one listener is added, and only once the call is connected. The handle alone added
  // none.
  EXPECT_EQ(count(Kind::Listener), listeners + 1);
}

TEST(CallWindowFilters, MovesAndFocusAskForTheSpotAndResizesReportTheSize) {
  namespace we = tk::window_event;
  const tk::WindowId w{3};
  // A resize belongs to both filters: it asks for the window's spot here and reports its size
  // below. A move only asks for the spot.
  const tk::WindowEvent asks[] = {we::Moved{{4, 5}}, we::Resized{{640, 480}}, we::Focused{}, we::Unfocused{}};
  for (const tk::WindowEvent& e : asks) {
    auto m = window_spot_changed(w, e);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, AppMessageKind::check_self_spot);
  }
  // A close request says nothing about where the window is, so the filter gives no message at all.
  EXPECT_FALSE(window_spot_changed(w, we::CloseRequested{}));
  EXPECT_FALSE(window_resized(w, we::Moved{{4, 5}}));
  auto sized = window_resized(w, we::Resized{{640, 480}});
  ASSERT_TRUE(sized);
  const auto* payload = sized->boxed_as<WindowSized>();
  ASSERT_TRUE(payload);
  // The size travels with its window's id, because the receiver has to tell the main window from
  // the overlay and the pop-out.
  EXPECT_EQ(payload->window, w);
  EXPECT_EQ(payload->width, 640.0f);
  EXPECT_EQ(payload->height, 480.0f);
}

}  // namespace
}  // namespace tegul::app
