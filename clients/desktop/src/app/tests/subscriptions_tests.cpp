// What feeds the application: sources that run exactly while their condition
// holds, and the listener that turns keys and window events into messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/actions.hpp"
#include "app/calls.hpp"
#include "app/subscriptions.hpp"
#include "calls/call_task.hpp"
#include "calls/commands.hpp"
#include "calls/tests/fake_room.hpp"
#include "app_fixture.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
#include "settings/display.hpp"
#include "tasks/frame.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using Kind = tk::detail::Recipe::Kind;

// What a state asks to have running, reduced to what the tests compare: the timers' periods, the
// streams' identities and the number of frame subscriptions. A stream whose identity differs from
// the one before counts as a new stream, which is how the tests see a restart.
struct Running {
  std::vector<std::chrono::nanoseconds> timers;
  std::vector<std::uint64_t> streams;
  std::size_t frames = 0;
};

// Builds the subscriptions for the state as it is now and only reads their recipes. It starts none
// of them, so a test can change a field and ask again as often as it likes.
Running running(const App& app) {
  Running r;
  // Kept in a variable for the length of the loop, because the recipes belong to the subscription.
  const tk::Subscription<AppMessage> all = app_subscriptions(app);
  for (const auto& recipe : all.recipes()) {
    if (recipe->kind == Kind::Timer) r.timers.push_back(recipe->period);
    if (recipe->kind == Kind::Stream) r.streams.push_back(recipe->identity);
    if (recipe->kind == Kind::Frames) ++r.frames;
  }
  // Sorted so that expectations can list periods from shortest to longest, whatever order the
  // subscriptions were put together in. The streams keep their own order, so comparing two of
  // those lists compares order too.
  std::sort(r.timers.begin(), r.timers.end());
  return r;
}

using Periods = std::vector<std::chrono::nanoseconds>;

class Subscriptions : public AppTest {};

// Takes the number of streams before sign-in as the base line and expects one more on the chat
// screen. From there it compares identities: the same while nothing happens, another after a
// reconnect and yet another after a new sign-in.
TEST_F(Subscriptions, TheGatewayRunsOnlyWhileSignedInAndRestartsWithEachChatScreen) {
  // The address stays the same through the whole test, so a changed identity below can't be put
  // down to a new address.
  app.gateway_url = "ws://127.0.0.1:9001/gateway";
  app.screen = screen::Loading{};
  const std::size_t tray_only = running(app).streams.size();
  EXPECT_EQ(tray_only, 2u) << "the tray's events and clicked notifications on every screen";
  app.screen = screen::Login{login::login_state_fresh()};
  EXPECT_EQ(running(app).streams.size(), tray_only);
  app.screen = screen::Offline{};
  // The 20 s and 4 h timers of a signed-in chat are absent here as well, since the list has to
  // match as a whole.
  EXPECT_EQ(running(app).timers, Periods{1s}) << "only the offline screen's countdown";
  EXPECT_EQ(running(app).streams.size(), tray_only);

  sign_in(1);
  const Running first = running(app);
  // Two streams for the tray and one for the gateway make three.
  ASSERT_EQ(first.streams.size(), tray_only + 1);
  // Building the subscriptions twice from one state must give the same identities. One that varied
  // by itself would look like a new gateway session each time.
  EXPECT_EQ(running(app).streams, first.streams) << "unchanged while the screen stays";
  // "Tentar agora": a new gateway session on the same chat screen.
  perform_action(app, {chat::ActionTag::reconnect_now, {}});
  const Running again = running(app);
  EXPECT_NE(again.streams, first.streams);
  // Signed out and in again on the same address: a new gateway session.
  sign_in(1);
  // Compared with both earlier sessions, so that signing in again can't bring back the identity of
  // either.
  EXPECT_NE(running(app).streams, first.streams);
  EXPECT_NE(running(app).streams, again.streams);
}

// Holds call 7, alters its settings, replaces it with call 8 and lets it go. The stream must exist
// while a handle is held, and change only when the handle's generation does.
TEST_F(Subscriptions, TheCallStreamRunsWhileACallIsHeldAndRestartsWithANewCall) {
  sign_in(1);
  const std::size_t without = running(app).streams.size();
  app.call = calls::call_handle_new({}, 7);
  const Running first = running(app);
  ASSERT_EQ(first.streams.size(), without + 1);
  // Changes the handle without changing the call. If the settings were part of the identity,
  // moving the volume in the middle of a call would restart it.
  app.call->settings.input_volume += 10;
  EXPECT_EQ(running(app).streams, first.streams) << "only the generation tells two calls apart";
  // The same empty first argument as before and only 8 in place of 7, so the generation alone
  // accounts for the new identity.
  app.call = calls::call_handle_new({}, 8);
  EXPECT_NE(running(app).streams, first.streams);
  app.call.reset();
  EXPECT_EQ(running(app).streams.size(), without);
}

// A stream's items, dropped: what matters here is where the call runs.
class Unread final : public tk::Emitter {
 public:
  // Ignores the item, so a call can produce as many as it likes without the test having to read
  // them.
  void deliver(std::any) override {}
  void finish() override { closed_ = true; }
  bool is_closed() const override { return closed_; }

 private:
  // Atomic because the stream works on a thread other than the test's, so the flag may be set and
  // read from different ones.
  std::atomic<bool> closed_{false};
};

// The call's work (the microphone's frames every 10 ms among it) runs with
// the other background tasks, so a long frame of the window never holds it up.
TEST_F(Subscriptions, TheCallRunsOffTheWindowsThread) {
  // Held in an optional so that the test can end the thread at a chosen point, while the things
  // the call uses still exist.
  std::optional<tasks::TaskThread> background(std::in_place);
  std::mutex lock;
  std::condition_variable asked;
  std::optional<std::thread::id> joined_on;
  // The function given here refers to the test's own variables, so it must be taken back before
  // they go. The last line of the test does that.
  set_call_environment_source([&] {
    calls::CallEnvironment env;
    env.rooms = [&] {
      auto room = std::make_shared<calls::testing::FakeRoom>();
      // The join never completes, which leaves the call waiting for its room until the background
      // thread ends.
      room->join = calls::testing::FakeRoom::Join::never;
      // The thread id is written under the same lock that the waiting test holds when it looks at
      // it.
      std::lock_guard guard(lock);
      joined_on = std::this_thread::get_id();
      asked.notify_all();
      return std::static_pointer_cast<calls::MediaRoom>(room);
    };
    env.perf = [](std::string_view, double, std::optional<std::string_view>) {};
    return env;
  });
  sign_in(1);
  // Noted before there is a call: the call's stream is then the one whose identity isn't in this
  // list.
  const Running signed_in = running(app);
  app.call = calls::call_handle_new({}, 7);
  const tk::Subscription<AppMessage> all = app_subscriptions(app);
  std::shared_ptr<const tk::detail::Recipe> call;
  for (const auto& recipe : all.recipes()) {
    // A recipe doesn't say what it is for, so an identity not seen before the call existed is what
    // tells this stream from those of the tray and the gateway.
    const bool known = std::find(signed_in.streams.begin(), signed_in.streams.end(), recipe->identity) !=
                       signed_in.streams.end();
    if (recipe->kind == Kind::Stream && !known) call = recipe;
  }
  ASSERT_TRUE(call) << "no call stream";
  // Started by hand from the test's thread. If the call did its work right here, the id noted in
  // rooms would be this thread's, and the comparison below would fail.
  call->start(std::make_shared<Unread>());
  {
    std::unique_lock guard(lock);
    // The condition is checked before waiting and after each wake-up, so a room asked for before
    // this line isn't missed. The 20 s are only a limit: the wait ends as soon as the id is there.
    asked.wait_for(guard, 20s, [&] { return joined_on.has_value(); });
    ASSERT_TRUE(joined_on) << "the call never asked for its room";
    EXPECT_NE(*joined_on, std::this_thread::get_id());
  }
  // The order matters from here: let go of the call, end the thread that may still use the
  // environment, and only then take back the function that refers to this test's variables.
  app.call.reset();
  background.reset();  // ends the call where it waits for its room
  set_call_environment_source(nullptr);
}

// Walks one call through its states and looks at the extra timer each one brings: 3 s while it
// rings, 1 s while its clock is on view, none otherwise. The 20 s and 4 h timers are there
// throughout.
TEST_F(Subscriptions, ACallsRingAndClockTickOnlyWhileTheyMatter) {
  sign_in(1);
  const Periods always{20s, 4h};
  chat().ringing_call = chat::RingingCall{};
  EXPECT_EQ(running(app).timers, (Periods{3s, 20s, 4h})) << "an incoming call";
  chat().ringing_call.reset();
  chat().call_ui = chat::CallUi{};
  EXPECT_EQ(running(app).timers, always) << "a call that has neither rung nor connected";
  // The same 3 s timer, reached by the other way: no ringing_call this time, but a call on the
  // screen whose own state is "ringing".
  chat().call_ui->call = records::CallSession{};
  chat().call_ui->call->state = "ringing";
  EXPECT_EQ(running(app).timers, (Periods{3s, 20s, 4h}));
  chat().call_ui->call->state = "active";
  // Connected now, so the ring's 3 s timer gives way to the clock's 1 s one. The two are not
  // expected together.
  chat().call_ui->snapshot.connected = true;
  EXPECT_EQ(running(app).timers, (Periods{1s, 20s, 4h}));
  // Only the clock stops. The call is still connected, and the 1 s timer returns once the window
  // is back and the call reconnecting.
  app.main_minimized = true;
  EXPECT_EQ(running(app).timers, always) << "nobody sees the clock of a minimised window";
  app.main_minimized = false;
  chat().call_ui->snapshot.connected = false;
  chat().call_ui->snapshot.reconnecting = true;
  EXPECT_EQ(running(app).timers, (Periods{1s, 20s, 4h})) << "the clock runs on while the call reconnects";
}

// Turns each condition on and off again and compares the full list of timers, so a timer that
// outlives its condition fails the test just as a missing one does.
TEST_F(Subscriptions, TheChatScreensTimersFollowItsState) {
  sign_in(1);
  const Periods always{20s, 4h};
  EXPECT_EQ(running(app).timers, always);
  EXPECT_EQ(running(app).frames, 0u) << "nothing animates";

  // The countdown and the typing entry each need their own 1 s timer, hence two equal periods in
  // the list. If one stood in for both, the list would be a single 1 s short.
  chat().reconnect = chat::Reconnect{1, 1};
  chat().typing[id(10)].push_back(chat::TypingEntry{});
  EXPECT_EQ(running(app).timers, (Periods{1s, 1s, 20s, 4h})) << "the countdown and typing expiry side by side";
  chat().reconnect.reset();
  // The banner takes the place of the countdown while the typing entry stays, so there are again
  // two 1 s timers.
  chat().timed_banner = chat::TimedBanner{1, 5};
  EXPECT_EQ(running(app).timers, (Periods{1s, 1s, 20s, 4h}));
  chat().timed_banner.reset();
  chat().typing.clear();
  EXPECT_EQ(running(app).timers, always);

  // The seen-count nudge: a focused server text channel with a loaded message
  // of the user's own (whose seen counts it asks for).
  records::Channel channel;
  channel.id = id(60);
  channel.guild_id = id(50);
  // The channel has to be known under server 50 and also be the open conversation there. That
  // alone isn't enough, as the next checks show.
  chat().server_channels[id(50)] = {channel};
  chat().selected_server = id(50);
  chat().open_conversation = id(60);
  EXPECT_EQ(running(app).timers, always) << "nothing loaded yet";
  // Written by user 2, whose seen counts are no concern of the signed-in user. Message 6 below is
  // the user's own and brings the 10 s timer.
  chat().messages[id(60)][5] = message(id(60), 5, user(2));
  EXPECT_EQ(running(app).timers, always) << "only someone else's";
  chat().messages[id(60)][6] = message(id(60), 6, chat().own_user);
  EXPECT_EQ(running(app).timers, (Periods{10s, 20s, 4h}));
  chat().window_focused = false;
  EXPECT_EQ(running(app).timers, always);
}

// Changes one condition at a time: the GIF has to be decoded, set to play and on a window that is
// shown. In the light graphics mode only one started by hand counts.
TEST_F(Subscriptions, TheMediaTickRunsWhileAShownGifPlays) {
  sign_in(1);
  const Periods always{20s, 4h};
  // The display settings are shared by the whole process, so the old value is kept and put back at
  // the end. Otherwise the tests that run later would inherit this one's mode.
  const bool rich = settings::display_settings().rich_graphics.exchange(true);
  const std::string key = "https://media.giphy.com/media/a/giphy.gif";
  auto frames = std::make_shared<chat::GifFrames>();
  // Two frames with a delay for each. The lists go together by position, so they need the same
  // length.
  frames->frames = {themes::make_image_handle(1, 1, {0, 0, 0, 255}), themes::make_image_handle(1, 1, {9, 9, 9, 255})};
  frames->delays_ms = {80, 80};
  chat().gifs.cache[key] = {chat::GifCacheEntry::Kind::loaded, frames};
  EXPECT_EQ(running(app).timers, always) << "decoded, but nothing plays it";
  // The same key as in the cache. It is this list, not the decoded frames, that makes the GIF
  // play.
  chat().gifs.autoplay_keys = {key};
  const Running playing = running(app);
  EXPECT_EQ(playing.timers, (Periods{40ms, 20s, 4h}));
  EXPECT_EQ(running(app).timers, playing.timers) << "kept while it plays";
  chat().window_shown = false;
  EXPECT_EQ(running(app).timers, always) << "the window is hidden";
  chat().window_shown = true;
  settings::display_settings().rich_graphics.store(false);
  EXPECT_EQ(running(app).timers, always) << "the light graphics mode plays nothing by itself";
  // Still in the light mode and still among the autoplay keys: being in started is what brings the
  // 40 ms tick back.
  chat().gifs.started.insert(key);
  EXPECT_EQ(running(app).timers, (Periods{40ms, 20s, 4h})) << "but a GIF its badge started";
  settings::display_settings().rich_graphics.store(rich);
}

// The key and the text it types are separate: AltGr+e is the key "e" with the text "€". Without a
// text the press types nothing, as with Ctrl+C.
tk::Event key(tk::Key k, tk::Modifiers mods = {}, std::optional<std::string> text = std::nullopt) {
  return tk::KeyboardEvent{tk::KeyPressed{std::move(k), mods, std::move(text)}};
}

// The chat message a listener gave, if any.
std::optional<chat::ChatMessage> as_chat(std::optional<AppMessage> m) {
  // No message and a message of another kind look the same to the caller. What isn't a chat
  // message, such as a window's focus, is therefore checked on the AppMessage itself.
  if (!m || m->kind != AppMessageKind::chat) return std::nullopt;
  return chat::take_message(*m->get<ChatBox>());
}

// The table holds events that no field has used, each with what is open at the time and the kind
// of message expected. After it come the menu's codes, the typed text, the keys a field has
// already used, and the window's focus.
TEST_F(Subscriptions, KeysBecomeShortcutsViewerStepsOrTypedText) {
  const tk::WindowId window{1};
  const auto ignored = tk::Status::Ignored;
  struct Case {
    const char* what;
    tk::Event event;
    // Passed in by hand here. TheMenuAndViewerKeysAreTheirsOnlyWhileTheyAreOpen checks that the
    // chat's state gives the right ones.
    KeyTakers open;
    std::optional<chat::MessageTag> tag;
  };
  const tk::Modifiers ctrl{false, true, false, false, false};
  const tk::Modifiers shift{true, false, false, false, false};
  // AltGr has the flags of Ctrl and Alt set as well as its own. Code that looked at Ctrl alone
  // would take AltGr+e for a shortcut, and the "€" would never reach the draft.
  const tk::Modifiers altgr{false, true, true, false, true};
  const tk::Modifiers logo{false, false, false, true, false};
  // The first flag is the viewer and the second the menu, as the rows that use them show.
  const KeyTakers none{}, menu{false, true}, viewer{true, false};
  const Case cases[] = {
      {"a types", key(tk::Key::character("a"), {}, "a"), none, chat::MessageTag::append_to_draft},
      {"r types with no menu open", key(tk::Key::character("r"), {}, "r"), none, chat::MessageTag::append_to_draft},
      {"e types with no menu open", key(tk::Key::character("e"), {}, "e"), none, chat::MessageTag::append_to_draft},
      {"r types beside the viewer", key(tk::Key::character("r"), {}, "r"), viewer, chat::MessageTag::append_to_draft},
      {"r replies in the menu", key(tk::Key::character("r"), {}, "r"), menu, chat::MessageTag::message_menu},
      {"E edits in the menu", key(tk::Key::character("E"), shift, "E"), menu, chat::MessageTag::message_menu},
      {"Ctrl+C copies in the menu", key(tk::Key::character("c"), ctrl), menu, chat::MessageTag::message_menu},
      {"Ctrl+C is nothing without it", key(tk::Key::character("c"), ctrl), none, std::nullopt},
      {"Ctrl+X is nothing", key(tk::Key::character("x"), ctrl), menu, std::nullopt},
      {"Delete in the menu", key(tk::Key::named(tk::Named::Delete)), menu, chat::MessageTag::message_menu},
      {"Delete is nothing without it", key(tk::Key::named(tk::Named::Delete)), none, std::nullopt},
      {"AltGr+e types", key(tk::Key::character("e"), altgr, "€"), menu, chat::MessageTag::append_to_draft},
      {"Win+a types nothing", key(tk::Key::character("a"), logo, "a"), none, std::nullopt},
      {"a control character is nothing", key(tk::Key::character("a"), {}, "\x01"), none, std::nullopt},
      {"Space steps the viewer", key(tk::Key::named(tk::Named::Space), {}, " "), viewer, chat::MessageTag::key},
      {"ArrowLeft steps the viewer", key(tk::Key::named(tk::Named::ArrowLeft)), viewer, chat::MessageTag::key},
      {"Space types with no viewer open", key(tk::Key::named(tk::Named::Space), {}, " "), menu, chat::MessageTag::append_to_draft},
      {"ArrowRight is nothing with no viewer open", key(tk::Key::named(tk::Named::ArrowRight)), none, std::nullopt},
      {"a dropped file", tk::WindowEvent{tk::window_event::FileDropped{"/tmp/foto.png"}}, none, chat::MessageTag::drop_file},
      {"a dragged file", tk::WindowEvent{tk::window_event::FileHovered{"/tmp/foto.png"}}, none, chat::MessageTag::file_drag},
  };
  for (const Case& c : cases) {
    auto got = as_chat(chat_event_message(c.event, ignored, window, c.open));
    // Has to stop the test on a mismatch, because the next line reads the message.
    ASSERT_EQ(got.has_value(), c.tag.has_value()) << c.what;
    if (c.tag) EXPECT_EQ(got->tag, *c.tag) << c.what;
  }

  // Reads the message without a check, so it is only for keys that the open menu takes. The result
  // is the number of the menu's action.
  const auto shortcut = [&](tk::Event e) {
    return as_chat(chat_event_message(e, ignored, window, menu))->arg<chat::MessageMenuMessage>().code;
  };
  // A capital R gives 0 just as a small one would: the menu's letters don't depend on case.
  EXPECT_EQ(shortcut(key(tk::Key::character("R"), {}, "R")), 0);
  EXPECT_EQ(shortcut(key(tk::Key::character("e"), {}, "e")), 1);
  EXPECT_EQ(shortcut(key(tk::Key::character("C"), ctrl)), 2);
  EXPECT_EQ(shortcut(key(tk::Key::named(tk::Named::Delete))), 3);
  // Shift makes it another action than plain Delete: 4 instead of 3.
  EXPECT_EQ(shortcut(key(tk::Key::named(tk::Named::Delete), shift)), 4);
  EXPECT_EQ(as_chat(chat_event_message(key(tk::Key::character("e"), altgr, "€"), ignored, window))->arg<std::string>(),
            "€");
  EXPECT_EQ(as_chat(chat_event_message(key(tk::Key::character("R"), {}, "R"), ignored, window))->arg<std::string>(), "R")
      << "typed as it was, case and all";

  // A key a focused input has used goes nowhere here, unless it is one of the
  // screen's shortcuts: those work from inside the composer too.
  EXPECT_FALSE(chat_event_message(key(tk::Key::named(tk::Named::Space)), tk::Status::Captured, window));
  EXPECT_FALSE(chat_event_message(key(tk::Key::character("a"), {}, "a"), tk::Status::Captured, window));
  const auto captured = [&](tk::Event e) { return as_chat(chat_event_message(e, tk::Status::Captured, window)); };
  // Ctrl+K and the up arrow come through although a field has already used them, unlike the space
  // and the "a" just above.
  EXPECT_EQ(captured(key(tk::Key::character("k"), ctrl))->tag, chat::MessageTag::open_switcher);
  EXPECT_EQ(captured(key(tk::Key::named(tk::Named::ArrowUp)))->tag, chat::MessageTag::step);
  // Escape closes one layer a press: one a menu or a drop-down list closed
  // itself on is spent; one a field let go of (it only left the field) closes
  // the screen's top layer.
  EXPECT_FALSE(captured(key(tk::Key::named(tk::Named::Escape))));
  // Not used by any field this time, so it goes to the screen as an escape, even with the menu
  // open: it isn't one of the menu's own shortcuts.
  EXPECT_EQ(as_chat(chat_event_message(key(tk::Key::named(tk::Named::Escape)), ignored, window, menu))->tag,
            chat::MessageTag::escape);
  // With Alt the arrow moves between conversations, while the bare up arrow above gave a plain
  // step.
  const tk::Modifiers alt{false, false, true, false, false};
  auto step = as_chat(chat_event_message(key(tk::Key::named(tk::Named::ArrowDown), alt), ignored, window));
  ASSERT_TRUE(step);
  EXPECT_EQ(step->tag, chat::MessageTag::shortcut);
  EXPECT_EQ(step->arg<chat::ChatShortcut>().kind, chat::ChatShortcut::Kind::step_conversation);
  const auto focus = chat_event_message(tk::WindowEvent{tk::window_event::Unfocused{}}, ignored, window);
  ASSERT_TRUE(focus);
  // Focus arrives as a message of its own and not as a chat message, so as_chat would have given
  // nothing for it.
  ASSERT_NE(focus->boxed_as<WindowFocus>(), nullptr);
  EXPECT_FALSE(focus->boxed_as<WindowFocus>()->focused);
}

// What every listener the state subscribes makes of a key no field took.
std::vector<chat::ChatMessage> heard(const App& app, const tk::Event& event) {
  std::vector<chat::ChatMessage> out;
  // Held here: the recipes belong to the subscription and go with it.
  const tk::Subscription<AppMessage> all = app_subscriptions(app);
  for (const auto& recipe : all.recipes()) {
    if (recipe->kind != Kind::Listener) continue;
    // Asked as if no field had used the event. A listener with no interest in it gives back an
    // empty value.
    std::any v = recipe->listen(event, tk::Status::Ignored, tk::WindowId{1});
    // A listener may give its own type of item together with a function that turns it into the
    // application's message. That has to run before the cast below can find an AppMessage.
    if (v.has_value() && recipe->map) v = recipe->map(std::move(v));
    // The pointer form of the cast gives null for an empty value or another type, where the other
    // form would throw.
    if (auto* m = std::any_cast<AppMessage>(&v))
      if (auto c = as_chat(*m)) out.push_back(std::move(*c));
  }
  return out;
}

// Goes through the subscriptions the state really asks for, so it covers the step from an open
// menu or viewer to the keys they take. Comparing whole lists also shows that exactly one listener
// answers: two would put the letter in the draft twice.
TEST_F(Subscriptions, TheMenuAndViewerKeysAreTheirsOnlyWhileTheyAreOpen) {
  sign_in(1);
  const tk::Event r = key(tk::Key::character("r"), {}, "r");
  const tk::Event space = key(tk::Key::named(tk::Named::Space), {}, " ");
  const auto tags = [&](const tk::Event& e) {
    std::vector<chat::MessageTag> out;
    for (const chat::ChatMessage& m : heard(app, e)) out.push_back(m.tag);
    return out;
  };
  using Tags = std::vector<chat::MessageTag>;
  EXPECT_EQ(tags(r), Tags{chat::MessageTag::append_to_draft}) << "nothing open: r is typing";
  EXPECT_EQ(tags(space), Tags{chat::MessageTag::append_to_draft});
  chat().message_menu = 5;
  EXPECT_EQ(tags(r), Tags{chat::MessageTag::message_menu}) << "the open menu's reply";
  chat().message_menu.reset();
  // The menu is closed first, so only the viewer is open: it takes the space but leaves "r" to
  // typing.
  chat().media_viewer = chat::MediaViewer{};
  EXPECT_EQ(tags(space), Tags{chat::MessageTag::key}) << "the open viewer's play and pause";
  EXPECT_EQ(tags(r), Tags{chat::MessageTag::append_to_draft});
  chat().media_viewer.reset();
  EXPECT_EQ(tags(space), Tags{chat::MessageTag::append_to_draft});
}

// Both listeners see events of many sorts and must give nothing for the rest: push to talk for a
// window event, the end of a drag for a press or for another button.
TEST_F(Subscriptions, PushToTalkAndDragEndListenOnlyForTheirEvents) {
  const tk::WindowId window{1};
  // Counts even though a field has used the key, so push to talk works with the cursor in the
  // composer.
  auto pressed = as_chat(push_to_talk_message(key(tk::Key::named(tk::Named::F9)), tk::Status::Captured, window));
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->arg<chat::KeyPress>().named, chat::KeyPress::Named::f9);
  EXPECT_TRUE(pressed->arg<chat::KeyPress>().pressed);
  auto released = as_chat(push_to_talk_message(tk::KeyboardEvent{tk::KeyReleased{tk::Key::character("`")}},
                                               tk::Status::Ignored, window));
  ASSERT_TRUE(released);
  // Letting go gives a message as well, with pressed false. Without it the receiver would not
  // learn that the key is up again.
  EXPECT_FALSE(released->arg<chat::KeyPress>().pressed);
  EXPECT_FALSE(push_to_talk_message(tk::WindowEvent{tk::window_event::Focused{}}, tk::Status::Ignored, window));

  // The release ends a drag even when something under the pointer has already used it, or the drag
  // would go on after the button is up.
  EXPECT_TRUE(drag_end_message(tk::MouseEvent{tk::ButtonReleased{tk::MouseButton::Left}}, tk::Status::Captured, window));
  EXPECT_FALSE(drag_end_message(tk::MouseEvent{tk::ButtonReleased{tk::MouseButton::Right}}, tk::Status::Ignored, window));
  EXPECT_FALSE(drag_end_message(tk::MouseEvent{tk::ButtonPressed{tk::MouseButton::Left}}, tk::Status::Ignored, window));
}

}  // namespace
}  // namespace tegul::app
