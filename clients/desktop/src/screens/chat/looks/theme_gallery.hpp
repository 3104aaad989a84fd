#pragma once
// The theme store of the appearance page: the catalogue, the card pictures,
// the live preview and using a theme, which downloads its package.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/records/catalog.hpp"
#include "screens/chat/action.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
#include "settings/applied_theme.hpp"

namespace tegul::chat {

// A theme package read for the live preview.
struct PreviewPackage {
  std::string package_sha256;
  settings::ThemePalettes palettes;
  themes::ImageHandle background;  // none when the theme brings no background
};

struct ThemeStoreMessage {
  enum class Kind : std::uint8_t {
    open_store = 0,
    catalogue_loaded = 1,     // themes, or the error in text
    card_image_loaded = 2,    // image (none: failed), hash, theme
    use_theme = 3,            // theme
    package_failed = 4,       // generation, text, theme
    dismiss_notice = 5,
    open_preview = 6,         // theme
    close_preview = 7,
    live_preview_loaded = 8,  // hash, package or the error in text, theme
    preview_scene = 9,        // scene
    preview_mode = 10,        // light
    catalogue_theme_loaded = 11,  // one theme as the only entry of themes, or the error in text
  };
  Kind kind = Kind::dismiss_notice;
  std::optional<std::vector<records::StoreTheme>> themes;
  themes::ImageHandle image;
  std::shared_ptr<const PreviewPackage> package;
  std::string package_sha256;
  std::string text;
  Id theme_id;
  std::uint64_t generation = 0;
  std::uint8_t scene = 0;
  bool light = false;
};

ChatAction theme_gallery_update(ChatState& state, ThemeStoreMessage message);
// Starts using a store theme: marks the look busy with a theme pick under a
// new generation, remembers the theme being downloaded and asks for its
// package. Nothing while a theme file or another download is under way.
ChatAction store_use_theme(ChatState& state, const Id& theme);

}  // namespace tegul::chat
