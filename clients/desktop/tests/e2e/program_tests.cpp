// The real program under the test run's display against the standalone fake
// service: signed in through its window with X input, its conversation opened,
// a message sent, its dialogs opened, answered and closed, a call answered
// from its banner, a word of 300,000 characters drawn while clicks are still
// answered, and what the service was asked and what the program wrote
// to its logs read back; a session kept in the Secret Service restored at
// start without the login screen; the roads of a kept session that cannot
// be renewed at once: the service out of reach at start, the renewal refused,
// and the service started again knowing nothing of the session; and the
// libraries left out of the start until first used.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "display.hpp"
#include "program.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/text.hpp"

namespace tegul::e2e {
namespace {

TEST_F(Program, SignsInThroughTheWindowAndSendsInTheDirectConversation) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;

  // Home, then the friend's conversation.
  ASSERT_NO_FATAL_FAILURE(open_direct_conversation());
  const std::string direct = messages_path(twin->fake.direct().id);

  // The message: typed into the composer where the twin draws it, sent with Enter.
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("composer-input"); }));
  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);
  const std::string text = "Oi, Bruno! Tudo certo por aqui.";
  ASSERT_TRUE(shows_as_twin({composer->x + 4, composer->center().y}));
  ASSERT_NO_FATAL_FAILURE(type_in_composer_and_send(text));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("POST", direct).size() == 1; }));

  // The twin sends the same, so the real window's row is where the twin's is.
  twin->press_enter();
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->chat()->outbox.entries.empty() && twin->count_text(text) == 1;
  }));
  const auto row = twin->harness->find_text(text);
  ASSERT_TRUE(row);
  EXPECT_TRUE(shows_as_twin(row->center()));

  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_program_road.png")));
  auto record = record_of(port);
  ASSERT_TRUE(record);
  const auto sent = record->to("POST", direct);
  ASSERT_EQ(sent.size(), 1u) << "one request for one message";
  ASSERT_TRUE(sent[0].idempotency_key);
  EXPECT_EQ(sent[0].idempotency_key->size(), 36u) << "a hyphenated UUID";
  for (const Asked& a : record->requests) {
    if (a.path.starts_with("/api/auth/")) {
      EXPECT_FALSE(a.bearer) << a.path;
    } else {
      EXPECT_TRUE(a.bearer) << a.method << " " << a.path;
    }
  }
  if (private_keyring()) EXPECT_FALSE(stored_session()) << "not kept signed in: nothing in the vault";
  expect_no_secrets(end_and_read_logs(), *record);
}

// The dialogs through the window: the shortcut list opened with Ctrl / and
// closed with Escape, then one of the user's own messages deleted through its
// confirmation, reached as a person reaches it (a right click on the message
// selects it for the message menu's keys, Del asks). After each dialog, a
// click on the channel still opens it.
TEST_F(Program, OpensTheShortcutListAndDeletesAnOwnMessageThroughItsConfirmation) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  const std::string channel = messages_path(twin->fake.text_channel().id);
  const auto pages_asked = [&](const Record& r) { return r.to("GET", channel).size(); };
  // READY opened the server's channel on its newest page, in both.
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return pages_asked(r) == 1; }));
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text("Mensagem 129");
  }));
  const auto own = twin->harness->find_text("Mensagem 129");  // every third message is the user's
  const auto sidebar_channel = twin->harness->find_text("geral");
  ASSERT_TRUE(own && sidebar_channel);
  ASSERT_TRUE(shows_as_twin({own->x - 16, own->y + 2}));  // on its author's avatar
  auto channel_still_opens = [&] {
    const std::size_t before = pages_asked(record_of(port).value_or(Record{}));
    EXPECT_TRUE(screen::click(window, sidebar_channel->center()));
    // At least once: on a loaded machine a reconnection may fetch it as well.
    EXPECT_TRUE(wait_for_record([&](const Record& r) { return pages_asked(r) > before; }))
        << "the screen beneath answers again";
  };
  tk::Modifiers ctrl;
  ctrl.ctrl = true;

  // Ctrl / shows the list where the twin shows it; Escape takes it away.
  ASSERT_TRUE(screen::key("ctrl+slash"));
  twin->harness->press_key(tk::Key::character("/"), ctrl);
  twin->harness->frame();
  const auto list_title = twin->harness->find_text("Atalhos do teclado");
  ASSERT_TRUE(list_title);
  const tk::Point on_card{list_title->x - 12, list_title->center().y};
  ASSERT_TRUE(shows_as_twin(on_card));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_dialog_shortcut_list.png")));
  ASSERT_TRUE(screen::key("Escape"));
  twin->harness->press_key(tk::Key::named(tk::Named::Escape));
  twin->harness->frame();
  ASSERT_FALSE(twin->shows_text("Atalhos do teclado"));
  ASSERT_TRUE(shows_as_twin(on_card));
  channel_still_opens();

  // A right click selects the message for the menu's keys; Del asks first.
  ASSERT_TRUE(screen::click(window, own->center(), 3));
  ASSERT_TRUE(screen::key("Delete"));
  twin->harness->move_to(own->center());
  twin->harness->press(tk::MouseButton::Right);
  twin->harness->release(tk::MouseButton::Right);
  twin->harness->press_key(tk::Key::named(tk::Named::Delete));
  twin->harness->frame();
  const auto question = twin->harness->find_text("Apagar mensagem?");
  const auto confirm = twin->harness->find_text("Apagar");
  ASSERT_TRUE(question && confirm);
  ASSERT_TRUE(shows_as_twin({question->x - 12, question->center().y}));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_dialog_delete_message.png")));
  const std::string own_message = channel + "/" + std::to_string(100 + 129);
  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->to("DELETE", own_message).empty()) << "nothing is deleted before the answer";

  ASSERT_TRUE(screen::click(window, confirm->center()));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("DELETE", own_message).size() == 1; }));
  record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->to("DELETE", own_message)[0].bearer);
  channel_still_opens();
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_dialog_deleted.png")));
  expect_no_secrets(end_and_read_logs(), *record);
}

// A server sends a word of 300,000 characters without a single break: the
// window draws what the feed shows of it where the twin draws it, keeps its
// gateway session, and still answers a click on the channel.
TEST_F(Program, KeepsAnsweringWhenAServerSendsAWordOf300000Characters) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  const std::string channel = messages_path(twin->fake.text_channel().id);
  const auto pages_asked = [&](const Record& r) { return r.to("GET", channel).size(); };
  ASSERT_TRUE(channel_shown("Mensagem 129"));
  const auto sidebar_channel = twin->harness->find_text("geral");
  ASSERT_TRUE(sidebar_channel);
  const std::uint64_t sessions = record_of(port).value_or(Record{}).gateways;

  ASSERT_NO_FATAL_FAILURE(order("unbroken-message", "300000"));
  twin->fake.post_unbroken_message(300000);
  const std::string shown = std::string(chat::shown_text_chars, 'a') + "\xE2\x80\xA6";
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text(shown);
  }));
  const auto word = twin->harness->find_text(shown);
  ASSERT_TRUE(word);
  ASSERT_TRUE(shows_as_twin({word->x + 30, word->bottom() - 30})) << "the window draws the word as the twin does";
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_unbroken_word.png")));

  for (int click = 0; click < 2; ++click) {
    const std::size_t before = pages_asked(record_of(port).value_or(Record{}));
    ASSERT_TRUE(screen::click(window, sidebar_channel->center()));
    EXPECT_TRUE(wait_for_record([&](const Record& r) { return pages_asked(r) > before; })) << "the click is answered";
  }
  const auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->gateways, sessions) << "the gateway session was never dropped";
  EXPECT_EQ(record->open_gateways, 1u);
  expect_no_secrets(end_and_read_logs(), *record);
}

// A call rings in the direct conversation: the gateway brings the call's
// record, the banner shows where the twin shows it, and "Atender" in the real
// window accepts the call at the service and takes the banner down.
TEST_F(Program, AnswersAnIncomingCallFromItsBanner) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(chat_shown());
  order("ring");
  twin->fake.ring();
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return twin->shows_text("Atender");
  }));
  const auto banner = twin->harness->find_id("incoming-call");
  const auto answer = twin->harness->find_text("Atender");
  ASSERT_TRUE(banner && answer);
  EXPECT_TRUE(twin->shows_text("Bruno está ligando · 1 na chamada")) << "Bruno is in the call already";
  const tk::Point on_card{banner->x + 8, banner->y + 8};
  ASSERT_TRUE(shows_as_twin(on_card));
  ASSERT_TRUE(shows_as_twin(answer->center()));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_dialog_incoming_call.png")));
  const std::string accept = "/api/calls/" + twin->fake.call().id.to_string() + "/accept";
  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->to("POST", accept).empty()) << "nothing is answered before the press";

  ASSERT_TRUE(screen::click(window, answer->center()));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("POST", accept).size() == 1; }));
  twin->harness->click(answer->center());
  ASSERT_TRUE(twin->wait_for([&] {
    twin->harness->frame();
    return !twin->shows_id("incoming-call");
  }));
  // Where the card was, the window shows what the twin shows without it.
  EXPECT_TRUE(shows_as_twin(on_card));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_dialog_call_answered.png")));
  record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->to("POST", accept)[0].bearer);
  expect_no_secrets(end_and_read_logs(), *record);
}

// A session kept in the Secret Service is restored at start: the service is
// asked to renew it, never to sign in, the chat loads, and the renewed token
// replaces the old one in the vault.
TEST_F(Program, RestoresTheSessionKeptInTheVaultWithoutTheLoginScreen) {
  NEEDS_X_DISPLAY();
  if (!private_keyring()) GTEST_SKIP() << "no private keyring here";
  start_service(true);
  ASSERT_NO_FATAL_FAILURE(keep_session(session_token));
  start_program();
  ASSERT_TRUE(chat_shown());
  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->to("POST", "/api/auth/refresh").size(), 1u);
  EXPECT_TRUE(record->to("POST", "/api/auth/login").empty()) << "the login screen was never needed";
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_program_restored.png")));
  // Kept signed in: the renewed session replaces the old one in the vault.
  std::optional<std::string> renewed;
  for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
    renewed = stored_session();
    if (renewed != session_token) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling the vault
  }
  ASSERT_TRUE(renewed) << "the renewed session was not kept";
  EXPECT_NE(*renewed, session_token);
  EXPECT_NE(std::find(record->tokens.begin(), record->tokens.end(), *renewed), record->tokens.end());
  expect_no_secrets(end_and_read_logs(), *record);
  forget_session();
}

// The renewals the program asked for, in the order asked.
std::size_t renewals(const Record& r) { return r.to("POST", "/api/auth/refresh").size(); }

// A kept session while the service is out of reach at start: the offline
// screen, its retries on their own (each one a renewal asked), and once the
// service answers again, "Tentar agora" reaches the chat screen with the
// program alive all along.
TEST_F(Program, AKeptSessionWaitsOnTheOfflineScreenUntilTheServiceAnswers) {
  NEEDS_X_DISPLAY();
  if (!private_keyring()) GTEST_SKIP() << "no private keyring here";
  start_service(true);
  ASSERT_NO_FATAL_FAILURE(order("unreachable", "on"));
  ASSERT_NO_FATAL_FAILURE(keep_session(session_token));
  start_program();

  // The twin, with a kept session of its own and its service out of reach
  // the same way, shows the offline screen.
  auto twin_vault = std::make_shared<plat::vault::MemoryVault>();
  twin.emplace(twin_vault);
  ASSERT_TRUE(twin_vault->write("tegul", "refresh_token", twin->fake.issue_refresh_token()));
  twin->fake.set_unreachable(true);
  twin->start(window_size);
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_text("Tentar agora"); }));
  const auto retry = twin->harness->find_text("Tentar agora");
  ASSERT_TRUE(retry);
  const tk::Point button{retry->x + retry->width + 6, retry->center().y};  // the button, beside its label
  ASSERT_TRUE(shows_as_twin(button));

  // The start's renewal, then two retries, each after its countdown.
  ASSERT_TRUE(wait_for_record([](const Record& r) { return renewals(r) >= 3; }, 90s));
  EXPECT_TRUE(program->running()) << "the program ended during the retries";
  EXPECT_TRUE(shows_as_twin(button)) << "still on the offline screen";
  ASSERT_NO_FATAL_FAILURE(order("unreachable", "off"));
  // The button answers once the last retry's probe is back (a click before
  // that is lost, and the next retry comes on its own).
  ASSERT_TRUE(wait_for_record([](const Record& r) {
    for (auto a = r.requests.rbegin(); a != r.requests.rend(); ++a) {
      if (a->method == "HEAD" && a->path == "/") return true;
      if (a->path == "/api/auth/refresh") return false;
    }
    return false;
  }));
  ASSERT_TRUE(screen::click(window, button));
  ASSERT_TRUE(chat_shown());

  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->to("POST", "/api/auth/login").empty()) << "the login screen was never needed";
  EXPECT_TRUE(program->running());
  expect_no_secrets(end_and_read_logs(), *record);
  forget_session();
}

// A kept session whose renewal the service refuses: the login screen, the
// refused session gone from the vault, and signing in again reaches the
// chat screen and keeps the new session.
TEST_F(Program, ARefusedRenewalShowsTheLoginScreenAndSigningInAgainWorks) {
  NEEDS_X_DISPLAY();
  if (!private_keyring()) GTEST_SKIP() << "no private keyring here";
  const std::string refused = "renovar-recusado";
  start_service();
  ASSERT_NO_FATAL_FAILURE(keep_session(refused));
  start_program();
  ASSERT_TRUE(wait_for_record([](const Record& r) { return renewals(r) == 1; }));
  std::optional<std::string> left = refused;
  for (auto end = std::chrono::steady_clock::now() + 20s; left && std::chrono::steady_clock::now() < end;) {
    left = stored_session();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling the vault
  }
  EXPECT_FALSE(left) << "the refused session stayed in the vault";

  twin.emplace();
  twin->start(window_size);
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
  ASSERT_NO_FATAL_FAILURE(sign_in_through_window(true));
  ASSERT_TRUE(chat_shown());
  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->to("POST", "/api/auth/login").size(), 1u);
  std::optional<std::string> kept;
  for (auto end = std::chrono::steady_clock::now() + 20s; !kept && std::chrono::steady_clock::now() < end;) {
    kept = stored_session();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling the vault
  }
  ASSERT_TRUE(kept) << "kept signed in: the new session is in the vault";
  EXPECT_NE(std::find(record->tokens.begin(), record->tokens.end(), *kept), record->tokens.end());
  EXPECT_TRUE(program->running());
  expect_no_secrets(end_and_read_logs(), *record, {refused});
  forget_session();
}

// The service starts again knowing nothing of the session while a message
// waits to be sent: the login screen, and once signed in again the message
// goes out with the key it was first sent with, and is stored once.
TEST_F(Program, AServiceThatForgotTheSessionShowsTheLoginScreenAndKeepsTheUnsentMessage) {
  NEEDS_X_DISPLAY();
  if (!private_keyring()) GTEST_SKIP() << "no private keyring here";
  start_service(true);
  ASSERT_NO_FATAL_FAILURE(keep_session(session_token));
  start_program();
  ASSERT_TRUE(chat_shown());

  // The twin signed in too shows the first server's channel and its composer.
  twin.emplace();
  twin->start(window_size);
  ASSERT_NO_FATAL_FAILURE(twin->sign_in_by_typing(false));
  ASSERT_TRUE(twin->ready());
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("composer-input"); }));
  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);

  // The message leaves, and every attempt is cut before an answer.
  ASSERT_NO_FATAL_FAILURE(order("cut-sends", "on"));
  const std::string text = "Isto chega depois.";
  const std::string channel = messages_path(twin->fake.text_channel().id);
  ASSERT_TRUE(shows_as_twin({composer->x + 4, composer->center().y}));
  ASSERT_TRUE(screen::click(window, composer->center()));
  ASSERT_TRUE(screen::type(text));
  ASSERT_TRUE(screen::key("Return"));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return !r.to("POST", channel).empty(); }));
  const auto attempts = record_of(port);
  ASSERT_TRUE(attempts);
  const auto first = attempts->to("POST", channel).front().idempotency_key;
  ASSERT_TRUE(first);

  // Started again (sends no longer cut), the service refuses the session
  // and every renewal of it.
  ASSERT_NO_FATAL_FAILURE(order("restart"));
  twin->fake.expire_sessions();
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
  ASSERT_NO_FATAL_FAILURE(sign_in_through_window(false));
  ASSERT_TRUE(chat_shown(2));
  ASSERT_TRUE(wait_for_record([](const Record& r) { return r.stored == 1; })) << "the kept message never went out";

  auto record = record_of(port);
  ASSERT_TRUE(record);
  const auto sent = record->to("POST", channel);
  ASSERT_GE(sent.size(), 2u);
  // One key for every attempt, so the service stores the message once.
  for (const Asked& a : sent) EXPECT_EQ(a.idempotency_key, first);
  EXPECT_TRUE(program->running());
  expect_no_secrets(end_and_read_logs(), *record);
  forget_session();
}

// What a user does with a message, through the window: a right click opens
// its menu where the twin draws it, "Responder" starts a reply that Enter
// sends as one request, and Ctrl F finds a word of the conversation.
TEST_F(Program, RepliesFromTheMessageMenuAndFindsAWord) {
  NEEDS_X_DISPLAY();
  sign_in_through_the_window();
  if (HasFatalFailure()) return;
  const std::string channel = messages_path(twin->fake.text_channel().id);
  ASSERT_TRUE(channel_shown());
  ASSERT_NO_FATAL_FAILURE(open_message_menu("Mensagem 128"));
  const auto reply = twin->harness->find_text("Responder");
  ASSERT_TRUE(reply);
  ASSERT_TRUE(shows_as_twin({reply->x - 20, reply->center().y}));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_message_menu.png")));
  ASSERT_TRUE(screen::click(window, reply->center()));
  twin->harness->click(reply->center());
  twin->harness->frame();
  ASSERT_TRUE(twin->chat()->reply_to);

  ASSERT_NO_FATAL_FAILURE(type_into_composer("Concordo com isso."));
  ASSERT_TRUE(screen::key("Return"));
  ASSERT_TRUE(wait_for_record([&](const Record& r) { return r.to("POST", channel).size() == 1; }));
  twin->press_enter();

  tk::Modifiers ctrl;
  ctrl.ctrl = true;
  ASSERT_TRUE(screen::key("ctrl+f"));
  twin->harness->press_key(tk::Key::character("f"), ctrl);
  twin->harness->frame();
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("find-input"); }));
  ASSERT_TRUE(twin->harness->click_id("find-input"));
  const auto input = twin->harness->find_id("find-input");
  ASSERT_TRUE(input);
  ASSERT_TRUE(screen::click(window, input->center()));
  twin->harness->type_text("Mensagem 12");
  ASSERT_TRUE(screen::type("Mensagem 12"));
  twin->harness->frame();
  ASSERT_TRUE(twin->chat()->find_bar);
  ASSERT_TRUE(shows_typed_as_twin(input->x));
  ASSERT_TRUE(screen::save(tk::testing::output_path("e2e_find_bar.png")));
  auto record = record_of(port);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->to("POST", channel).size(), 1u) << "one request for the reply";
  expect_no_secrets(end_and_read_logs(), *record);
}

// The file names of the libraries process `pid` has mapped.
std::vector<std::string> mapped_libraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> names;
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.rfind('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
      names.push_back(line.substr(slash + 1));
  }
  return names;
}

// The libraries of calls, shared screens, idle time and friend codes are
// opened when first used: the program on its login screen has none of them
// (nor the codec libraries the sound server's client brings).
TEST_F(Program, TheLoginScreenHasNoneOfTheLibrariesOpenedAtFirstUse) {
  NEEDS_X_DISPLAY();
  if (private_keyring()) forget_session();
  start_service();
  ASSERT_NO_FATAL_FAILURE(start_program());
  twin.emplace();
  twin->start(window_size);
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
  const auto email = twin->harness->find_text(i18n::tr("voce@exemplo.com"));
  ASSERT_TRUE(email);
  ASSERT_TRUE(shows_area_as_twin(inside(*email)));
  const std::vector<std::string> mapped = mapped_libraries(program->pid());
  ASSERT_FALSE(mapped.empty());
  for (const char* later : {"libpulse.so", "libsndfile.so", "libyuv.so", "libqrencode.so", "libXss.so",
                            "libxcb-composite.so"}) {
    const bool found = std::any_of(mapped.begin(), mapped.end(),
                                   [&](const std::string& name) { return name.rfind(later, 0) == 0; });
    EXPECT_FALSE(found) << later << " is mapped on the login screen";
  }
}

}  // namespace
}  // namespace tegul::e2e
