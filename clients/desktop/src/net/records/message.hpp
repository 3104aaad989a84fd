#pragma once
// A chat message with its attachments, reactions, quoted reply and sticker;
// and the custom art of servers: custom emojis, stickers and the user's own
// art lists.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/records/common.hpp"
#include "net/records/user.hpp"

namespace tegul::records {

// 0 is a message written by a person; 1 to 3 are notices the service writes
// into a conversation, which the client draws alike.
enum class MessageType : std::uint8_t { normal = 0, notice_1 = 1, notice_2 = 2, notice_3 = 3 };

constexpr bool is_notice(MessageType t) { return t != MessageType::normal; }

struct Attachment {
  Uuid id;
  std::string filename;
  std::string content_type;
  std::uint64_t size_bytes = 0;
  std::string url;
  friend bool operator==(const Attachment&, const Attachment&) = default;
};

struct Reaction {
  std::string emoji;  // "c:" and a custom emoji's id, a quick key, or an emoji's own text
  std::uint32_t count = 0;
  bool me = false;
  friend bool operator==(const Reaction&, const Reaction&) = default;
};

struct ReplyPreview {
  std::uint64_t message_id = 0;
  std::optional<Uuid> author_id;
  std::optional<std::string> author_name;
  std::optional<std::string> content;  // none: the quoted message was deleted
  friend bool operator==(const ReplyPreview&, const ReplyPreview&) = default;
};

struct CustomEmoji {
  Uuid id;
  Uuid guild_id;
  std::string name;
  bool animated = false;
  std::string url;
  friend bool operator==(const CustomEmoji&, const CustomEmoji&) = default;
};

struct Sticker {
  Uuid id;
  Uuid guild_id;
  std::string name;
  std::string description;
  bool animated = false;
  std::string url;
  friend bool operator==(const Sticker&, const Sticker&) = default;
};

struct MyArt {
  std::vector<CustomEmoji> emojis;
  std::vector<Sticker> stickers;
  friend bool operator==(const MyArt&, const MyArt&) = default;
};

struct Message {
  std::uint64_t id = 0;
  Uuid channel_id;
  UserProfile author;
  std::string content;
  MessageType message_type = MessageType::normal;
  std::vector<Attachment> attachments;
  Time created_at;
  std::optional<Time> edited_at;
  bool pinned = false;
  std::vector<Reaction> reactions;
  std::optional<ReplyPreview> reply_to;
  std::optional<UserProfile> forwarded_from;
  std::optional<Sticker> sticker;
  // Not the service's: the chat screen's count of changes to its stored copy
  // (replaced, edited, reacted to, pinned, seen), so a drawn row knows when
  // to draw again. Never read from or written to JSON.
  std::uint64_t revision = 0;
  friend bool operator==(const Message&, const Message&) = default;
};

TEGUL_RECORD_READERS(Attachment, attachment);
TEGUL_RECORD_READERS(Reaction, reaction);
TEGUL_RECORD_READERS(ReplyPreview, reply_preview);
TEGUL_RECORD_READERS(CustomEmoji, custom_emoji);
TEGUL_RECORD_READERS(Sticker, sticker);
TEGUL_RECORD_READERS(MyArt, my_art);
TEGUL_RECORD_READERS(Message, message);

}  // namespace tegul::records

namespace tegul::json {
TEGUL_RECORD_CODEC(records::MessageType);
TEGUL_RECORD_CODEC(records::Attachment);
TEGUL_RECORD_CODEC(records::Reaction);
TEGUL_RECORD_CODEC(records::ReplyPreview);
TEGUL_RECORD_CODEC(records::CustomEmoji);
TEGUL_RECORD_CODEC(records::Sticker);
TEGUL_RECORD_CODEC(records::MyArt);
TEGUL_RECORD_CODEC(records::Message);
}  // namespace tegul::json
