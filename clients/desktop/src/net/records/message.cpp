/*
 * Ties JSON member names to the fields of chat messages and custom art, and states for each field
 * whether the member may be absent. The json_description overloads are told apart by their tag
 * argument, which picks the record. Their return types are deduced, so the language needs each
 * body before the first code that calls it; the macro lines that define readers and codecs stand
 * after them.
 */
#include "net/records/message.hpp"

#include "net/records/define.hpp"

namespace tegul::records {

using namespace json;

auto json_description(tag<Attachment>) {
  using R = Attachment;
  return record<R>("Attachment", required("id", &R::id), required("filename", &R::filename),
                   required("content_type", &R::content_type), required("size_bytes", &R::size_bytes),
                   required("url", &R::url));
}

auto json_description(tag<Reaction>) {
  using R = Reaction;
  return record<R>("Reaction", required("emoji", &R::emoji), required("count", &R::count), required("me", &R::me));
}

// Only message_id is required: a quoted message that was deleted has no content left, and its
// preview must still read.
auto json_description(tag<ReplyPreview>) {
  using R = ReplyPreview;
  return record<R>("ReplyPreview", required("message_id", &R::message_id), optional("author_id", &R::author_id),
                   optional("author_name", &R::author_name), optional("content", &R::content));
}

auto json_description(tag<CustomEmoji>) {
  using R = CustomEmoji;
  return record<R>("CustomEmoji", required("id", &R::id), required("guild_id", &R::guild_id),
                   required("name", &R::name), required("animated", &R::animated), required("url", &R::url));
}

auto json_description(tag<Sticker>) {
  using R = Sticker;
  return record<R>("Sticker", required("id", &R::id), required("guild_id", &R::guild_id), required("name", &R::name),
                   required("description", &R::description), required("animated", &R::animated),
                   required("url", &R::url));
}

// Neither list is required, so an answer of {} reads as two empty lists.
auto json_description(tag<MyArt>) {
  using R = MyArt;
  return record<R>("MyArt", defaulted("emojis", &R::emojis), defaulted("stickers", &R::stickers));
}

// pinned and reactions have defaults, so a message without them reads as unpinned and without
// reactions. revision has no entry, so reading leaves it at 0, yet the defaulted == compares it: a
// stored copy with counted changes differs from the same message freshly read.
auto json_description(tag<Message>) {
  using R = Message;
  return record<R>("Message", required("id", &R::id), required("channel_id", &R::channel_id),
                   required("author", &R::author), required("content", &R::content),
                   required("message_type", &R::message_type), required("attachments", &R::attachments),
                   required("created_at", &R::created_at), optional("edited_at", &R::edited_at),
                   defaulted("pinned", &R::pinned, false), defaulted("reactions", &R::reactions),
                   optional_default_none("reply_to", &R::reply_to),
                   optional_default_none("forwarded_from", &R::forwarded_from),
                   optional_default_none("sticker", &R::sticker));
}

TEGUL_RECORD_READERS_DEFINE(Attachment, attachment)
TEGUL_RECORD_READERS_DEFINE(Reaction, reaction)
TEGUL_RECORD_READERS_DEFINE(ReplyPreview, reply_preview)
TEGUL_RECORD_READERS_DEFINE(CustomEmoji, custom_emoji)
TEGUL_RECORD_READERS_DEFINE(Sticker, sticker)
TEGUL_RECORD_READERS_DEFINE(MyArt, my_art)
TEGUL_RECORD_READERS_DEFINE(Message, message)

}  // namespace tegul::records

namespace tegul::json {
// MessageType is an enum with no description above, so it takes the kind macro; the records take
// the other one.
TEGUL_KIND_CODEC_DEFINE(records::MessageType, 4)
TEGUL_RECORD_CODEC_DEFINE(records::Attachment)
TEGUL_RECORD_CODEC_DEFINE(records::Reaction)
TEGUL_RECORD_CODEC_DEFINE(records::ReplyPreview)
TEGUL_RECORD_CODEC_DEFINE(records::CustomEmoji)
TEGUL_RECORD_CODEC_DEFINE(records::Sticker)
TEGUL_RECORD_CODEC_DEFINE(records::MyArt)
TEGUL_RECORD_CODEC_DEFINE(records::Message)
}  // namespace tegul::json
