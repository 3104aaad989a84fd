// The call glue against a fake call engine (the command channel of a call
// handle, read back by the test) and the fake service: commands that reach
// the running call, joining, leaving and declining, the admission that
// starts the call, the service's call records and the call task's events.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/actions.hpp"
#include "app/call_actions.hpp"
#include "app/calls.hpp"
#include "app_fixture.hpp"
#include "fake_service.hpp"
#include "json/json.hpp"
#include "settings/settings.hpp"
#include "tasks/calls.hpp"
#include "tk/testing.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using chat::ActionTag;
using tegul::testing::FakeResponse;
using tegul::testing::FakeService;

constexpr std::uint64_t generation = 4;

// The chat screen of user 1 with a direct conversation 10 (with user 2) and
// a server 50 whose voice channel is 61.
class CallActions : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    tk::testing::ensure_application();
    connect(service.base_url());
    sign_in(1);
    records::Channel room;
    room.id = id(61);
    room.guild_id = id(50);
    room.channel_type = records::ChannelType::voice;
    chat().server_channels[id(50)] = {room};
    app.call_generation = generation;
  }
  // A running call on the conversation: its engine reads the commands.
  void in_call(const json::Uuid& channel) {
    chat().call_ui = chat::CallUi{};
    chat().call_ui->channel = channel;
    app.call = calls::call_handle_new({}, generation);
  }
  // The numbers of the commands the engine received, in order.
  std::vector<std::size_t> engine_got() {
    std::vector<std::size_t> got;
    if (!app.call) return got;
    while (auto command = app.call->receiver->receiver->try_recv()) got.push_back(command->index());
    return got;
  }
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
  const Case cases[] = {
      {2, false, calls::CallCommand(c::ToggleMute{}).index()},
      {3, true, calls::CallCommand(c::PushToTalk{}).index()},
      {4, false, calls::CallCommand(c::ToggleDeafen{}).index()},
      {5, false, calls::CallCommand(c::ToggleCamera{}).index()},
      {17, true, calls::CallCommand(c::ScreenSound{}).index()},
      {29, true, calls::CallCommand(c::ReportAudioStatus{}).index()},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(command(k.number, std::nullopt, k.pressed).units(), 0u);
    EXPECT_EQ(engine_got(), std::vector<std::size_t>{k.engine}) << int(k.number);
  }
  // Sharing: the picker opens first; while sharing, the share stops.
  command(6);
  EXPECT_TRUE(chat().call_ui->share_picker);
  EXPECT_TRUE(engine_got().empty());
  chat().call_ui->snapshot.sharing = true;
  command(6);
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{calls::CallCommand(c::ToggleShare{}).index()});
  EXPECT_FALSE(chat().notice);
}

TEST_F(CallActions, ABusyCallSaysSoAndNoCallDropsTheCommand) {
  command(2);
  EXPECT_FALSE(chat().notice) << "no call: nothing to tell";
  in_call(id(10));
  for (std::size_t i = 0; i < calls::command_capacity; ++i) command(2);
  EXPECT_FALSE(chat().notice);
  command(4);
  EXPECT_EQ(chat().notice, "A chamada está ocupada. Tente de novo em instantes.");
  EXPECT_EQ(engine_got().size(), calls::command_capacity);
}

TEST_F(CallActions, JoiningAsksTheServiceOnceAndRefusesASecondCall) {
  const std::string room = "/api/channels/" + id(61).to_string() + "/call";
  run(command(0, id(61)));
  EXPECT_EQ(service.requests_to("POST", room).size(), 1u);
  ASSERT_TRUE(chat().call_ui);
  EXPECT_EQ(chat().call_ui->channel, id(61));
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
    service.on("POST", call + "/leave", FakeResponse::json(200, json::write(record("active", "left"))));
    in_call(id(10));
    if (c.with_record) chat().call_ui->call = record("active", "accepted");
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
  chat().ringing_call = chat::RingingCall{records::CallInvite{id(10), user(2), false}, clock.at};
  app.ringing_record = std::pair{id(10), id(90)};
  run(command(10));
  EXPECT_FALSE(chat().ringing_call);
  EXPECT_EQ(service.requests_to("POST", call + "/decline").size(), 1u);
}

TEST_F(CallActions, TheAdmissionStartsTheCallWithTheAudioSettingsUnlessItIsStale) {
  chat().call_ui = chat::CallUi{};
  chat().call_ui->channel = id(61);
  records::CallJoin join;
  join.url = "wss://sala.test";
  join.token = "segredo";
  deliver(with_payload(AppMessageKind::call_authorized, tasks::CallAuthorized{join, generation - 1}));
  EXPECT_FALSE(app.call) << "an older attempt's admission";

  deliver(with_payload(AppMessageKind::call_authorized, tasks::CallAuthorized{join, generation}));
  ASSERT_TRUE(app.call);
  EXPECT_EQ(app.call->generation, generation);
  EXPECT_EQ(app.call->start.url, "wss://sala.test");
  const std::vector<std::size_t> first = engine_got();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front(), calls::CallCommand(calls::command::ApplySettings{}).index());

  // A refusal ends the attempt with the service's words.
  app.call.reset();
  deliver(with_payload(AppMessageKind::call_authorized,
                       tasks::CallAuthorized{tl::unexpected(net::ServiceError::server("Sala cheia.")), generation}));
  EXPECT_FALSE(chat().call_ui);
  EXPECT_EQ(chat().notice, "Sala cheia.");
  EXPECT_EQ(app.call_generation, generation + 1);
}

TEST_F(CallActions, ServiceRecordsRingEndAndJoinTheShownCall) {
  // An incoming call while looking elsewhere rings once, with a toast; a later
  // record of the same ringing call refreshes the banner without one.
  chat().window_focused = false;
  EXPECT_EQ(apply_call_update(app, record("ringing", "invited")).units(), 1u) << "the toast";
  ASSERT_TRUE(chat().ringing_call);
  EXPECT_EQ(app.ringing_record, (std::pair{id(10), id(90)}));
  EXPECT_FALSE(chat().call_ui);
  clock.at += 3s;
  EXPECT_EQ(apply_call_update(app, record("ringing", "invited")).units(), 0u);
  EXPECT_EQ(chat().ringing_call->arrived, clock.at);
  // Looking at the window: no toast; with a call shown: no banner.
  chat().ringing_call.reset();
  chat().window_focused = true;
  EXPECT_EQ(apply_call_update(app, record("ringing", "invited")).units(), 0u);
  EXPECT_TRUE(chat().ringing_call);
  chat().ringing_call.reset();
  in_call(id(61));
  apply_call_update(app, record("ringing", "invited"));
  EXPECT_FALSE(chat().ringing_call);
  chat().call_ui.reset();

  // Answering from the banner accepts that call rather than placing a new one.
  chat().ringing_call = chat::RingingCall{records::CallInvite{id(10), user(2), false}, clock.at};
  app.ringing_record = std::pair{id(10), id(90)};
  service.on("POST", "/api/calls/" + id(90).to_string() + "/accept",
             FakeResponse::json(200, json::write(record("active", "accepted"))));
  run(command(0, id(10)));
  EXPECT_FALSE(chat().ringing_call);
  EXPECT_EQ(service.requests_to("POST", "/api/calls/" + id(90).to_string() + "/accept").size(), 1u);
  EXPECT_TRUE(service.requests_to("POST", "/api/channels/" + id(10).to_string() + "/calls").empty());
  chat().call_ui.reset();

  // A record without the user changes nothing.
  chat().call_ui.reset();
  records::CallSession strangers = record("ringing", "invited");
  strangers.participants.erase(strangers.participants.begin());
  apply_call_update(app, strangers);
  EXPECT_FALSE(chat().call_ui);

  // The shown call ends with the reason its record gives; another channel's ends nothing.
  const std::pair<const char*, const char*> endings[] = {
      {"missed", "Sem resposta"}, {"busy", "Ocupado"}, {"declined", "Chamada recusada"}, {"ended", "Chamada encerrada"}};
  for (const auto& [state, notice] : endings) {
    in_call(id(10));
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
  apply_call_update(app, record("active", "left"));
  EXPECT_FALSE(chat().call_ui);
  EXPECT_EQ(chat().notice, "Chamada encerrada");
  ASSERT_TRUE(chat().ringing_call);
  EXPECT_EQ(app.ringing_record, (std::pair{id(10), id(90)}));
  chat().ringing_call.reset();

  // The user's own call turns active: the room is joined once, however many updates follow.
  chat().call_ui = chat::CallUi{};
  chat().call_ui->channel = id(10);
  app.call.reset();
  run(apply_call_update(app, record("active", "accepted")));
  run(apply_call_update(app, record("active", "accepted")));
  EXPECT_EQ(service.requests_to("POST", "/api/channels/" + id(10).to_string() + "/call").size(), 1u);
  // An older record of the shown call changes nothing.
  apply_call_update(app, record("ended", "left", 1));
  EXPECT_TRUE(chat().call_ui);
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
  chat().calls[id(92)] = record("active", "accepted", 7);
  chat().calls[id(92)].id = id(92);
  records::CallSession again = record("active", "accepted", 7);
  again.id = id(92);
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
  calls::CallSnapshot connected;
  connected.connected = true;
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
  perform_action(app, {ActionTag::save_settings, chat::SettingsBox{std::make_shared<settings::Settings>(same)}});
  EXPECT_TRUE(engine_got().empty()) << "nothing changed for the call";
  settings::Settings louder = app.settings;
  louder.audio.output_volume = 150;
  perform_action(app, {ActionTag::save_settings, chat::SettingsBox{std::make_shared<settings::Settings>(louder)}});
  EXPECT_EQ(engine_got(), std::vector<std::size_t>{calls::CallCommand(calls::command::ApplySettings{}).index()});
}

TEST_F(CallActions, PeoplesVolumesAreKeptBoundedAndHandedToTheCall) {
  in_call(id(10));
  const auto volume = [&](std::string who, std::uint8_t kind, std::uint16_t percent) {
    return perform_action(app, {ActionTag::call_command, chat::CallCommand{13, std::nullopt, false, who, kind, percent}});
  };
  const auto mute = [&](std::string who) {
    return perform_action(app, {ActionTag::call_command, chat::CallCommand{14, std::nullopt, false, who, 0, 0}});
  };
  settings::Volumes& volumes = chat().prefs.audio.volumes;
  const settings::VolumeKey ana{"ana", settings::VolumeKind::voice};
  EXPECT_EQ(volume("ana", 0, 250).units(), 0u) << "a volume is saved when the slider is let go";
  EXPECT_EQ(volumes.at(ana), (settings::Level{200, false})) << "at most 200 %";
  volume("ana", 0, 100);
  EXPECT_FALSE(volumes.contains(ana)) << "an unchanged person leaves the list";
  EXPECT_GT(mute("ana").units(), 0u) << "muting is saved at once";
  EXPECT_EQ(volumes.at(ana), (settings::Level{100, true}));
  EXPECT_EQ(engine_got().size(), 3u) << "the call hears of every change";

  // The 513th person pushes out the smallest key.
  volumes.clear();
  for (int i = 0; i < 512; ++i) volumes[{"p" + std::to_string(1000 + i), settings::VolumeKind::voice}] = {50, false};
  volume("z", 1, 80);
  EXPECT_EQ(volumes.size(), 512u);
  EXPECT_FALSE(volumes.contains({"p1000", settings::VolumeKind::voice}));
  EXPECT_TRUE(volumes.contains({"z", settings::VolumeKind::stream}));
}

TEST_F(CallActions, AnAnswerForAnAbandonedCallLeavesWhatTheServiceMade) {
  const std::string leave = "/api/calls/" + id(90).to_string() + "/leave";
  run(on_call_signaled(app, tasks::CallSignaled{record("ringing", "accepted"), generation - 1}));
  EXPECT_EQ(service.requests_to("POST", leave).size(), 1u);
  EXPECT_FALSE(chat().call_ui);
}

}  // namespace
}  // namespace tegul::app
