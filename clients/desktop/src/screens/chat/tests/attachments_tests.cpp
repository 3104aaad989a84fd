#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/attachment_cache.hpp"
#include "screens/chat/attachments.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/message_ops.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::run;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

constexpr const char* too_many = "Só dá para enviar 4 arquivos por mensagem.";

StagedFile file(std::string name) {
  return {std::nullopt, std::move(name), std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3}),
          media::MediaKind::image};
}

std::vector<StagedFile> files(std::initializer_list<const char*> names) {
  std::vector<StagedFile> out;
  for (const char* n : names) out.push_back(file(n));
  return out;
}

std::vector<std::string> staged_names(const ChatState& s) {
  std::vector<std::string> out;
  for (const auto& f : s.staged_files) out.push_back(f.name);
  return out;
}

TEST(Attachments, StagesUpToFourFilesAndRefusesTheFifth) {
  ChatState s = signed_in();
  s.attach_menu_open = true;
  ChatAction pick = run(s, MessageTag::open_attachment_picker);
  EXPECT_FALSE(s.attach_menu_open);
  ASSERT_EQ(pick.tag, ActionTag::pick_attachments);
  EXPECT_EQ(pick.as<UploadRequest>(), (UploadRequest{UploadLimits{4, default_upload_limit, default_upload_limit}, {}}));

  EXPECT_EQ(add_picked_attachments(s, files({"a.png", "b.png", "c.png"})).tag, ActionTag::focus_caption);
  EXPECT_TRUE(s.attachments_shown);
  EXPECT_EQ(run(s, MessageTag::paste_attachment).as<UploadRequest>().limits.remaining, 1u);

  // Only one of the next three fits; the confirmation opens all the same.
  s.attachments_shown = false;
  EXPECT_EQ(add_picked_attachments(s, files({"d.png", "e.png", "f.png"})).tag, ActionTag::focus_caption);
  EXPECT_EQ(staged_names(s), (std::vector<std::string>{"a.png", "b.png", "c.png", "d.png"}));
  EXPECT_TRUE(s.attachments_shown);

  // Full: paste stays silent, the picker and a drop say why.
  EXPECT_TRUE(run(s, MessageTag::paste_attachment).is_nothing());
  EXPECT_FALSE(s.notice);
  EXPECT_TRUE(run(s, MessageTag::open_attachment_picker).is_nothing());
  EXPECT_EQ(s.notice, too_many);
  s.notice.reset();
  s.file_drag_depth = 2;
  s.drop_zone_shown = true;
  EXPECT_TRUE(run(s, MessageTag::drop_file, std::string("/tmp/g.png")).is_nothing());
  EXPECT_EQ(s.notice, too_many);
  EXPECT_EQ(s.file_drag_depth, 0u);
  EXPECT_FALSE(s.drop_zone_shown);
  EXPECT_EQ(s.staged_files.size(), 4u);
}

TEST(Attachments, PickPasteAndDropWaitForAConversationAndNoSendInFlight) {
  for (bool sending : {false, true}) {
    ChatState s = signed_in();
    if (sending) {
      s.uploading = true;
    } else {
      s.open_conversation.reset();
    }
    s.file_drag_depth = 1;
    s.drop_zone_shown = true;
    EXPECT_TRUE(run(s, MessageTag::open_attachment_picker).is_nothing());
    EXPECT_TRUE(run(s, MessageTag::paste_attachment).is_nothing());
    EXPECT_TRUE(run(s, MessageTag::drop_file, std::string("/tmp/a.png")).is_nothing());
    EXPECT_FALSE(s.notice);
    EXPECT_EQ(s.file_drag_depth, 0u);
    EXPECT_FALSE(s.drop_zone_shown);
  }
}

TEST(Attachments, AnOverlayStopsPasteAndDropButNotThePicker) {
  ChatState s = signed_in();
  s.switcher = Switcher{};
  EXPECT_TRUE(run(s, MessageTag::paste_attachment).is_nothing());
  EXPECT_TRUE(run(s, MessageTag::drop_file, std::string("/tmp/a.png")).is_nothing());
  EXPECT_EQ(run(s, MessageTag::open_attachment_picker).tag, ActionTag::pick_attachments);

  s.switcher.reset();
  ChatAction drop = run(s, MessageTag::drop_file, std::string("/tmp/a.png"));
  ASSERT_EQ(drop.tag, ActionTag::check_dropped_files);
  EXPECT_EQ(drop.as<UploadRequest>().paths, (std::vector<std::string>{"/tmp/a.png"}));
}

TEST(Attachments, AccountLimitsReplaceTheDefaultsOnlyWhenAboveZero) {
  ChatState s = signed_in();
  s.account_limits = models::NamedLimits{{"uploads.image_max_bytes", 0}, {"uploads.video_max_bytes", 5'000'000}};
  EXPECT_EQ(upload_limits(s), (UploadLimits{4, 20'971'520, 5'000'000}));
  s.account_limits = models::NamedLimits{{"uploads.image_max_bytes", 1'000}, {"uploads.video_max_bytes", -1}};
  EXPECT_EQ(upload_limits(s), (UploadLimits{4, 1'000, 20'971'520}));
}

TEST(Attachments, ACheckErrorOrAnEmptyPickLeavesTheStagedListAlone) {
  ChatState s = signed_in();
  add_picked_attachments(s, files({"a.png"}));
  s.attachments_shown = false;
  EXPECT_TRUE(add_picked_attachments(s, tl::unexpected(std::string("\"b.txt\" está vazio."))).is_nothing());
  EXPECT_EQ(s.notice, "\"b.txt\" está vazio.");
  EXPECT_TRUE(add_picked_attachments(s, std::vector<StagedFile>{}).is_nothing());
  EXPECT_FALSE(s.attachments_shown);
  EXPECT_EQ(staged_names(s), (std::vector<std::string>{"a.png"}));
}

TEST(Attachments, RemovingClosesTheConfirmationOnceTheListIsEmpty) {
  ChatState s = signed_in();
  add_picked_attachments(s, files({"a.png", "b.png"}));
  run(s, MessageTag::remove_attachment, std::uint64_t{5});
  EXPECT_EQ(s.staged_files.size(), 2u);
  EXPECT_TRUE(s.attachments_shown);

  s.uploading = true;
  run(s, MessageTag::remove_attachment, std::uint64_t{0});
  EXPECT_EQ(s.staged_files.size(), 2u);
  s.uploading = false;

  run(s, MessageTag::remove_attachment, std::uint64_t{0});
  EXPECT_EQ(staged_names(s), (std::vector<std::string>{"b.png"}));
  EXPECT_TRUE(s.attachments_shown);
  run(s, MessageTag::remove_attachment, std::uint64_t{0});
  EXPECT_TRUE(s.staged_files.empty());
  EXPECT_FALSE(s.attachments_shown);
}

TEST(Attachments, SendTakesTheStagedFilesWithOrWithoutACaption) {
  for (std::string draft : {"  legenda  ", ""}) {
    ChatState s = signed_in();
    add_picked_attachments(s, files({"a.png", "b.mp4"}));
    s.draft = draft;
    if (!draft.empty()) s.reply_to = ReplyTarget{"Ana", "oi", 7};
    ChatAction sent = run(s, MessageTag::send);
    ASSERT_EQ(sent.tag, ActionTag::send_files);
    const auto& p = sent.as<SendFiles>();
    EXPECT_EQ(p.conversation, id(10));
    EXPECT_EQ(p.text, draft.empty() ? "" : "legenda");
    EXPECT_EQ(p.files, s.staged_files);
    EXPECT_EQ(p.reply_to, draft.empty() ? std::nullopt : std::optional<MessageId>{7});
    EXPECT_TRUE(s.uploading);
    EXPECT_TRUE(s.outbox.entries.empty());  // never as a plain text message
    // The files stay until the result; a second send and removals wait.
    EXPECT_TRUE(run(s, MessageTag::send).is_nothing());
    run(s, MessageTag::remove_attachment, std::uint64_t{0});
    EXPECT_EQ(s.staged_files.size(), 2u);
  }
}

TEST(Attachments, ACaptionMayHoldFourThousandCharactersAndNoMore) {
  ChatState s = signed_in();
  add_picked_attachments(s, files({"a.png"}));
  std::string emoji;
  for (int i = 0; i < 4000; ++i) emoji += "😀";
  s.draft = emoji + "x";
  EXPECT_TRUE(run(s, MessageTag::send).is_nothing());
  EXPECT_EQ(s.notice, "A mensagem passa de 4000 caracteres: encurte o texto para enviar com arquivos.");
  EXPECT_FALSE(s.uploading);
  s.draft = emoji;
  EXPECT_EQ(run(s, MessageTag::send).tag, ActionTag::send_files);
}

TEST(Attachments, TheSendResultClearsTheComposerOrKeepsEverythingForAnotherTry) {
  ChatState s = signed_in();
  add_picked_attachments(s, files({"a.png"}));
  s.draft = "legenda";
  s.reply_to = ReplyTarget{"Ana", "oi", 7};
  run(s, MessageTag::send);
  message_sent_result(s, tl::unexpected(std::string("Sem conexão.")));
  EXPECT_FALSE(s.uploading);
  EXPECT_EQ(s.notice, "Sem conexão.");
  EXPECT_EQ(s.staged_files.size(), 1u);
  EXPECT_EQ(s.draft, "legenda");
  EXPECT_TRUE(s.reply_to);
  EXPECT_TRUE(s.attachments_shown);

  run(s, MessageTag::send);
  message_sent_result(s, message(id(10), 42, s.own_user, "legenda"));
  EXPECT_FALSE(s.uploading);
  EXPECT_TRUE(s.staged_files.empty());
  EXPECT_TRUE(s.draft.empty());
  EXPECT_FALSE(s.reply_to);
  EXPECT_FALSE(s.attachments_shown);
  EXPECT_TRUE(s.messages[id(10)].contains(42));
}

TEST(Attachments, EscapeDiscardsTheStagedFilesAndClosesTheConfirmation) {
  ChatState s = signed_in();
  add_picked_attachments(s, files({"a.png"}));
  run(s, MessageTag::escape);
  EXPECT_TRUE(s.staged_files.empty());
  EXPECT_FALSE(s.attachments_shown);
}

Message with_attachments(const Id& channel, MessageId mid, std::initializer_list<std::uint8_t> ids) {
  Message m = message(channel, mid, user(2));
  for (std::uint8_t n : ids) {
    records::Attachment a;
    a.id = id(n);
    a.content_type = "image/png";
    m.attachments.push_back(a);
  }
  return m;
}

TEST(AttachmentMedia, ForgettingMessagesDropsTheirPreviewsAndQueuesThemAgain) {
  ChatState s = signed_in();
  Id c = id(10);
  s.messages[c][1] = with_attachments(c, 1, {50, 51});
  s.messages[c][2] = with_attachments(c, 2, {52});
  auto picture = themes::make_image_handle(1, 1, {0, 0, 0, 0});
  AttachmentMedia& cache = s.attachment_media;
  for (std::uint8_t n : {50, 51, 52}) {
    cache.images[id(n)] = picture;
    cache.thumbnails[id(n)] = picture;
    cache.last_seen[id(n)] = 3;
  }
  cache.failed.insert(id(51));

  apply_message_deleted(s, records::MessageDeletePayload{1, c});
  EXPECT_EQ(cache.forgotten, (std::vector<Id>{id(50), id(51)}));
  EXPECT_FALSE(cache.images.contains(id(50)) || cache.thumbnails.contains(id(51)) || cache.failed.contains(id(51)) ||
               cache.last_seen.contains(id(50)));
  EXPECT_TRUE(cache.images.contains(id(52)));

  forget_conversation(s, c);
  EXPECT_EQ(cache.forgotten, (std::vector<Id>{id(50), id(51), id(52)}));
  EXPECT_TRUE(cache.images.empty() && cache.thumbnails.empty() && cache.last_seen.empty());
}

}  // namespace
}  // namespace tegul::chat
