/*
 * Checks when a message may leave the built screen alone, which spares rebuilding it for ticks and
 * scroll reports that alter nothing visible. Three signs are compared: whether the outcome says
 * nothing changed, whether it says the screen was kept, and whether the state's screen revision
 * rose. The tests start from a settled conversation, prepare one circumstance, send one message
 * and read the signs, often following with a tick that must find nothing left to do. Time comes
 * from two sources: an instant passed into each update, and a global wall clock that the state
 * reads through a function pointer.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/feed/typing.hpp"
#include "screens/chat/looks/look.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/quiet.hpp"
#include "screens/chat/update.hpp"
#include "themes/pictures.hpp"

namespace tegul::chat {
namespace {

using namespace std::chrono_literals;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

// Passed as the present moment to the updates here, so expiries and frame times read as plain
// offsets from zero.
constexpr Instant t0{};

// The wall clock the views read, set by each case.
json::Time wall{1'741'965'600, 0};  // 15:20:00 UTC
// A plain function reading a global, because the state keeps only its address; moving the global
// moves the time for that state at once.
json::Time wall_clock() { return wall; }

// A conversation read up to its newest message, scrolled to its end, its
// screen built at 15:20:00.
ChatState settled() {
  // Set back each time, since cases push the clock forward and it outlives them.
  wall = {1'741'965'600, 0};
  ChatState s = signed_in();
  s.utc_now = &wall_clock;
  const Id c = id(10);
  s.messages[c][1] = message(c, 1, user(2), "oi");
  s.messages[c][2] = message(c, 2, user(2), "tudo bem?");
  // The pair is the distance from the bottom, then from the top. This first report settles the
  // place and the read mark, so sending the same one again has nothing to do.
  chat_update_outcome(s, {MessageTag::feed_scrolled, TwoFloats{0, 900}}, t0);
  return s;
}

ChatMessage frame_tick() {
  auto tick = std::make_shared<LookMessage>();
  tick->kind = LookMessage::Kind::frame_tick;
  // Five seconds on is far beyond the 100 ms frames used below, so a playing background is sure to
  // have a frame due.
  tick->frame_time = t0 + 5s;
  return {MessageTag::look, LookBox(std::move(tick))};
}

ChatMessage gif_tick() {
  auto tick = std::make_shared<GifMessage>();
  tick->kind = GifMessage::Kind::tick;
  // Matches the 40 ms frames of the animated photo below, so the first one has just run out.
  tick->at = t0 + 40ms;
  return {MessageTag::gif_picker, GifBox(std::move(tick))};
}

// Ticks and reports say they changed nothing only when nothing changed,
// nothing is asked for, the screen still tells the time right, and they are
// of a kind that can.
TEST(ChatUpdate, OnlyATickThatFoundNothingDueOrAReportOfWhatIsKnownLeavesTheStateAsItWas) {
  struct Case {
    const char* what;
    // Runs on a settled state before the message is sent; the revision is read after it, so what
    // it changes is not counted.
    std::function<void(ChatState&)> before;
    ChatMessage message;
    bool unchanged;
  };
  const auto nothing = [](ChatState&) {};
  // Someone starts typing at zero. The sweep at 5 seconds keeps them and the one at 11 seconds
  // lets them go, so the expiry falls between the two.
  const auto typing = [](ChatState& s) { apply_typing(s, {id(10), id(2)}, t0); };
  // Touches the wall clock and not the state, so a change can be noticed only by comparing the
  // time now with the time last shown.
  const auto later = [](std::int64_t seconds) { return [seconds](ChatState&) { wall.seconds += seconds; }; };
  // Sends a real report instead of setting fields, so that what the screen shows is recorded as it
  // would be in use.
  const auto scrolled = [](float bottom, float top) {
    return [bottom, top](ChatState& s) { chat_update_outcome(s, {MessageTag::feed_scrolled, TwoFloats{bottom, top}}, t0); };
  };
  // Names the message at the top edge of the feed, from which the floating day is taken.
  const auto at_top = [](MessageId m) {
    return [m](ChatState& s) { chat_update_outcome(s, {MessageTag::set_return_marker, m}, t0); };
  };
  // Runs the steps from left to right, an order the comma fold guarantees: a scroll has to come
  // before the marker that depends on it. Capturing by value keeps the steps alive after this call
  // returns.
  const auto both = [](auto... steps) {
    return [=](ChatState& s) { (steps(s), ...); };
  };
  const auto picker = [](PickerMessage::Kind kind, float offset = 0) {
    PickerMessage p;
    p.kind = kind;
    p.offset = offset;
    return ChatMessage{MessageTag::picker, p};
  };
  const auto picker_open = [picker](ChatState& s) { chat_update_outcome(s, picker(PickerMessage::Kind::open), t0); };
  const ChatMessage idle{MessageTag::idle_12, {}};
  // Distances in the scroll cases are chosen around what the views show. From the bottom, 100
  // still hides the jump button and 300 shows it; the floating day is there at 200 and 230 but
  // gone at 60. In the picker, offsets 0 and 20 share a row and 38 reaches the next. Moves that
  // stay on one side of such a step must report no change.
  const Case cases[] = {
      {"the ten-second tick", nothing, idle, true},
      {"the tick drops a divider left from another conversation",
       [](ChatState& s) { s.unread_divider = UnreadDivider{id(11), 1}; }, idle, false},
      {"a typing sweep before anyone's expiry", typing, {MessageTag::typing_sweep, t0 + 5s}, true},
      {"a typing sweep that lets one go", typing, {MessageTag::typing_sweep, t0 + 11s}, false},
      {"a second with nothing counting down", nothing, {MessageTag::second_tick, {}}, true},
      {"a second of the reconnection countdown", [](ChatState& s) { s.reconnect = Reconnect{1, 5}; },
       {MessageTag::second_tick, {}}, false},
      {"a second once the countdown ended", [](ChatState& s) { s.reconnect = Reconnect{1, 0}; },
       {MessageTag::second_tick, {}}, true},
      {"the feed where it was, read", nothing, {MessageTag::feed_scrolled, TwoFloats{0, 900}}, true},
      {"the feed where it was, with a new message to mark read",
       [](ChatState& s) { s.messages[id(10)][3] = message(id(10), 3, user(2), "novo"); },
       {MessageTag::feed_scrolled, TwoFloats{0, 900}}, false},
      // The feed's place, as far as the views show it: the jump button, and
      // the day of the message at the top edge.
      {"the feed scrolled a little from its newest end", nothing, {MessageTag::feed_scrolled, TwoFloats{100, 800}}, true},
      {"the feed scrolled far enough for the jump button", nothing, {MessageTag::feed_scrolled, TwoFloats{300, 700}},
       false},
      {"the feed scrolled on with the jump button shown", scrolled(300, 700),
       {MessageTag::feed_scrolled, TwoFloats{500, 700}}, true},
      {"the feed scrolled back where the jump button goes", scrolled(300, 700),
       {MessageTag::feed_scrolled, TwoFloats{100, 900}}, false},
      {"the feed scrolled back where the floating day goes", both(scrolled(200, 700), at_top(2)),
       {MessageTag::feed_scrolled, TwoFloats{60, 900}}, false},
      {"the feed scrolled on under the same floating day", both(scrolled(200, 700), at_top(2)),
       {MessageTag::feed_scrolled, TwoFloats{230, 700}}, true},
      {"the message at the top edge near the newest end: no view reads it", nothing,
       {MessageTag::set_return_marker, MessageId{2}}, true},
      {"the message at the top edge far from the newest end, whose day the feed shows", scrolled(400, 700),
       {MessageTag::set_return_marker, MessageId{2}}, false},
      {"the first message at the top edge: its divider shows the day", scrolled(400, 700),
       {MessageTag::set_return_marker, MessageId{1}}, true},
      {"another message of the same day at the top edge",
       both(scrolled(400, 700), at_top(2), [](ChatState& s) { s.messages[id(10)][3] = message(id(10), 3, user(2), "e aí"); }),
       {MessageTag::set_return_marker, MessageId{3}}, true},
      {"a message of the next day at the top edge",
       both(scrolled(400, 700), at_top(2),
            [](ChatState& s) {
              // Two messages of the new day are needed: the first carries the day's divider, so
              // the marker goes on the second, where the floating day has to show the date.
              for (MessageId m : {3, 4}) {
                s.messages[id(10)][m] = message(id(10), m, user(2), "amanhã");
                s.messages[id(10)][m].created_at.seconds = 2 * 86'400;
              }
            }),
       {MessageTag::set_return_marker, MessageId{4}}, false},
      {"the member list scrolled: only the avatar fetches read it", nothing,
       {MessageTag::members_scrolled, 4900.0f}, true},
      {"the same message hovered", [](ChatState& s) { s.hovered_message = 2; },
       {MessageTag::hover_message, std::optional<MessageId>{2}}, true},
      {"another message hovered", nothing, {MessageTag::hover_message, std::optional<MessageId>{2}}, false},
      {"a channel hovered", nothing, {MessageTag::drag_over, id(10)}, false},
      {"the hovered channel left", [](ChatState& s) { s.drop_hover = id(10); }, {MessageTag::drag_leave, id(10)}, false},
      {"a channel passed over by one dragged", [](ChatState& s) { s.channel_drag = ChannelDrag{id(11), {}, false, 0}; },
       {MessageTag::drag_over, id(10)}, false},
      // The picker's grid reports where it stands as it first shows.
      {"the picker's grid at the row it shows", picker_open, picker(PickerMessage::Kind::scroll, 0), true},
      {"the picker's grid moved within the row it shows", picker_open, picker(PickerMessage::Kind::scroll, 20), true},
      {"the picker's grid scrolled to its next row", picker_open, picker(PickerMessage::Kind::scroll, 38), false},
      {"the picker's grid scrolled back to its first row",
       both(picker_open, [picker](ChatState& s) { chat_update_outcome(s, picker(PickerMessage::Kind::scroll, 80), t0); }),
       picker(PickerMessage::Kind::scroll, 10), false},
      {"another message of the picker", picker_open, picker(PickerMessage::Kind::move), false},
      {"the background animation's clock", nothing, frame_tick(), true},
      {"the background animation's clock while it plays",
       [](ChatState& s) {
         // Gives the clock something to advance: rich graphics, a focused window, motion allowed
         // and a ready picture with two frames. Without this set-up the same tick, in the case
         // before, changes nothing.
         s.prefs.graphics = settings::GraphicsMode::rich;
         s.window_focused = true;
         s.layer_animations.motion_allowed = true;
         BackgroundSlot& own = s.look.own_image;
         own.kind = BackgroundSlot::Kind::ready;
         own.picture = BackgroundPicture(themes::make_image_handle(1, 1, {9, 9, 9, 255}));
         for (std::uint32_t ms : {100u, 100u})
           own.picture.frames.push_back({themes::make_image_handle(1, 1, {9, 9, 9, 255}), ms});
         // The tick is measured from here, so five seconds have passed when it arrives.
         s.look.animation_clock.last = t0;
       },
       frame_tick(), false},
      {"a message of another kind, even one that changes nothing", nothing, {MessageTag::close_notice, {}}, false},
      // What the feed's rows alone show, read by them again.
      {"a message's menu opening", [](ChatState& s) { s.messages[id(10)][2] = message(id(10), 2, user(2), "oi"); },
       {MessageTag::toggle_message_menu, MessageId{2}}, false},
      {"the menu closing", [](ChatState& s) { s.message_menu = MessageId{2}; }, {MessageTag::close_message_menu, {}},
       false},
      {"the animation clock, with nothing but the feed to move", nothing, gif_tick(), false},
      {"the animation clock under the picker's GIF tab",
       [](ChatState& s) {
         // With the picker open on its GIFs, the tick moves more than the feed's rows, so the
         // revision has to rise as well.
         s.picker_open = true;
         s.picker_tab = picker_tab_gifs;
       },
       gif_tick(), false},
      {"the animation clock with an animated photo shown",
       [](ChatState& s) {
         ArtFrames frames{1, 1, {}, {40, 40}};
         for (int f = 0; f < 2; ++f) frames.frames.push_back(themes::make_image_handle(1, 1, {9, 9, 9, 255}));
         // Belongs to the author of the messages. Photos like this can show outside the feed, so
         // the tick must raise the revision and not merely refresh the rows.
         s.profile_art[{user(2).id, ArtSlot::avatar}] = {"/api/avatars/a.gif", true, {frames}, 0};
       },
       gif_tick(), false},
      // The wall clock.
      {"the tick later in the same minute", later(59), idle, true},
      {"the tick in the next minute, when days and hours turn", later(60), idle, false},
      {"the tick a second later with the settings open",
       [](ChatState& s) {
         s.settings_section = std::uint8_t{0};
         // Records the time as shown with the settings open, so that the second added next is the
         // sole difference. One second is enough to count here, while the closed settings above
         // let 59 pass.
         keep_shown_clock(s);
         wall.seconds += 1;
       },
       idle, false},
      {"the tick once a mute ran out",
       [](ChatState& s) {
         s.muted_chats.insert(id(10));
         // The mute ends at 15:20:30 and the clock is moved to 15:20:31. The minute is still the
         // same, so the change can come only from the mute running out.
         s.mutes[id(10)] = json::Time{wall.seconds + 30, 0};
         keep_shown_clock(s);
         wall.seconds += 31;
       },
       idle, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChatState s = settled();
    c.before(s);
    // Read after the preparation, which may itself have raised it.
    const std::uint64_t revision = s.screen_revision;
    const ChatOutcome out = chat_update_outcome(s, c.message, t0);
    EXPECT_EQ(out.unchanged, c.unchanged);
    // A new hover (of a message, or of a channel while none is dragged), the
    // picker's grid scrolled or its highlight moved (the picker read again
    // over the kept screen), and a tick or a report of a list's place that
    // changed nothing shown, leave the screen's revision; everything else
    // raises it.
    const MessageTag tag = c.message.tag;
    // Null for other kinds of message, so the picker's contents are looked at only when there are
    // some.
    const auto* in_picker = tag == MessageTag::picker ? c.message.get<PickerMessage>() : nullptr;
    // These are drawn over the kept screen or by the feed's rows, so the revision stays even
    // though the outcome reports a change. Dragging a channel is left out because its passage
    // shows in the screen itself, and the animation tick counts only while neither the picker nor
    // animated photos need it.
    const bool hover = tag == MessageTag::hover_message || tag == MessageTag::toggle_message_menu ||
                       tag == MessageTag::close_message_menu ||
                       ((tag == MessageTag::drag_over || tag == MessageTag::drag_leave) && !s.channel_drag) ||
                       (tag == MessageTag::gif_picker && !s.picker_open && s.profile_art.empty()) ||
                       (in_picker && (in_picker->kind == PickerMessage::Kind::scroll ||
                                      in_picker->kind == PickerMessage::Kind::move));
    // Compares two truths, so it fails both when the revision rises without need and when it stays
    // although the screen had to be built again.
    EXPECT_EQ(s.screen_revision == revision, hover || out.screen_kept);
    // A change must be reported once and then be done with; if the shown time were not recorded,
    // each later tick would build the screen again.
    EXPECT_TRUE(chat_update_outcome(s, {MessageTag::idle_12, {}}, t0).unchanged) << "once built again";
  }
}

// A feed scrolled to a message not yet read asks for the read mark, whose
// record no view reads: the screen stays as built. Asking for older
// messages shows them loading, so that screen is built again.
TEST(ChatUpdate, AReportThatAsksOnlyForTheReadMarkKeepsTheScreen) {
  ChatState s = settled();
  // Added after the feed was settled, so it is unread although the scroll position is the same as
  // before.
  s.messages[id(10)][3] = message(id(10), 3, user(2), "novo");
  ChatOutcome read = chat_update_outcome(s, {MessageTag::feed_scrolled, TwoFloats{0, 900}}, t0);
  EXPECT_EQ(read.action.tag, ActionTag::mark_read);
  // Something was asked for, so the outcome may not claim that nothing changed, yet the screen can
  // be kept. The two answers are separate for this reason.
  EXPECT_FALSE(read.unchanged);
  EXPECT_TRUE(read.screen_kept);

  // Ten from the top is close enough to ask for older messages.
  ChatOutcome older = chat_update_outcome(s, {MessageTag::feed_scrolled, TwoFloats{0, 10}}, t0);
  EXPECT_FALSE(older.action.is_nothing());
  EXPECT_FALSE(older.screen_kept);

  ChatOutcome tick = chat_update_outcome(s, {MessageTag::idle_12, {}}, t0);
  EXPECT_TRUE(tick.unchanged);
  EXPECT_TRUE(tick.screen_kept);
}

// What changes a layer or the hover alone leaves the screen beneath as it
// was built, but not once the clock it shows has turned since: the next
// tick finds the time as shown and keeps the screen, so only then is it
// built again with the new time.
TEST(ChatUpdate, AMessageForALayerAloneBuildsTheScreenAgainOnceTheClockTurned) {
  const auto picture = [] {
    ViewerMessage m;
    m.kind = ViewerMessage::Kind::media_loaded;
    // Equal to the viewer's load generation set below, so the picture counts as the answer to the
    // load it is waiting for.
    m.generation = 4;
    m.image = themes::make_image_handle(1, 1, {9, 9, 9, 255});
    m.image_width = m.image_height = 1;
    return ChatMessage{MessageTag::key, std::move(m)};
  };
  struct Case {
    const char* what;
    // Builds a new message on each call, because every case runs twice and the update may take
    // over what it is given.
    std::function<ChatMessage()> message;
  };
  const Case cases[] = {
      {"the viewer's picture", picture},
      {"a message hovered", [] { return ChatMessage{MessageTag::hover_message, std::optional<MessageId>{2}}; }},
  };
  for (const Case& c : cases) {
    for (const bool turned : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (turned ? ", in the next minute" : ", in the same minute"));
      ChatState s = settled();
      // The viewer needs an open gallery with one entry for the picture to arrive in.
      s.media_viewer.emplace().gallery.emplace_back();
      s.media_viewer->load_generation = 4;
      // Sent before the clock moves, so the time on record is 15:20:00 in both runs.
      chat_update_outcome(s, {MessageTag::idle_12, {}}, t0);
      // Thirty seconds stays within 15:20, while sixty reaches 15:21 and makes the time on screen
      // out of date.
      wall.seconds += turned ? 60 : 30;
      const std::uint64_t revision = s.screen_revision;
      chat_update_outcome(s, c.message(), t0);
      // The layer's message has to notice the turned minute itself. If it merely recorded the new
      // time, the tick below would find it current and the old time would stay on screen.
      EXPECT_EQ(s.screen_revision != revision, turned);
      EXPECT_TRUE(chat_update_outcome(s, {MessageTag::idle_12, {}}, t0).unchanged);
    }
  }
}

}  // namespace
}  // namespace tegul::chat
