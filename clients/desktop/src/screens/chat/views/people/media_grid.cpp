// The newest pictures of one conversation as a grid of square tiles: only
// what is on the device already (the loaded messages and the previews
// decoded so far), never a download. A tile opens the media viewer.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "screens/chat/views/people/side_panel.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"

namespace tegul::chat::views {
namespace {

using tk::Length;

// Gathers decoded previews by walking a conversation's messages from the end backwards, then lays
// them out in rows whose length follows the panel's width. Tile size and gap feed both the column
// count and the layout, so they must change together. Nothing is returned when there is nothing to
// show.
constexpr float tile_side = 78;
constexpr float tile_gap = 5;
constexpr float side_allowance = 32;
constexpr std::size_t most_per_row = 3;

struct Tile {
  Id attachment;
  themes::ImageHandle picture;
};

}  // namespace

// Yields nullopt for a conversation with no loaded messages, a limit of zero, or no decoded
// preview.
std::optional<Element> details_media_grid(const ChatState& s, const Id& conversation, float width, std::size_t limit) {
  auto tree = s.messages.find(conversation);
  if (tree == s.messages.end() || limit == 0) return std::nullopt;
  std::vector<Tile> tiles;
  // The limit is checked between messages, not between attachments: with a limit of 6 and 5 tiles
  // found, a message with 4 pictures makes 9, which the resize below cuts to 6.
  for (auto m = tree->second.rbegin(); m != tree->second.rend() && tiles.size() < limit; ++m)
    for (const records::Attachment& a : m->second.attachments)
      if (auto preview = s.attachment_media.images.find(a.id); preview != s.attachment_media.images.end() && preview->second)
        tiles.push_back({a.id, preview->second});
  if (tiles.empty()) return std::nullopt;
  if (tiles.size() > limit) tiles.resize(limit);

  // One gap is added because n tiles have n - 1 gaps: width 240 gives (208 + 5) / 83, so 2
  // columns. The max keeps a very narrow panel from turning negative before the unsigned cast.
  const auto columns = static_cast<std::size_t>(std::floor((std::max(width - side_allowance, tile_side) + tile_gap) / (tile_side + tile_gap)));
  const std::size_t per_row = std::clamp<std::size_t>(columns, 1, most_per_row);
  tk::Column<ChatMessage> grid;
  grid.spacing(tile_gap);
  for (std::size_t first = 0; first < tiles.size(); first += per_row) {
    tk::Row<ChatMessage> row;
    row.spacing(tile_gap);
    // The last row may be short: 7 tiles at 3 per row leave one alone.
    for (std::size_t i = first; i < std::min(first + per_row, tiles.size()); ++i) {
      Element picture = tk::image(toolkit_image(tiles[i].picture))
                            .width(Length::fixed(tile_side))
                            .height(Length::fixed(tile_side))
                            .content_fit(tk::ContentFit::Fill);
      row.push(tk::container(Element(tk::button(std::move(picture))
                                         .padding(0)
                                         .style(&tk::style::text_button)
                                         .on_press(message(MessageTag::open_viewer, tiles[i].attachment))))
                   .id("media-tile-" + std::to_string(i)));
    }
    grid.push(Element(row));
  }
  return Element(grid);
}

}  // namespace tegul::chat::views
