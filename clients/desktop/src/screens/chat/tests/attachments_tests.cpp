/*
 * Follows files from being picked, pasted or dropped, through the staged list, to the send and its
 * result, and then covers the previews of attachments already received. The first half drives the
 * state through run() and checks the returned action. Results of work done elsewhere are handed in
 * by add_picked_attachments and message_sent_result. For the previews, plan_media_prefetch decides
 * what to fetch and what to evict, and attachment_media_loaded takes the answers. Both share the
 * maps in attachment_media, where images, thumbnails and stamps of one id have to come and go
 * together.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "screens/chat/pickers/attachment_cache.hpp"
#include "screens/chat/pickers/attachments.hpp"
#include "screens/chat/appliers.hpp"
#include "screens/chat/feed/message_ops.hpp"
#include "screens/chat/update.hpp"

namespace tegul::chat {
namespace {

using testing::run;
using testing::id;
using testing::message;
using testing::signed_in;
using testing::user;

constexpr const char* too_many = "Só dá para enviar 4 arquivos por mensagem.";

// A staged file of three bytes. The kind is image whatever the name says, so "b.mp4" below is
// staged as an image too.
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
  // The request tells the picker how many files still fit and the size limits for images and
  // videos. No paths are given, because the user has yet to choose.
  EXPECT_EQ(pick.as<UploadRequest>(), (UploadRequest{UploadLimits{4, default_upload_limit, default_upload_limit}, {}}));

  EXPECT_EQ(add_picked_attachments(s, files({"a.png", "b.png", "c.png"})).tag, ActionTag::focus_caption);
  EXPECT_TRUE(s.attachments_shown);
  // Three of the four places are taken, so a paste may bring in one file.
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
  // Cleared so that the same text after the drop can only come from the drop.
  s.notice.reset();
  // A depth of 2 shows that a drop ends the drag outright: the counter goes to 0 and is not merely
  // lowered by one.
  s.file_drag_depth = 2;
  s.drop_zone_shown = true;
  EXPECT_TRUE(run(s, MessageTag::drop_file, std::string("/tmp/g.png")).is_nothing());
  EXPECT_EQ(s.notice, too_many);
  EXPECT_EQ(s.file_drag_depth, 0u);
  EXPECT_FALSE(s.drop_zone_shown);
  EXPECT_EQ(s.staged_files.size(), 4u);
}

TEST(Attachments, PickPasteAndDropWaitForAConversationAndNoSendInFlight) {
  // Each round has exactly one obstacle, a send in flight or no open conversation, so either must
  // be enough by itself.
  for (bool sending : {false, true}) {
    ChatState s = signed_in();
    if (sending) {
      s.uploading = true;
    } else {
      s.open_conversation.reset();
    }
    // Even a refused drop has to take the drop zone away, or it would stay over the window after
    // the drag has ended.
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
  // The open switcher is the overlay here. Paste and drop are ignored while it is up, but opening
  // the picker is a deliberate choice and still works.
  s.switcher = Switcher{};
  EXPECT_TRUE(run(s, MessageTag::paste_attachment).is_nothing());
  EXPECT_TRUE(run(s, MessageTag::drop_file, std::string("/tmp/a.png")).is_nothing());
  EXPECT_EQ(run(s, MessageTag::open_attachment_picker).tag, ActionTag::pick_attachments);

  s.switcher.reset();
  ChatAction drop = run(s, MessageTag::drop_file, std::string("/tmp/a.png"));
  // A drop stages nothing yet. Its path goes out to be checked first, and the files come back
  // through add_picked_attachments.
  ASSERT_EQ(drop.tag, ActionTag::check_dropped_files);
  EXPECT_EQ(drop.as<UploadRequest>().paths, (std::vector<std::string>{"/tmp/a.png"}));
}

TEST(Attachments, AccountLimitsReplaceTheDefaultsOnlyWhenAboveZero) {
  ChatState s = signed_in();
  // Zero and negative values count as no limit given and leave the default of 20 × 1024 × 1024 =
  // 20,971,520 bytes. Each of the two limits is judged separately.
  s.account_limits = models::NamedLimits{{"uploads.image_max_bytes", 0}, {"uploads.video_max_bytes", 5'000'000}};
  EXPECT_EQ(upload_limits(s), (UploadLimits{4, 20'971'520, 5'000'000}));
  s.account_limits = models::NamedLimits{{"uploads.image_max_bytes", 1'000}, {"uploads.video_max_bytes", -1}};
  EXPECT_EQ(upload_limits(s), (UploadLimits{4, 1'000, 20'971'520}));
}

TEST(Attachments, ACheckErrorOrAnEmptyPickLeavesTheStagedListAlone) {
  ChatState s = signed_in();
  add_picked_attachments(s, files({"a.png"}));
  // Closed by hand, so that the check at the end proves neither the error nor the empty pick opens
  // the confirmation again.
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
  // Index 5 is past the end of a list of two and is ignored.
  run(s, MessageTag::remove_attachment, std::uint64_t{5});
  EXPECT_EQ(s.staged_files.size(), 2u);
  EXPECT_TRUE(s.attachments_shown);

  s.uploading = true;
  // The index is valid this time, but the files belong to the send in flight, so the list must not
  // change under it.
  run(s, MessageTag::remove_attachment, std::uint64_t{0});
  EXPECT_EQ(s.staged_files.size(), 2u);
  s.uploading = false;

  run(s, MessageTag::remove_attachment, std::uint64_t{0});
  EXPECT_EQ(staged_names(s), (std::vector<std::string>{"b.png"}));
  EXPECT_TRUE(s.attachments_shown);
  // Indexes move up after a removal: b.png was at 1 and is now at 0, so the same message removes
  // it.
  run(s, MessageTag::remove_attachment, std::uint64_t{0});
  EXPECT_TRUE(s.staged_files.empty());
  EXPECT_FALSE(s.attachments_shown);
}

TEST(Attachments, SendTakesTheStagedFilesWithOrWithoutACaption) {
  // The first caption has spaces around it, which the send trims. The empty one shows that files
  // alone are enough, and it goes without a reply.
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
    // The request carries the files while the staged list keeps them too, so a failed send can be
    // tried again.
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
  // Each of these takes four bytes in UTF-8, so 4000 of them make 16,000 bytes. The limit
  // therefore counts characters and not bytes, and the added "x" is number 4001.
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
  // A failure only ends the upload and shows the reason. Files, caption, reply and confirmation
  // remain, so the next send needs nothing entered again.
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
  // The answer itself puts the new message into the conversation under its id.
  EXPECT_TRUE(s.messages[id(10)].contains(42));
}

TEST(Attachments, WhatIsTypedWhileTheFilesGoUpStaysInTheComposer) {
  struct Case {
    const char* typed_during_send;
    const char* left;
  };
  // The sent text is taken off the front of the draft when the draft still begins with it:
  // "legenda e mais" leaves " e mais", with its space. A draft that begins otherwise is kept
  // whole.
  for (auto c : {Case{"legenda", ""}, Case{"legenda e mais", " e mais"}, Case{"outra coisa", "outra coisa"}}) {
    ChatState s = signed_in();
    add_picked_attachments(s, files({"a.png"}));
    s.draft = "legenda";
    run(s, MessageTag::send);
    // This has to come after the send, so that the draft differs from the caption already on its
    // way.
    run(s, MessageTag::draft_changed, std::string(c.typed_during_send));
    message_sent_result(s, message(id(10), 42, s.own_user, "legenda"));
    EXPECT_EQ(s.draft, c.left) << c.typed_during_send;
    EXPECT_TRUE(s.staged_files.empty());
  }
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
  // Every id gets a picture, a thumbnail and a stamp, so that a map missed by the clean-up would
  // show.
  for (std::uint8_t n : {50, 51, 52}) {
    cache.images[id(n)] = picture;
    cache.thumbnails[id(n)] = picture;
    cache.last_seen[id(n)] = 3;
  }
  cache.failed.insert(id(51));

  apply_message_deleted(s, records::MessageDeletePayload{1, c});
  // Only the attachments of message 1 are dropped, in the order the message holds them. The
  // preview of message 2 stays until the whole conversation is forgotten.
  EXPECT_EQ(cache.forgotten, (std::vector<Id>{id(50), id(51)}));
  EXPECT_FALSE(cache.images.contains(id(50)) || cache.thumbnails.contains(id(51)) || cache.failed.contains(id(51)) ||
               cache.last_seen.contains(id(50)));
  EXPECT_TRUE(cache.images.contains(id(52)));

  forget_conversation(s, c);
  // New ids are added behind those already waiting, so forgetting twice loses none of them.
  EXPECT_EQ(cache.forgotten, (std::vector<Id>{id(50), id(51), id(52)}));
  EXPECT_TRUE(cache.images.empty() && cache.thumbnails.empty() && cache.last_seen.empty());
}

// An attachment of that type and size, its address named after its id.
records::Attachment attachment(std::uint8_t n, std::string type, std::uint64_t size) {
  records::Attachment a;
  a.id = id(n);
  a.content_type = std::move(type);
  a.size_bytes = size;
  a.url = "/anexos/" + std::to_string(n);
  return a;
}

// Conversation 10 with one message per attachment, oldest first.
ChatState with_messages(std::vector<records::Attachment> attachments) {
  ChatState s = signed_in();
  // Ids count up from 1 in the order given, so the message id tells which attachment it holds: the
  // first one is in message 1.
  MessageId mid = 1;
  for (records::Attachment& a : attachments) {
    Message m = message(id(10), mid, user(2));
    m.attachments.push_back(std::move(a));
    s.messages[id(10)][mid++] = std::move(m);
  }
  return s;
}

std::vector<Id> ids_of(const std::vector<MediaFetch>& fetches) {
  std::vector<Id> out;
  for (const MediaFetch& f : fetches) out.push_back(f.id);
  return out;
}

// An opaque white picture.
themes::ImageHandle picture(std::uint32_t width, std::uint32_t height) {
  return themes::make_image_handle(width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 255));
}

TEST(AttachmentMedia, FourPreviewsInViewAreFetchedAtATimeAndOnlyThoseThatMayBe) {
  constexpr std::uint64_t mib = 1024 * 1024;
  // The sizes sit right at the limits: 20 MiB for a picture and 12 MiB for a video still pass, and
  // one byte more does not. The PDF is left out for its type, and 57 is allowed but comes fifth.
  ChatState s = with_messages({attachment(50, "image/png", 1), attachment(51, "image/png", 20 * mib + 1),
                               attachment(52, "video/mp4", 12 * mib + 1), attachment(53, "application/pdf", 1),
                               attachment(54, "video/mp4", 12 * mib), attachment(55, "image/jpeg", 20 * mib),
                               attachment(56, "image/gif", 2), attachment(57, "image/png", 3)});
  const std::vector<MediaFetch> first = plan_media_prefetch(s, true);
  EXPECT_EQ(ids_of(first), (std::vector<Id>{id(50), id(54), id(55), id(56)})) << "over the limits or not a picture: never";
  EXPECT_EQ(first[0], (MediaFetch{"/anexos/50", "image/png", id(50), 1}));
  EXPECT_TRUE(plan_media_prefetch(s, true).empty()) << "four on their way";

  // A failure is remembered; a success frees a place for the next one.
  attachment_media_loaded(s, id(50), tl::unexpected(std::string("falhou")));
  attachment_media_loaded(s, id(54), picture(8, 8));
  // Two places are free, but 57 is the only one that can go. 50 is also without a picture and is
  // held back by its recorded failure.
  EXPECT_EQ(ids_of(plan_media_prefetch(s, true)), (std::vector<Id>{id(57)}));
  // Three are on their way and one place is free, so the empty plan shows again that a failed
  // preview is not retried by itself.
  EXPECT_TRUE(plan_media_prefetch(s, true).empty());
  // Reloading the history lets the failed one be tried again.
  forget_attachment_media(s, {s.messages[id(10)][1]});
  // Message 1 holds 50, and forgetting it has cleared the failure. This answer leaves 56 and 57 on
  // their way, so 50 can be fetched again.
  attachment_media_loaded(s, id(55), picture(8, 8));
  EXPECT_EQ(ids_of(plan_media_prefetch(s, true)), (std::vector<Id>{id(50)}));

  // An account's own image limit replaces the 20 MiB.
  ChatState limited = with_messages({attachment(60, "image/png", 2 * mib), attachment(61, "image/png", mib)});
  // The limits must exist before one can be written into them. 61 is exactly at the new limit and
  // passes, while 60 is twice as large.
  limited.account_limits.emplace();
  (*limited.account_limits)["uploads.image_max_bytes"] = mib;
  EXPECT_EQ(ids_of(plan_media_prefetch(limited, true)), (std::vector<Id>{id(61)}));
}

TEST(AttachmentMedia, ALoadedPreviewIsKeptWithItsThumbnailOnlyForTheOpenConversation) {
  ChatState s = with_messages({attachment(50, "image/png", 1), attachment(51, "image/png", 1)});
  // Puts both previews on their way, which the later check that 51 has left in_flight depends on.
  plan_media_prefetch(s, true);
  // 200 × 100: red at both ends, blue in the middle square.
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      // The middle square covers columns 50 to 149, exactly the blue part. Any red in the
      // thumbnail would mean the picture was squeezed or cut off-centre.
      const bool end = x < 50 || x >= 150;
      pixels.insert(pixels.end(), {std::uint8_t(end ? 255 : 0), 0, std::uint8_t(end ? 0 : 255), 255});
    }
  }
  attachment_media_loaded(s, id(50), themes::make_image_handle(200, 100, std::move(pixels)));
  AttachmentMedia& cache = s.attachment_media;
  ASSERT_TRUE(cache.images.contains(id(50)));
  ASSERT_TRUE(cache.thumbnails.contains(id(50)));
  const themes::RgbaImage& thumbnail = *cache.thumbnails[id(50)];
  EXPECT_EQ(thumbnail.width, 78u);
  EXPECT_EQ(thumbnail.height, 78u);
  // Byte 3 is the alpha of the top left pixel, which the rounding makes fully transparent.
  EXPECT_EQ(thumbnail.pixels[3], 0) << "a rounded corner";
  // Row 39, column 1, times four bytes a pixel: halfway down, away from the corners, and close to
  // the left edge. A squeezed picture would be red there.
  const std::size_t left_middle = (39 * 78 + 1) * 4;
  EXPECT_LT(thumbnail.pixels[left_middle], 30) << "the middle square, no red end";
  EXPECT_GT(thumbnail.pixels[left_middle + 2], 220);
  EXPECT_EQ(thumbnail.pixels[left_middle + 3], 255);

  // An answer after the user moved on is dropped, and no longer on its way.
  s.open_conversation = id(11);
  // Nobody looks at conversation 10 any more, so the picture is not stored. Its place still has to
  // be freed, or it would count against the four for good.
  attachment_media_loaded(s, id(51), picture(8, 8));
  EXPECT_FALSE(cache.images.contains(id(51)));
  EXPECT_FALSE(cache.in_flight.contains(id(51)));

  // No thumbnail from a picture whose pixels fall short of its size.
  auto short_picture = std::make_shared<const themes::RgbaImage>(themes::RgbaImage{4, 4, {1, 2, 3}, 9});
  // A 4 × 4 picture needs 64 bytes and this one has three, so reading it by its size would run
  // past the end. A side of 0 gives no thumbnail either.
  EXPECT_EQ(square_thumbnail(short_picture, 78), nullptr);
  EXPECT_EQ(square_thumbnail(picture(8, 8), 0), nullptr);
}

TEST(AttachmentMedia, OverTheBudgetThePreviewsOutOfViewLongestGoFirstAndThoseInViewStay) {
  constexpr std::uint32_t side = 1024;  // 4 MiB a picture
  ChatState s = with_messages({attachment(50, "image/png", 1), attachment(51, "image/png", 1)});
  AttachmentMedia& cache = s.attachment_media;
  // Eight out of view (seen at passes 1 to 8, one seen at 0), two in view: 40 MiB.
  for (std::uint8_t n = 70; n < 78; ++n) {
    cache.images[id(n)] = picture(side, side);
    // The stamps run from 1 for 70 to 7 for 76, and 77 gets 0, as if it had never been in view.
    // The highest id is therefore the first to go, which rules out eviction by id.
    cache.last_seen[id(n)] = n == 77 ? 0 : n - 69u;
  }
  cache.images[id(50)] = picture(side, side);
  cache.images[id(51)] = picture(side, side);
  // The pass counter is ahead of every stamp, so whatever the next pass finds in view counts as
  // the most recent.
  cache.update_count = 10;

  // Both attachments in view already have their pictures, so nothing is fetched and the pass only
  // checks the budget.
  EXPECT_TRUE(plan_media_prefetch(s, true).empty());
  EXPECT_EQ(cache.images.size(), 10u) << "40 MiB fit the rich budget";
  // The second argument picks the budget, and false means the smaller one. 40 MiB are 16 over it,
  // which is four pictures of 4 MiB: those stamped 0, 1, 2 and 3.
  plan_media_prefetch(s, false);
  // 24 MiB hold six pictures: the one never stamped, then the oldest go.
  for (std::uint8_t gone : {77, 70, 71, 72}) EXPECT_FALSE(cache.images.contains(id(gone))) << int(gone);
  for (std::uint8_t kept : {73, 74, 75, 76, 50, 51}) EXPECT_TRUE(cache.images.contains(id(kept))) << int(kept);
  EXPECT_FALSE(cache.last_seen.contains(id(70))) << "stamps go with their pictures";

  // Pictures in view stay even when they alone pass the budget.
  ChatState full = with_messages({attachment(50, "image/png", 1), attachment(51, "image/png", 1)});
  // 4096 × 1024 pixels of four bytes are 16 MiB, so the two make 32 against a budget of 24.
  full.attachment_media.images[id(50)] = picture(4096, 1024);
  full.attachment_media.images[id(51)] = picture(4096, 1024);
  plan_media_prefetch(full, false);
  EXPECT_EQ(full.attachment_media.images.size(), 2u);
}

}  // namespace
}  // namespace tegul::chat
