/*
 * Checks the dialogs for creating a server, joining one by code and accepting an invite link. A
 * message changes the dialog's part of ChatState and may return one action, such as a preview
 * lookup or a join; the answer is later handed to an apply function together with the code it was
 * asked for. That code is compared with the one now wanted, so late answers cannot fill the wrong
 * form. The busy and joining flags keep a request from being sent twice.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/servers/dialogs.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::run;
using testing::id;
using testing::signed_in;

records::InvitePreview preview_of(const Id& server, std::string code = "ABCD2345") {
  records::InvitePreview p;
  p.code = std::move(code);
  p.guild_id = server;
  p.guild_name = "Casa";
  return p;
}

// The text is trimmed, a query or fragment and a closing slash are cut off, and the last path part
// is put in upper case. What remains must be a valid code: seven characters are too few, and in
// ABCD2345/.. the last part is the two dots, so the earlier part does not count.
TEST(InviteCode, ComesFromABareCodeOrTheLastPartOfALink) {
  struct Case {
    std::string text;
    std::optional<std::string> code;
  };
  for (const Case& c : {Case{"  abcd2345 ", "ABCD2345"}, Case{"https://tegul.app/convite/ABCD2345/?x=1", "ABCD2345"},
                        Case{"tegul://convite/abcd2345#top", "ABCD2345"}, Case{"ABCD234", std::nullopt},
                        Case{"ABCD2345/..", std::nullopt}, Case{"AB%2F2345", std::nullopt}, Case{"", std::nullopt},
                        Case{"https://tegul.app/convite/", std::nullopt}}) {
    EXPECT_EQ(parse_invite_code(c.text), c.code) << c.text;
  }
}

TEST(JoinDialog, OpensOnTheCreateFormWithTheDefaultName) {
  ChatState s = signed_in(0);
  s.own_user.display_name = "Bia";
  EXPECT_TRUE(run(s, MessageTag::default_server_name).is_nothing());
  ASSERT_TRUE(s.join_dialog);
  EXPECT_EQ(s.join_dialog->choice, 0);
  EXPECT_EQ(s.join_dialog->server_name, "Servidor de Bia");
  EXPECT_TRUE(layer_is_open(s, LayerKind::join_dialog));

  // The limit covers the whole name: the prefix takes 12 characters, which leaves 88 of the 120.
  s.own_user.display_name = std::string(120, 'x');
  run(s, MessageTag::default_server_name);
  EXPECT_EQ(s.join_dialog->server_name.size(), 100u) << "cut to the name limit";
}

// The length is checked after trimming, so one letter between spaces is too short, while 100
// characters pass and 101 do not. A refused name sets the error and leaves the dialog usable; an
// accepted one marks it busy, which blocks a second send and a change of tab.
TEST(JoinDialog, CreateChecksTheTrimmedNameAndSendsItOnce) {
  struct Case {
    std::string name;
    bool sent;
  };
  for (const Case& c : {Case{" a ", false}, Case{"  ab  ", true}, Case{std::string(100, 'n'), true},
                        Case{std::string(101, 'n'), false}, Case{"ãé", true}}) {
    ChatState s = signed_in(0);
    run(s, MessageTag::default_server_name);
    s.join_dialog->server_name = c.name;
    run(s, MessageTag::join_second_choice, std::uint8_t{2});
    ChatAction a = run(s, MessageTag::create_server);
    EXPECT_EQ(!a.is_nothing(), c.sent) << c.name;
    if (c.sent) {
      EXPECT_EQ(a.tag, ActionTag::create_server);
      EXPECT_EQ(a.as<CreateServer>(), (CreateServer{std::string(trim(c.name)), 2}));
      EXPECT_TRUE(s.join_dialog->busy);
      EXPECT_TRUE(run(s, MessageTag::create_server).is_nothing()) << "busy";
      EXPECT_TRUE(run(s, MessageTag::join_choose, std::uint8_t{1}).is_nothing());
      EXPECT_EQ(s.join_dialog->choice, 0) << "no switching while busy";
    } else {
      EXPECT_EQ(s.join_dialog->error, "O nome do servidor precisa ter de 2 a 100 caracteres.");
      EXPECT_FALSE(s.join_dialog->busy);
    }
  }
  // Without an open dialog there is no name to send, so the message must be ignored.
  ChatState closed = signed_in(0);
  EXPECT_TRUE(run(closed, MessageTag::create_server).is_nothing());
}

TEST(JoinDialog, TypedCodeAsksForItsPreviewOnceAndJoinsWithIt) {
  ChatState s = signed_in(0);
  EXPECT_TRUE(run(s, MessageTag::join_code, std::string("ABCD2345")).is_nothing()) << "dialog closed";
  run(s, MessageTag::default_server_name);
  // Each tab puts the caret in its own field, so typing after the switch
  // lands in the form that shows.
  struct Switch {
    std::uint8_t choice;
    ActionTag focus;
  };
  for (const Switch c : {Switch{1, ActionTag::focus_invite_code}, Switch{0, ActionTag::focus_server_name},
                         Switch{1, ActionTag::focus_invite_code}}) {
    EXPECT_EQ(run(s, MessageTag::join_choose, c.choice), (ChatAction{c.focus, {}})) << int(c.choice);
    EXPECT_EQ(s.join_dialog->choice, c.choice);
  }

  // No code has been typed yet, so the join button reports an error instead of sending a request.
  EXPECT_TRUE(run(s, MessageTag::join_paste_code).is_nothing());
  EXPECT_EQ(s.join_dialog->error, "Cole o código do convite.");

  EXPECT_TRUE(run(s, MessageTag::join_code, std::string("abcd")).is_nothing());
  EXPECT_FALSE(s.join_dialog->error) << "typing clears the error";
  ChatAction ask = run(s, MessageTag::join_code, std::string("https://tegul.app/convite/abcd2345"));
  EXPECT_EQ(ask, (ChatAction{ActionTag::fetch_invite_preview, std::string("ABCD2345")}));
  // The trailing space is trimmed, so this is the code already asked for by the link, and the
  // lookup under way is enough.
  EXPECT_TRUE(run(s, MessageTag::join_code, std::string("ABCD2345 ")).is_nothing()) << "same code, no new lookup";

  apply_join_dialog_preview(s, "ZZZZ2345", preview_of(id(50)));
  EXPECT_FALSE(s.join_dialog->preview) << "an answer for another code is dropped";
  apply_join_dialog_preview(s, "ABCD2345", tl::unexpected(std::string("Convite expirado.")));
  EXPECT_EQ(s.join_dialog->preview_error, "Convite expirado.");
  // Retrying works only after a failure and clears it, which is why a second retry straight
  // afterwards finds nothing to do.
  EXPECT_EQ(run(s, MessageTag::join_retry), (ChatAction{ActionTag::fetch_invite_preview, std::string("ABCD2345")}));
  EXPECT_TRUE(run(s, MessageTag::join_retry).is_nothing()) << "nothing failed since";
  apply_join_dialog_preview(s, "ABCD2345", preview_of(id(50)));
  EXPECT_EQ(s.join_dialog->preview->guild_name, "Casa");

  EXPECT_EQ(run(s, MessageTag::join_paste_code), (ChatAction{ActionTag::join_server, std::string("ABCD2345")}));
  EXPECT_TRUE(s.join_dialog->busy);
  EXPECT_TRUE(run(s, MessageTag::join_paste_code).is_nothing()) << "busy";

  // Typing is still handled while the join is under way. Text that holds no code clears both the
  // code and its preview, so the form cannot show one server's preview beside another text.
  run(s, MessageTag::join_code, std::string("nada"));
  EXPECT_FALSE(s.join_dialog->pending_code);
  EXPECT_FALSE(s.join_dialog->preview) << "an invalid code drops the old preview";
  run(s, MessageTag::close_join);
  EXPECT_FALSE(s.join_dialog);
}

// The dialog opens only for text that holds a code, and accepting needs a loaded preview: while it
// is loading, or after an error, accepting does nothing. A later good answer for the same code
// lifts the error.
TEST(AcceptInvite, PreviewThenJoinOrSelectTheKnownServer) {
  ChatState s = signed_in(0);
  EXPECT_TRUE(run(s, MessageTag::accept_invite_code, std::string("x")).is_nothing());
  EXPECT_FALSE(s.accept_invite);
  EXPECT_EQ(run(s, MessageTag::accept_invite_code, std::string("tegul://convite/abcd2345")),
            (ChatAction{ActionTag::fetch_invite_preview, std::string("ABCD2345")}));
  ASSERT_TRUE(s.accept_invite);
  EXPECT_TRUE(s.accept_invite->loading);
  EXPECT_TRUE(run(s, MessageTag::accept_invite).is_nothing()) << "no preview yet";

  // This answer is for another code, so the dialog has to go on loading.
  apply_accept_invite_preview(s, "OTHER234", preview_of(id(50)));
  EXPECT_TRUE(s.accept_invite->loading);
  apply_accept_invite_preview(s, "ABCD2345", tl::unexpected(std::string("Convite inválido.")));
  EXPECT_FALSE(s.accept_invite->loading);
  EXPECT_EQ(s.accept_invite->error, "Convite inválido.");
  EXPECT_TRUE(run(s, MessageTag::accept_invite).is_nothing());

  apply_accept_invite_preview(s, "ABCD2345", preview_of(id(50)));
  EXPECT_EQ(run(s, MessageTag::accept_invite), (ChatAction{ActionTag::join_server, std::string("ABCD2345")}));
  EXPECT_TRUE(s.accept_invite->joining);
  EXPECT_TRUE(run(s, MessageTag::accept_invite).is_nothing()) << "already joining";

  // The server in the preview is already in the user's list, so accepting selects and loads it and
  // closes the dialog instead of joining again.
  ChatState member = signed_in(0);
  Guild g;
  g.id = id(50);
  member.servers.push_back(g);
  run(member, MessageTag::accept_invite_code, std::string("ABCD2345"));
  apply_accept_invite_preview(member, "ABCD2345", preview_of(id(50)));
  EXPECT_EQ(run(member, MessageTag::accept_invite), (ChatAction{ActionTag::load_server, id(50)}));
  EXPECT_FALSE(member.accept_invite);
  EXPECT_EQ(member.selected_server, id(50));
}

}  // namespace
}  // namespace tegul::chat
