/*
 * Exercises the account section by feeding numbered form messages to chat_update and checking both
 * the ChatState they change and the ChatAction they return. No service runs here: a returned
 * action stands for the request, and the tests supply the answer through session_ended,
 * password_changed_notice or account_dialog_error. Order matters, since a request stays pending
 * until its answer arrives. The last test needs no state and covers how a device text becomes a
 * label.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/looks/account.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::signed_in;

struct Account : ::testing::Test {
  ChatState s = signed_in(0);
  void SetUp() override {
    // Session 1 is the current one, which leaves 2 and 3 as the sessions that can be ended.
    for (std::uint8_t n : {1, 2, 3}) {
      records::SessionInfo info;
      info.id = id(n);
      info.current = n == 1;
      s.account_dialogs.sessions.push_back(info);
    }
  }
  ChatAction form(std::uint8_t f, std::optional<Id> target = std::nullopt, std::string text = {}) {
    return chat_update(s, {MessageTag::account_section, AccountMessage{f, target, std::move(text)}});
  }
};

TEST_F(Account, AnEndedSessionLeavesTheListOnlyOnceTheServiceAccepts) {
  EXPECT_TRUE(form(2, id(1)).is_nothing()) << "the current session cannot be ended";
  EXPECT_EQ(form(2, id(2)), (ChatAction{ActionTag::end_session, id(2)}));
  EXPECT_EQ(s.account_dialogs.sessions.size(), 3u);
  EXPECT_TRUE(form(2, id(2)).is_nothing()) << "already asked";
  // An error text makes session 2 askable again, which is why the batch below counts it: three
  // sessions less the current one gives 2.
  session_ended(s, id(2), std::string("Falhou."));
  EXPECT_EQ(s.account_dialogs.sessions.size(), 3u);
  EXPECT_EQ(s.notice, "Falhou.");
  ChatAction all = form(3);
  ASSERT_EQ(all.tag, ActionTag::batch);
  EXPECT_EQ(all.as<ActionList>().size(), 2u);
  session_ended(s, id(2), std::nullopt);
  session_ended(s, id(3), std::nullopt);
  ASSERT_EQ(s.account_dialogs.sessions.size(), 1u);
  EXPECT_TRUE(form(3).is_nothing());
}

TEST_F(Account, PasswordChangesAreCheckedAndSentOnce) {
  form(15);
  form(4, {}, "antiga-senha");
  // Both entries match, so the refusal comes from the length alone: 5 characters against a minimum
  // of 10.
  form(5, {}, "curta");
  form(6, {}, "curta");
  EXPECT_TRUE(form(7).is_nothing());
  EXPECT_EQ(s.account_dialogs.password_error, "A nova senha precisa ter pelo menos 10 caracteres.");
  form(5, {}, "nova-senha-longa");
  form(6, {}, "nova-senha-longa");
  EXPECT_EQ(form(7).as<PasswordChange>(), (PasswordChange{"antiga-senha", "nova-senha-longa"}));
  EXPECT_TRUE(form(7).is_nothing()) << "busy";
  // Success ends the other sessions, so the list falls from 3 to the current one, and the typed
  // text is dropped.
  password_changed_notice(s, std::nullopt);
  EXPECT_EQ(s.account_dialogs.sessions.size(), 1u);
  EXPECT_TRUE(s.account_dialogs.new_password.empty());
  EXPECT_EQ(s.notice, "Senha trocada. As outras sessões foram encerradas.");
}

// Nothing typed is cut: a current password is sent whole, as the sign-in
// sends it, and a new one over the limit is refused with the rule.
TEST_F(Account, PasswordsAreKeptWholeAndANewOneOverTheLimitIsRefused) {
  form(15);
  const std::string current(150, 'c');
  // The last letter takes two bytes in UTF-8, so this is 130 bytes but only one character over the
  // limit.
  const std::string too_long = std::string(128, 'n') + "\u00e7";  // 129 characters
  form(4, {}, current);
  form(5, {}, too_long);
  form(6, {}, too_long);
  EXPECT_EQ(s.account_dialogs.current_password, current);
  EXPECT_EQ(s.account_dialogs.new_password, too_long);
  EXPECT_TRUE(form(7).is_nothing());
  EXPECT_EQ(s.account_dialogs.password_error, "A senha pode ter até 128 caracteres.");

  std::string accented;
  for (int i = 0; i < 128; ++i) accented += "\u00e7";  // 128 characters, 256 bytes
  // Typing replaces the field's earlier text, so the refused 129 characters are gone and exactly
  // 128 remain.
  form(5, {}, accented);
  form(6, {}, accented);
  EXPECT_EQ(form(7).as<PasswordChange>(), (PasswordChange{current, accented})) << "characters count, not bytes";
}

TEST_F(Account, DeletionNeedsThePasswordAndNoOwnedServer) {
  form(12);
  EXPECT_TRUE(form(13).is_nothing());
  EXPECT_EQ(s.account_dialogs.delete_error, "Digite sua senha para confirmar.");
  form(11, {}, "segredo");
  Guild owned;
  owned.owner_id = s.own_user.id;
  // Owning a server blocks deletion even with the password typed. The text is kept, so the same
  // form(13) goes through once the list is empty.
  s.servers.push_back(owned);
  EXPECT_TRUE(form(13).is_nothing());
  s.servers.clear();
  EXPECT_EQ(form(13), (ChatAction{ActionTag::delete_account, std::string("segredo")}));
  account_dialog_error(s, "Senha errada.");
  EXPECT_FALSE(s.account_dialogs.delete_busy);
  // The delete dialog is still open after the error, so both are open now and one close must take
  // only the delete dialog.
  form(15);
  EXPECT_TRUE(close_account_dialog(s));
  EXPECT_FALSE(s.account_dialogs.delete_open);
  EXPECT_TRUE(s.account_dialogs.password_open) << "one dialog per Escape";
}

// However an account dialog closes, the passwords typed into it are gone;
// all but its own cancel button also mask them again.
TEST_F(Account, ClosingADialogForgetsItsPasswords) {
  const Id server = id(40);
  struct Close {
    const char* how;
    std::function<void(Account&)> close;
    bool masks;
  };
  // Code 15 both opens and cancels the password dialog, while the delete dialog opens with 12 and
  // cancels with 14.
  const Close closes[] = {
      {"its cancel button", [](Account& t) { t.form(t.s.account_dialogs.delete_open ? 14 : 15); }, false},
      {"Escape", [](Account& t) { chat_update(t.s, {MessageTag::escape, {}}); }, true},
      {"closing the settings", [](Account& t) { chat_update(t.s, {MessageTag::close_settings, {}}); }, true},
      {"opening the server to hand over", [&](Account& t) { t.form(17, server); }, true},
  };
  for (const bool deleting : {true, false}) {
    for (const Close& c : closes) {
      SCOPED_TRACE(std::string(deleting ? "delete: " : "password: ") + c.how);
      // All eight runs share s, and the cancel case leaves the passwords visible, so each run
      // first restores the section and the mask.
      s.settings_section = 0;
      s.account_dialogs.passwords_visible = false;
      if (deleting) {
        form(12);
        form(11, {}, "segredo-de-apagar");
      } else {
        form(15);
        form(4, {}, "senha-atual");
        form(5, {}, "senha-nova-longa");
        form(6, {}, "senha-nova-longa");
      }
      form(16);  // shown
      c.close(*this);
      const AccountDialogs& d = s.account_dialogs;
      EXPECT_FALSE(d.delete_open || d.password_open);
      EXPECT_EQ(d.delete_password, "");
      EXPECT_EQ(d.current_password, "");
      EXPECT_EQ(d.new_password, "");
      EXPECT_EQ(d.repeat_password, "");
      EXPECT_EQ(d.passwords_visible, !c.masks);
    }
  }
}

TEST(SessionDeviceLabel, NamesTheProgramsOwnDevicesAndKeepsOtherTexts) {
  // The outer parentheses end at the last character once blanks are trimmed, so an inner pair such
  // as (Debian 12) stays in the system name. A non-breaking space counts as blank, and a text with
  // nothing else in it is treated as missing. An empty version or system still matches, but
  // without the closing parenthesis the text comes back as it was.
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {"Tegul/0.2.6 (Windows 11)", "Windows 11 · Tegul 0.2.6"},
      {"Tegul/1.0 (Linux (Debian 12))", "Linux (Debian 12) · Tegul 1.0"},
      {"Mozilla/5.0 (X11)", "Mozilla/5.0 (X11)"},
      {"  Tegul/0.2.6 (Windows)\t", "Windows · Tegul 0.2.6"},
      {"Tegul/1.0 (Windows (ARM))", "Windows (ARM) · Tegul 1.0"},
      {"Tegul/ (Linux)", "Linux · Tegul "},
      {"Tegul/1.0 ()", " · Tegul 1.0"},
      {"Tegul/0.2.6 (", "Tegul/0.2.6 ("},
      {"Tegul/0.2.6 (Windows", "Tegul/0.2.6 (Windows"},
      {"Outro/1.0 (Linux)", "Outro/1.0 (Linux)"},
      {"Tegul/0.2.6", "Tegul/0.2.6"},
      {"", "Aparelho desconhecido"},
      {" \u00a0 ", "Aparelho desconhecido"},
      {std::nullopt, "Aparelho desconhecido"},
  };
  for (const auto& [device, label] : cases) EXPECT_EQ(session_device_label(device), label) << device.value_or("(none)");
}

}  // namespace
}  // namespace tegul::chat
