#pragma once
// One animated GIF from the decoded animations: a card while it loads, its
// address (or nothing) when it failed, and once decoded the picture at the
// frame the shared clock gives, with a play/pause badge, larger when pressed,
// and for a GIF sent as a link the link's buttons under the larger picture.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// Everything the GIF's picture shows, gathered from the state: the view is
// built from it alone, so a row holding it is built again exactly when the
// GIF's frame, state or size changes.
struct GifShown {
  std::string key;
  std::optional<std::string> address;  // a GIF sent as a link
  enum class State : std::uint8_t { loading, failed, ready };
  State state = State::loading;
  std::shared_ptr<const GifFrames> frames;  // ready
  std::size_t frame = 0;                    // the frame to draw now
  bool playing = false;
  bool enlarged = false;
  friend bool operator==(const GifShown&, const GifShown&) = default;
};

// A message of the GIF views (a GIF picker message).
ChatMessage gif_message(GifMessage message);

GifShown gif_shown(const ChatState& state, std::string key, std::optional<std::string> address);
Element gif_view(const GifShown& gif);

// The same, straight from the state.
Element gif_viewer_view(const ChatState& state, const std::string& key, const std::optional<std::string>& address);

// The size the picture is drawn at: its own, or 520 px wide when enlarged,
// never more than twice its own size.
tk::Size gif_picture_size(std::uint32_t width, std::uint32_t height, bool enlarged);

}  // namespace tegul::chat::views
