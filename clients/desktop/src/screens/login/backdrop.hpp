#pragma once
// The picture behind the login screen: the built-in illustration cropped to
// the window's shape, its right part blurred and darkened so the card reads
// well, its left part sharp. Made for a window size rounded up to 8 pixels
// and kept for that size, since the blur is costly and the view is rebuilt
// after every update.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "screens/login/login.hpp"
#include "themes/pictures.hpp"
#include "tk/element.hpp"
#include "tk/image.hpp"

namespace tegul::login {

struct BackdropSize {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const BackdropSize&, const BackdropSize&) = default;
};

// Each side taken as at least 1, rounded up to a whole pixel and then to a
// multiple of 8 (the largest u32 when that does not fit).
BackdropSize backdrop_target_size(float width, float height);

// The picture for a target size: the cover crop of `source` (the left part
// of a narrower window, the bottom of a wider one), scaled down to at most
// the source's width, blended into a blurred, darkened copy from 46 % to 58 %
// of its width. The scale and the blur share `threads` (0: as many as the
// machine has), up to two; the bytes are the same however many.
themes::RgbaImage backdrop_picture(const themes::RgbaImage& source, BackdropSize target, unsigned threads = 0);

// The cached picture for the window size, made when the rounded size
// changes; nothing when the built-in illustration cannot be decoded. With a
// cache folder set, a picture kept there for the size is read in place of
// making it, and one made is kept there once the size has stayed a moment.
std::optional<tk::Image> login_backdrop_image(float width, float height);

// Where made pictures are kept between starts; none (the default) keeps
// them in memory only.
void set_backdrop_cache_folder(std::optional<std::filesystem::path> folder);

// Waits until the picture made last is kept in the cache folder, without
// the moment's wait (or until keeping it failed). The program's end calls it,
// so that no write is left running while the process goes.
void backdrop_cache_settle();

// The bottom layer of the login screen: the picture stretched over the
// area, or a plain `bg_app` fill when there is none.
tk::Element<LoginMessage> login_backdrop_render(float width, float height);

}  // namespace tegul::login
