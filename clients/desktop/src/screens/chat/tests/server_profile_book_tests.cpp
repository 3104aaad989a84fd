/*
 * Exercises the editor for the user's own profile in one server, and the book of member profiles
 * kept per server. Messages go through chat_update: open asks for the stored profile, own_loaded
 * fills the draft, save or reset returns a request and marks the editor busy, and saved brings the
 * answer. A successful answer also updates the book and the member list, and a failed one asks for
 * the stored profile again. Calls within a test build on each other, because the editor's state
 * carries over.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/servers/server_profile_book.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::id;
using testing::signed_in;
using Kind = ServerProfileBookMessage::Kind;

// The user is a member of server 50, without which the editor would not open, and has the general
// name "Eu" for the preview to fall back on.
struct ServerProfileBook : ::testing::Test {
  ChatState s = signed_in(0);
  Id server = id(50);
  void SetUp() override {
    Guild g;
    g.id = server;
    s.servers.push_back(g);
    s.own_user.display_name = "Eu";
  }
  // The text has two roles: for nickname and bio it is what was typed, for own_loaded, saved and
  // image_picked it is the error to show, with empty meaning success.
  ChatAction send(Kind kind, std::string text = {}, std::optional<records::MyServerProfile> profile = std::nullopt) {
    ServerProfileBookMessage m;
    m.kind = kind;
    m.server = server;
    m.text = std::move(text);
    m.profile = std::move(profile);
    return chat_update(s, ChatMessage{MessageTag::server_profile_book, std::move(m)});
  }
  // Skips the wait for the server: it opens the editor and answers at once with the given profile.
  void open_loaded(records::MyServerProfile stored) {
    send(Kind::open);
    send(Kind::own_loaded, {}, std::move(stored));
  }
};

TEST_F(ServerProfileBook, OpensLoadsAndFillsTheDraft) {
  EXPECT_EQ(send(Kind::open), (ChatAction{ActionTag::load_own_server_profile, server}));
  EXPECT_TRUE(layer_is_open(s, LayerKind::server_profile));
  EXPECT_FALSE(server_profile_draft(s)) << "nothing to preview before the profile arrives";
  // Saving before the profile arrives does nothing, as there are no stored values to compare the
  // draft with.
  EXPECT_TRUE(send(Kind::save).is_nothing());
  send(Kind::own_loaded, "Sem conexão.");
  EXPECT_EQ(s.server_profile_editor->error, "Sem conexão.");
  // A load that succeeds after a failed one fills the fields and clears the error.
  send(Kind::own_loaded, {}, records::MyServerProfile{"Apelido", "https://a/x.png", "nota"});
  EXPECT_EQ(s.server_profile_editor->nickname, "Apelido");
  EXPECT_EQ(s.server_profile_editor->bio, "nota");
  EXPECT_FALSE(s.server_profile_editor->error);

  s.servers.clear();
  // The editor is removed as well, so the message has to open a new one and runs into the
  // membership check.
  s.server_profile_editor.reset();
  EXPECT_TRUE(send(Kind::open).is_nothing()) << "not a member of that server";
}

TEST_F(ServerProfileBook, SaveSendsTheChangedTrimmedFieldsAfterItsChecks) {
  open_loaded({"Apelido", std::nullopt, std::nullopt});
  // The length is checked after trimming: " A " is three characters but leaves one, below the
  // minimum of 2.
  send(Kind::nickname, " A ");
  EXPECT_TRUE(send(Kind::save).is_nothing());
  EXPECT_EQ(s.server_profile_editor->error, "O apelido deve ter de 2 a 32 caracteres.");
  // The tab sits in the middle, where trimming does not remove it, and the length of 5 is fine, so
  // the control character alone causes the refusal.
  send(Kind::nickname, "Bi\tBi");
  EXPECT_TRUE(send(Kind::save).is_nothing()) << "a control character";
  EXPECT_EQ(s.server_profile_editor->error, "O apelido deve ter de 2 a 32 caracteres.");
  // Too long a nickname is cut to 32 while typing, not refused when saving.
  send(Kind::nickname, std::string(40, 'n'));
  EXPECT_EQ(s.server_profile_editor->nickname.size(), 32u);
  // A blank nickname is exempt from the minimum of 2, so the next refusal comes from the bio.
  send(Kind::nickname, "   ");
  // U+0085 takes two bytes in UTF-8, so a check for single bytes below 0x20 would miss it.
  send(Kind::bio, "linha\u0085outra");
  EXPECT_TRUE(send(Kind::save).is_nothing()) << "a C1 control character";
  EXPECT_EQ(s.server_profile_editor->error, "O recado deve ter até 190 caracteres.");
  send(Kind::bio, "  sobre mim ");
  // The nickname goes out as an empty string, not as an absent value, since the stored "Apelido"
  // has to be cleared. The bio goes out trimmed.
  EXPECT_EQ(send(Kind::save), (ChatAction{ActionTag::save_own_server_profile,
                                          ServerProfileSave{server, std::string(), std::string("sobre mim")}}))
      << "a blank nickname clears it";
  EXPECT_TRUE(send(Kind::save).is_nothing()) << "busy";
  EXPECT_TRUE(send(Kind::reset).is_nothing()) << "busy";
  // An edit accepted now would be lost when the answer closes the editor.
  send(Kind::nickname, "ignorado");
  EXPECT_EQ(s.server_profile_editor->nickname, "   ") << "no typing while saving";

  send(Kind::saved, {}, records::MyServerProfile{std::nullopt, std::nullopt, "sobre mim"});
  EXPECT_FALSE(s.server_profile_editor) << "a successful save closes the editor";
  // The answer is also written to the book, where the rest of the chat looks up the profile.
  ASSERT_TRUE(server_profile_for(s, server, s.own_user.id));
  EXPECT_EQ(server_profile_for(s, server, s.own_user.id)->bio, "sobre mim");

  // Reset needs a stored override to drop, here the bio.
  open_loaded({std::nullopt, std::nullopt, "sobre mim"});
  EXPECT_EQ(send(Kind::reset), (ChatAction{ActionTag::reset_server_profile, server}));
  // The same saved message closes the editor after a save but not after a reset, so the editor has
  // to remember which request it is waiting for.
  send(Kind::saved, {}, records::MyServerProfile{});
  EXPECT_FALSE(server_profile_for(s, server, s.own_user.id)) << "an empty profile is no profile";
  ASSERT_TRUE(s.server_profile_editor) << "going back to the general profile keeps the editor open";
  EXPECT_TRUE(s.server_profile_editor->bio.empty());
  EXPECT_TRUE(send(Kind::reset).is_nothing()) << "no override left to drop";
}

TEST_F(ServerProfileBook, AFailedSaveKeepsItsErrorAndTheTypedValuesThroughTheReload) {
  open_loaded({"Apelido", std::nullopt, std::nullopt});
  send(Kind::nickname, "Novo apelido");
  send(Kind::bio, "recado novo");
  send(Kind::save);
  // A failure leaves it open what the server holds, so the stored profile is requested again.
  EXPECT_EQ(send(Kind::saved, "Apelido recusado."), (ChatAction{ActionTag::load_own_server_profile, server}));
  // A normal load would overwrite the fields with "Apelido"; after a failed save the typed values
  // win.
  send(Kind::own_loaded, {}, records::MyServerProfile{"Apelido", std::nullopt, std::nullopt});
  ASSERT_TRUE(s.server_profile_editor);
  EXPECT_EQ(s.server_profile_editor->error, "Apelido recusado.") << "the reload does not wipe the error";
  EXPECT_EQ(s.server_profile_editor->nickname, "Novo apelido");
  EXPECT_EQ(s.server_profile_editor->bio, "recado novo");
  send(Kind::nickname, "Novo apelido!");
  EXPECT_FALSE(s.server_profile_editor->error) << "the next edit clears it";
}

TEST_F(ServerProfileBook, ASavedProfileRenamesTheOwnMemberRow) {
  // Marks the book as already loaded, with one member row that has no nickname yet.
  s.server_profiles[server].loaded = true;
  Member own;
  own.user = s.own_user;
  s.server_members[server] = {own};
  open_loaded({});
  send(Kind::nickname, "Bia");
  send(Kind::save);
  send(Kind::saved, {}, records::MyServerProfile{"Bia", std::nullopt, std::nullopt});
  EXPECT_EQ(s.server_members[server].front().nickname, "Bia");
  // The save has already closed the editor, yet a further answer still has to reach the member
  // row.
  send(Kind::saved, {}, records::MyServerProfile{});
  EXPECT_FALSE(s.server_members[server].front().nickname) << "back to the general profile";
}

TEST_F(ServerProfileBook, SavingWithNothingChangedClosesTheEditor) {
  s.server_menu = server;
  open_loaded({"Apelido", std::nullopt, std::nullopt});
  EXPECT_FALSE(s.server_menu) << "opening the editor closes the server menu";
  // Trimming makes the text equal to the stored nickname, so there is nothing to send and the
  // editor closes without a request.
  send(Kind::nickname, " Apelido ");
  EXPECT_TRUE(send(Kind::save).is_nothing());
  EXPECT_FALSE(s.server_profile_editor);
}

TEST_F(ServerProfileBook, AvatarButtonsAndThePickedImage) {
  open_loaded({});
  EXPECT_EQ(send(Kind::pick_avatar), (ChatAction{ActionTag::pick_server_avatar, server}));
  EXPECT_TRUE(send(Kind::remove_avatar).is_nothing()) << "no avatar to remove";
  // The error goes to the chat screen's notice and not into the editor's own error field.
  send(Kind::image_picked, "Imagem grande demais.");
  EXPECT_EQ(s.notice, "Imagem grande demais.") << "the chat screen's notice tells it";
  EXPECT_FALSE(s.server_profile_editor->error);
  ServerProfileBookMessage picked;
  picked.kind = Kind::image_picked;
  picked.server = server;
  // One pixel of four bytes is enough to start a crop.
  picked.image = themes::make_image_handle(1, 1, {0, 0, 0, 255});
  // A picked image is not uploaded right away: it opens a crop session whose target names the
  // server it is for.
  chat_update(s, ChatMessage{MessageTag::server_profile_book, std::move(picked)});
  ASSERT_TRUE(s.crop_session);
  EXPECT_EQ(s.crop_session->target.kind, media::CropKind::server_photo);
  EXPECT_EQ(s.crop_session->target.id, server);

  // No save is pending here, so the answer stores the new avatar and leaves the editor open, and
  // removing the avatar becomes possible.
  send(Kind::saved, {}, records::MyServerProfile{std::nullopt, "https://a/p.png", std::nullopt});
  EXPECT_EQ(send(Kind::remove_avatar), (ChatAction{ActionTag::remove_server_avatar, server}));
  EXPECT_EQ(send(Kind::saved, "Falhou."), (ChatAction{ActionTag::load_own_server_profile, server}))
      << "after a failure the stored profile is asked for again";
  EXPECT_EQ(s.server_profile_editor->error, "Falhou.");
  // Busy has to be released after a failure, or the editor would refuse further edits and saves.
  EXPECT_EQ(s.server_profile_editor->busy, 0);
}

TEST_F(ServerProfileBook, DraftPreviewsTheNicknameAndServerAvatar) {
  open_loaded({std::nullopt, "https://a/p.png", std::nullopt});
  // The preview trims as saving does, so "  Bia " shows as "Bia".
  send(Kind::nickname, "  Bia ");
  auto draft = server_profile_draft(s);
  ASSERT_TRUE(draft);
  EXPECT_EQ(draft->display_name, "Bia");
  EXPECT_EQ(draft->avatar_url, "https://a/p.png");
  EXPECT_EQ(draft->id, s.own_user.id);
  // A blank nickname would be cleared by a save, so the preview falls back to the general display
  // name.
  send(Kind::nickname, "  ");
  EXPECT_EQ(server_profile_draft(s)->display_name, "Eu");
  // Escape closes the editor, and without it there is no draft.
  chat_update(s, ChatMessage{MessageTag::escape, {}});
  EXPECT_FALSE(server_profile_draft(s));
}

TEST_F(ServerProfileBook, MemberProfilesReplaceTheServersBook) {
  // An old entry for user 9, which the answer below does not list; merging instead of replacing
  // would keep it.
  server_profile_store(s, server, {id(9), "velho", std::nullopt, std::nullopt});
  ServerProfileBookMessage loaded;
  loaded.kind = Kind::member_profiles;
  loaded.server = server;
  loaded.profiles = {{id(3), "Ana", std::nullopt, std::nullopt}};
  chat_update(s, ChatMessage{MessageTag::server_profile_book, std::move(loaded)});
  EXPECT_TRUE(s.server_profiles[server].loaded);
  EXPECT_FALSE(server_profile_for(s, server, id(9)));
  EXPECT_EQ(server_profile_for(s, server, id(3))->display_name, "Ana");
}

TEST_F(ServerProfileBook, MemberProfilesAreAskedForOnceAtATimeAndEveryFiveMinutes) {
  const Instant start{};
  // The question has a side effect: a yes records the time and marks a request as running, so
  // asking twice at the same instant gives yes, then no.
  EXPECT_TRUE(server_profiles_due(s, server, start));
  // Ten minutes exceed the interval, but a running request blocks a second one however long it
  // takes.
  EXPECT_FALSE(server_profiles_due(s, server, start + std::chrono::minutes(10))) << "the first has not answered";
  ServerProfileBookMessage failed;
  failed.kind = Kind::member_profiles;
  failed.server = server;
  // A failed answer ends the running request without marking the book as loaded.
  failed.failed = true;
  chat_update(s, ChatMessage{MessageTag::server_profile_book, failed});
  EXPECT_FALSE(s.server_profiles[server].loaded);
  // Five minutes are 300 s, counted from the request at start. The refusal at 299 s must not
  // restart the count, or the question at 300 s would be refused too.
  EXPECT_FALSE(server_profiles_due(s, server, start + std::chrono::seconds(299)));
  EXPECT_TRUE(server_profiles_due(s, server, start + std::chrono::seconds(300))) << "a failure is asked again later";
  EXPECT_TRUE(server_profiles_due(s, id(51), start)) << "each server keeps its own time";
}

}  // namespace
}  // namespace tegul::chat
