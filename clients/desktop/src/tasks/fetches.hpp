#pragma once
// Pictures the chat screen draws from the service: avatars, attachment
// previews (a still picture, the first frame of a video, the frames of an
// animation) and the icons and banners of servers and groups. Each is
// downloaded, prepared off the user-interface thread and reported with the
// key the screen caches it under; a failure is a short text.

#include <memory>
#include <string>

#include "media/temp_store.hpp"
#include "net/api/client.hpp"
#include "tasks/frame.hpp"
#include "tasks/picture_kit.hpp"

namespace tegul::tasks {

struct AvatarLoaded {  // avatar_loaded
  Made<themes::AvatarPictures> result;
  std::string path;
  themes::AvatarKey key;
};
struct AttachmentImageLoaded {  // attachment_image_loaded
  Made<PreparedImage> result;
  json::Uuid attachment;
};
struct GuildIconLoaded {  // guild_icon_loaded
  Made<PreparedImage> result;
  std::string path;
  json::Uuid target;
};

// The avatar at 48 and 96 px.
AppTask avatar_fetch_task(net::ApiClient client, themes::AvatarKey key, std::string path,
                          std::shared_ptr<PictureKit> kit = platform_picture_kit());
// An attachment's preview; an animated one also goes to the GIF cache under
// "anexo:{id}" (the message is then a batch of the two).
AppTask attachment_preview_task(net::ApiClient client, media::TempStoreHandle store, std::string content_type,
                                json::Uuid attachment, std::uint64_t declared_bytes, std::string path,
                                std::shared_ptr<PictureKit> kit = platform_picture_kit());
// A server or group icon at 128 px, or a server banner at 600 × 236.
AppTask icon_fetch_task(net::ApiClient client, json::Uuid target, std::string path,
                        std::shared_ptr<PictureKit> kit = platform_picture_kit());

}  // namespace tegul::tasks
