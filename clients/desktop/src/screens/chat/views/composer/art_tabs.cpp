// The picker's server emoji tab and sticker tab: the custom art of the
// user's servers, once its lists are loaded, in grids that build only the
// rows in view; pictures come from the shared art cache as they arrive.

#include <algorithm>
#include <string>
#include <vector>

#include "screens/chat/pickers/picker.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/composer/picker.hpp"
#include "screens/chat/views/composer/picker_parts.hpp"
#include "screens/chat/views/kit/texts.hpp"
#include "themes/resources.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/tooltip.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// The column count is also the number of cells in each built row: 8 columns by 6 built rows make
// at most 48 emoji cells at a time, and 4 by 5 make 20 for the stickers.
constexpr std::size_t emoji_columns = 8;
constexpr std::size_t emoji_built_rows = 6;  // one more than can show
constexpr float emoji_cell_width = 40;
constexpr float emoji_picture = 22;
constexpr std::size_t sticker_columns = 4;
constexpr float sticker_picture = 64;
// A fifth row: the first built row follows the scroll in emoji rows of 38 px,
// so it can lag the first row in view by more than one sticker row.
constexpr std::size_t sticker_built_rows = 5;
constexpr float placeholder_size = 18;

// The picture of the art when the cache holds it, else a dot, centred in
// a cell of the size.
Element art_picture(themes::ArtKind kind, const Id& id, float side, float width, float height) {
  // The cache may not hold the art yet, or may hold it without a usable picture; both cases fall
  // through to the dot. The dot takes the same width and height as the picture's cell, so the grid
  // does not shift when the picture arrives.
  if (auto pictures = themes::art_cache_get(kind, id.bytes)) {
    // Stickers at 64 exceed 22 and take the large picture, falling back to the small one when
    // there is no large one. Emoji are drawn at exactly 22, so they use the small one.
    const themes::ImageHandle& picture = side > emoji_picture && pictures->large ? pictures->large : pictures->small;
    if (picture) {
      Element image = tk::image(toolkit_image(picture))
                          .width(Length::fixed(side))
                          .height(Length::fixed(side))
                          .content_fit(tk::ContentFit::Contain);
      return tk::container(std::move(image)).width(Length::fixed(width)).height(Length::fixed(height)).center();
    }
  }
  return plain("\xC2\xB7", placeholder_size).style(&ui::muted_text_style).width(Length::fixed(width)).height(Length::fixed(height)).center();
}

ChatMessage art_message(ArtMessage::Kind kind, const Id& id) {
  ArtMessage m;
  m.kind = kind;
  m.id = id;
  // Has to agree with kind: 1 for send_sticker and 0 for anything else, so insert_emoji gives 0.
  m.art_kind = kind == ArtMessage::Kind::send_sticker ? 1 : 0;
  return message(MessageTag::art_fetched, std::move(m));
}

// Loading, failed, or loaded with nothing to show: the grid's stand-in.
std::optional<Element> stand_in(const ChatState& s, bool empty, float height, const std::string& no_match,
                                const std::string& none) {
  // The order matters: a failure is tested first, so a load that failed without ever finishing
  // shows its error and not the loading text. An empty result means something only after both
  // tests. No value returned tells the tab to draw its grid.
  if (s.own_art_failed) return picker_load_error(height, s.own_art_error);
  if (!s.own_art_loaded) return picker_message(tr("Carregando…"), height);
  if (!empty) return std::nullopt;
  // The search is trimmed, so one made only of spaces counts as no search and gets the text for
  // having no art at all, not the one for no match.
  return picker_message(trim(s.picker_search).empty() ? none : no_match, height);
}

// A server that is not in the list gives an empty name, and the preview then shows the short code
// alone.
std::string server_name(const ChatState& s, const Id& server) {
  auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == server; });
  return it == s.servers.end() ? std::string() : it->name;
}

// The highlighted emoji's short code and its server.
Element emoji_preview(const ChatState& s, const std::vector<const records::CustomEmoji*>& results) {
  Element content = tk::space();
  // The selection can lie past the end, as when there are no results at all. The content is then
  // an empty space, but the container keeps its fixed height, so the tab's total height stays as
  // server_emoji_tab_height reports it.
  if (s.picker_selected < results.size()) {
    const records::CustomEmoji& e = *results[s.picker_selected];
    content = tk::row<ChatMessage>({label(":" + e.name + ":", 13, true),
                                    plain(server_name(s, e.guild_id), 12).style(&ui::muted_text_style)})
                  .spacing(8)
                  .align_items(Alignment::Center);
  }
  return tk::container(std::move(content)).height(Length::fixed(picker_preview_height)).align_y(Alignment::Center);
}

// The cell is a square of picker_sticker_pitch, the same pitch sticker_tab gives the grid, so rows
// and cells line up. Stickers are never drawn as highlighted, and the name appears only in the
// tooltip.
Element sticker_cell(const records::Sticker& sticker) {
  constexpr float side = picker_sticker_pitch;
  Element button = picker_cell(art_picture(themes::ArtKind::sticker, sticker.id, sticker_picture, side, side), side, side, false,
                               art_message(ArtMessage::Kind::send_sticker, sticker.id));
  return tk::tooltip(std::move(button), Element(plain(sticker.name, 12)), tk::TooltipPosition::Above)
      .gap(0)
      .padding({3, 8})
      .style(&ui::tooltip_style);
}

}  // namespace

Element server_emoji_tab(const ChatState& s, float width) {
  const float height = static_cast<float>(picker_server_rows(width)) * picker_row_pitch;
  const std::vector<const records::CustomEmoji*> results = emoji_picker_results(s);
  std::optional<Element> area =
      stand_in(s, results.empty(), height, tr("Nenhum emoji com esse nome."), tr("Ainda não há emojis de servidor por aqui."));
  if (!area) {
    area = picker_grid(results.size(), emoji_columns, s.picker_first_row, emoji_built_rows, picker_row_pitch, height,
                       picker_list_key(s), [&](std::size_t i) {
                         // The index counts through the whole result list, not just the built
                         // rows, which is why it can be compared with picker_selected directly.
                         const records::CustomEmoji& e = *results[i];
                         return picker_cell(art_picture(themes::ArtKind::emoji, e.id, emoji_picture, emoji_cell_width,
                                                        picker_row_pitch),
                                            emoji_cell_width, picker_row_pitch, i == s.picker_selected,
                                            art_message(ArtMessage::Kind::insert_emoji, e.id));
                       });
  }
  return tk::column<ChatMessage>({picker_search_box(s, tr("Buscar emoji do servidor")), std::move(*area), emoji_preview(s, results)})
      .spacing(picker_body_spacing)
      .width(Length::fill());
}

// Has to match what server_emoji_tab stacks: three parts, hence two gaps. Adding or removing a
// part there means changing this sum as well.
float server_emoji_tab_height(float width) {
  return picker_search_height + static_cast<float>(picker_server_rows(width)) * picker_row_pitch + picker_preview_height +
         2 * picker_body_spacing;
}

Element sticker_tab(const ChatState& s, float width) {
  const float height = picker_sticker_height(width);
  const std::vector<const records::Sticker*> results = usable_stickers(s);
  std::optional<Element> area = stand_in(s, results.empty(), height, tr("Nenhuma figurinha com esse nome."),
                                         tr("Nenhum dos seus servidores tem figurinhas ainda."));
  if (!area) {
    // The picker counts its scroll in emoji rows.
    constexpr auto emoji_pitch = static_cast<std::uint64_t>(picker_row_pitch);
    constexpr auto sticker_pitch = static_cast<std::uint64_t>(picker_sticker_pitch);
    // Turns the scroll position into pixels and then into sticker rows, rounding down so that the
    // row cut by the upper edge is still built. At 38 px an emoji row, row 5 starts at 190; if a
    // sticker row were 80 px, 190 / 80 would give row 2. Multiplying before dividing keeps the
    // precision, and 64 bits leave room for the product.
    const auto first = static_cast<std::size_t>(std::uint64_t{s.picker_first_row} * emoji_pitch / sticker_pitch);
    area = picker_grid(results.size(), sticker_columns, first, sticker_built_rows, picker_sticker_pitch, height,
                       picker_list_key(s), [&](std::size_t i) { return sticker_cell(*results[i]); });
  }
  return tk::column<ChatMessage>({picker_search_box(s, tr("Buscar figurinha")), std::move(*area)})
      .spacing(picker_body_spacing)
      .width(Length::fill());
}

// One gap here, against two in server_emoji_tab_height, because the sticker tab has no preview
// below its grid.
float sticker_tab_height(float width) { return picker_search_height + picker_sticker_height(width) + picker_body_spacing; }

}  // namespace tegul::chat::views
