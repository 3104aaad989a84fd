#pragma once
// The body of the screen-share picker: the screens or windows on offer as
// tiles in rows as many as the width holds (one to four), in a vertical
// scroll area of a fixed height. While the list is still being read, one
// row of empty tiles stands in for it. Built inside a size-aware container,
// which gives the width.

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "ui/captured_styles.hpp"

namespace tegul::ui {

inline constexpr float share_tile_width = 170;
inline constexpr float share_tile_height = 98;
inline constexpr float share_tile_gap = 12;

// round((width + 12) / 182), held to 1..4; a width that is not a number gives 1.
std::size_t share_picker_columns(float width);

// `tile(i)` builds the tile of the i-th of `count` sources; `loading` shows
// the stand-in row instead.
template <class M>
tk::Element<M> share_picker_grid(float width, float height, bool loading, std::size_t count,
                                 const std::function<tk::Element<M>(std::size_t)>& tile) {
  const std::size_t columns = share_picker_columns(width);
  std::vector<tk::Element<M>> rows;
  auto row_of = [](std::vector<tk::Element<M>> tiles) {
    return tk::row<M>(std::move(tiles)).spacing(share_tile_gap).into();
  };
  if (loading) {
    std::vector<tk::Element<M>> empty;
    for (std::size_t i = 0; i < columns; ++i)
      empty.push_back(tk::container<M>(tk::space(tk::Length::fill(), tk::Length::fill()).into<M>())
                          .width(tk::Length::fixed(share_tile_width))
                          .height(tk::Length::fixed(share_tile_height))
                          .style(share_preview_style(std::nullopt))
                          .into());
    rows.push_back(row_of(std::move(empty)));
  } else {
    for (std::size_t first = 0; first < count; first += columns) {
      std::vector<tk::Element<M>> tiles;
      for (std::size_t i = first; i < count && i < first + columns; ++i) tiles.push_back(tile(i));
      rows.push_back(row_of(std::move(tiles)));
    }
  }
  return tk::scrollable<M>(tk::column<M>(std::move(rows)).spacing(share_tile_gap).into())
      .width(tk::Length::fill())
      .height(tk::Length::fixed(height))
      .into();
}

}  // namespace tegul::ui
