#pragma once
// Pictures the user picks and the files made from them: server and group
// icons, server banners, the profile photo, per-server photos and the
// clipboard pasted into the composer. Picking opens the system dialog;
// preparing (cropping, scaling, JPEG) runs on the blocking pool; uploads go
// to the service. Texts are short and already translated.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/guild.hpp"
#include "tasks/frame.hpp"
#include "tasks/picture_kit.hpp"

namespace tegul::tasks {

// What a picked picture is for: the crop editor opens on it, or (a server's
// banner) it goes up as it is.
enum class PictureFor : std::uint8_t { new_server_icon, server_icon, group_icon, server_banner };

struct PicturePicked {  // server_icon_picked
  PictureFor purpose = PictureFor::new_server_icon;
  std::optional<json::Uuid> owner;                   // the server or group
  std::optional<Made<themes::ImageHandle>> result;  // none: the dialog was closed
};

struct NewServerIcon {  // icon_picked: what the create-server dialog shows and sends
  PreparedImage preview;
  std::shared_ptr<const std::vector<std::uint8_t>> jpeg;
};

using ProfilePicturePicked = std::optional<Made<chat::PickedProfileImage>>;  // avatar_picked, profile_banner_picked

// "Escolher a imagem do servidor" with png, jpg and jpeg.
AppTask pick_server_icon_task(std::optional<json::Uuid> server, std::shared_ptr<PictureKit> kit = platform_picture_kit());
AppTask pick_server_image_task(json::Uuid server, std::shared_ptr<PictureKit> kit = platform_picture_kit());
AppTask pick_group_icon_task(json::Uuid group, std::shared_ptr<PictureKit> kit = platform_picture_kit());
// The profile editor's photo and banner: still pictures or animated files.
AppTask pick_avatar_task(std::shared_ptr<PictureKit> kit = platform_picture_kit());
AppTask pick_banner_image_task(std::shared_ptr<PictureKit> kit = platform_picture_kit());
// The per-server profile book's photo: its `image_picked`.
AppTask pick_server_avatar_task(json::Uuid server, std::shared_ptr<PictureKit> kit = platform_picture_kit());

// A new server's icon: the 256 px JPEG to send and its 128 px preview, under
// the decode gate.
AppTask prepare_server_icon_task(themes::ImageHandle image, chat::PixelRect square,
                                 std::shared_ptr<PictureKit> kit = platform_picture_kit());
// PUT "/api/guilds/{server}/icon"; guild_icon_saved.
AppTask save_server_icon_task(net::ApiClient client, json::Uuid server, themes::ImageHandle image, chat::PixelRect square,
                              std::shared_ptr<PictureKit> kit = platform_picture_kit());
// PUT "/api/users/@me/avatar"; avatar_changed.
AppTask upload_avatar_task(net::ApiClient client, themes::ImageHandle image, chat::PixelRect square,
                           std::shared_ptr<PictureKit> kit = platform_picture_kit());
// PUT "/api/guilds/{server}/members/@me/profile/avatar"; the book's `saved`.
AppTask upload_server_avatar_task(net::ApiClient client, json::Uuid server, themes::ImageHandle image,
                                  chat::PixelRect square, std::shared_ptr<PictureKit> kit = platform_picture_kit());
// PUT "/api/guilds/{server}/banner" with the picture cut to 1200 × 400; action_done.
AppTask upload_server_banner_task(net::ApiClient client, json::Uuid server, themes::ImageHandle image,
                                  std::shared_ptr<PictureKit> kit = platform_picture_kit());
// PUT "/api/channels/{group}/icon"; the group menu's updated group or its text.
AppTask upload_group_icon_task(net::ApiClient client, json::Uuid group, themes::ImageHandle image, chat::PixelRect square,
                               std::shared_ptr<PictureKit> kit = platform_picture_kit());
// PUT "/api/users/@me/banner" with the chosen rectangle at 1200 × 400, under
// the decode gate; the editor's banner, or action_done with the error.
AppTask save_banner_crop_task(net::ApiClient client, themes::ImageHandle image, chat::PixelRect rect,
                              std::shared_ptr<PictureKit> kit = platform_picture_kit());

// The clipboard's files or picture as attachments; files_picked.
AppTask paste_files_task(chat::UploadLimits limits, std::shared_ptr<PictureKit> kit = platform_picture_kit());

}  // namespace tegul::tasks
