/*
 * Draws the GIF tab of the picker: a search field, the chips for the lists, quick searches and the
 * results. The status of the picker state decides whether the results area shows a text, a retry
 * box or the grid. The grid makes its rows on demand: each row is copied into a small comparable
 * value and drawn from that value alone, so a row is redrawn only when it changes. The height
 * functions repeat the sizes used in the layout and have to change with it.
 */
#include "screens/chat/views/composer/gif_tab.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/views/composer/picker.hpp"
#include "screens/chat/views/composer/picker_parts.hpp"
#include "screens/chat/views/feed/gif.hpp"
#include "screens/chat/views/pieces/picker_pieces.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "tk/widget/virtual_list.hpp"
#include "ui/anchored.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/field_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// The number of cells in a row, used alike for counting rows, keying them and filling them. Three
// cells of 116 with two gaps of 4 make a grid 356 wide.
constexpr std::size_t columns = 3;
constexpr float cell_width = 116;
constexpr float credit_size = 11;
constexpr float cell_height = 87;
constexpr float grid_spacing = 4;
constexpr float menu_width = 220;
constexpr float favourite_box = 40;
constexpr std::string_view gif_provider = "giphy";
constexpr float quick_search_size = 11;
constexpr tk::Padding quick_search_padding{2, 8};
// The list chips: 12 px text, 3 px above and below.
constexpr float mode_chip_height = 12 * 1.3f + 2 * 3;

ChatMessage gif(GifMessage::Kind kind, std::string text = {}) {
  GifMessage m;
  m.kind = kind;
  m.text = std::move(text);
  return gif_message(std::move(m));
}

// Carries a copy of the whole result, so the message still describes the GIF that was pressed if
// the list has changed meanwhile.
ChatMessage gif_record(GifMessage::Kind kind, const GifResult& result) {
  GifMessage m;
  m.kind = kind;
  m.gif = result;
  return gif_message(std::move(m));
}

// An id opens the menu of that GIF; no id closes whichever is open.
ChatMessage context_menu(std::optional<std::string> id) {
  GifMessage m;
  m.kind = GifMessage::Kind::context_menu;
  m.key = std::move(id);
  return gif_message(std::move(m));
}

// Typing and submitting are separate messages: each change reports the text, and Enter asks for
// the search without carrying it.
Element search_input(const GifPickerState& g) {
  return tk::text_input<ChatMessage>(tr("Buscar GIF"), g.search)
      .id("palette-search")
      .on_input([](std::string text) { return gif(GifMessage::Kind::search_typed, std::move(text)); })
      .on_submit(gif(GifMessage::Kind::run_search))
      .size(picker_search_size)
      .padding({6, 10})
      .width(Length::fill())
      .style(&ui::field_input_style);
}

Element mode_row(const GifPickerState& g) {
  tk::Row<ChatMessage> row({gif_mode_chip(tr("Em alta"), g.tab == GifTab::trending, GifTab::trending),
                            gif_mode_chip(tr("Favoritos"), g.tab == GifTab::favourites, GifTab::favourites),
                            gif_mode_chip(tr("Recentes"), g.tab == GifTab::recent, GifTab::recent)});
  row.spacing(4).align_items(Alignment::Center).width(Length::fill());
  // The service's credit at the end of the row, clear of the picker's tab labels.
  if (std::string credit = gif_attribution_text(g); !credit.empty()) {
    row.push(tk::space(Length::fill(), Length::fixed(1)));
    row.push(plain(std::move(credit), credit_size).style(&ui::muted_text_style));
  }
  return row;
}

Element quick_searches(const GifPickerState& g) {
  static constexpr std::array<const char*, 5> searches = {"Bom dia", "Rindo", "Parabéns", "Obrigado", "Amor"};
  // Long translations, or larger text in a card the pane keeps from
  // growing: the chips that do not fit go whole to a second line.
  tk::Row<ChatMessage> row;
  row.spacing(4).width(Length::fill()).wrap(4);
  for (const char* search : searches) {
    std::string text = tr(search);
    // The comparison is with the translated text, which is also what a press searches for. A chip
    // therefore lights up when the same words are typed by hand, and goes out once the field
    // differs from them.
    const bool selected = g.search == text;
    row.push(tk::button(Element(plain(text, quick_search_size)))
                 .padding(quick_search_padding)
                 .style(ui::selectable_chip_button_style(selected))
                 .on_press(gif(GifMessage::Kind::search_for, text)));
  }
  return row;
}

Element outline_button(std::string text, float size, tk::Padding padding, ChatMessage m) {
  return tk::button(Element(plain(std::move(text), size))).padding(padding).style(&ui::outline_button_style).on_press(std::move(m));
}

Element favourites_panel() {
  Element glyph = tk::container(Element(icon(assets::icon_heart, 18)))
                      .width(Length::fixed(favourite_box))
                      .height(Length::fixed(favourite_box))
                      .center()
                      .style(ui::tone_icon_box_style(false));
  Element column = tk::column<ChatMessage>({std::move(glyph), label(tr("Nenhum favorito ainda"), 14, true),
                                            plain(tr("Clique com o botão direito num GIF e escolha Adicionar aos favoritos."), 12)
                                                .style(&ui::muted_text_style)
                                                .align_x(Alignment::Center)})
                       .spacing(8)
                       .align_items(Alignment::Center);
  return tk::container(std::move(column)).width(Length::fill()).padding({30, 20, 20, 20}).center_x();
}

// Trying again sends the same message as choosing a list, with the list in use now, so the user
// stays on it.
Element failed_box(const GifPickerState& g) {
  GifMessage again;
  again.kind = GifMessage::Kind::tab;
  again.tab = g.tab;
  Element retry = tk::container(outline_button(tr("Tentar de novo"), 13, {6, 12}, gif_message(std::move(again))))
                      .width(Length::fill())
                      .center_x();
  return tk::column<ChatMessage>({picker_status_text(tr("Não deu para buscar GIFs agora.")), std::move(retry)});
}

// What one cell of the grid shows.
struct GifCell {
  GifResult gif;
  themes::ImageHandle preview;  // the decoded first frame, none until then
  bool menu_open = false;
  bool favourite = false;
  bool can_send = false;
  // Compared as part of its row, so a preview that arrives, a menu that opens or a changed
  // favourite each cause the row to be drawn again.
  friend bool operator==(const GifCell&, const GifCell&) = default;
};

// One row of the grid: up to three cells, or the "Mais GIFs" button.
struct GifRow {
  std::vector<GifCell> cells;
  // When set, the row is the button alone and its cells stay empty.
  bool more = false;
  bool loading_more = false;
  // Only compared, not drawn: it makes rows with translated texts differ after a change of
  // language.
  std::uint8_t language = 0;
  friend bool operator==(const GifRow&, const GifRow&) = default;
};

// Adding and removing a favourite send the same message with the GIF's id; only the label tells
// them apart. With no conversation open, sending gets no message, while the other two entries keep
// theirs.
Element cell_menu(const GifCell& c) {
  const ChatMessage send_now = gif_record(GifMessage::Kind::send_now, c.gif);
  Element entries = tk::column<ChatMessage>(
                        {picker_menu_item(assets::icon_heart, c.favourite ? tr("Tirar dos favoritos") : tr("Adicionar aos favoritos"),
                                          gif(GifMessage::Kind::favourite, c.gif.id)),
                         picker_menu_item(assets::icon_send, tr("Enviar agora"), c.can_send ? std::optional(send_now) : std::nullopt),
                         picker_menu_item(assets::icon_link, tr("Copiar link"), gif(GifMessage::Kind::copy_link, c.gif.gif_url))})
                        .spacing(2);
  return tk::container(std::move(entries)).width(Length::fixed(menu_width)).padding(6).style(&ui::floating_menu_style);
}

Element cell_view(const GifCell& c) {
  Element picture = c.preview ? Element(tk::image(toolkit_image(c.preview))
                                            .width(Length::fixed(cell_width))
                                            .height(Length::fixed(cell_height))
                                            .content_fit(tk::ContentFit::Cover))
                              : Element(tk::container(Element(tk::space()))
                                            .width(Length::fixed(cell_width))
                                            .height(Length::fixed(cell_height))
                                            .style(&ui::surface_frame_style));
  Element button = tk::button(std::move(picture))
                       .padding(0)
                       .style(ui::active_icon_button_style(false))
                       .on_press(gif_record(GifMessage::Kind::open, c.gif));
  Element area = tk::mouse_area(std::move(button)).on_right_press(context_menu(c.gif.id));
  // The anchored menu is built just for the cell whose menu is open; dismissing it sends the
  // message without an id, which clears the state that opened it.
  if (!c.menu_open) return area;
  return ui::anchored<ChatMessage>(std::move(area), cell_menu(c), true, false).on_dismiss(context_menu(std::nullopt));
}

Element row_view(const GifRow& r) {
  if (r.more) {
    Element button = outline_button(r.loading_more ? tr("Carregando…") : tr("Mais GIFs"), 12, {5, 12},
                                    gif(GifMessage::Kind::load_more));
    return tk::container(std::move(button)).width(Length::fill()).center_x();
  }
  tk::Row<ChatMessage> row;
  row.spacing(grid_spacing);
  for (const GifCell& c : r.cells) row.push(cell_view(c));
  return row;
}

// Copies all that a row shows out of the state, so drawing it later needs no state. The rows
// argument must be the count made in results_grid, as the index equal to it stands for the button
// below the results.
GifRow grid_row(const ChatState& s, std::size_t index, std::size_t rows) {
  const GifPickerState& g = s.gifs;
  GifRow r;
  r.language = i18n::current_language();
  if (index == rows) {
    r.more = true;
    r.loading_more = g.status.kind == GifStatus::Kind::loading;
    return r;
  }
  const auto& favourites = s.prefs.palette.gif_favorites;
  // The upper bound cuts the last row short: with 7 results, row 2 runs from 6 to min(7, 9) and
  // gets a single cell.
  for (std::size_t i = index * columns; i < std::min(g.results.size(), (index + 1) * columns); ++i) {
    GifCell c;
    c.gif = g.results[i];
    // A cache entry can exist before its frames do, and its frame list can be empty, so each step
    // is tested before the first frame is taken. A cell without one shows the empty frame.
    if (auto it = g.cache.find(c.gif.preview_url);
        it != g.cache.end() && it->second.frames && !it->second.frames->frames.empty()) {
      c.preview = it->second.frames->frames.front();
    }
    c.menu_open = g.context_menu == c.gif.id;
    c.favourite = std::ranges::find(favourites, c.gif.id) != favourites.end();
    c.can_send = s.open_conversation.has_value();
    r.cells.push_back(std::move(c));
  }
  return r;
}

// The results in rows of three, built only as they come into view.
Element results_grid(const ChatState& s, float width) {
  const GifPickerState& g = s.gifs;
  // Rounds up: 7 results give (7 + 2) / 3 = 3 rows, and none give 0. If more can be loaded the
  // count is 4, and index 3 is the button.
  const std::size_t rows = (g.results.size() + columns - 1) / columns;
  const std::size_t count = rows + (g.more_available ? 1 : 0);
  // The list calls both closures after this function has returned, so they hold a pointer to the
  // state, which must outlive the list.
  const ChatState* state = &s;
  // A key is made from the ids in the row, not from its position. When 7 results grow to 8, the
  // first two rows keep their keys and only the third gets a new one. The button's row has a
  // constant key, so it stays the same row as it moves down.
  auto key = [state, rows](std::size_t i) {
    RowKey k;
    if (i == rows) return tk::ElementKey(k.add("mais").value());
    for (std::size_t c = i * columns; c < std::min(state->gifs.results.size(), (i + 1) * columns); ++c)
      k.add(state->gifs.results[c].id);
    return tk::ElementKey(k.value());
  };
  auto build = [state, rows](std::size_t i) {
    GifRow row = grid_row(*state, i, rows);
    // The closure has its own copy of the row, so it draws exactly the value used as the key.
    return Element(tk::lazy<ChatMessage>(row, [row] { return row_view(row); }));
  };
  return tk::virtual_list<ChatMessage>(count, key, build)
      .id("gif-grid")
      .estimated_row_height(cell_height)
      .spacing(grid_spacing)
      .scrollbar(tk::Scrollbar{10, 0, 10})
      .width(Length::fill())
      .height(Length::fixed(gif_results_height(width)));
}

// Loading with results already present goes on to the grid, so asking for more GIFs does not blank
// out those on screen. An empty result is told apart by list, since an unused list needs a hint
// and a fruitless search does not.
Element content(const ChatState& s, float width) {
  const GifPickerState& g = s.gifs;
  switch (g.status.kind) {
    case GifStatus::Kind::idle:
    case GifStatus::Kind::loading:
      if (g.results.empty()) return picker_status_text(tr("Carregando GIFs…"));
      break;
    case GifStatus::Kind::empty:
      if (g.tab == GifTab::recent) return picker_status_text(tr("Os GIFs que você enviar aparecem aqui."));
      if (g.tab == GifTab::favourites) return favourites_panel();
      return picker_status_text(tr("Nenhum GIF encontrado."));
    case GifStatus::Kind::failed: return failed_box(g);
    case GifStatus::Kind::ready: break;
  }
  return results_grid(s, width);
}

}  // namespace

float gif_results_height(float width) { return picker_gif_height(width) - 30; }

// Adds up what gif_tab_view stacks: search field, list chips, one line of quick searches and
// results, with the three gaps between them. The list chips, for instance, count 12 * 1.3 + 6 =
// 21.6. A piece added to the view needs its height and its gap added here.
float gif_tab_height(float width) {
  const float quick_searches = quick_search_size * 1.3f + quick_search_padding.vertical();
  return picker_search_height + mode_chip_height + quick_searches + gif_results_height(width) + 3 * picker_body_spacing;
}

Element gif_mode_chip(std::string text, bool selected, GifTab mode) {
  return gif_category_chip(std::move(text), selected, static_cast<std::uint8_t>(mode));
}

std::string gif_attribution_text(const GifPickerState& g) {
  // The order of the tests matters: the configuration and the key are both optional, and each is
  // known to be present before it is read. The credit needs a key that is not empty and this one
  // provider.
  if (!g.config || !g.config->api_key || g.config->api_key->empty() || g.config->provider != gif_provider) return {};
  return tr("Powered By GIPHY");
}

Element gif_tab_view(const ChatState& s, float width) {
  const GifPickerState& g = s.gifs;
  // Without request parameters the notice replaces the whole tab, the search field included, as no
  // search could be made.
  if (!gif_request_params(g)) {
    return tk::container(Element(plain(tr("GIFs ainda não estão disponíveis neste servidor."), 13).style(&ui::muted_text_style)))
        .width(Length::fill())
        .padding(24)
        .center_x();
  }
  // The inner and outer columns use the same spacing, so the four pieces are evenly spaced, as
  // gif_tab_height assumes.
  Element lists = tk::column<ChatMessage>({quick_searches(g), content(s, width)}).spacing(picker_body_spacing).width(Length::fill());
  return tk::column<ChatMessage>({search_input(g), mode_row(g), std::move(lists)}).spacing(picker_body_spacing).width(Length::fill());
}

}  // namespace tegul::chat::views
