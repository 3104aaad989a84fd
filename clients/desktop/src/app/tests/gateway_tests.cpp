// Pushed events on the chat screen: the resynchronisation of a Ready, the
// reconnect banner, an expired session, and calls that lose their server or
// channel.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "calls/commands.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
#include "tasks/loading.hpp"
#include "tasks/voice.hpp"

namespace tegul::app {
namespace {

using namespace testing;
namespace ev = records::event;

records::Guild guild(std::uint8_t n) {
  records::Guild g;
  g.id = id(n);
  g.name = "servidor";
  return g;
}

// The channel names its server by id; tests still have to put it in `server_channels` themselves.
records::Channel text_channel(std::uint8_t n, std::uint8_t server) {
  records::Channel c;
  c.id = id(n);
  c.guild_id = id(server);
  c.name = "geral";
  return c;
}

// The event owns its payload through a unique pointer, so each call builds a new one and the
// arguments are moved in.
ev::Ready ready(std::vector<records::Guild> guilds, std::vector<records::Channel> conversations) {
  auto payload = std::make_unique<records::ReadyPayload>();
  payload->session_id = "sessao";
  payload->guilds = std::move(guilds);
  payload->private_channels = std::move(conversations);
  return {std::move(payload)};
}

class Gateway : public AppTest {
 protected:
  // Sets both sides of a call: what the screen shows and the handle of the running call. The
  // handle carries the current call generation, so a test sees the call end by the missing handle
  // and by the counter one higher.
  void in_call_on(std::uint8_t channel) {
    chat().call_ui.emplace();
    chat().call_ui->channel = id(channel);
    app.call = calls::CallHandle{app.call_generation};
  }
};

TEST_F(Gateway, AReadyResynchronisesTheChatScreen) {
  sign_in(1);
  // From here to the event the screen is filled with leftovers of a lost connection: a countdown,
  // state 2, someone online and an unsent message. The Ready has to clear the first three and
  // count the last.
  chat().reconnect = chat::Reconnect{3, 0};
  chat().connection_state = 2;
  chat().online_users.insert(id(7));
  chat().outbox.entries.emplace_back();
  // The present conversations are sent back in the Ready, so conversation 10 still exists and can
  // stay open.
  gateway(ready({guild(50)}, chat().conversations));
  EXPECT_EQ(chat().connection_state, 1);
  EXPECT_FALSE(chat().reconnect);
  ASSERT_TRUE(chat().timed_banner);
  EXPECT_EQ(chat().timed_banner->count, 1u) << "one message still to send";
  EXPECT_TRUE(chat().online_users.empty());
  ASSERT_EQ(chat().servers.size(), 1u);
  EXPECT_EQ(chat().open_conversation, id(10)) << "an open conversation stays open";
}

// The wait doubles with each failure and stops at 60 seconds: the sixth attempt waits 32, the
// seventh would wait 64 and is held to 60, and so is the eighth.
TEST_F(Gateway, TheReconnectBannerCountsTheClientsBackOff) {
  sign_in(1);
  chat().timed_banner = chat::TimedBanner{2, 5};
  for (std::uint32_t wait : {1u, 2u, 4u, 8u, 16u, 32u, 60u, 60u}) {
    gateway(ev::Reconnecting{});
    EXPECT_EQ(chat().connection_state, 2);
    EXPECT_FALSE(chat().timed_banner);
    ASSERT_TRUE(chat().reconnect);
    EXPECT_EQ(chat().reconnect->seconds_left, wait);
  }
  EXPECT_EQ(chat().reconnect->attempt, 8u);
  gateway(ev::Resumed{});
  EXPECT_EQ(chat().connection_state, 1);
  EXPECT_FALSE(chat().reconnect);
}

// A message too large to take ends the gateway for good: the banner says so
// and counts down to nothing until "Tentar agora" connects again.
TEST_F(Gateway, AMessageTooLargeStopsTheRetriesUntilTheUserAsks) {
  sign_in(1);
  chat().timed_banner = chat::TimedBanner{2, 5};
  // One ordinary failure first, so the attempt counter stands at 1 when the large message arrives;
  // the stop must keep that number.
  gateway(ev::Reconnecting{});
  gateway(ev::TooLarge{});
  EXPECT_EQ(chat().connection_state, 2);
  EXPECT_FALSE(chat().timed_banner);
  ASSERT_TRUE(chat().reconnect);
  EXPECT_TRUE(chat().reconnect->stopped);
  EXPECT_EQ(chat().reconnect->seconds_left, 0u);
  EXPECT_EQ(chat().reconnect->attempt, 1u);

  const std::uint64_t generation = app.chat_generation;
  // Plays one second passing. An ordinary countdown at 0 would be over, so this shows that the
  // stopped state is told apart from it.
  settle(app, app_update(app, chat_message({chat::MessageTag::second_tick, {}})));
  EXPECT_TRUE(chat().reconnect && chat().reconnect->stopped) << "no countdown ends it";
  EXPECT_EQ(app.chat_generation, generation) << "and nothing connects by itself";

  const std::uint64_t attempt = app.gateway_attempt;
  settle(app, app_update(app, chat_message({chat::MessageTag::reconnect_now, {}})));
  // Two counters tell the cases apart: the gateway attempt goes up because a new connection
  // starts, while the chat generation stays because the screen is not rebuilt.
  EXPECT_EQ(app.gateway_attempt, attempt + 1) << "a new gateway starts";
  EXPECT_EQ(app.chat_generation, generation) << "on the same chat screen";
  ASSERT_TRUE(chat().reconnect);
  EXPECT_FALSE(chat().reconnect->stopped) << "and is waited for";
  gateway(ev::Reconnecting{});
  // The counter went from 1 to 2, and the second wait is 2 seconds; starting afresh would have
  // given 1.
  EXPECT_EQ(chat().reconnect->seconds_left, 2u) << "its failures count on from the last attempt";
  gateway(ready({guild(50)}, chat().conversations));
  EXPECT_FALSE(chat().reconnect);
  EXPECT_EQ(chat().connection_state, 1);
}

TEST_F(Gateway, AnExpiredSessionSignsOutFromAnyScreenAndOtherEventsNeedTheChatScreen) {
  sign_in(1);
  const std::uint64_t generation = app.chat_generation;
  gateway(ev::SessionExpired{});
  ASSERT_NE(login_screen(app), nullptr);
  EXPECT_EQ(login_screen(app)->error, "Sessão expirada. Entre novamente.");
  // The generation moves on at sign-out, which marks work begun for the old chat screen as
  // outdated.
  EXPECT_EQ(app.chat_generation, generation + 1);

  // A typed address serves as a marker: it survives only if the following events leave the login
  // screen alone.
  login_screen(app)->email = "digitado";
  gateway(ev::MessageCreate{std::make_unique<records::Message>(message(id(10), 1, user(2)))});
  gateway(ready({guild(50)}, {}));
  EXPECT_EQ(login_screen(app)->email, "digitado");
  EXPECT_TRUE(measures().empty());

  // Expired again while the login screen shows: a fresh form.
  gateway(ev::SessionExpired{});
  // Unlike the ignored events, a second expiry rebuilds the form, so the typed address is gone.
  EXPECT_EQ(login_screen(app)->email, "");
  EXPECT_EQ(login_screen(app)->error, "Sessão expirada. Entre novamente.");
}

TEST_F(Gateway, LosingTheServerOrChannelOfTheCallEndsItHere) {
  sign_in(1);
  chat().servers = {guild(50), guild(51)};
  chat().server_channels[id(50)] = {text_channel(60, 50)};
  chat().server_channels[id(51)] = {text_channel(61, 51)};
  // Channel 60 belongs to server 50, so the removal of server 51 and of its channel 61 must not
  // touch this call.
  in_call_on(60);
  std::uint64_t calls = app.call_generation;

  gateway(ev::GuildDelete{id(51)});
  EXPECT_TRUE(chat().call_ui) << "another server's removal leaves the call";
  gateway(ev::ChannelDelete{id(61)});
  EXPECT_TRUE(chat().call_ui);
  EXPECT_EQ(app.call_generation, calls);

  // The event names only the server; the call ends because its channel is listed under that
  // server.
  gateway(ev::GuildDelete{id(50)});
  EXPECT_FALSE(chat().call_ui);
  EXPECT_FALSE(app.call);
  EXPECT_EQ(app.call_generation, calls + 1);

  // A second call, this time in a channel listed under neither server, so the channel's own
  // removal has to be enough to end it.
  in_call_on(62);
  calls = app.call_generation;
  chat().voice_rooms[id(62)] = records::VoiceRoom{id(62), 1, 0, {}};
  gateway(ev::ChannelDelete{id(62)});
  EXPECT_FALSE(chat().call_ui);
  EXPECT_EQ(app.call_generation, calls + 1);
  EXPECT_FALSE(chat().voice_rooms.contains(id(62)));
}

// A channel record pushed on its own carries the rights of the call in that
// channel: the shown call takes them and the running call is told, so a
// withdrawn "speak" silences it.
TEST_F(Gateway, ACreatedOrChangedChannelAppliesItsCallPermissions) {
  // The two events hold the record in different types, so each case carries a function that wraps
  // a channel in its own event.
  struct Case {
    const char* what;
    std::function<records::GatewayEvent(records::Channel)> event;
  };
  const Case cases[] = {
      {"update", [](records::Channel c) { return ev::ChannelUpdate{std::make_unique<records::Channel>(std::move(c))}; }},
      {"create", [](records::Channel c) { return ev::ChannelCreate{std::make_unique<records::Channel>(std::move(c))}; }},
  };
  for (const Case& c : cases) {
    // Signing in again gives each case a new chat screen, without the rights the case before has
    // left.
    sign_in(1);
    chat().servers = {guild(50)};
    chat().server_channels[id(50)] = {text_channel(60, 50), text_channel(61, 50)};
    chat().call_ui.emplace();
    chat().call_ui->channel = id(61);
    // A handle with a working command queue is needed here, because the test reads what the
    // running call is told.
    app.call = calls::call_handle_new({}, app.call_generation);
    // Empties the call's command queue and returns the permission changes found. Each use
    // therefore reports only what arrived since the last one.
    const auto told = [&] {
      std::vector<records::CallPermissions> got;
      while (auto command = app.call->receiver->receiver->try_recv()) {
        if (auto* set = std::get_if<calls::command::SetPermissions>(&*command)) got.push_back(set->permissions);
      }
      return got;
    };

    records::Channel other = text_channel(60, 50);
    // Speaking is left out here as well, so applying the wrong channel's rights would show at once
    // in `can_speak`.
    other.voice_permissions = records::room_permission::view | records::room_permission::join;
    gateway(c.event(other));
    EXPECT_TRUE(chat().call_ui->can_speak) << c.what << ": another channel";
    EXPECT_TRUE(told().empty()) << c.what;

    records::Channel room = text_channel(61, 50);
    namespace rights = records::room_permission;
    // Camera is granted while speaking and sharing are left out, so mixed-up rights would be
    // noticed.
    room.voice_permissions = rights::view | rights::join | rights::camera;
    gateway(c.event(room));
    ASSERT_TRUE(chat().call_ui) << c.what;
    EXPECT_FALSE(chat().call_ui->can_speak) << c.what;
    EXPECT_TRUE(chat().call_ui->can_camera) << c.what;
    EXPECT_FALSE(chat().call_ui->can_share) << c.what;
    // The three values are speak, camera and share. Exactly one command is expected, with the same
    // rights the screen now shows.
    EXPECT_EQ(told(), (std::vector<records::CallPermissions>{{false, true, false}})) << c.what;
  }
}

TEST_F(Gateway, AMessageInAnotherConversationNotifiesAndTheUsersOwnDoesNot) {
  record_requests();
  sign_in(2);  // conversations 10 (open) and 11
  run(gateway(ev::MessageCreate{std::make_unique<records::Message>(message(id(11), 1, user(3, "Caio"), "oi"))}));
  ASSERT_EQ(desktop_shown.toasts().size(), 1u) << "a desktop notification";
  // A copy, since the list of toasts may grow and move its entries while later events are handled.
  const notify::ToastRequest toast = desktop_shown.toasts()[0];
  EXPECT_EQ(toast.title, "Caio");
  EXPECT_EQ(toast.body, "oi");
  EXPECT_EQ(toast.target, (notify::ToastTarget{id(11), app.chat_generation})) << "a click opens the conversation";
  EXPECT_TRUE(requests_made().empty()) << "the message is counted unread, not marked read";

  run(gateway(ev::MessageCreate{std::make_unique<records::Message>(message(id(11), 2, chat().own_user))}));
  run(gateway(ev::MessageCreate{std::make_unique<records::Message>(message(id(10), 3, user(2)))}));
  EXPECT_EQ(desktop_shown.toasts().size(), 1u) << "neither the own message nor the open, focused conversation notifies";
  EXPECT_EQ(requests_made(), std::vector<std::string>{"PUT /api/channels/" + id(10).to_string() + "/read"})
      << "only the read mark of the open conversation";
  // The mark stands at 3, the number of the message that arrived in the open conversation.
  EXPECT_EQ(chat().own_read_positions[id(10)], 3u);
}

// A room's second value is its revision and the third its permissions, which here show whose
// record was kept. Revision 5 comes first, a repeated 5 and an older 4 are dropped, and 6 replaces
// it.
TEST_F(Gateway, AVoiceRoomIsReplacedOnlyByANewerRevision) {
  sign_in(1);
  gateway(ev::VoiceStateUpdate{records::VoiceRoom{id(70), 5, 1, {}}});
  gateway(ev::VoiceStateUpdate{records::VoiceRoom{id(70), 5, 2, {}}});
  gateway(ev::VoiceStateUpdate{records::VoiceRoom{id(70), 4, 3, {}}});
  EXPECT_EQ(chat().voice_rooms[id(70)].permissions, 1);
  gateway(ev::VoiceStateUpdate{records::VoiceRoom{id(70), 6, 4, {}}});
  EXPECT_EQ(chat().voice_rooms[id(70)].permissions, 4);

  // A server's loaded rooms follow the same rule, room by room.
  records::VoiceSnapshot snapshot{id(50), 1, {records::VoiceRoom{id(70), 6, 5, {}}, records::VoiceRoom{id(71), 1, 6, {}}}};
  // Room 70 comes with revision 6, equal to the one held, so permissions 4 stay and 5 is dropped;
  // room 71 is unknown and is taken with 6.
  deliver(with_payload(AppMessageKind::voice_loaded, tasks::VoiceLoaded(snapshot)));
  EXPECT_EQ(chat().voice_rooms[id(70)].permissions, 4);
  EXPECT_EQ(chat().voice_rooms[id(71)].permissions, 6);
  // A failed load keeps the rooms and says nothing; an expired session signs out.
  deliver(with_payload(AppMessageKind::voice_loaded, tasks::VoiceLoaded(tl::unexpected(net::ServiceError::network("x")))));
  EXPECT_EQ(chat().voice_rooms.size(), 2u);
  EXPECT_FALSE(chat().notice);
  deliver(with_payload(AppMessageKind::voice_loaded, tasks::VoiceLoaded(tl::unexpected(net::ServiceError::session_expired()))));
  EXPECT_EQ(chat_screen(app), nullptr);
}

TEST_F(Gateway, OnlyACallOfADirectOrGroupConversationRingsAndNeverOverACall) {
  sign_in(1);
  records::Channel direct;
  direct.id = id(40);
  chat().conversations.push_back(direct);
  auto invite = [](std::uint8_t channel, std::string caller) {
    records::CallInvite i;
    i.channel_id = id(channel);
    i.caller.display_name = std::move(caller);
    return ev::CallInvite{i};
  };
  // Channel 60 is not among the conversations, and that alone keeps it from ringing.
  gateway(invite(60, "num servidor"));
  EXPECT_FALSE(chat().ringing_call) << "a server channel does not ring";
  gateway(invite(40, "Ana"));
  ASSERT_TRUE(chat().ringing_call);
  EXPECT_EQ(chat().ringing_call->arrived, clock.at);
  // Moves the test clock, so the arrival time below shows that the newer invitation restarts the
  // ringing time.
  clock.at += 2s;
  gateway(invite(40, "Bia"));
  EXPECT_EQ(chat().ringing_call->invite.caller.display_name, "Bia") << "the newer invitation replaces the older";
  EXPECT_EQ(chat().ringing_call->arrived, clock.at);
  // From here a call is running, in another channel than the invitation's, and the invitation
  // already shown must stay as it is.
  in_call_on(70);
  gateway(invite(40, "Caio"));
  EXPECT_EQ(chat().ringing_call->invite.caller.display_name, "Bia") << "nothing rings during a call";
}

TEST_F(Gateway, ReadReceiptsAreKeptOnlyWhileTheOwnAreOn) {
  record_requests();
  sign_in(1);
  gateway(ev::ReadReceipt{{id(10), id(2), 4}});
  EXPECT_EQ(chat().read_receipts[id(10)][id(2)], 4u) << "stored before the own profile is known";
  // `emplace` gives the user a known profile with receipts turned off; until now there was none,
  // and receipts were accepted.
  chat().own_profile.emplace().read_receipts = false;
  gateway(ev::ReadReceipt{{id(10), id(2), 7}});
  EXPECT_EQ(chat().read_receipts[id(10)][id(2)], 4u);

  // Turning the own on loads them again; the loaded list replaces the old.
  const auto reload = gateway(ev::ReadReceiptsUpdate{chat().own_user.id, true});
  EXPECT_TRUE(chat().own_profile->read_receipts);
  // The setting changes as soon as the event is handled; the request for the list goes out only
  // when the returned work runs.
  run(reload);
  EXPECT_EQ(requests_made(), std::vector<std::string>{"GET /api/users/@me/read-receipts"});
  // The loaded list knows only user 3, so user 2's old mark at 4 must disappear instead of being
  // merged.
  deliver(with_payload(AppMessageKind::receipts_loaded, tasks::ReceiptsLoaded(std::vector<records::ReadReceipt>{{id(10), id(3), 2}})));
  EXPECT_FALSE(chat().read_receipts[id(10)].contains(id(2)));
  EXPECT_EQ(chat().read_receipts[id(10)][id(3)], 2u);
  gateway(ev::ReadReceipt{{id(10), id(2), 7}});
  EXPECT_EQ(chat().read_receipts[id(10)][id(2)], 7u);
}

TEST_F(Gateway, AnEventSharedWithAnotherHolderIsCopiedNotTaken) {
  sign_in(1);
  AppMessage kept = gateway_message(ev::MessageCreate{std::make_unique<records::Message>(message(id(10), 3, user(2), "oi"))});
  // Copying the message shares its boxed event, so two holders exist when the first one is
  // delivered.
  const AppMessage copy = kept;  // a recorder keeps its own copy
  deliver(std::move(kept));
  EXPECT_EQ(chat().messages[id(10)][3].content, "oi");
  const auto* box = copy.boxed_as<GatewayEventBox>();
  ASSERT_TRUE(box && *box);
  // Had the handler moved the message out of the shared box, the copy would now hold no message to
  // read.
  EXPECT_EQ(std::get<ev::MessageCreate>(**box).message->content, "oi");
}

}  // namespace
}  // namespace tegul::app
