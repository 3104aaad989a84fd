// The action dispatcher's families: what every chat action asks of the
// service (seen from the fake service's side) or of the desktop (file
// dialogs, the desktop's handlers, the start-with-the-session entry, window
// and widget operations), and what a few answers change.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/action_families.hpp"
#include "app/actions.hpp"
#include "app/desktop_services.hpp"
#include "app_fixture.hpp"
#include "media/crop.hpp"
#include "media/temp_store.hpp"
#include "screens/chat/message.hpp"
#include "tasks/handoff.hpp"
#include "tasks/pictures.hpp"
#include "env.hpp"
#include "fake_picture_kit.hpp"
#include "fake_service.hpp"
#include "json/json.hpp"
#include "platform/desktop/dialogs.hpp"
#include "platform/desktop/shell.hpp"
#include "settings/display.hpp"
#include "settings/settings.hpp"
#include "tk/testing.hpp"
#include "tk/widgets.hpp"
#include "tk/window.hpp"

namespace tegul::app {
namespace {

using namespace testing;
using chat::ActionTag;
using chat::ChatAction;
using tegul::testing::FakeResponse;
using tegul::testing::FakeService;

// Every crop rectangle used below (64 by 64, or 60 by 20 from the corner) lies inside this 64 by
// 64 picture.
themes::ImageHandle picture() { return tasks::testing::FakePictureKit::picture(64, 64); }

// The fixture plays the desktop and the service at once. Each handler given to the app captures
// this object and reads or writes its fields, so a test steers the system by setting a field and
// afterwards reads back what the app asked of it.
class Families : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    tk::testing::ensure_application();
    // The kit is set for the whole process, not for this app object, so TearDown has to take it
    // out again.
    tasks::set_platform_picture_kit(kit);
    DesktopServices desktop;
    desktop.dialogs = dialogs;
    desktop.shell = shell;
    // The attempt is noted before it can be refused, so `writes` holds refused changes too, while
    // `autostart_set` moves only when the write succeeds. That difference is what lets a test tell
    // a refused change from one that was never tried.
    desktop.autostart_write = [this](bool on, bool hidden) -> tl::expected<void, std::error_code> {
      writes.emplace_back(on, hidden);
      if (!autostart_writable) return tl::unexpected(std::make_error_code(std::errc::permission_denied));
      autostart_set = on;
      return {};
    };
    // Reads the same field a successful write sets, so the app sees the system's state rather than
    // the value it asked for.
    desktop.autostart_is_set = [this] { return autostart_set; };
    desktop.system_light = [this] { return system_light; };
    desktop.relaunch = [] { return false; };
    // Logs the name before comparing it, so a search through several tools leaves its whole trail
    // in `started`, ending with the one that was found.
    desktop.start_program = [this](const std::string& program, const std::vector<std::string>&) {
      started.push_back(program);
      return program == installed_program;
    };
    desktop_shown.record_into(desktop);
    // `desktop` is moved from here, so every handler has to be filled in above this line.
    set_desktop_services(std::move(desktop));
    fresh_service();
    sign_in(1);
  }
  // The kit goes before the base class cleans up, so the next test does not start with this one's
  // pictures.
  void TearDown() override {
    tasks::set_platform_picture_kit(nullptr);
    AppTest::TearDown();
  }
  // `emplace` destroys the running fake service and builds a new one with an empty request log and
  // its own address, hence the second `connect`. Answers scripted with `on` go with the old one
  // and must be set again. The chat screen stays, so tests call this between cases without signing
  // in again.
  void fresh_service() {
    service.emplace();
    connect(service->base_url());
  }
  // Returns "METHOD target" lines in sorted order, because several requests of one action need not
  // arrive in a fixed order. Arrival order is lost: a DELETE is listed before a PUT whichever came
  // first. Expected lists must be sorted too, or written in that order.
  std::vector<std::string> asked() {
    std::vector<std::string> out;
    for (const auto& r : service->requests()) out.push_back(r.method + " " + r.target);
    std::sort(out.begin(), out.end());
    return out;
  }

  // These three are shared with the app's desktop services, so a test can script answers and read
  // the records while the app holds the same objects.
  std::shared_ptr<tasks::testing::FakePictureKit> kit = std::make_shared<tasks::testing::FakePictureKit>();
  std::shared_ptr<plat::desktop::ScriptedFileDialogs> dialogs = std::make_shared<plat::desktop::ScriptedFileDialogs>();
  std::shared_ptr<plat::desktop::RecordingShell> shell = std::make_shared<plat::desktop::RecordingShell>();
  // One pair for each attempted write: whether to start with the session, then whether to start
  // hidden.
  std::vector<std::pair<bool, bool>> writes;
  bool autostart_writable = true;
  bool autostart_set = false;
  bool system_light = false;
  std::vector<std::string> started;  // the programs asked for, found or not
  // The one program name that `start_program` reports as started; a test sets it to stand for an
  // installed tool.
  std::string installed_program;
  // Optional only so that `fresh_service` can replace it in place.
  std::optional<FakeService> service;
};

// Each action runs against its own service and the whole request list is compared, so an extra
// request fails the case just as a missing one does.
TEST_F(Families, EveryRequestActionAsksTheServiceForItsOwnPath) {
  const std::string me = "/api/users/@me";
  const std::string server = "/api/guilds/" + id(50).to_string();
  const std::string channel = "/api/channels/" + id(10).to_string();
  const std::string own_profile = server + "/members/@me/profile";
  // The update's path is built from this record's own id, 70, so the role has to carry one.
  records::Role role;
  role.id = id(70);
  role.name = "Monitoria";
  // The expected requests may be written in any order; the loop sorts them before comparing.
  struct Case {
    ChatAction action;
    std::vector<std::string> requests;
  };
  // Some rows show more than a path. The invite code "AB-12 " goes out as AB12, without hyphen and
  // blank. The first number of a mute chooses the server (1) or the channel (0). Voice rules with
  // a leading false read the channel's permissions, the members and the roles, while a leading
  // true writes them with a single PUT.
  const std::vector<Case> cases = {
      // Profile and personal.
      {{ActionTag::set_mute, chat::MuteRequest{1, true, 0, id(50), false}}, {"PUT " + server + "/mute"}},
      {{ActionTag::set_mute, chat::MuteRequest{0, false, 3, id(10), true}}, {"DELETE " + channel + "/mute"}},
      {{ActionTag::create_invite, chat::InviteCreate{id(50), 3600, 5}}, {"POST " + server + "/invites"}},
      {{ActionTag::send_direct_text, chat::DirectText{id(2), "oi"}}, {"POST " + me + "/channels"}},
      {{ActionTag::save_banner_color, std::string("#ff8800")}, {"PUT " + me + "/banner/color"}},
      {{ActionTag::banner_to_color, std::string("#ff8800")}, {"DELETE " + me + "/banner"}},
      {{ActionTag::load_user_menu, {}}, {"GET " + me}},
      {{ActionTag::transfer_server, chat::ServerTransfer{id(50), id(2), "segredo"}}, {"POST " + server + "/transfer"}},
      {{ActionTag::load_server_invites, id(50)}, {"GET " + server + "/invites"}},
      {{ActionTag::revoke_invite, chat::ServerItem{id(50), {}, "AB-12 "}}, {"DELETE " + server + "/invites/AB12"}},
      {{ActionTag::send_feedback, chat::FeedbackRequest{1, "falhou", std::nullopt}}, {"POST /api/feedback"}},
      {{ActionTag::remove_avatar, {}}, {"DELETE " + me + "/avatar"}},
      {{ActionTag::remove_banner, {}}, {"DELETE " + me + "/banner"}},
      {{ActionTag::upload_avatar, chat::CroppedImage{std::nullopt, picture(), chat::PixelRect{0, 0, 64, 64}}},
       {"PUT " + me + "/avatar"}},
      {{ActionTag::upload_banner, chat::CroppedImage{std::nullopt, picture(), chat::PixelRect{0, 0, 60, 20}}},
       {"PUT " + me + "/banner"}},
      {{ActionTag::set_status, std::uint8_t{2}}, {"PUT " + me + "/status"}},
      {{ActionTag::set_read_receipts, false}, {"PUT " + me + "/privacy"}},
      {{ActionTag::send_friend_request, std::string("ana")}, {"POST " + me + "/relationships"}},
      {{ActionTag::row_first, id(2)}, {"PUT " + me + "/relationships/" + id(2).to_string()}},
      {{ActionTag::row_second, id(2)}, {"DELETE " + me + "/relationships/" + id(2).to_string()}},
      {{ActionTag::save_own_profile, chat::ProfileUpdate{"Eu", "", ""}}, {"PATCH " + me}},
      {{ActionTag::second_user_action, id(2)}, {"POST " + me + "/channels"}},
      // Account, privacy and safety.
      {{ActionTag::load_sessions, {}}, {"GET " + me + "/sessions"}},
      {{ActionTag::end_session, id(80)}, {"DELETE " + me + "/sessions/" + id(80).to_string()}},
      {{ActionTag::change_password, chat::PasswordChange{"velha", "nova"}}, {"PUT " + me + "/password"}},
      {{ActionTag::delete_account, std::string("segredo")}, {"DELETE " + me}},
      {{ActionTag::set_friends_only_dms, true}, {"PUT " + me + "/privacy"}},
      {{ActionTag::send_report, chat::ReportRequest{0, std::nullopt, std::nullopt, id(2), true}}, {"POST /api/reports"}},
      {{ActionTag::block, id(3)}, {"PUT " + me + "/blocks/" + id(3).to_string()}},
      {{ActionTag::unblock, id(3)}, {"DELETE " + me + "/blocks/" + id(3).to_string()}},
      // Servers, roles and server profiles.
      {{ActionTag::create_server, chat::CreateServer{"Casa", 2}}, {"POST /api/guilds"}},
      {{ActionTag::join_server, std::string("ABC123")}, {"POST /api/invites/ABC123/join"}},
      {{ActionTag::mark_server_read, id(50)}, {"PUT " + server + "/read"}},
      {{ActionTag::leave_server, id(50)}, {"DELETE " + server + "/members/@me"}},
      {{ActionTag::remove_member, chat::ServerItem{id(50), id(2), {}}}, {"DELETE " + server + "/members/" + id(2).to_string()}},
      {{ActionTag::delete_role, chat::ServerItem{id(50), id(70), {}}}, {"DELETE " + server + "/roles/" + id(70).to_string()}},
      {{ActionTag::remove_server_banner, id(50)}, {"DELETE " + server + "/banner"}},
      {{ActionTag::update_role, chat::RoleUpdate{id(50), role}}, {"PATCH " + server + "/roles/" + id(70).to_string()}},
      {{ActionTag::upload_server_icon, chat::CroppedImage{id(50), picture(), chat::PixelRect{0, 0, 64, 64}}},
       {"PUT " + server + "/icon"}},
      {{ActionTag::upload_group_icon, chat::CroppedImage{id(10), picture(), chat::PixelRect{0, 0, 64, 64}}},
       {"PUT " + channel + "/icon"}},
      {{ActionTag::upload_server_avatar, chat::CroppedImage{id(50), picture(), chat::PixelRect{0, 0, 64, 64}}},
       {"PUT " + own_profile + "/avatar"}},
      {{ActionTag::load_own_server_profile, id(50)}, {"GET " + own_profile}},
      {{ActionTag::save_own_server_profile, chat::ServerProfileSave{id(50), std::nullopt, "bio"}},
       {"PATCH " + own_profile}},
      {{ActionTag::remove_server_avatar, id(50)}, {"DELETE " + own_profile + "/avatar"}},
      {{ActionTag::reset_server_profile, id(50)}, {"DELETE " + own_profile}},
      // Files, the theme store and voice rooms.
      {{ActionTag::send_files, chat::SendFiles{id(10), "veja", {}, std::nullopt}}, {"POST " + channel + "/messages"}},
      {{ActionTag::load_theme_catalogue, {}}, {"GET /api/themes"}},
      {{ActionTag::theme_store, chat::StoreRequest{chat::StoreRequest::Kind::fetch_live_preview, "ab", {}, id(90), 0}},
       {"GET /api/themes/" + id(90).to_string() + "/live"}},
      {{ActionTag::save_voice_rules, chat::VoicePolicyRequest{false, id(50), id(61), 31, {}}},
       {"GET " + server + "/channels/" + id(61).to_string() + "/voice-permissions", "GET " + server + "/members?limit=200",
        "GET " + server + "/roles"}},
      {{ActionTag::save_voice_rules, chat::VoicePolicyRequest{true, id(50), id(61), 7, {}}},
       {"PUT " + server + "/channels/" + id(61).to_string() + "/voice-permissions"}},
  };
  for (const Case& c : cases) {
    // Without a new service, the requests of earlier cases would still be in the list.
    fresh_service();
    // `perform_action` hands back work to be done and `run` carries it out, so the log is read
    // only after `run` returns.
    run(perform_action(app, c.action));
    std::vector<std::string> wanted = c.requests;
    std::sort(wanted.begin(), wanted.end());
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the tag number
    // tells which row failed.
    EXPECT_EQ(asked(), wanted) << "tag " << static_cast<int>(c.action.tag);
  }
}

// What the actions carry reaches the service's body: each choice the chat
// screen numbers goes as the service's name for it, and what is left out
// (no message reported, no expiry) is left out of the body.
TEST_F(Families, RequestActionsSendWhatTheyCarry) {
  const std::string me = "/api/users/@me";
  const std::string server = "/api/guilds/" + id(50).to_string();
  // User 2's id already in JSON quotes, ready to be spliced into the raw bodies below.
  const std::string ana = "\"" + id(2).to_string() + "\"";
  struct Case {
    ChatAction action;
    std::string request;  // method and path
    std::string body;     // the JSON object sent
  };
  // Numbers become names: report reason 1 is "harassment", 2 is "inappropriate", and 9, which is
  // beyond the list, falls back to "other". Mute length 1 is "eight_hours" and 2 is "one_week". An
  // invite with expiry 0 sends no max_age_seconds, and one without a use limit sends no max_uses.
  // A reported message is split into its number, 77, and its channel.
  const std::vector<Case> cases = {
      {{ActionTag::send_report, chat::ReportRequest{1, chat::MessageRef{id(10), 77}, "insultos", id(2), false}},
       "POST /api/reports",
       R"({"user_id":)" + ana + R"(,"reason":"harassment","details":"insultos","message_id":77,"channel_id":")" +
           id(10).to_string() + "\"}"},
      {{ActionTag::send_report, chat::ReportRequest{2, std::nullopt, std::nullopt, id(2), false}}, "POST /api/reports",
       R"({"user_id":)" + ana + R"(,"reason":"inappropriate"})"},
      {{ActionTag::send_report, chat::ReportRequest{9, std::nullopt, std::nullopt, id(2), false}}, "POST /api/reports",
       R"({"user_id":)" + ana + R"(,"reason":"other"})"},
      {{ActionTag::set_mute, chat::MuteRequest{1, true, 1, id(50), false}}, "PUT " + server + "/mute",
       R"({"duration":"eight_hours","hide_unread":true})"},
      {{ActionTag::set_mute, chat::MuteRequest{0, false, 2, id(10), false}},
       "PUT /api/channels/" + id(10).to_string() + "/mute", R"({"duration":"one_week","hide_unread":false})"},
      {{ActionTag::create_invite, chat::InviteCreate{id(50), 0, 5}}, "POST " + server + "/invites", R"({"max_uses":5})"},
      {{ActionTag::create_invite, chat::InviteCreate{id(50), 3600, std::nullopt}}, "POST " + server + "/invites",
       R"({"max_age_seconds":3600})"},
      {{ActionTag::send_feedback, chat::FeedbackRequest{2, "gostei", std::string("Linux"), 0}}, "POST /api/feedback",
       R"({"kind":"praise","message":"gostei","system_info":"Linux"})"},
      {{ActionTag::set_status, std::uint8_t{2}}, "PUT " + me + "/status", R"({"status":"do_not_disturb"})"},
      {{ActionTag::transfer_server, chat::ServerTransfer{id(50), id(2), "segredo"}}, "POST " + server + "/transfer",
       R"({"new_owner_id":)" + ana + R"(,"password":"segredo"})"},
      {{ActionTag::change_password, chat::PasswordChange{"velha", "nova-senha"}}, "PUT " + me + "/password",
       R"({"current_password":"velha","new_password":"nova-senha"})"},
      {{ActionTag::delete_account, std::string("segredo")}, "DELETE " + me, R"({"password":"segredo"})"},
      {{ActionTag::save_own_profile, chat::ProfileUpdate{"Lia", "lendo", "Gosto de livros"}}, "PATCH " + me,
       R"({"display_name":"Lia","status_text":"lendo","bio":"Gosto de livros"})"},
  };
  for (const Case& c : cases) {
    fresh_service();
    run(perform_action(app, c.action));
    const auto& sent = service->requests();
    // Looks the request up by method and path instead of taking the first one, so the check does
    // not depend on what else the action sends or in which order.
    const auto r = std::find_if(sent.begin(), sent.end(),
                                [&](const auto& r) { return r.method + " " + r.target == c.request; });
    // Has to stop the test here, since the next line reads the body through `r`.
    ASSERT_NE(r, sent.end()) << c.request;
    // Both sides are parsed and compared as JSON values, so spacing in the sent text plays no
    // part.
    const auto got = json::parse_value(r->body), wanted = json::parse_value(c.body);
    // A mistyped expectation in the table is reported as such, not as a wrong request.
    ASSERT_TRUE(wanted) << c.body;
    EXPECT_TRUE(got && *got == *wanted) << c.request << "\n  sent   " << r->body << "\n  wanted " << c.body;
  }
}

TEST_F(Families, BlockingThePersonOfTheRunningCallLeavesItFirst) {
  // Conversation 10 is the direct one with user 2; user 3 is someone else.
  const std::string blocks = "/api/users/@me/blocks/";
  const std::string leave = "DELETE /api/channels/" + id(10).to_string() + "/call";
  // Only the screen's side of a call is set up, a call shown in channel 10; the action finds out
  // from it whether the blocked person is the one in the call.
  chat().call_ui = chat::CallUi{};
  chat().call_ui->channel = id(10);
  run(perform_action(app, {ActionTag::block, id(3)}));
  EXPECT_EQ(asked(), (std::vector<std::string>{"PUT " + blocks + id(3).to_string()}));
  EXPECT_TRUE(chat().call_ui) << "a call with someone else goes on";

  // Clears the PUT of the first half; the shown call is carried over on purpose.
  fresh_service();
  run(perform_action(app, {ActionTag::block, id(2)}));
  // Blocking the other person of the conversation costs one request more than blocking a stranger:
  // the call is left as well.
  EXPECT_EQ(asked(), (std::vector<std::string>{leave, "PUT " + blocks + id(2).to_string()}));
  EXPECT_FALSE(chat().call_ui);
}

TEST_F(Families, AnActionWithoutItsPayloadNeverAsksAboutAnEmptyId) {
  // Every tag value, handed in bare: only the requests that need nothing
  // (loads, removing the own photo or banner) may go out.
  const std::string nobody = json::Uuid{}.to_string();
  // The counter is an int because a one-byte counter would wrap from 255 to 0 and the loop would
  // never end. Values that name no action are tried as well, and must be harmless.
  for (int tag = 0; tag <= 255; ++tag) {
    fresh_service();
    const auto action = static_cast<ActionTag>(tag);
    if (action == ActionTag::sign_out) continue;  // ends the session this test runs in
    run(perform_action(app, {action, {}}));
    // A handler that used a missing id anyway would put the text of a default-made one in its
    // path, and that text is what is searched for.
    for (const std::string& r : asked()) EXPECT_EQ(r.find(nobody), std::string::npos) << "tag " << tag << ": " << r;
    // The next tag needs the chat screen, so no bare action may leave it.
    EXPECT_TRUE(chat_screen(app)) << "tag " << tag;
  }
}

// The appearance value adds 1 for a light look and 2 for high contrast. System theme with high
// contrast gives 3 on a light system and 2 on a dark one; the light theme alone gives 1. The dark
// theme gives 0 although the system is light, which shows that the system's answer counts only for
// the system theme.
TEST_F(Families, SettingsApplyTheirLookAtOnceAndAskTheSystemOnlyForItsTheme) {
  settings::DisplaySettings& display = settings::display_settings();
  // The display settings are shared by the whole process, so the value found here is put back at
  // the end.
  const std::uint8_t before = display.appearance.load();
  struct Case {
    settings::ThemeMode theme;
    bool high_contrast;
    bool system_light;
    std::uint8_t appearance;
  };
  const Case cases[] = {
      {settings::ThemeMode::system, true, true, 3},  {settings::ThemeMode::system, true, false, 2},
      {settings::ThemeMode::light, false, false, 1}, {settings::ThemeMode::dark, false, true, 0},
  };
  for (const Case& c : cases) {
    settings::Settings s;
    s.theme = c.theme;
    s.high_contrast = c.high_contrast;
    s.spacing = settings::Spacing::most;
    // Must be set before the save, as the handler reads it while the action is performed.
    system_light = c.system_light;
    // The returned work is not run: the new look has to be in place as soon as the call returns.
    perform_action(app, {ActionTag::save_settings, chat::SettingsBox{std::make_shared<settings::Settings>(s)}});
    EXPECT_EQ(display.appearance.load(), c.appearance);
    EXPECT_EQ(display.spacing.load(), static_cast<std::uint8_t>(settings::Spacing::most));
    EXPECT_EQ(app.settings.theme, c.theme);
  }
  // Puts the shared values back for later tests: appearance to what it was, spacing to 0.
  display.appearance.store(before);
  display.spacing.store(0);
}

// The scale is the saved percentage divided by 100, after rounding and clamping: 102 becomes 100
// and gives 1.0, 0 is raised to 85 and gives 0.85, and 500 is cut to 130 and gives 1.3.
TEST_F(Families, SavedTextSizeScalesTheWindowsTextWithinTheSlidersRange) {
  struct Case {
    std::uint16_t saved;
    float scale;
  };
  // A hand-edited file is held to the slider's 85..130 in steps of 5.
  const Case cases[] = {{120, 1.2f}, {85, 0.85f}, {130, 1.3f}, {0, 0.85f}, {500, 1.3f}, {102, 1.f}, {100, 1.f}};
  for (const Case& c : cases) {
    settings::Settings s;
    s.text_scale = c.saved;
    perform_action(app, {ActionTag::save_settings, chat::SettingsBox{std::make_shared<settings::Settings>(s)}});
    // The theme is asked for anew after each save, and compared as a float with tolerance because
    // values such as 0.85 have no exact binary form.
    EXPECT_FLOAT_EQ(app_theme(app, tk::WindowId{1}).text_scale(), c.scale) << c.saved;
  }
}

TEST_F(Families, StartWithTheSessionShowsWhatTheSystemHoldsAfterTheChange) {
  // No units means that nothing is left to run: the write has already happened when the call
  // returns.
  EXPECT_EQ(perform_action(app, {ActionTag::set_autostart, chat::Autostart{true, true}}).units(), 0u);
  EXPECT_EQ(writes, (std::vector<std::pair<bool, bool>>{{true, true}}));
  EXPECT_TRUE(app.autostart_enabled);
  // A refused change leaves the old state on show.
  autostart_writable = false;
  perform_action(app, {ActionTag::set_autostart, chat::Autostart{false, false}});
  // The write was refused, so the system still holds true, and that is what the app shows instead
  // of the false it asked for.
  EXPECT_TRUE(app.autostart_enabled);
  autostart_writable = true;
  perform_action(app, {ActionTag::set_autostart, chat::Autostart{false, false}});
  EXPECT_FALSE(app.autostart_enabled);
}

TEST_F(Families, LinksAndAttachmentsGoToTheDesktopsHandlersOnlyWhenSafe) {
  run(perform_action(app, {ActionTag::open_url, std::string("https://exemplo.test/a?b=1")}));
  // One example for each reason to refuse: a scheme that runs script, a blank inside an otherwise
  // valid address, and a local file.
  for (const char* refused : {"javascript:alert(1)", "https://exemplo.test/a b", "file:///etc/passwd"}) {
    const auto out = run(perform_action(app, {ActionTag::open_url, std::string(refused)}));
    ASSERT_EQ(out.size(), 1u) << refused;
    // The payload is an optional text inside the message: a text is the reason for a failure, and
    // an empty optional means it opened. Hence the two checks before the double dereference.
    auto said = out[0].boxed_as<tasks::AttachmentOpened>();
    ASSERT_TRUE(said && *said) << refused;
    EXPECT_EQ(**said, "Esse link não pode ser aberto.");
  }
  // The whole list is compared, so none of the three refused links reached the desktop.
  EXPECT_EQ(shell->links, std::vector<std::string>{"https://exemplo.test/a?b=1"});

  // A program received from someone is never opened.
  service->on("GET", "/files/1/instalar.exe", FakeResponse{200, {{"Content-Type", "application/octet-stream"}}, std::string("MZ\x90\0", 4)});
  // The service does deliver the file, so a failed download cannot be the reason that nothing is
  // opened.
  const auto out = run(perform_action(
      app, {ActionTag::open_attachment, chat::OpenAttachment{id(30), service->base_url() + "/files/1/instalar.exe",
                                                             "application/octet-stream", "instalar.exe"}}));
  EXPECT_TRUE(shell->opened.empty());
  ASSERT_EQ(out.size(), 1u);
  // The refusal still ends in a message, so the chat screen hears that the attempt is over.
  EXPECT_EQ(app_event_name(out[0]), "attachment_opened");
}

TEST_F(Families, TheScreenClipStartsTheDesktopsToolOrSaysThereIsNone) {
  // "Captura de tela" in the attach menu.
  const auto clip = [&] {
    const auto out = run(perform_action(app, {ActionTag::open_screen_clip, {}}));
    // EXPECT, since ASSERT returns without a value and cannot be used in a lambda that returns
    // one. The next line therefore has to cope with an empty list itself.
    EXPECT_EQ(out.size(), 1u);
    auto said = out.empty() ? nullptr : out[0].boxed_as<tasks::AttachmentOpened>();
    return said ? *said : std::optional<std::string>("no answer");
  };
  EXPECT_EQ(clip(), "Não consegui abrir a captura de tela.");
  EXPECT_GT(started.size(), 1u) << "every tool is tried";
  EXPECT_TRUE(dialogs->open_requests().empty()) << "no file dialog";

  // Forgets the failed tries of the first half, so the last entry belongs to the second.
  started.clear();
  installed_program = "spectacle";
  // An empty optional means there is nothing to complain about: the tool was started.
  EXPECT_EQ(clip(), std::nullopt);
  EXPECT_EQ(started.back(), "spectacle") << "the first tool found is the one started";
}

TEST_F(Families, FileDialogsBringTheirChoiceOrNothing) {
  // A closed dialog gives an empty list; a chosen file too big is refused by its checks.
  auto out = run(perform_action(app, {ActionTag::pick_attachments, chat::UploadRequest{}}));
  ASSERT_EQ(out.size(), 1u);
  auto picked = out[0].take_payload<media::PickedFiles>();
  // Two things are checked: that the message carries a file list at all, and that picking did not
  // fail. A dialog closed without a choice counts as success with no files.
  ASSERT_TRUE(picked && *picked);
  EXPECT_TRUE((*picked)->empty());
  ASSERT_EQ(dialogs->open_requests().size(), 1u);
  EXPECT_EQ(dialogs->open_requests()[0].title, "Enviar imagens ou vídeos");

  // Dropped files are checked without a dialog.
  tegul::testing::TempDir folder;
  const std::filesystem::path photo = folder.path() / "foto.png";
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // before the check looks at it.
  std::ofstream(photo) << "png";
  out = run(perform_action(app, {ActionTag::check_dropped_files, chat::UploadRequest{{}, {photo.string()}}}));
  ASSERT_EQ(out.size(), 1u);
  picked = out[0].take_payload<media::PickedFiles>();
  ASSERT_TRUE(picked && *picked);
  ASSERT_EQ((*picked)->size(), 1u);
  EXPECT_EQ((*picked)->front().name, "foto.png");
  // Still the single dialog from the first part: the dropped file opened none.
  EXPECT_EQ(dialogs->open_requests().size(), 1u);

  // The data export asks where to save, and a closed dialog saves nothing.
  service->on("GET", "/api/users/@me/export", FakeResponse::json(200, R"({"user":{}})"));
  out = run(perform_action(app, {ActionTag::export_data, {}}));
  // No answer was scripted for the save dialog, so this run covers the closed one; what is checked
  // is that the dialog was asked for, and with which name.
  ASSERT_EQ(dialogs->save_requests().size(), 1u);
  EXPECT_EQ(dialogs->save_requests()[0].proposed_name, "tegul-meus-dados.json");
}

// "Salvar uma cópia" in the media viewer: the item's file goes only where
// the save dialog chose, under a cleaned name, and a closed dialog writes nothing.
TEST_F(Families, TheViewersCopyIsSavedOnlyWhereTheDialogChose) {
  tegul::testing::TempDir folder;
  // The store for downloaded media is placed in the test's own folder, away from the user's files.
  app.temp_store = media::temp_store_new(folder.path() / "media");
  service->on("GET", "/api/files/2/praia.png", FakeResponse{200, {{"Content-Type", "image/png"}}, std::string("png-bytes")});
  chat::MediaViewer viewer;
  chat::ViewerItem item;
  item.url = "/api/files/2/praia.png";
  item.content_type = "image/png";
  // The title tries to climb out of its folder; the proposed name below must have lost the slash.
  item.title = "../praia.png";
  item.id = id(31);
  viewer.gallery.push_back(item);
  chat().media_viewer = viewer;
  const auto save = [&] {
    // Goes through the screen's update with a viewer message, not straight to `perform_action`, so
    // the path from the viewer to the action is covered too.
    chat::ViewerMessage m;
    m.kind = chat::ViewerMessage::Kind::save_copy;
    return run(app_update(app, chat_message({chat::MessageTag::key, m})));
  };

  // An empty answer plays a dialog that the user closed.
  dialogs->answer_save(std::nullopt);
  // Feeds the resulting messages back into the app, because a notice would appear only when the
  // app handles them.
  for (AppMessage& m : save()) run(app_update(app, std::move(m)));
  // The text after `<<` is evaluated only when the check fails, that is, when there is a notice to
  // dereference.
  EXPECT_FALSE(chat().notice) << *chat().notice;
  ASSERT_EQ(dialogs->save_requests().size(), 1u);
  EXPECT_EQ(dialogs->save_requests()[0].title, "Salvar uma cópia");
  EXPECT_EQ(dialogs->save_requests()[0].proposed_name.find('/'), std::string::npos) << "no folder in the proposed name";

  const std::filesystem::path chosen = folder.path() / "copia.png";
  dialogs->answer_save(chosen);
  save();
  ASSERT_EQ(dialogs->save_requests().size(), 2u);
  // Binary mode keeps the bytes as they are on platforms that translate line ends.
  std::ifstream written(chosen, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "png-bytes");
  EXPECT_FALSE(chat().notice);
}

TEST_F(Families, PluginActionsWithoutAFolderAnswerWithTheReason) {
  // Without the plugin host there is nothing to switch or run, yet the two actions a user waits
  // for must still answer.
  app.plugins.reset();
  auto out = run(perform_action(app, {ActionTag::switch_plugin, chat::PluginSwitch{"eco", true}}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(app_event_name(out[0]), "plugins_changed");
  // A catalogue refresh has no one waiting for its result, so it returns no work at all instead of
  // an error message.
  EXPECT_EQ(perform_action(app, {ActionTag::load_plugin_catalogue, {}}).units(), 0u) << "refresh: nothing at all";
  chat::PluginRun run_request;
  run_request.plugin = "eco";
  out = run(perform_action(app, {ActionTag::run_plugin_action, run_request}));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(app_event_name(out[0]), "plugin_finished");
  // None of the three plugin actions falls back on the service.
  EXPECT_TRUE(service->requests().empty());
}

TEST_F(Families, WindowAndLookActionsRunTheirOperations) {
  const auto full = perform_action(app, {ActionTag::set_full_screen, true});
  // Full screen is set on a window, so the first step is a single window command that finds the
  // main one.
  EXPECT_EQ(count_actions<std::shared_ptr<const tk::window::Command>>(full), 1u) << "the main window is asked for first";
  // A wish to maximize that is still pending when full screen is left must be used up by that
  // step, or it would remain set afterwards.
  app.maximize_on_show = true;
  perform_action(app, {ActionTag::set_full_screen, false});
  EXPECT_FALSE(app.maximize_on_show) << "taken by the way back";

  const auto scroll = perform_action(app, {ActionTag::run_look_task, chat::LookTask{chat::LookTask::Kind::scroll_to_top, 0, nullptr, nullptr}});
  EXPECT_EQ(count_actions<tk::WidgetCommand>(scroll), 1u);
  const auto later = perform_action(app, {ActionTag::run_look_task, chat::LookTask{chat::LookTask::Kind::save_later, 7, nullptr, nullptr}});
  // Exactly one delay is required here, so the loop below is sure to check one and cannot pass by
  // finding nothing.
  ASSERT_EQ(count_actions<tk::DelayCommand>(later), 1u);
  for (const tk::Action* a : later.actions()) {
    if (const auto* d = std::get_if<tk::DelayCommand>(a)) {
      // The save waits 200 ms instead of being carried out at once.
      EXPECT_EQ(d->duration, std::chrono::milliseconds(200));
    }
  }
}

TEST_F(Families, PickedServerPicturesOpenTheCropEditorOrGoUpAsTheyAre) {
  using For = tasks::PictureFor;
  // Builds the message that a finished picture dialog sends. One message kind serves every
  // purpose, so the `purpose` field alone decides between cropping and uploading.
  const auto picked = [&](For purpose, std::optional<json::Uuid> owner) {
    return with_payload(AppMessageKind::server_icon_picked,
                        tasks::PicturePicked{purpose, owner, tasks::Made<themes::ImageHandle>(picture())});
  };
  const std::pair<For, media::CropKind> crops[] = {{For::new_server_icon, media::CropKind::new_server_icon},
                                                   {For::server_icon, media::CropKind::server_icon},
                                                   {For::group_icon, media::CropKind::group_photo}};
  for (const auto& [purpose, kind] : crops) {
    // Each round starts without an editor, so the session checked below was opened by this round's
    // picture.
    chat().crop_session.reset();
    // Opening the editor is a change on the screen only; nothing is left to run until the crop is
    // confirmed.
    EXPECT_EQ(deliver(picked(purpose, id(50))).units(), 0u);
    ASSERT_TRUE(chat().crop_session);
    EXPECT_EQ(chat().crop_session->target.kind, kind);
  }
  chat().crop_session.reset();
  // A banner is uploaded as picked, so this message has work to run, unlike the three above.
  run(deliver(picked(For::server_banner, id(50))));
  EXPECT_FALSE(chat().crop_session);
  // This is the only request of the whole test so far, so the three cropped purposes sent nothing.
  EXPECT_EQ(asked(), std::vector<std::string>{"PUT /api/guilds/" + id(50).to_string() + "/banner"});

  // A refused file says why; a closed dialog says nothing.
  deliver(with_payload(AppMessageKind::server_icon_picked,
                       tasks::PicturePicked{For::server_icon, id(50),
                                            tasks::Made<themes::ImageHandle>(tl::unexpected(std::string("Grande demais.")))}));
  EXPECT_EQ(chat().notice, "Grande demais.");
  // Clears the first notice, so that its absence after the next message means something.
  chat().notice.reset();
  // Three outcomes share this field: a picture, an error text, or nothing at all for a closed
  // dialog.
  deliver(with_payload(AppMessageKind::server_icon_picked, tasks::PicturePicked{For::server_icon, id(50), std::nullopt}));
  EXPECT_FALSE(chat().notice);
  EXPECT_FALSE(chat().crop_session);
}

}  // namespace
}  // namespace tegul::app
