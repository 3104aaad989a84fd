#pragma once
// Custom emoji and stickers: the user's lists, uploading a checked file to a
// server, renaming or editing, deleting, and sending a sticker. Results go to
// the chat screen's art handler, failures as text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/api/client.hpp"
#include "tasks/frame.hpp"
#include "tasks/picture_kit.hpp"
#include "themes/resources.hpp"

namespace tegul::tasks {

using ArtKind = themes::ArtKind;

// A file that passed the art checks: its bytes as they are, with the MIME
// type sniffed from them.
struct ArtUpload {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::string mime_type;
};

// GET "/api/users/@me/emojis": both lists.
AppTask load_my_art_task(net::ApiClient client);
// POST "/api/guilds/{server}/emojis?name=" or ".../stickers?name=&description="
// with the file's bytes as the body and its type as Content-Type.
AppTask upload_art_task(net::ApiClient client, ArtKind kind, json::Uuid server, std::string name,
                        std::string description, ArtUpload file);
// PATCH ".../emojis/{art}" with {"name"}, or ".../stickers/{art}" with both texts.
AppTask edit_art_task(net::ApiClient client, ArtKind kind, json::Uuid server, json::Uuid art, std::string name,
                      std::string description);
// DELETE ".../emojis/{art}" or ".../stickers/{art}".
AppTask delete_art_task(net::ApiClient client, ArtKind kind, json::Uuid server, json::Uuid art);
// POST "/api/channels/{channel}/messages" with {"sticker_id", "reply_to_id"}.
// The art's image downloaded and decoded under the decode gate: one 44 px
// square for an emoji, 64 and 160 px for a sticker; for the art cache.
AppTask fetch_art_image_task(net::ApiClient client, ArtKind kind, json::Uuid art, std::string path,
                             std::shared_ptr<PictureKit> kit = platform_picture_kit());
AppTask send_sticker_task(net::ApiClient client, json::Uuid channel, json::Uuid sticker,
                          std::optional<std::uint64_t> reply_to);

}  // namespace tegul::tasks
