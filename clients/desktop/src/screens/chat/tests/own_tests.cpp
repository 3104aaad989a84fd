/*
 * Checks the state that belongs to the signed-in user: the own profile, the feedback form and the
 * list of who has seen a message. The tests call the update functions directly and look at the
 * changed ChatState and the returned ChatAction, and no request is carried out. Answers to a
 * feedback request are fed back by hand with the form number read from that request, which is what
 * ties an answer to the dialog that asked.
 */
#include <gtest/gtest.h>

#include "config/version.hpp"
#include "fixture.hpp"
#include "screens/chat/people/own.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::message;
using testing::signed_in;

// The text is what the user typed for a text message and the error to show for a failed one. The
// form number is passed only with the answers, sent and failed.
FeedbackMessage feedback(FeedbackMessage::Kind kind, std::string text = {}, std::uint64_t form = 0) {
  FeedbackMessage m;
  m.kind = kind;
  m.text = std::move(text);
  m.form = form;
  return m;
}

TEST(OwnProfile, OfflineReadsAsOnlineAndOnlyTheFirstProfileSetsAutoAway) {
  ChatState s = signed_in(0);
  records::SelfProfile p;
  p.user = s.own_user;
  p.user.status = UserStatus::offline;
  p.bio = "oi";
  apply_self_user(s, p);
  EXPECT_EQ(s.own_status, OwnStatus::online);
  EXPECT_FALSE(s.auto_away);
  EXPECT_EQ(s.bio_input, "oi");
  p.user.status = UserStatus::idle;
  apply_self_user(s, p);
  EXPECT_EQ(s.own_status, OwnStatus::away);
  EXPECT_FALSE(s.auto_away) << "only the first profile decides";
}

TEST(OwnProfile, DisplayNamesMustHaveTwoToThirtyTwoCharacters) {
  ChatState s = signed_in(0);
  // The two names lie one character outside the limits, at 1 and 33.
  for (const std::string& bad : std::vector<std::string>{"a", std::string(33, 'b')}) {
    s.display_name_input = bad;
    EXPECT_TRUE(save_own_profile(s).is_nothing());
    EXPECT_EQ(s.notice, "O nome exibido deve ter de 2 a 32 caracteres.");
  }
  // The blanks around the name are dropped before it is saved: seven characters typed, three sent.
  s.display_name_input = "  Ana  ";
  EXPECT_EQ(save_own_profile(s).as<ProfileUpdate>().display_name, "Ana");
}

TEST(Feedback, SendsOnceWithTheDetailsLine) {
  ChatState s = signed_in(0);
  feedback_update(s, feedback(FeedbackMessage::Kind::open));
  feedback_update(s, feedback(FeedbackMessage::Kind::text, "   "));
  // Blank text sends nothing, and no error is shown for it either.
  EXPECT_TRUE(feedback_update(s, feedback(FeedbackMessage::Kind::send)).is_nothing());
  EXPECT_FALSE(s.feedback_dialog->error);
  feedback_update(s, feedback(FeedbackMessage::Kind::text, std::string(2500, 'x')));
  EXPECT_EQ(s.feedback_dialog->text.size(), 2000u);
  ChatAction sent = feedback_update(s, feedback(FeedbackMessage::Kind::send));
  // Only the architecture is taken from the build. The rest of the line is spelled out, so this
  // string has to change along with the details the form reports.
  EXPECT_EQ(sent.as<FeedbackRequest>().details, std::string("linux ") + tegul::architecture_word + ", Tegul 0.2.6, bonito")
      << "the computer this build runs on";
  // The first request is still unanswered, so a second send gives nothing until the failure below
  // frees the form.
  EXPECT_TRUE(feedback_update(s, feedback(FeedbackMessage::Kind::send)).is_nothing());
  const std::uint64_t form = sent.as<FeedbackRequest>().form;
  feedback_update(s, feedback(FeedbackMessage::Kind::failed, "Falhou.", form));
  EXPECT_EQ(s.feedback_dialog->error, "Falhou.");
  EXPECT_EQ(feedback_update(s, feedback(FeedbackMessage::Kind::send)).tag, ActionTag::send_feedback);
  // The number from the first send still closes the dialog after the second, so a retry keeps the
  // form number of its dialog.
  feedback_update(s, feedback(FeedbackMessage::Kind::sent, {}, form));
  EXPECT_FALSE(s.feedback_dialog);
  EXPECT_EQ(s.notice, "Obrigado! Seu feedback chegou.");
}

TEST(Feedback, AnAnswerForADialogClosedMeanwhileLeavesTheNewOneAlone) {
  ChatState s = signed_in(0);
  feedback_update(s, feedback(FeedbackMessage::Kind::open));
  feedback_update(s, feedback(FeedbackMessage::Kind::text, "primeira"));
  // Taken before the dialog closes, because the number is all that still links the late answer to
  // it.
  const std::uint64_t first = feedback_update(s, feedback(FeedbackMessage::Kind::send)).as<FeedbackRequest>().form;
  feedback_update(s, feedback(FeedbackMessage::Kind::close));
  feedback_update(s, feedback(FeedbackMessage::Kind::open));
  feedback_update(s, feedback(FeedbackMessage::Kind::text, "segunda, ainda não enviada"));

  // Either outcome has to be dropped whole: a success must not close the new form or thank the
  // user, and a failure must not put its error there.
  for (auto kind : {FeedbackMessage::Kind::sent, FeedbackMessage::Kind::failed}) {
    feedback_update(s, feedback(kind, "Falhou.", first));
    ASSERT_TRUE(s.feedback_dialog) << "the new form stays";
    EXPECT_EQ(s.feedback_dialog->text, "segunda, ainda não enviada");
    EXPECT_FALSE(s.feedback_dialog->error);
    EXPECT_FALSE(s.notice) << "nothing of it was sent";
  }
  // The new form can still be sent and carries a number of its own, which is why the old answers
  // did not match it.
  const ChatAction second = feedback_update(s, feedback(FeedbackMessage::Kind::send));
  ASSERT_EQ(second.tag, ActionTag::send_feedback);
  EXPECT_NE(second.as<FeedbackRequest>().form, first);
}

TEST(SeenBy, OpensForOwnMessagesInConversationsWhileReceiptsAreOn) {
  ChatState s = signed_in();
  s.messages[id(10)][1] = message(id(10), 1, s.own_user);
  s.messages[id(10)][2] = message(id(10), 2, testing::user(2));
  // Message 2 is someone else's, so it is refused whatever the receipts setting.
  open_seen_by(s, 2);
  EXPECT_FALSE(s.seen_by_message);
  // Message 1 is the user's own, so from here on the receipts setting alone decides whether the
  // list opens.
  s.own_profile = records::SelfProfile{};
  s.own_profile->read_receipts = false;
  open_seen_by(s, 1);
  EXPECT_FALSE(s.seen_by_message);
  s.own_profile->read_receipts = true;
  open_seen_by(s, 1);
  EXPECT_EQ(s.seen_by_message, 1u);
}

}  // namespace
}  // namespace tegul::chat
