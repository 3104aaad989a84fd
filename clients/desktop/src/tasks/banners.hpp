#pragma once
// Profiles and banners: another user's public profile for the user card, the
// own banner and its colour, the own animated photo or banner uploaded as
// the file itself, and the removal of the own or a server's banner. Banner
// calls end in the profile editor's banner, or in action_done with the error.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/api/client.hpp"
#include "tasks/frame.hpp"
#include "tasks/personal.hpp"
#include "tasks/picture_kit.hpp"

namespace tegul::tasks {

// A picked animated picture uploaded unchanged: its bytes and sniffed type.
struct PictureFile {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::string mime_type;
};

struct ProfileArtLoaded {  // profile_art_loaded
  std::string path;
  ProfileArtKind kind = ProfileArtKind::photo;
  bool animate = false;
  Made<std::vector<ProfileArtTarget>> result;  // the frames of each target size
};

// An animated photo or banner downloaded and decoded under the decode gate
// into the kind's target sizes (only the first frame when not animated).
AppTask load_profile_art_task(net::ApiClient client, std::string path, ProfileArtKind kind, bool animate,
                              std::shared_ptr<PictureKit> kit = platform_picture_kit());

// GET "/api/users/{user}/profile": the user card's profile with its banner,
// or the user alone when it could not be had (nothing is shown).
AppTask user_profile_task(net::ApiClient client, json::Uuid user);
// GET "/api/users/@me": the profile editor's banner.
AppTask own_banner_load_task(net::ApiClient client);
// PUT "/api/users/@me/banner/color" with the colour, or null to remove it.
AppTask banner_color_task(net::ApiClient client, std::optional<std::string> color);
// DELETE "/api/users/@me/banner", then the colour as banner_color_task; the
// colour is not sent when the removal failed.
AppTask set_banner_color_task(net::ApiClient client, std::optional<std::string> color);
// DELETE "/api/users/@me/banner".
AppTask remove_banner_task(net::ApiClient client);
// PUT "/api/users/@me/banner" with an animated file as it is.
AppTask upload_banner_file_task(net::ApiClient client, PictureFile file);
// PUT "/api/users/@me/avatar" with an animated file as it is; avatar_changed.
AppTask upload_avatar_file_task(net::ApiClient client, PictureFile file);
// DELETE "/api/guilds/{server}/banner"; action_done.
AppTask remove_server_banner_task(net::ApiClient client, json::Uuid server);

}  // namespace tegul::tasks
