/*
 * Carries out the requests about emoji and stickers: listing the user's own, uploading, editing,
 * deleting, sending one and fetching a preview. Each task function launches a coroutine that folds
 * its outcome into an ArtMessage, with `failed` and a display text set on error. Uploads, edits
 * and deletions meet in `change_finished` and report only success or failure. Previews also pass
 * through the decode gate before their pictures are made.
 */
#include "tasks/art.hpp"

#include "config/server.hpp"
#include "net/payloads/bodies.hpp"
#include "net/records/catalog.hpp"
#include "net/records/message.hpp"
#include "screens/chat/message.hpp"
#include "net/api/endpoints.hpp"
#include "media/art_file.hpp"
#include "media/decode_gate.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

using chat::ArtMessage;

// Every message built here travels under the one chat tag `art_fetched`, errors too; the receiver
// tells them apart by `ArtMessage::Kind`.
AppMessage art_message(ArtMessage message) { return chat_message({chat::MessageTag::art_fetched, std::move(message)}); }

// Uploads, edits and deletions all end as `manager_done`. The message says whether an emoji or a
// sticker was concerned, but not which operation ran nor on which item.
AppMessage change_finished(ArtKind kind, TextResult<void> outcome) {
  ArtMessage m;
  m.kind = ArtMessage::Kind::manager_done;
  m.art_kind = static_cast<std::uint8_t>(kind);
  if (!outcome) {
    m.failed = true;
    m.text = std::move(outcome.error());
  }
  return art_message(std::move(m));
}

// Any kind other than emoji takes the sticker path, so a new ArtKind would need its own case here.
std::string art_path(ArtKind kind, const json::Uuid& server) {
  return guild_path(server, kind == ArtKind::emoji ? "/emojis" : "/stickers");
}

plat::rt::Task<AppMessage> my_art_body(net::ApiClient client) {
  auto art = co_await net::api_request<records::MyArt>(std::move(client), "GET", "/api/users/@me/emojis");
  ArtMessage m;
  m.kind = ArtMessage::Kind::own_art_loaded;
  if (art) {
    m.art = std::move(*art);
  } else {
    m.failed = true;
    // Set for network failures alone, so the receiver can tell an unreached service from one that
    // answered with an error.
    m.offline = art.error().is(net::ServiceError::Kind::Network);
    m.text = net::api_error_text(art.error());
  }
  co_return art_message(std::move(m));
}

template <class Record>
plat::rt::Task<Done> upload(net::ApiClient client, std::string path, ArtUpload file) {
  // The view borrows the bytes instead of copying them. Only `mime_type` is moved out below, so
  // `file.bytes` stays in place across the await. A null pointer becomes an empty view and the
  // request is still sent.
  const std::string_view bytes = file.bytes ? std::string_view(reinterpret_cast<const char*>(file.bytes->data()),
                                                               file.bytes->size())
                                            : std::string_view();
  // `Record` decides how the answer is read; the record itself is then dropped, since the caller
  // needs only success or the error.
  co_return dropped(co_await net::api_upload_authorized<Record>(std::move(client), "POST", std::move(path), bytes,
                                                                std::move(file.mime_type), std::nullopt));
}

// The request body is the picture itself, so the name and description go in the query. They are
// encoded because a raw name such as "a&b" would start a second parameter.
plat::rt::Task<AppMessage> upload_body(net::ApiClient client, ArtKind kind, json::Uuid server, std::string name,
                                       std::string description, ArtUpload file) {
  std::string path = art_path(kind, server) + "?name=" + config::percent_encode_query(name);
  Done done;
  if (kind == ArtKind::emoji) {
    done = co_await upload<records::CustomEmoji>(std::move(client), std::move(path), std::move(file));
  } else {
    // Only stickers send a description; one given for an emoji is ignored.
    path += "&description=" + config::percent_encode_query(description);
    done = co_await upload<records::Sticker>(std::move(client), std::move(path), std::move(file));
  }
  co_return change_finished(kind, with_error_text(std::move(done)));
}

// Common to edits and deletions: `Record` must match what the service answers, although its
// content is dropped afterwards. A deletion passes `net::Empty` and no body.
template <class Record>
plat::rt::Task<AppMessage> change_body(net::ApiClient client, ArtKind kind, std::string method, std::string path,
                                       std::optional<json::Value> body) {
  auto changed = co_await net::api_request<Record>(std::move(client), std::move(method), std::move(path),
                                                   std::move(body));
  co_return change_finished(kind, with_error_text(dropped(std::move(changed))));
}

// Unlike the other changes, this one keeps the answer: the new message goes along in `m.message`,
// so it can be shown without another request.
plat::rt::Task<AppMessage> sticker_body(net::ApiClient client, json::Uuid channel, json::Value body) {
  auto sent = co_await net::api_request<records::Message>(std::move(client), "POST", channel_path(channel, "/messages"),
                                                          std::move(body));
  ArtMessage m;
  m.kind = ArtMessage::Kind::sticker_sent;
  m.art_kind = static_cast<std::uint8_t>(ArtKind::sticker);
  if (sent) {
    m.message = std::move(*sent);
  } else {
    m.failed = true;
    m.text = net::api_error_text(sent.error());
  }
  co_return art_message(std::move(m));
}

// Downloads one picture file and makes its previews. Kind and id are filled in first, so that a
// failure can also be matched to the art that asked for it.
plat::rt::Task<AppMessage> image_body(net::ApiClient client, ArtKind kind, json::Uuid art, std::string path,
                                      std::shared_ptr<PictureKit> kit) {
  ArtMessage m;
  m.kind = ArtMessage::Kind::image_fetched;
  m.art_kind = static_cast<std::uint8_t>(kind);
  m.id = art;
  // The download limit follows the kind, with stickers and emoji each using their own file limit.
  const std::uint64_t cap =
      kind == ArtKind::sticker ? media::sticker_file_limits.max_bytes : media::emoji_file_limits.max_bytes;
  auto bytes = co_await net::fetch_api_file(std::move(client), std::move(path), cap);
  // Starts as an error, which is what remains when there is no kit. A failed download replaces it
  // with its own text, and a finished job with its result.
  Made<themes::ArtPictures> pictures = tl::unexpected(i18n::tr("imagem indisponível"));
  if (!bytes) {
    pictures = tl::unexpected(net::api_error_text(bytes.error()));
  } else if (kit) {
    auto job = [kit, kind, bytes = std::move(*bytes)]() { return kit->art_preview(bytes, kind); };
    // Taken after the download, so a slow transfer holds no place at the gate. The permit must
    // stay a named local: it lives to the end of this block and so covers the whole job.
    auto permit = co_await media::decode_gate().acquire();
    pictures = co_await job_or(std::move(job), "imagem indisponível");
  }
  if (pictures) {
    // Shared and const, so copies of the message point to the same pictures instead of duplicating
    // them.
    m.image = std::make_shared<const themes::ArtPictures>(std::move(*pictures));
  } else {
    m.failed = true;
    m.text = std::move(pictures.error());
  }
  co_return art_message(std::move(m));
}

}  // namespace

AppTask fetch_art_image_task(net::ApiClient client, ArtKind kind, json::Uuid art, std::string path,
                             std::shared_ptr<PictureKit> kit) {
  return launch(image_body(std::move(client), kind, art, std::move(path), std::move(kit)));
}

AppTask load_my_art_task(net::ApiClient client) { return launch(my_art_body(std::move(client))); }

AppTask upload_art_task(net::ApiClient client, ArtKind kind, json::Uuid server, std::string name,
                        std::string description, ArtUpload file) {
  return launch(upload_body(std::move(client), kind, server, std::move(name), std::move(description), std::move(file)));
}

AppTask edit_art_task(net::ApiClient client, ArtKind kind, json::Uuid server, json::Uuid art, std::string name,
                      std::string description) {
  std::string path = art_path(kind, server) + id_part(art);
  // The two kinds differ in body and answer: an emoji can only be renamed, so `description` is
  // discarded, while a sticker sends both fields even if just one changed.
  if (kind == ArtKind::emoji) {
    return launch(change_body<records::CustomEmoji>(std::move(client), kind, "PATCH", std::move(path),
                                                    payloads::body_value(payloads::ArtRename{std::move(name)})));
  }
  return launch(change_body<records::Sticker>(
      std::move(client), kind, "PATCH", std::move(path),
      payloads::body_value(payloads::ArtPatch{std::move(name), std::move(description)})));
}

AppTask delete_art_task(net::ApiClient client, ArtKind kind, json::Uuid server, json::Uuid art) {
  return launch(change_body<net::Empty>(std::move(client), kind, "DELETE", art_path(kind, server) + id_part(art),
                                        std::nullopt));
}

AppTask send_sticker_task(net::ApiClient client, json::Uuid channel, json::Uuid sticker,
                          std::optional<std::uint64_t> reply_to) {
  json::Object body;
  body.insert("sticker_id", sticker.to_string());
  // The key is present in both cases; without a reply it holds an empty json::Value instead of
  // being left out.
  body.insert("reply_to_id", reply_to ? json::Value(*reply_to) : json::Value());
  return launch(sticker_body(std::move(client), channel, json::Value(std::move(body))));
}

}  // namespace tegul::tasks
