// The action dispatcher and the core's own jobs: what each action asks of the
// service (seen from the fake service's side), the widget and clipboard
// operations, and the small jobs' rules.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/actions.hpp"
#include "app/core_tasks.hpp"
#include "app/forward.hpp"
#include "app_message/results.hpp"
#include "app/session.hpp"
#include "config/server.hpp"
#include "env.hpp"
#include "app_fixture.hpp"
#include "json/json.hpp"
#include "fake_service.hpp"
#include "tasks/frame.hpp"
#include "tasks/loading.hpp"
#include "tk/operation.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using chat::ActionTag;
using tegul::testing::FakeResponse;
using tegul::testing::FakeService;

// Runs actions and jobs against a fake HTTP service and checks what reaches it. An action goes
// through perform_action to become a task, run carries the task out, and asked() turns the
// requests the service recorded into "METHOD target" strings for comparison. Other tests feed
// messages in through deliver or gateway, then look at the chat state and at the operations in the
// returned task. The tests share the fixture's app and the fake service; a test that replaces the
// service must also point app.api.base at the new address before it runs anything.
class Actions : public AppTest {
 protected:
  // The service has to exist before connect can take its address, and signing in comes last, once
  // the app has somewhere to send its requests.
  void SetUp() override {
    AppTest::SetUp();
    tk::testing::ensure_application();
    service.emplace();
    connect(service->base_url());
    sign_in(1);
  }
  // Keeps the order in which the service recorded the requests and leaves the bodies out; a test
  // that cares about a body reads service->requests() itself.
  std::vector<std::string> asked() {
    std::vector<std::string> out;
    for (const auto& r : service->requests()) out.push_back(r.method + " " + r.target);
    return out;
  }
  // Optional so that SetUp can start it late and a test can emplace a fresh one, which drops the
  // earlier requests and the answers registered on the old one.
  std::optional<FakeService> service;
};

// Compares the full list of requests for an action, so one request too many fails just like a
// missing one.
TEST_F(Actions, ServerChannelAndMessageActionsAskTheService) {
  const std::string channel = "/api/channels/" + id(10).to_string();
  const std::string server = "/api/guilds/" + id(50).to_string();
  // The order within requests carries no meaning, since both sides are sorted before they are
  // compared.
  struct Case {
    chat::ChatAction action;
    std::vector<std::string> requests;
  };
  // Paging differs by one between two of these: for message 77, load_older sends before=77 while
  // fetch_around sends before=78, one past its message. The thumbs-up travels as its UTF-8 bytes
  // F0 9F 91 8D, percent-encoded. The batch holds an empty action between two real ones and still
  // gives exactly two requests.
  const std::vector<Case> cases = {
      {{ActionTag::load_server, id(50)}, {"GET " + server + "/channels", "GET " + server + "/permissions"}},
      {{ActionTag::fetch_newest, id(10)}, {"GET " + channel + "/messages?limit=50"}},
      {{ActionTag::load_older, chat::MessageRef{id(10), 77}}, {"GET " + channel + "/messages?limit=100&before=77"}},
      {{ActionTag::fetch_around, chat::MessageRef{id(10), 77}}, {"GET " + channel + "/messages?limit=100&before=78"}},
      {{ActionTag::mark_read, chat::MarkRead{id(10), 9, false}}, {"PUT " + channel + "/read"}},
      {{ActionTag::typing, id(10)}, {"POST " + channel + "/typing"}},
      {{ActionTag::load_unread, {}}, {"GET /api/users/@me/unread"}},
      {{ActionTag::rename_channel, chat::ServerItem{id(50), id(60), "  novo  "}},
       {"PATCH " + server + "/channels/" + id(60).to_string()}},
      {{ActionTag::batch, chat::ActionList{{ActionTag::fetch_pins, id(10)}, {}, {ActionTag::delete_server, id(50)}}},
       {"GET " + channel + "/pins", "DELETE " + server}},
      // Message actions: the flag alone picks the method.
      {{ActionTag::react, chat::ReactPayload{true, id(10), 5, "👍"}},
       {"PUT " + channel + "/messages/5/reactions/%F0%9F%91%8D"}},
      {{ActionTag::react, chat::ReactPayload{false, id(10), 5, "👍"}},
       {"DELETE " + channel + "/messages/5/reactions/%F0%9F%91%8D"}},
      {{ActionTag::pin, chat::PinPayload{id(10), 5, true}}, {"PUT " + channel + "/pins/5"}},
      {{ActionTag::pin, chat::PinPayload{id(10), 5, false}}, {"DELETE " + channel + "/pins/5"}},
      {{ActionTag::edit_message, chat::EditPayload{id(10), 5, "novo"}}, {"PATCH " + channel + "/messages/5"}},
      {{ActionTag::delete_message, chat::MessageRef{id(10), 5}}, {"DELETE " + channel + "/messages/5"}},
      {{ActionTag::open_direct, id(2)}, {"POST /api/users/@me/channels"}},
      // A forward that fails sends no comment.
      {{ActionTag::forward_message, chat::ForwardRequest{id(10), id(11), 5, "veja"}},
       {"POST /api/channels/" + id(11).to_string() + "/messages"}},
  };
  for (const Case& c : cases) {
    // A new service for this case, so that asked() returns its requests alone and not those of the
    // cases before it.
    service.emplace();
    // The address is a shared pointer to a constant string, so it is replaced whole rather than
    // edited in place.
    app.api.base = std::make_shared<const std::string>(service->base_url());
    run(perform_action(app, c.action));
    std::vector<std::string> got = asked();
    // load_server and the batch send two requests whose order is not part of the rule. Sorting
    // hides the order but keeps duplicates, so a request sent twice still shows.
    std::sort(got.begin(), got.end());
    std::vector<std::string> wanted = c.requests;
    std::sort(wanted.begin(), wanted.end());
    // The tag's number tells which case failed; react and pin appear twice, once for each value of
    // their flag.
    EXPECT_EQ(got, wanted) << static_cast<int>(c.action.tag);
  }
  EXPECT_NE(service->requests().size(), 0u);
  // The channel's name goes without the spaces around it.
  service.emplace();
  app.api.base = std::make_shared<const std::string>(service->base_url());
  // The table compared only method and path, so the rename runs again here to look at its body: "
  // novo  " must arrive as "novo".
  run(perform_action(app, {ActionTag::rename_channel, chat::ServerItem{id(50), id(60), "  novo  "}}));
  ASSERT_EQ(service->requests().size(), 1u);
  EXPECT_NE(service->requests()[0].body.find(R"("name":"novo")"), std::string::npos) << service->requests()[0].body;
}

TEST_F(Actions, AForwardWithACommentSendsTheCommentAfterIt) {
  const std::string target = "/api/channels/" + id(11).to_string() + "/messages";
  records::Message forwarded = message(id(11), 9, user(1));
  // The forward and its comment go to the same target, so this one answer serves both. In the
  // table above no answer is registered and "veja" is never sent; here the forward succeeds and
  // the comment follows.
  service->on("POST", target, FakeResponse::json(200, json::write(forwarded)));
  run(perform_action(app, {ActionTag::forward_message, chat::ForwardRequest{id(10), id(11), 5, "veja"}}));
  // An ASSERT, because the next lines index both requests and must not run when one is missing.
  ASSERT_EQ(service->requests().size(), 2u);
  EXPECT_NE(service->requests()[0].body.find("forward_of"), std::string::npos);
  EXPECT_NE(service->requests()[1].body.find(R"("content":"veja")"), std::string::npos);

  service.emplace();
  app.api.base = std::make_shared<const std::string>(service->base_url());
  // The answer has to be registered again, as it went away with the service that was replaced. The
  // forward therefore succeeds here too, and the single request comes from the absent comment, not
  // from a failure.
  service->on("POST", target, FakeResponse::json(200, json::write(forwarded)));
  run(perform_action(app, {ActionTag::forward_message, chat::ForwardRequest{id(10), id(11), 5, std::nullopt}}));
  EXPECT_EQ(service->requests().size(), 1u) << "without a comment, one request";
}

TEST_F(Actions, FrameActionsRunWidgetAndClipboardOperationsOrNothing) {
  const std::pair<ActionTag, const char*> focus[] = {
      {ActionTag::focus_composer, "composer-input"}, {ActionTag::focus_edit, "edit-input"},
      {ActionTag::focus_find, "find-input"},         {ActionTag::focus_add_friend, "friend-input"},
      {ActionTag::focus_server_name, "server-name-input"}, {ActionTag::focus_invite_code, "invite-code-input"},
      {ActionTag::focus_settings_search, "settings-search"},
      {ActionTag::focus_server_settings_search, "server-settings-search"},
      {ActionTag::focus_art_upload_name, "art-upload-name"}, {ActionTag::focus_art_edit_name, "art-edit-name"},
  };
  // The widget's name labels a failure; the check itself is that the focus action gives exactly
  // one widget operation.
  for (const auto& [tag, widget] : focus) {
    const auto task = perform_action(app, {tag, {}});
    EXPECT_EQ(count_actions<tk::WidgetCommand>(task), 1u) << widget;
  }
  // Zero units means the task holds no work at all, which is what both an empty action and a batch
  // with no entries must give.
  EXPECT_EQ(perform_action(app, {}).units(), 0u);
  EXPECT_EQ(perform_action(app, {ActionTag::batch, chat::ActionList{}}).units(), 0u);
  // A batch with nothing in the middle runs the other two.
  const auto both = perform_action(
      app, {ActionTag::batch, chat::ActionList{{ActionTag::focus_find, {}}, {}, {ActionTag::copy_text, std::string()}}});
  EXPECT_EQ(count_actions<tk::WidgetCommand>(both), 1u);
  ASSERT_EQ(count_actions<tk::ClipboardCommand>(both), 1u);
  // The actions are variants, so get_if passes over the focus operation and only the clipboard one
  // is examined.
  for (const tk::Action* a : both.actions()) {
    if (const auto* c = std::get_if<tk::ClipboardCommand>(a)) EXPECT_EQ(c->text, "") << "the empty text is written";
  }

  // Read beforehand because reconnect_now works through the state alone: it returns no work and
  // raises this counter by one.
  const std::uint64_t attempt = app.gateway_attempt;
  EXPECT_EQ(perform_action(app, {ActionTag::reconnect_now, {}}).units(), 0u);
  EXPECT_EQ(app.gateway_attempt, attempt + 1);
}

TEST_F(Actions, AChatScopedTaskBoxesItsMessagesButNotItsOperations) {
  // One operation and one message together, so that a single task shows both treatments: the
  // message comes out boxed, the focus operation stays a plain widget command.
  tk::Task<AppMessage> mixed = tk::Task<AppMessage>::batch(
      {tk::widget::focus("composer-input"), tk::Task<AppMessage>::done(plain(AppMessageKind::idle_check))});
  const std::vector<AppMessage> out = run(chat_scoped(app, mixed));
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].kind, AppMessageKind::boxed);
  // The box carries the chat generation current when the task was scoped, which ties the message
  // to that chat state.
  EXPECT_EQ(out[0].get<Boxed>()->chat_generation, app.chat_generation);
  EXPECT_EQ(count_actions<tk::WidgetCommand>(chat_scoped(app, mixed)), 1u);
  // Scoping a task with no work adds none.
  EXPECT_EQ(chat_scoped(app, {}).units(), 0u);
}

TEST_F(Actions, ARefusedProfileStyleReportsTheErrorThenPutsBackTheServicesStyle) {
  // The refused PUT makes the task go on to a GET for the style the service holds; "ipe" differs
  // from the requested "barro" so the two can be told apart.
  service->queue("PUT", "/api/users/@me/profile-style", FakeResponse::json(500, R"({"error":"Fora do ar."})"));
  service->on("GET", "/api/users/@me/profile-style", FakeResponse::json(200, R"({"profile_style":"ipe"})"));
  std::vector<AppMessage> out = run(profile_style_task(app.api, "barro"));
  ASSERT_EQ(out.size(), 1u);
  // Both results come inside one message, which fixes their order: the error first, then the
  // restored style. The names are checked before the list is moved into the delivery below.
  auto list = out[0].take_payload<std::vector<AppMessage>>();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(app_event_name((*list)[0]), "action_done");
  EXPECT_EQ(app_event_name((*list)[1]), "chat");
  // Puts the state where the user's choice already shows, so that ending on "ipe" can only come
  // from the delivered messages.
  chat().saved_profile_style = "barro";
  deliver(with_payload(AppMessageKind::batch, std::move(*list)));
  EXPECT_EQ(chat().notice, "Fora do ar.");
  EXPECT_EQ(chat().saved_profile_style, "ipe");
  EXPECT_NE(service->requests()[0].body.find(R"("profile_style":"barro")"), std::string::npos);
}

TEST_F(Actions, OnlyTheGifServicesOwnAnalyticsHostIsReportedTo) {
  const std::string host = config::gif_analytics_host();
  struct Case {
    std::string address;
    bool allowed;
  };
  // The refused addresses each break one condition: plain http, the host as a mere prefix of a
  // longer one, the host in the path only, and a correct host with an address longer than 1024
  // characters.
  const Case cases[] = {
      {"https://" + host + "/simple_analytics?id=1", true},
      {"http://" + host + "/simple_analytics", false},
      {"https://" + host + ".example.com/x", false},
      {"https://example.com/" + host, false},
      {"https://" + host + "/" + std::string(1024, 'a'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gif_analytics_allowed(c.address), c.allowed) << c.address.substr(0, 80);
    // A refused address gives a task with no work, so nothing is sent even if a caller skips the
    // check.
    EXPECT_EQ(gif_analytics_task(c.address).units() > 0, c.allowed);
  }
}

TEST_F(Actions, ForgottenAttachmentsLeaveTheMediaFolder) {
  tegul::testing::TempDir root;
  media::TempStoreHandle store = media::temp_store_new(root.path());
  ASSERT_TRUE(media::temp_store_write(*store, id(30), "image/png", "png"));
  // The second file is there to show that only the listed id is removed.
  ASSERT_TRUE(media::temp_store_write(*store, id(31), "image/png", "png"));
  // The task receives ids without a media type and must still find the stored file.
  run(release_attachment_media_task({id(30)}, store));
  EXPECT_FALSE(std::filesystem::exists(media::temp_store_path(*store, id(30), "image/png")));
  EXPECT_TRUE(std::filesystem::exists(media::temp_store_path(*store, id(31), "image/png")));
}

TEST_F(Actions, OnlyTheNewestLookChangeTidiesTheLookFolders) {
  tegul::testing::TempDir config;
  const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
  const std::filesystem::path themes = config.path() / "temas", backgrounds = config.path() / "fundos";
  std::filesystem::create_directories(themes);
  std::filesystem::create_directories(backgrounds);
  for (const std::string& hash : {a, b}) tegul::testing::write_file(themes / (hash + ".tegultema"), "tema");
  tegul::testing::write_file(backgrounds / (c + ".png"), "fundo");
  tegul::testing::write_file(themes / "notas.txt", "não é um tema");

  settings::LookSettings first, second;
  // Only the hash is filled in, since it names the file to keep. No background is set in either
  // look, so the stored one counts as unused.
  first.theme = settings::SavedTheme{};
  first.theme->hash = a;
  second.theme = settings::SavedTheme{};
  second.theme->hash = b;
  // Both tasks are made before either runs: making the second is what turns the first stale.
  tk::Task<AppMessage> stale = prune_look_files_task(first, config.path());
  tk::Task<AppMessage> newest = prune_look_files_task(second, config.path());
  // The stale task must run first; after the newest one, the file for hash a would be gone
  // whatever the stale task did.
  run(std::move(stale));
  EXPECT_TRUE(std::filesystem::exists(themes / (a + ".tegultema"))) << "a later change is pending";
  EXPECT_TRUE(std::filesystem::exists(themes / (b + ".tegultema")));
  run(std::move(newest));
  EXPECT_FALSE(std::filesystem::exists(themes / (a + ".tegultema")));
  EXPECT_TRUE(std::filesystem::exists(themes / (b + ".tegultema")));
  EXPECT_FALSE(std::filesystem::exists(backgrounds / (c + ".png"))) << "no background in use";
  EXPECT_TRUE(std::filesystem::exists(themes / "notas.txt")) << "only stored look files go";
}

TEST_F(Actions, ALocatedMessageIsHighlightedForAMomentAndTheFeedScrollsThere) {
  // The pending target is the same message that is then located, 42, which is what earns the
  // highlight; the delivery also clears it.
  chat().scroll_target = 42;
  const auto task = deliver(with_payload(AppMessageKind::message_located, MessageLocated{true, 0.25f, 42}));
  EXPECT_FALSE(chat().scroll_target);
  EXPECT_EQ(chat().highlighted_message, 42u);
  EXPECT_EQ(count_actions<tk::WidgetCommand>(task), 1u) << "the feed scrolls";
  EXPECT_EQ(count_actions<tk::DelayCommand>(task), 1u) << "the highlight ends later";
  for (const tk::Action* a : task.actions()) {
    if (const auto* d = std::get_if<tk::DelayCommand>(a)) EXPECT_EQ(d->duration, std::chrono::milliseconds(1600));
  }
  // Found without asking: the feed still scrolls, nothing is highlighted.
  chat().highlighted_message.reset();
  // The first delivery cleared scroll_target, so message 43 arrives with nobody waiting for it.
  // The old highlight was reset so that it could not be mistaken for a new one.
  const auto unasked = deliver(with_payload(AppMessageKind::message_located, MessageLocated{true, 0.5f, 43}));
  EXPECT_FALSE(chat().highlighted_message);
  EXPECT_EQ(count_actions<tk::WidgetCommand>(unasked), 1u);
  EXPECT_EQ(count_actions<tk::DelayCommand>(unasked), 0u);
}

TEST_F(Actions, AChannelListOrANewVoiceRoomBringsTheServersVoiceRooms) {
  const std::string voice = "GET /api/guilds/" + id(50).to_string() + "/voice-state";
  // Takes a function rather than a finished task, so that the message is delivered only after the
  // service and its address are replaced. Other requests may go out alongside; only the voice one
  // is looked for.
  const auto asks_voice = [&](auto make) {
    service.emplace();
    app.api.base = std::make_shared<const std::string>(service->base_url());
    run(make());
    const std::vector<std::string> got = asked();
    return std::find(got.begin(), got.end(), voice) != got.end();
  };
  // The payload is the same for both kinds, so the different outcome for loaded and reordered
  // lists depends on the kind alone.
  const auto channels = [](AppMessageKind kind) {
    return with_payload(kind, tasks::ChannelsLoaded{id(50), std::vector<records::Channel>{}});
  };
  records::Channel room;
  room.id = id(61);
  room.guild_id = id(50);
  room.channel_type = records::ChannelType::voice;
  // Copied from the voice room so that only the id and the channel type differ.
  records::Channel text = room;
  text.id = id(62);
  text.channel_type = records::ChannelType::text;

  const auto loaded = [&] { return deliver(channels(AppMessageKind::channels_loaded)); };
  const auto created = [&](const records::Channel& c) {
    // The event owns its channel, so a new copy is made when the function is called.
    return [&] { return gateway(records::event::ChannelCreate{std::make_unique<records::Channel>(c)}); };
  };
  EXPECT_TRUE(asks_voice(loaded));
  EXPECT_FALSE(asks_voice([&] { return deliver(channels(AppMessageKind::channels_reordered)); }));
  EXPECT_TRUE(asks_voice(created(room)));
  EXPECT_FALSE(asks_voice(created(text)));
  // A channel list that reaches the login screen still asks.
  sign_out(app, std::nullopt);
  EXPECT_TRUE(asks_voice(loaded));
}

TEST_F(Actions, AReadyAsksForEverythingTheChatScreenResynchronises) {
  auto payload = std::make_unique<records::ReadyPayload>();
  records::Guild server;
  server.id = id(50);
  server.name = "Casa";
  payload->guilds.push_back(server);
  // Sends back the conversations the chat already has, so the open one is still there after the
  // Ready and its feed, channel 10, is asked for.
  payload->private_channels = chat().conversations;
  // With a server selected, its channels and permissions join the list of requests.
  chat().selected_server = id(50);
  run(gateway(records::event::Ready{std::move(payload)}));
  std::vector<std::string> got = asked();
  std::sort(got.begin(), got.end());
  const std::string guild = "GET /api/guilds/" + id(50).to_string();
  std::vector<std::string> wanted = {"GET /api/users/@me/calls",
                                     guild + "/channels",
                                     guild + "/permissions",
                                     "GET /api/users/@me/unread",
                                     "GET /api/users/@me/read-receipts",
                                     "GET /api/gifs/config",
                                     "GET /api/users/@me",
                                     "GET /api/users/@me/relationships",
                                     "GET /api/users/@me/blocks",
                                     "GET /api/channels/" + id(10).to_string() + "/messages?limit=50"};
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(got, wanted);
}

// A session resumed after the connection was lost loads nothing by itself:
// what failed meanwhile (the selected server's channels, the open feed, the
// member list) is asked for again, once, and a Ready asks for each load once.
TEST_F(Actions, AReconnectionAsksAgainForWhatTheLostConnectionLeftUnloaded) {
  const std::string guild = "GET /api/guilds/" + id(50).to_string();
  const std::string feed = "GET /api/channels/" + id(10).to_string() + "/messages?limit=50";
  // Recreates what failed loads leave behind: an empty channel list for the selected server, no
  // messages for the open conversation, and a member fetch still marked as made, with its error.
  // While that mark stays, the member list is not due again.
  const auto lost_while_down = [&] {
    chat().selected_server = id(50);
    chat().server_channels[id(50)] = {};
    chat().messages.erase(id(10));
    chat().member_fetches.insert(id(50));
    chat().member_fetch_errors[id(50)] = "Sem conexão com o servidor. Confira sua internet e tente de novo.";
    chat().connection_state = 2;
    chat().reconnect = chat::Reconnect{2, 0};
  };
  // The service is not replaced in this test, so the counts add up over it: 1 after the first
  // resume, still 1 after the second, 2 after the Ready.
  const auto count = [&](const std::string& request) {
    const std::vector<std::string> got = asked();
    return std::count(got.begin(), got.end(), request);
  };

  lost_while_down();
  run(gateway(records::event::Resumed{}));
  EXPECT_EQ(count(guild + "/channels"), 1);
  EXPECT_EQ(count(guild + "/permissions"), 1);
  EXPECT_EQ(count(feed), 1);
  EXPECT_FALSE(chat().member_fetches.contains(id(50))) << "the member list is due again";

  // The state is left as the first resume made it, so there is no lost connection to recover from.
  run(gateway(records::event::Resumed{}));
  EXPECT_EQ(count(guild + "/channels"), 1) << "a resume with no lost connection before it asks nothing";

  lost_while_down();
  auto payload = std::make_unique<records::ReadyPayload>();
  records::Guild server;
  server.id = id(50);
  payload->guilds.push_back(server);
  payload->private_channels = chat().conversations;
  // A Ready loads these by itself and also ends a lost connection; the total must reach 2, as 3
  // would mean that both paths had asked.
  run(gateway(records::event::Ready{std::move(payload)}));
  EXPECT_EQ(count(guild + "/channels"), 2) << "a Ready asks once";
  EXPECT_EQ(count(feed), 2);
}

}  // namespace
}  // namespace tegul::app
