/*
 * Works out which icons and banners need fetching, and keeps the fetched ones by target id along
 * with the path they came from. That path decides whether a picture is current, both when the
 * fetch list is rebuilt and when an answer arrives.
 */
#include "screens/chat/servers/icons.hpp"

namespace tegul::chat {
namespace {

// The loaded pictures of one kind, by reference into the chat state, beside the paths its targets
// show now.
struct Shown {
  IdMap<LoadedIcon>& images;
  IdMap<std::string> paths;
};

void want(ChatState& s, Shown& shown, const Id& target, const std::optional<std::string>& path) {
  // A target without a path is not noted, so drop_stale removes the picture it had.
  if (!path) return;
  shown.paths[target] = *path;
  auto loaded = shown.images.find(target);
  if (loaded == shown.images.end() || loaded->second.path != *path) s.art_targets.emplace_back(target, *path);
}

void drop_stale(Shown& shown) {
  std::erase_if(shown.images, [&](const auto& entry) {
    auto path = shown.paths.find(entry.first);
    return path == shown.paths.end() || path->second != entry.second.path;
  });
}

}  // namespace

void refresh_art_targets(ChatState& s) {
  s.art_targets.clear();
  Shown icons{s.server_icon_images, {}};
  Shown banners{s.server_banner_images, {}};
  Shown groups{s.group_icon_images, {}};
  for (const auto& g : s.servers) {
    want(s, icons, g.id, g.icon_url);
    want(s, banners, g.id, g.banner_url);
  }
  for (const auto& c : s.conversations) want(s, groups, c.id, c.icon_url);
  // Has to follow all the want calls: a target not yet noted would lose its picture.
  drop_stale(icons);
  drop_stale(banners);
  drop_stale(groups);
}

void apply_guild_icon_loaded(ChatState& s, const Id& target, const std::string& path,
                             std::optional<themes::ImageHandle> image) {
  if (!image) return;  // tried again when the lists next change
  for (const auto& g : s.servers) {
    if (g.id != target) continue;
    if (g.icon_url == path) s.server_icon_images[target] = {path, *image};
    if (g.banner_url == path) s.server_banner_images[target] = {path, *image};
  }
  for (const auto& c : s.conversations) {
    if (c.id == target && c.icon_url == path) s.group_icon_images[target] = {path, *image};
  }
}

}  // namespace tegul::chat
