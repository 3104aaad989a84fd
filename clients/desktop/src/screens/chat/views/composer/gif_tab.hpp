#pragma once
// The picker's GIF tab: the search, the lists to choose from, quick
// searches, and the results from the outside GIF service in a grid of three
// that builds only the rows in view, with "Mais GIFs" and a menu per GIF.

#include <string>

#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"

namespace tegul::chat::views {

// The tab's body; `width` is the picker's size hint (the pane's width less 200).
Element gif_tab_view(const ChatState& state, float width);
// The results grid's height for a size hint: clamp(w − 150, 110, 320) − 30.
float gif_results_height(float width);
// The tab's height with its results shown.
float gif_tab_height(float width);
// A chip choosing one of the lists: trending, favourites or recently sent.
Element gif_mode_chip(std::string label, bool selected, GifTab mode);
// The GIF service's credit for the picker's header: empty unless the
// service's configuration names it and gives its key.
std::string gif_attribution_text(const GifPickerState& gifs);

}  // namespace tegul::chat::views
