// The call glue against a fake call engine (the command channel of a call
// handle, read back by the test) and the fake service: commands that reach
// the running call, joining, leaving and declining, the admission that
// starts the call, the service's call records and the call task's events.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/actions.hpp"
#include "app/call_actions.hpp"
#include "app/audio_settings.hpp"
#include "app/calls.hpp"
#include "app/core.hpp"
#include "app/popout.hpp"
#include "app/share_picker_actions.hpp"
#include "calls/stage.hpp"
#include "tasks/logout.hpp"
#include "app_fixture.hpp"
#include "env.hpp"
#include "fake_service.hpp"
#include "json/json.hpp"
#include "settings/display.hpp"
#include "settings/file.hpp"
#include "settings/settings.hpp"
#include "tasks/calls.hpp"
#include "tk/testing.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using chat::ActionTag;
using tegul::testing::FakeResponse;
using tegul::testing::FakeService;

// Above zero, so that generation - 1 is a valid older attempt (3) and a new attempt can be told
// from it by its number (5).
constexpr std::uint64_t generation = 4;

// The chat screen of user 1 with a direct conversation 10 (with user 2) and
// a server 50 whose voice channel is 61.
class CallActions : public AppTest {
 protected:
  // The base SetUp installs an api of its own, so connect must come after it to point requests at
  // this test's fake service. The chat screen must exist before its channels can be filled in.
  void SetUp() override {
    AppTest::SetUp();
    tk::testing::ensure_application();
    connect(service.base_url());
    sign_in(1);
    records::Channel room;
    room.id = id(61);
    room.guild_id = id(50);
    room.channel_type = records::ChannelType::voice;
    // Listing 61 as a voice channel of a server is what sets it apart from conversation 10:
    // joining it posts to the channel's "call" path, while a conversation's call is placed through
    // "calls".
    chat().server_channels[id(50)] = {room};
    app.call_generation = generation;
  }
  // A running call on the conversation: its engine reads the commands.
  void in_call(const json::Uuid& channel) {
    // Screen state and handle are both replaced, so commands still unread in an earlier handle are
    // gone. The handle takes the constant generation, even when app.call_generation has moved on
    // in the meantime.
    chat().call_ui = chat::CallUi{};
    chat().call_ui->channel = channel;
    app.call = calls::call_handle_new({}, generation);
  }
  // The numbers of the commands the engine received, in order.
  std::vector<std::size_t> engine_got() {
    // Reading empties the channel: each call returns only what was sent since the last one, and a
    // bare call serves to discard commands a test does not care about. Only the kind of command is
    // kept; a test that needs its contents reads the receiver itself.
    std::vector<std::size_t> got;
    if (!app.call) return got;
    while (auto command = app.call->receiver->receiver->try_recv()) got.push_back(command->index());
    return got;
  }
  // Unlike the engine's commands, requests stay in the service's list for the whole test, so
  // callers compare against an earlier count.
  std::vector<std::string> asked() {
    std::vector<std::string> out;
    for (const auto& r : service.requests()) out.push_back(r.method + " " + r.path());
    return out;
  }
  tk::Task<AppMessage> command(std::uint8_t number, std::optional<json::Uuid> channel = std::nullopt,
                               bool pressed = false) {
    return perform_action(app, {ActionTag::call_command, chat::CallCommand{number, channel, pressed}});
  }
  // A record of call 90 on conversation 10, newer than every one before it
  // unless its version is given.
  records::CallSession record(std::string state, std::string own_state, std::optional<std::uint64_t> version = {}) {
    // The id, channel and caller are fixed; tests that need another call change the copy they get.
    // The user is the first participant and Ana the second, an order that tests removing the user
    // rely on. Each call without a version raises the counter, even when the record only goes into
    // a fake answer. A version that is given leaves the counter alone.
    records::CallSession call;
    call.id = id(90);
    call.channel_id = id(10);
    call.caller = user(2, "Ana");
    call.state = std::move(state);
    call.version = version ? *version : ++versions;
    call.participants = {{user(1), std::move(own_state)}, {user(2, "Ana"), "accepted"}};
    return call;
  }

  FakeService service;
  std::uint64_t versions = 0;
};

TEST_F(CallActions, TheViewsCommandsReachTheRunningCall) {
  in_call(id(10));
  namespace c = calls::command;
  struct Case {
    std::uint8_t number;
    bool pressed;
    std::size_t engine;
  };
  // The expected numbers are taken from the variant itself, so reordering its alternatives does
  // not break the table.
  const Case cases[] = {
      {2, false, calls::CallCommand(c::ToggleMute{}).index()},
      {3, true, calls::CallCommand(c::PushToTalk{}).index()},
      {4, false, calls::CallCommand(c::ToggleDeafen{}).index()},
      {5, false, calls::CallCommand(c::ToggleCamera{}).index()},
      {17, true, calls::CallCommand(c::ScreenSound{}).index()},
      {29, true, calls::CallCommand(c::ReportAudioStatus{}).index()},
  };
  for (const Case& k : cases) {
    // No units means the action left no work to run: the command went into the channel during
    // perform_action itself.
    EXPECT_EQ(command(k.number, std::nullopt, k.pressed).units(), 0u);
    EXPECT_EQ(engine_got(), std::vector<std::size_t>{k.engine}) << int(k.number);
  }
  // Sharing: the picker opens first; while sharing, the share stops.
  command(6);
  EXPECT_TRUE(chat().call_ui->share_picker);
  EXPECT_TRUE(engine_got().empty());
  // Set by hand in place of a State event from the call task. It is this flag that turns command 6
  // from opening the picker into stopping the share.
  chat().call_ui->snapshot.sharing = true;
  command(6);
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{calls::CallCommand(c::ToggleShare{}).index()});
  EXPECT_FALSE(chat().notice);
}

TEST_F(CallActions, ABusyCallSaysSoAndNoCallDropsTheCommand) {
  command(2);
  EXPECT_FALSE(chat().notice) << "no call: nothing to tell";
  in_call(id(10));
  // Nothing reads the channel during the loop, so exactly command_capacity commands fill it and
  // the next one finds no room.
  for (std::size_t i = 0; i < calls::command_capacity; ++i) command(2);
  EXPECT_FALSE(chat().notice);
  command(4);
  EXPECT_EQ(chat().notice, "A chamada está ocupada. Tente de novo em instantes.");
  // The refused command was not queued anywhere: the engine sees the ones that fitted and no more.
  EXPECT_EQ(engine_got().size(), calls::command_capacity);
}

TEST_F(CallActions, JoiningAsksTheServiceOnceAndRefusesASecondCall) {
  const std::string room = "/api/channels/" + id(61).to_string() + "/call";
  // run collects the answer's message but does not deliver it, so whatever the service replied,
  // the App stays in the state it took on when asking.
  run(command(0, id(61)));
  EXPECT_EQ(service.requests_to("POST", room).size(), 1u);
  ASSERT_TRUE(chat().call_ui);
  EXPECT_EQ(chat().call_ui->channel, id(61));
  // Each accepted attempt takes a new number, here 4 to 5, by which late answers to earlier
  // attempts are recognised. The refused join below must leave it at 5.
  EXPECT_EQ(app.call_generation, generation + 1);

  // The same channel again changes nothing; another one is refused.
  EXPECT_EQ(command(0, id(61)).units(), 0u);
  EXPECT_FALSE(chat().notice);
  EXPECT_EQ(command(0, id(10)).units(), 0u);
  EXPECT_EQ(chat().notice, "Encerre a chamada atual antes de entrar em outra.");
  EXPECT_EQ(chat().call_ui->channel, id(61));
  EXPECT_EQ(app.call_generation, generation + 1);

  // A conversation's call is placed in the conversation.
  chat().call_ui.reset();
  run(command(0, id(10)));
  EXPECT_EQ(service.requests_to("POST", "/api/channels/" + id(10).to_string() + "/calls").size(), 1u);
}

TEST_F(CallActions, LeavingAndDecliningTellTheServiceWhatTheyKnow) {
  struct Case {
    const char* what;
    std::uint8_t number;
    bool with_record;
    std::string request;
  };
  const std::string call = "/api/calls/" + id(90).to_string();
  const std::vector<Case> cases = {
      {"leave with a record", 1, true, "POST " + call + "/leave"},
      {"leave before the record", 1, false, "DELETE /api/channels/" + id(10).to_string() + "/call"},
  };
  for (const Case& c : cases) {
    // Registered for both cases, though only the one with a record asks this path; without a
    // record there is no call id to name, and the request goes by channel instead.
    service.on("POST", call + "/leave", FakeResponse::json(200, json::write(record("active", "left"))));
    in_call(id(10));
    if (c.with_record) chat().call_ui->call = record("active", "accepted");
    // The counter is not reset between cases, so each compares with its own start: 4 to 5 in the
    // first, 5 to 6 in the second. The handle from in_call still says 4 in the second case, and
    // leaving works all the same.
    const std::uint64_t before = app.call_generation;
    const std::size_t asked_before = asked().size();
    run(command(c.number));
    EXPECT_FALSE(chat().call_ui) << c.what;
    EXPECT_FALSE(app.call) << c.what;
    EXPECT_EQ(app.call_generation, before + 1) << c.what;
    ASSERT_EQ(asked().size(), asked_before + 1) << c.what;
    EXPECT_EQ(asked().back(), c.request) << c.what;
  }
  // Declining takes the banner down and tells the service of the call it knows.
  chat().ringing_call = chat::RingingCall{records::CallInvite{id(10), user(2), false}, clock.at};
  EXPECT_EQ(command(10).units(), 0u) << "no record of the call yet: nothing to tell";
  EXPECT_FALSE(chat().ringing_call);
  // The record both raises the banner again and gives it the id that the decline request needs.
  apply_call_update(app, record("ringing", "invited"));
  ASSERT_TRUE(chat().ringing_call);
  run(command(10));
  EXPECT_FALSE(chat().ringing_call);
  EXPECT_EQ(service.requests_to("POST", call + "/decline").size(), 1u);
}

TEST_F(CallActions, TheAdmissionStartsTheCallWithTheAudioSettingsUnlessItIsStale) {
  // The state between asking to join and being admitted: the screen shows a call, but there is no
  // handle yet.
  chat().call_ui = chat::CallUi{};
  chat().call_ui->channel = id(61);
  records::CallJoin join;
  join.url = "wss://sala.test";
  join.token = "segredo";
  // Attempt 3 answers while attempt 4 is current. Starting a call from it would connect the user
  // to something they had already given up.
  deliver(with_payload(AppMessageKind::call_authorized, tasks::CallAuthorized{join, generation - 1}));
  EXPECT_FALSE(app.call) << "an older attempt's admission";

  deliver(with_payload(AppMessageKind::call_authorized, tasks::CallAuthorized{join, generation}));
  ASSERT_TRUE(app.call);
  EXPECT_EQ(app.call->generation, generation);
  EXPECT_EQ(app.call->start.url, "wss://sala.test");
  const std::vector<std::size_t> first = engine_got();
  ASSERT_FALSE(first.empty());
  // Settings have to be the first command, so that the call does not begin with other devices or
  // volumes than the user's. Further commands may follow them.
  EXPECT_EQ(first.front(), calls::CallCommand(calls::command::ApplySettings{}).index());

  // A refusal ends the attempt with the service's words.
  app.call.reset();
  deliver(with_payload(AppMessageKind::call_authorized,
                       tasks::CallAuthorized{tl::unexpected(net::ServiceError::server("Sala cheia.")), generation}));
  EXPECT_FALSE(chat().call_ui);
  EXPECT_EQ(chat().notice, "Sala cheia.");
  // Ending the attempt also moves the number on, from 4 to 5, so a second answer to the same
  // attempt would count as stale.
  EXPECT_EQ(app.call_generation, generation + 1);
}

TEST_F(CallActions, ServiceRecordsRingEndAndJoinTheShownCall) {
  // An incoming call while looking elsewhere rings once, with a toast; a later
  // record of the same ringing call refreshes the banner without one.
  chat().window_focused = false;
  // The toast is shown by a job inside the returned task; without run the banner would appear but
  // no toast would be recorded.
  run(apply_call_update(app, record("ringing", "invited")));
  ASSERT_EQ(desktop_shown.toasts().size(), 1u);
  EXPECT_EQ(desktop_shown.toasts()[0].title, "Ana está ligando");
  EXPECT_EQ(desktop_shown.toasts()[0].body, "Chamada de voz");
  ASSERT_TRUE(chat().ringing_call);
  EXPECT_EQ(chat().ringing_call->call, id(90));
  EXPECT_FALSE(chat().call_ui);
  // The clock stands still by itself. Moving it is what lets the next check tell a refreshed
  // arrival time from the first one.
  clock.at += 3s;
  run(apply_call_update(app, record("ringing", "invited")));
  EXPECT_EQ(chat().ringing_call->arrived, clock.at);
  // Looking at the window: no toast; with a call shown: no banner.
  chat().ringing_call.reset();
  chat().window_focused = true;
  run(apply_call_update(app, record("ringing", "invited")));
  EXPECT_EQ(desktop_shown.toasts().size(), 1u) << "rung once, while the user looked elsewhere";
  EXPECT_TRUE(service.requests().empty()) << "a ringing record asks nothing of the service";
  EXPECT_TRUE(chat().ringing_call);
  // Each part clears the banner first, so that one left from the part before cannot pass for one
  // the next record raised.
  chat().ringing_call.reset();
  in_call(id(61));
  apply_call_update(app, record("ringing", "invited"));
  EXPECT_FALSE(chat().ringing_call);
  chat().call_ui.reset();

  // Answering from the banner accepts that call rather than placing a new one.
  chat().ringing_call = chat::RingingCall{records::CallInvite{id(10), user(2), false}, clock.at};
  service.on("POST", "/api/calls/" + id(90).to_string() + "/accept",
             FakeResponse::json(200, json::write(record("active", "accepted"))));
  run(command(0, id(10)));
  EXPECT_FALSE(chat().ringing_call);
  EXPECT_EQ(service.requests_to("POST", "/api/calls/" + id(90).to_string() + "/accept").size(), 1u);
  EXPECT_TRUE(service.requests_to("POST", "/api/channels/" + id(10).to_string() + "/calls").empty());
  // The answer's record was not delivered, so the call is still shown as dialing.
  EXPECT_TRUE(chat().call_ui->dialing);
  chat().call_ui.reset();

  // Asked to start anew, a new call is placed despite the invitation, with video.
  chat().ringing_call = chat::RingingCall{records::CallInvite{id(10), user(2), false}, clock.at};
  chat::CallCommand fresh{0, id(10), true};
  // command() has no parameter for this field, so the command is built by hand. With it set, the
  // ringing call is passed over even though its record is known.
  fresh.byte = 1;
  run(perform_action(app, {ActionTag::call_command, fresh}));
  // Still the one request from the answer above: the fresh start accepted nothing.
  EXPECT_EQ(service.requests_to("POST", "/api/calls/" + id(90).to_string() + "/accept").size(), 1u);
  EXPECT_EQ(service.requests_to("POST", "/api/channels/" + id(10).to_string() + "/calls").size(), 1u);
  EXPECT_TRUE(chat().call_ui->camera_requested);
  chat().call_ui.reset();

  // A record without the user changes nothing.
  chat().call_ui.reset();
  records::CallSession strangers = record("ringing", "invited");
  // The first participant is the user, which leaves Ana alone in the record.
  strangers.participants.erase(strangers.participants.begin());
  apply_call_update(app, strangers);
  EXPECT_FALSE(chat().call_ui);

  // The shown call ends with the reason its record gives; another channel's ends nothing.
  const std::pair<const char*, const char*> endings[] = {
      {"missed", "Sem resposta"}, {"busy", "Ocupado"}, {"declined", "Chamada recusada"}, {"ended", "Chamada encerrada"}};
  for (const auto& [state, notice] : endings) {
    in_call(id(10));
    // Both records are of call 90 and take successive versions, so the second is newer than the
    // first and is not dropped as a repeat. The first names channel 11 while the shown call is on
    // 10, which shows that the channel decides whether the screen's call ends.
    records::CallSession elsewhere = record(state, "left");
    elsewhere.channel_id = id(11);
    apply_call_update(app, elsewhere);
    EXPECT_TRUE(chat().call_ui) << state;
    apply_call_update(app, record(state, "left"));
    EXPECT_FALSE(chat().call_ui) << state;
    EXPECT_EQ(chat().notice, notice);
  }
  // Left while the call goes on: the banner offers it again.
  chat().ringing_call.reset();
  in_call(id(10));
  // The call is active but the user's own part in it is over. That closes the shown call like an
  // ending does, yet leaves something to return to, hence the banner.
  apply_call_update(app, record("active", "left"));
  EXPECT_FALSE(chat().call_ui);
  EXPECT_EQ(chat().notice, "Chamada encerrada");
  ASSERT_TRUE(chat().ringing_call);
  EXPECT_EQ(chat().ringing_call->call, id(90));
  chat().ringing_call.reset();

  // The user's own call turns active: the room is joined once, however many updates follow.
  chat().call_ui = chat::CallUi{};
  chat().call_ui->channel = id(10);
  app.call.reset();
  // Both records are newer than the one before, so neither is dropped for its version. The single
  // request shows that the join itself is remembered, not merely that the second record was
  // ignored.
  run(apply_call_update(app, record("active", "accepted")));
  run(apply_call_update(app, record("active", "accepted")));
  EXPECT_EQ(service.requests_to("POST", "/api/channels/" + id(10).to_string() + "/call").size(), 1u);
  // An older record of the shown call changes nothing.
  apply_call_update(app, record("ended", "left", 1));
  EXPECT_TRUE(chat().call_ui);
}

// Answering and declining name the banner's own call, never one of the same
// conversation that ended before it rang.
TEST_F(CallActions, TheBannerAnswersItsOwnCallNeverOneThatEnded) {
  const auto to = [](std::uint8_t call, const char* action) {
    return "/api/calls/" + id(call).to_string() + "/" + action;
  };
  // Leaves call 90 in the kept records as an ended call of conversation 10: the wrong candidate
  // for every lookup that follows.
  apply_call_update(app, record("ringing", "invited"));
  apply_call_update(app, record("missed", "missed"));
  ASSERT_FALSE(chat().ringing_call);

  // A new call of the same conversation rings before its record came.
  gateway(records::event::CallInvite{records::CallInvite{id(10), user(2, "Ana"), false}});
  ASSERT_TRUE(chat().ringing_call);
  EXPECT_EQ(command(10).units(), 0u) << "its record is not known yet: nothing to tell";
  EXPECT_TRUE(service.requests_to("POST", to(90, "decline")).empty()) << "the ended call is not declined";

  // Its record came; a stale one of the conversation whose end never came
  // is not the banner's.
  records::CallSession stale = record("ringing", "invited");
  stale.id = id(92);
  // Expires later than the fresh call below (2,000,000,000 against 1,900,000,000 seconds), so
  // choosing the ringing record that expires last would pick the wrong call.
  stale.expires_at.seconds = 2'000'000'000;
  // Written straight into the kept records, past apply_call_update, so that it neither rings nor
  // becomes the banner's call.
  chat().calls[stale.id] = stale;
  records::CallSession fresh = record("ringing", "invited");
  fresh.id = id(91);
  fresh.expires_at.seconds = 1'900'000'000;
  apply_call_update(app, fresh);
  ASSERT_TRUE(chat().ringing_call);
  service.on("POST", to(91, "accept"), FakeResponse::json(200, json::write(fresh)));
  run(command(0, id(10)));
  EXPECT_EQ(service.requests_to("POST", to(91, "accept")).size(), 1u);
  EXPECT_TRUE(service.requests_to("POST", to(90, "accept")).empty());
  EXPECT_TRUE(service.requests_to("POST", to(92, "accept")).empty());
  // Answering showed a call, and while one is shown a ringing record raises no banner.
  chat().call_ui.reset();

  // The record is otherwise the one applied before; with the same version it would be dropped and
  // the banner would not return.
  fresh.version = ++versions;
  apply_call_update(app, fresh);
  ASSERT_TRUE(chat().ringing_call);
  run(command(10));
  EXPECT_EQ(service.requests_to("POST", to(91, "decline")).size(), 1u);
  EXPECT_TRUE(service.requests_to("POST", to(92, "decline")).empty());
}

TEST_F(CallActions, CallRecordsAreKeptByVersionAndMissedCallsReachTheInbox) {
  // A poll's ringing record that arrives after the gateway said the call was
  // missed rings no more, and the missed call is listed once.
  apply_call_update(app, record("ringing", "invited", 1));
  ASSERT_TRUE(chat().ringing_call);
  apply_call_update(app, record("missed", "missed", 2));
  EXPECT_FALSE(chat().ringing_call);
  apply_call_update(app, record("ringing", "invited", 1));
  EXPECT_FALSE(chat().ringing_call) << "an older record";
  apply_call_update(app, record("missed", "missed", 2));
  ASSERT_EQ(chat().activity_entries.size(), 1u);
  EXPECT_EQ(chat().activity_entries[0].kind.tag, chat::ActivityKindTag::call);
  EXPECT_EQ(chat().activity_entries[0].kind.other, id(90));
  EXPECT_EQ(chat().activity_entries[0].user.id, id(2));
  EXPECT_EQ(chat().calls.at(id(90)).version, 2u);

  // The user's own unanswered call is no missed call.
  records::CallSession own = record("missed", "accepted", 1);
  own.id = id(91);
  own.caller = chat().own_user;
  apply_call_update(app, own);
  EXPECT_EQ(chat().activity_entries.size(), 1u);

  // The same record again only completes the shown call that has none yet.
  in_call(id(10));
  app.call.reset();
  // Placed directly at version 7, so that the record applied next is an exact repeat and not news.
  // record() gives id 90, which is why the id is set separately.
  chat().calls[id(92)] = record("active", "accepted", 7);
  chat().calls[id(92)].id = id(92);
  records::CallSession again = record("active", "accepted", 7);
  again.id = id(92);
  // A repeat is normally dropped. Here the shown call has no record yet, as when the record
  // arrived before the screen's call, so it is taken to fill that gap.
  apply_call_update(app, again);
  ASSERT_TRUE(chat().call_ui && chat().call_ui->call);
  EXPECT_EQ(chat().call_ui->call->id, id(92));
  chat().call_ui.reset();
  chat().ringing_call.reset();
  records::CallSession ringing = record("ringing", "invited", 7);
  ringing.id = id(92);
  apply_call_update(app, ringing);
  EXPECT_FALSE(chat().ringing_call) << "no call shown: the same version is dropped";

  // Past 127 records, the ended ones make room; live ones stay.
  chat().calls.clear();
  // Even ids are active and odd ones ended, 64 of each. The new record finds 128 kept, so the 64
  // ended ones go and 64 + 1 = 65 remain: 1000 stays, 1001 goes.
  for (int i = 0; i < 128; ++i) {
    records::CallSession old = record(i % 2 ? "ended" : "active", "left", 1);
    old.id = id(1000 + i);
    chat().calls[old.id] = old;
  }
  records::CallSession next = record("ringing", "invited");
  next.id = id(2000);
  apply_call_update(app, next);
  EXPECT_EQ(chat().calls.size(), 65u);
  EXPECT_TRUE(chat().calls.contains(id(1000)));
  EXPECT_FALSE(chat().calls.contains(id(1001)));
  EXPECT_TRUE(chat().calls.contains(id(2000)));
}

TEST_F(CallActions, TheCallTasksEventsReachTheScreenAndTheService) {
  in_call(id(10));
  const std::string state = "/api/channels/" + id(10).to_string() + "/call/state";
  // The snapshot is reused and changed step by step, so each event differs from the one before
  // only in the field the step is about.
  calls::CallSnapshot connected;
  connected.connected = true;
  // The state request is part of the returned task, so each event has to be run for the service to
  // see it.
  run(on_call_runtime_event(app, generation, calls::event::State{connected}));
  EXPECT_TRUE(chat().call_ui->live);
  run(on_call_runtime_event(app, generation, calls::event::State{connected}));
  EXPECT_EQ(service.requests_to("PUT", state).size(), 1u) << "once on connecting";
  connected.deafened = true;
  run(on_call_runtime_event(app, generation, calls::event::State{connected}));
  EXPECT_EQ(service.requests_to("PUT", state).size(), 2u) << "and on every change of deafened";

  on_call_runtime_event(app, generation, calls::event::Notice{"Câmera indisponível."});
  EXPECT_EQ(chat().notice, "Câmera indisponível.");

  // The call task's end leaves the call on both sides.
  chat().call_ui->call = record("active", "accepted");
  run(on_call_runtime_event(app, generation, calls::event::Ended{}));
  EXPECT_FALSE(chat().call_ui);
  EXPECT_EQ(service.requests_to("POST", "/api/calls/" + id(90).to_string() + "/leave").size(), 1u);
}

TEST_F(CallActions, ChangedVoiceSettingsReachTheRunningCallAtOnce) {
  in_call(id(10));
  settings::Settings same = app.settings;
  // The returned task is not run here. Handing settings to the call happens during perform_action,
  // so a running call need not wait for the save.
  perform_action(app, {ActionTag::save_settings, chat::SettingsBox{std::make_shared<settings::Settings>(same)}});
  EXPECT_TRUE(engine_got().empty()) << "nothing changed for the call";
  settings::Settings louder = app.settings;
  louder.audio.output_volume = 150;
  perform_action(app, {ActionTag::save_settings, chat::SettingsBox{std::make_shared<settings::Settings>(louder)}});
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{calls::CallCommand(calls::command::ApplySettings{}).index()});
}

TEST_F(CallActions, AudioSettingEditsReachTheCallAndOnlyLastingOnesAreSaved) {
  in_call(id(10));
  namespace c = calls::command;
  const std::size_t apply = calls::CallCommand(c::ApplySettings{}).index();
  EXPECT_GT(apply_audio_settings_change(app, {0, std::nullopt}).units(), 0u) << "the devices are listed";
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{calls::CallCommand(c::ReportAudioStatus{}).index()});
  EXPECT_GT(apply_audio_settings_change(app, {2, "Fone"}).units(), 0u) << "a chosen device is saved";
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{apply});
  EXPECT_EQ(apply_audio_settings_change(app, {4, std::nullopt}).units(), 0u) << "kind 4 is not kept";
  // Clears whatever kind 4 sent, so that the count below covers kind 13 alone.
  engine_got();
  // Kind 13 works as a switch on the status last reported: with the microphone test running, it
  // asks for both tests off.
  chat().audio_status = calls::AudioStatus{.mic_test = true};
  EXPECT_EQ(apply_audio_settings_change(app, {13, std::nullopt}).units(), 0u);
  // engine_got keeps only the kind of each command, and here the contents of the test command
  // matter, so the receiver is read directly.
  std::vector<calls::CallCommand> got;
  while (auto command = app.call->receiver->receiver->try_recv()) got.push_back(std::move(*command));
  ASSERT_EQ(got.size(), 2u);
  const auto* test = std::get_if<c::RunAudioTest>(&got[1]);
  ASSERT_TRUE(test);
  EXPECT_EQ(test->test, (calls::AudioTest{false, false})) << "a running microphone test stops";
}

TEST_F(CallActions, PeoplesVolumesAreKeptBoundedAndHandedToTheCall) {
  in_call(id(10));
  const auto volume = [&](std::string who, std::uint8_t kind, std::uint16_t percent) {
    return perform_action(app, {ActionTag::call_command, chat::CallCommand{13, std::nullopt, false, who, kind, percent}});
  };
  const auto mute = [&](std::string who) {
    return perform_action(app, {ActionTag::call_command, chat::CallCommand{14, std::nullopt, false, who, 0, 0}});
  };
  // Settings are saved to and loaded from this directory instead of the user's own. It is declared
  // before the variable, so the environment is restored before the directory is removed.
  tegul::testing::TempDir config;
  tegul::testing::ScopedEnv env{{"TEGUL_CONFIG_DIR", config.path().string()}};
  settings::Volumes& volumes = chat().prefs.audio.volumes;
  const settings::VolumeKey ana{"ana", settings::VolumeKind::voice};
  // Run to its end, so that a save hidden in the task would show up as a file in the check that
  // follows.
  run(volume("ana", 0, 250));
  EXPECT_FALSE(std::filesystem::exists(config.path() / "settings.json")) << "a volume is saved when the slider is let go";
  EXPECT_EQ(volumes.at(ana), (settings::Level{200, false})) << "at most 200 %";
  // 100 % and not muted is what a person without an entry has, so keeping one would only use up
  // room in the bounded list.
  volume("ana", 0, 100);
  EXPECT_FALSE(volumes.contains(ana)) << "an unchanged person leaves the list";
  run(mute("ana"));
  // Read back from disk rather than from memory. The level is the usual 100 %, but being muted is
  // enough to need an entry.
  EXPECT_EQ(settings::settings_load().audio.volumes.at(ana), (settings::Level{100, true})) << "muting is saved at once";
  EXPECT_EQ(volumes.at(ana), (settings::Level{100, true}));
  // One command each for 250, 100 and the mute, saved or not.
  EXPECT_EQ(engine_got().size(), 3u) << "the call hears of every change";

  // The 513th person pushes out the smallest key.
  volumes.clear();
  // Fills the list to its limit with p1000 to p1511. All numbers have four digits, so text order
  // matches number order and p1000 is the smallest key; "z" sorts after them all and cannot push
  // itself out.
  for (int i = 0; i < 512; ++i) volumes[{"p" + std::to_string(1000 + i), settings::VolumeKind::voice}] = {50, false};
  volume("z", 1, 80);
  EXPECT_EQ(volumes.size(), 512u);
  EXPECT_FALSE(volumes.contains({"p1000", settings::VolumeKind::voice}));
  EXPECT_TRUE(volumes.contains({"z", settings::VolumeKind::stream}));
}

TEST_F(CallActions, AnAnswerForAnAbandonedCallLeavesWhatTheServiceMade) {
  const std::string leave = "/api/calls/" + id(90).to_string() + "/leave";
  // The answer belongs to attempt 3 while 4 is current. The service has made call 90 all the same,
  // and unless it is told, the other person would go on being rung by someone who gave up.
  run(on_call_signaled(app, tasks::CallSignaled{record("ringing", "accepted"), generation - 1}));
  EXPECT_EQ(service.requests_to("POST", leave).size(), 1u);
  EXPECT_FALSE(chat().call_ui);
}


TEST(Popout, TheWindowOpensAtAHeightThatFitsTheStream) {
  // The height is 544 divided by the aspect, plus 48, held between 200 and 900. For 1:4 that is
  // 2176 + 48 = 2224, cut to 900. For 10:1 the 156.8 is 544 / 5 + 48, which counts the stream as
  // 5:1, and is then raised to 200. Shapes that are unknown or too narrow fall back to 16:9.
  struct Case {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> frame;
    float height;
  };
  const Case cases[] = {
      {std::pair{1920u, 1080u}, 354.0f},  // 544 / (16/9) + 48
      {std::nullopt, 354.0f},
      {std::pair{3u, 1080u}, 354.0f},     // too small to tell: 16:9
      {std::pair{270u, 1080u}, 900.0f},   // 1:4 reaches the cap
      {std::pair{108u, 1080u}, 354.0f},   // 1:10 is not above 0.2
      {std::pair{1080u, 108u}, 200.0f},   // 10:1, 156.8, raised
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(popout_open_height(popout_aspect(c.frame)), c.height)
        << (c.frame ? c.frame->first : 0) << "x" << (c.frame ? c.frame->second : 0);
  }
}

// The window and size a task resizes to before any output, if it does.
std::optional<std::pair<tk::WindowId, tk::Size>> resized_to(const tk::Task<AppMessage>& task) {
  for (const tk::Action* a : task.actions()) {
    const auto* w = std::get_if<std::shared_ptr<const tk::window::Command>>(a);
    // The task is only looked at, not run, and the first resize found is the one returned.
    if (w && (*w)->op == tk::window::Command::Op::Resize) return std::pair{(*w)->id, (*w)->size};
  }
  return std::nullopt;
}

// A call with the user and Ana, who shares her screen; frames of 1920 x 1080.
class CallStage : public CallActions {
 protected:
  void SetUp() override {
    CallActions::SetUp();
    in_call(id(10));
    calls::CallSnapshot snapshot;
    snapshot.connected = true;
    // Each track is a key and whether it is a screen: c1 is the user's camera, s2 Ana's screen and
    // c2 her camera. Only s2 gets a frame below, so her camera is a stream whose size is unknown.
    snapshot.participants = {{.identity = id(1).to_string(), .tracks = {{"c1", false}}},
                             {.identity = ana(), .tracks = {{"s2", true}, {"c2", false}}}};
    snapshot.frames.push_back({.image = tk::Image::from_rgba(1920, 1080, std::vector<std::uint8_t>(1920 * 1080 * 4)),
                               .key = "s2", .identity = ana(), .is_screen = true});
    run(on_call_runtime_event(app, generation, calls::event::State{snapshot}));
    // Drops what connecting sent, so that each test starts from an empty channel.
    engine_got();
  }
  static std::string ana() { return id(2).to_string(); }
  tk::Task<AppMessage> call(chat::CallCommand command) {
    return perform_action(app, {ActionTag::call_command, std::move(command)});
  }
  // Kind 1 is the person's screen and kind 0 their camera, as in the stream keys the tests compare
  // with.
  chat::CallCommand pop(std::string who, std::uint8_t kind) { return {18, std::nullopt, false, std::move(who), kind}; }
};

TEST_F(CallStage, PoppingOutOpensOneWindowAndGoingBackFocusesTheStage) {
  call(pop(id(1).to_string(), 0));
  EXPECT_FALSE(app.popout_window) << "one's own stream is not popped out";
  EXPECT_EQ(window_ops(call(pop(ana(), 1))), std::vector{tk::window::Command::Op::Open});
  ASSERT_TRUE(app.popout_window);
  EXPECT_FLOAT_EQ(app.popout_window->height, 354.0f);
  EXPECT_TRUE(app.popout_window->always_on_top);
  // The Open command does not tell the App when the window is there; this event does, and later
  // events for window 7 are taken as the pop-out's own.
  run(apply_popout_event(app, {PopoutEvent::Kind::opened, tk::WindowId{7}}));
  ASSERT_TRUE(app.popout_window->opened);

  call(pop(ana(), 0));
  ASSERT_TRUE(app.popout_window);
  EXPECT_EQ(app.popout_window->window, tk::WindowId{7}) << "a second stream reuses the window";
  EXPECT_EQ(app.popout_window->stream, (calls::StreamKey{ana(), 0}));

  // Resizes settle once, for the last of them only.
  run(apply_popout_event(app, {PopoutEvent::Kind::resized, tk::WindowId{8}, 300, 150}));
  EXPECT_EQ(app.popout_window->resize_generation, 0u) << "another window's resize";
  // Each resize raises the number and starts a wait of its own, so a drag leaves many waits
  // behind. Only the one with the latest number may act: 1 is stale once 2 exists.
  run(apply_popout_event(app, {PopoutEvent::Kind::resized, tk::WindowId{7}, 300, 150}));
  run(apply_popout_event(app, {PopoutEvent::Kind::resized, tk::WindowId{7}, 300, 150}));
  const auto settled = [&](std::uint64_t generation) {
    return resized_to(apply_popout_event(app, {PopoutEvent::Kind::settled, {}, 0, 0, generation}));
  };
  EXPECT_EQ(settled(1), std::nullopt) << "a later resize came";
  EXPECT_EQ(app.popout_window->resize_generation, 2u);
  EXPECT_EQ(settled(2), std::nullopt) << "a camera without a tile";
  // Back to the screen stream, whose 1920 x 1080 frame gives a shape to fit the window to.
  call(pop(ana(), 1));
  // The width is raised from 300 to 320, and the height follows from it: (320 - 16) x 9 / 16 + 48
  // = 171 + 48 = 219.
  EXPECT_EQ(settled(2), (std::pair{tk::WindowId{7}, tk::Size{320, 219}})) << "300 x 150 becomes 320 x 219";
  // The resize asked for above comes back as an event of its own. It must settle without asking
  // for another, or the window would keep resizing itself.
  run(apply_popout_event(app, {PopoutEvent::Kind::resized, tk::WindowId{7}, 320, 219}));
  EXPECT_EQ(settled(3), std::nullopt) << "already fits";

  call({19});
  EXPECT_FALSE(app.popout_window);
  EXPECT_EQ(chat().call_ui->stage.focus, (std::vector<calls::StreamKey>{{ana(), 1}}));
  EXPECT_TRUE(chat().call_ui->stage_open);
}

TEST_F(CallStage, TheSharePickerDropsListingsOfAnEarlierOpening) {
  // A wish for the camera left from before; opening the picker drops it, because the user has now
  // chosen to share something else.
  chat().call_ui->camera_requested = true;
  call({6});
  ASSERT_TRUE(chat().call_ui->share_picker);
  EXPECT_FALSE(chat().call_ui->camera_requested);
  EXPECT_TRUE(engine_got().empty()) << "not sharing: the picker opens instead";
  // Listing sources takes time, so each opening has a number and a listing carries the number it
  // was asked under. Closing and opening again makes the first listing stale, even though a picker
  // is open when it arrives.
  const std::uint64_t opened = app.picker_generation;
  call({7});
  call({6});
  EXPECT_EQ(app.picker_generation, opened + 1);
  const auto listing = [&](std::uint64_t request, std::string title) {
    std::vector<tasks::CaptureSource> sources{{"5", 0, false, std::move(title)}};
    return with_payload(AppMessageKind::picker, tasks::SourcesListed{sources, request});
  };
  deliver(listing(opened, "Antiga"));
  EXPECT_TRUE(chat().call_ui->share_picker->sources.empty()) << "a listing of the earlier opening";
  deliver(listing(opened + 1, "Tela 1"));
  ASSERT_EQ(chat().call_ui->share_picker->sources.size(), 1u);
  EXPECT_EQ(chat().call_ui->share_picker->sources[0].title, "Tela 1");

  // Choosing shares the source and closes the picker.
  chat::CallCommand choose{16};
  choose.picker = calls::picker::Pick{chat().call_ui->share_picker->sources[0]};
  call(choose);
  choose.picker = calls::picker::Confirm{};
  call(choose);
  EXPECT_FALSE(chat().call_ui->share_picker);
  EXPECT_EQ(chat().call_ui->shared_source_title, "Tela 1");
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{calls::CallCommand(calls::command::StartShare{}).index()});

  // While sharing, the same command stops the share and the camera wish.
  chat().call_ui->snapshot.sharing = true;
  chat().call_ui->camera_requested = true;
  call({6});
  EXPECT_FALSE(chat().call_ui->share_picker);
  EXPECT_FALSE(chat().call_ui->camera_requested);
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{calls::CallCommand(calls::command::ToggleShare{}).index()});
}

TEST_F(CallStage, TheCameraChooserOffersCamerasOnlyAndSharesTheChosenOne) {
  // The same event brings screens and cameras, so what the sources are has to decide whether the
  // chooser opens.
  const std::vector<calls::SourceEntry> screens{{"Tela 1", calls::CaptureTarget::screen_of(1)}};
  run(on_call_runtime_event(app, generation, calls::event::Sources{screens}));
  EXPECT_FALSE(chat().call_ui->camera_choices) << "screens are chosen in the share picker";
  const std::vector<calls::SourceEntry> cameras{{"Frontal", calls::CaptureTarget::camera_text("/dev/video0")},
                                                {"USB", calls::CaptureTarget::camera_text("/dev/video2")}};
  run(on_call_runtime_event(app, generation, calls::event::Sources{cameras}));
  ASSERT_TRUE(chat().call_ui->camera_choices);
  chat::CallCommand choose{9};
  // Two cameras were offered, so the valid positions are 0 and 1. A position past the end is
  // dropped and the chooser stays open, as the valid choice after it shows.
  choose.value = 5;
  call(choose);
  EXPECT_TRUE(engine_got().empty()) << "no such camera";
  choose.value = 1;
  call(choose);
  EXPECT_FALSE(chat().call_ui->camera_choices);
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{calls::CallCommand(calls::command::StartShare{}).index()});
}

TEST_F(CallStage, WatchedStreamsAreSentOnChangeAndKeptForARetry) {
  const std::size_t focus = calls::CallCommand(calls::command::SetFocus{}).index();
  chat().open_conversation = id(10);
  // app_update is used instead of deliver because the streams are compared and sent after a
  // message is handled, not by its handler. The idle check merely serves as a message that changes
  // none of this itself.
  app_update(app, plain(AppMessageKind::idle_check));
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{focus});
  ASSERT_TRUE(app.watched_streams_sent);
  // Ana's screen is the one stream asked for, although her camera track is in the snapshot too.
  EXPECT_EQ(app.watched_streams_sent->keys, (std::vector<calls::StreamKey>{{ana(), 1}}));
  app_update(app, plain(AppMessageKind::idle_check));
  EXPECT_TRUE(engine_got().empty()) << "nothing changed";

  // A full command channel: the change is tried again after the next update.
  app.window_shown = false;
  for (std::size_t i = 0; i < calls::command_capacity; ++i)
    (void)calls::call_command_send(*app.call, calls::command::ToggleMute{});
  app_update(app, plain(AppMessageKind::idle_check));
  // What was sent is recorded only once it went through. Recording it before would make the next
  // update see no difference, and the call would go on receiving video for a hidden window.
  EXPECT_TRUE(app.watched_streams_sent->watching);
  engine_got();
  app_update(app, plain(AppMessageKind::idle_check));
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{focus});
  EXPECT_FALSE(app.watched_streams_sent->watching);
  EXPECT_TRUE(app.watched_streams_sent->keys.empty());

  // The faces strip above the conversation shows no video: none is asked for.
  app.window_shown = true;
  app_update(app, plain(AppMessageKind::idle_check));
  ASSERT_TRUE(app.watched_streams_sent->watching);
  chat().home_selected = true;
  chat().sidebar_tab = 0;
  chat().prefs.call_layout = settings::CallLayout::faces;
  app_update(app, plain(AppMessageKind::idle_check));
  EXPECT_FALSE(app.watched_streams_sent->watching);
  EXPECT_TRUE(app.watched_streams_sent->keys.empty());
  chat().call_ui->stage_open = true;
  app_update(app, plain(AppMessageKind::idle_check));
  EXPECT_TRUE(app.watched_streams_sent->watching) << "the stage shows the video";
}

// With the light graphics the call fits each track's frames to the box its
// tile shows them in, as the tiles tell it, so drawing them scales nothing.
TEST_F(CallStage, TheLightGraphicsHaveTheCallFitFramesToTheBoxesOfTheirTiles) {
  // This setting is shared by the whole process, so its value is kept and put back at the end for
  // the tests that follow.
  auto& rich = settings::display_settings().rich_graphics;
  const bool was_rich = rich.load();
  rich.store(false);
  const auto feed = calls::frame_feed(chat().call_ui->frames, "s2");
  ASSERT_TRUE(feed) << "the snapshot's frames feed their tiles";
  EXPECT_EQ(feed->image().id(), chat().call_ui->snapshot.frames[0].image.id());
  // Sizes are sent after an update, so one is made first. Other commands read along the way are
  // thrown away. A list holding one empty map means the call was told that no box is left; an
  // empty list means it was told nothing.
  const auto told = [&] {
    std::vector<std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>> out;
    app_update(app, plain(AppMessageKind::idle_check));
    while (auto command = app.call->receiver->receiver->try_recv())
      if (auto* sizes = std::get_if<calls::command::ShowSizes>(&*command)) out.push_back(sizes->sizes);
    return out;
  };
  // The command's general fields are put to their use here: participant carries the track's key,
  // value the width and height the height.
  const auto box = [&](std::string track, std::uint16_t w, std::uint16_t h) {
    chat::CallCommand c{33};
    c.participant = std::move(track);
    c.value = w;
    c.height = h;
    call(c);
  };
  // Two boxes are reported before one update, and a single command answers for both: sizes go out
  // as one whole map, not box by box.
  box("s2", 300, 168);
  box("nenhuma", 80, 80);
  using Boxes = std::map<std::string, std::pair<std::uint32_t, std::uint32_t>>;
  const std::vector<Boxes> just_s2{Boxes{{"s2", {300, 168}}}};
  EXPECT_EQ(told(), just_s2) << "a track the call has not shown has no box";
  EXPECT_TRUE(told().empty()) << "nothing changed";
  call(pop(ana(), 1));
  EXPECT_EQ(told(), std::vector<Boxes>{Boxes{}}) << "the pop-out window draws its stream at its own size";
  call({19});
  // The tile did not report its box again. The App kept 300 x 168 while the stream was popped out
  // and sends it once the tile is drawing it again.
  EXPECT_EQ(told(), just_s2);
  box("s2", 0, 0);
  EXPECT_EQ(told(), std::vector<Boxes>{Boxes{}}) << "a picture at its actual size keeps its own";
  rich.store(true);
  box("s2", 300, 168);
  EXPECT_TRUE(told().empty()) << "the rich graphics scale as they draw";
  rich.store(was_rich);
}

TEST_F(CallStage, TheConnectedClockRunsThroughReconnectsAndTheStageFollowsSnapshots) {
  ASSERT_TRUE(chat().call_ui->connected_since);
  // A copy of the time, since the snapshots that follow may change the original.
  const auto since = *chat().call_ui->connected_since;
  calls::CallSnapshot snapshot = chat().call_ui->snapshot;
  // Not connected but reconnecting: a short break that must not start the clock again from zero.
  // Only once both flags are off, further down, is the time cleared.
  snapshot.connected = false;
  snapshot.reconnecting = true;
  run(on_call_runtime_event(app, generation, calls::event::State{snapshot}));
  EXPECT_EQ(chat().call_ui->connected_since, since);
  snapshot.reconnecting = false;
  chat().call_ui->menu_participant = ana();
  // Ana is the last participant, so this takes away the person whose menu is open.
  snapshot.participants.pop_back();
  run(on_call_runtime_event(app, generation, calls::event::State{snapshot}));
  EXPECT_FALSE(chat().call_ui->connected_since);
  EXPECT_FALSE(chat().call_ui->menu_participant) << "the menu of someone who left closes";
  EXPECT_TRUE(chat().call_ui->stage.seen.empty() || chat().call_ui->stage.seen.size() == 1u);

  chat::CallCommand add{11};
  // Adding a stream to the stage also opens it, so the user sees the result without a second
  // command.
  add.stage = calls::StageCommand{calls::StageCommand::Kind::add, {id(1).to_string(), 0}};
  call(add);
  EXPECT_TRUE(chat().call_ui->stage_open);
  EXPECT_EQ(chat().call_ui->stage.focus, (std::vector<calls::StreamKey>{{id(1).to_string(), 0}}));
}

TEST_F(CallStage, ANewChannelListEndsTheCallOnlyWhenTheChannelWentAway) {
  // Moves the shown call into the server's voice channel, so that server 50's list has a say in
  // it.
  chat().call_ui->channel = id(61);
  std::vector<records::Channel> channels = chat().server_channels[id(50)];
  // Changes a copy of the list, as a new list from the service would arrive; the call has to pick
  // up the new rights while it goes on.
  channels[0].voice_permissions = 1 | 2 | 4;  // no camera, no share
  recheck_call_channel(app, id(50), channels);
  ASSERT_TRUE(chat().call_ui);
  EXPECT_TRUE(chat().call_ui->can_speak);
  EXPECT_FALSE(chat().call_ui->can_camera);
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{calls::CallCommand(calls::command::SetPermissions{}).index()});

  // This list is empty too and lacks channel 61, just like the last one. Only the server it
  // belongs to tells the two apart, and without that check any other server's list would end the
  // call.
  recheck_call_channel(app, id(51), {});
  EXPECT_TRUE(chat().call_ui) << "another server's list never had the call";
  recheck_call_channel(app, id(50), {});
  EXPECT_FALSE(chat().call_ui);
}

}  // namespace
}  // namespace tegul::app
