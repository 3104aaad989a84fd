/*
 * Draws the people of a call as tiles, alone or in a grid. What a tile shows is first copied from
 * the state into a TileModel, sized gives it a size, and build_tile draws it; GridModel does the
 * same for the whole grid. tk::lazy compares these models and keeps the built elements while they
 * are equal, so whatever can change the drawing must be part of them. An open participant menu
 * needs the live state and goes round the kept grid and the kept tile. Video runs through feeds,
 * outside the comparison of frames.
 */
#include "screens/chat/views/call/tiles.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/call/participant_menu.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/sensor.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/call_tile_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/mark_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float tile_radius = 13;
constexpr float large_name_above = 140;
// The avatar takes 42% of the tile's height within these bounds: a tile 200 high gives 84, one 60
// high gives 32 and one 300 high gives 112.
constexpr float avatar_share = 0.42f, avatar_min = 32, avatar_max = 112;
constexpr float grid_gap = 12;
constexpr float pip_share = 0.3f, pip_min = 140, pip_max = 240, pip_height_share = 0.62f, pip_margin = 14;

// Everything one tile shows; the tile is built from it alone and kept
// while it stays the same. Its video is a feed the frames replace, so a new
// frame costs the tile nothing but its drawing.
struct TileModel {
  // Equality covers every member, and an equal model means the old tile stays. A value that
  // build_tile comes to depend on therefore needs a member here, or its changes will not show.
  UserProfile person;
  std::string call_state;
  themes::ImageHandle avatar;
  std::optional<calls::CallParticipant> entry;
  // Compared by pointer: new frames in the same feed leave the model equal, while another feed
  // makes it differ.
  std::shared_ptr<const tk::ImageFeed> picture;
  std::string track;  // the track the picture shows
  float width = 0, height = 0;
  // Not read when building. It makes the model differ after a change of language, so that the
  // translated texts are made again.
  std::uint8_t language = 0;
  tk::Color tint;  // the frame's tint in the palette in use
  bool own = false;
  bool sharing = false;    // the own share is running
  bool connected = false;
  bool watch = false;      // "Assistir"
  friend bool operator==(const TileModel&, const TileModel&) = default;
};

// Every tile of the grid at no size yet, with the avatar pictures the cache
// holds for each person: the grid is built and laid out from it alone, once
// for each size it is given, however many frames come meanwhile.
struct GridModel {
  std::vector<TileModel> tiles;
  // Not read when building either, as sized fetches the picture it needs. These make the model
  // differ when a cached picture changes, which brings about a new build. The two sizes are the
  // ends of the range avatar_side can give.
  std::vector<std::pair<themes::ImageHandle, themes::ImageHandle>> avatars;  // small, large
  // Index of the user's tile in tiles; empty when the user is not among the people listed.
  std::optional<std::size_t> own;
  // call_grid_view fills these in, so there a new size means a new build. call_grid_builder leaves
  // them at -1 and takes the size inside the kept element.
  float width = -1, height = -1;  // none: built for the size the layout gives
  friend bool operator==(const GridModel&, const GridModel&) = default;
};

// A camera wins over a screen, wherever it stands in the list. A screen is given for the user's
// own tile only; someone else's share shows as the watch button instead. The result points into
// the snapshot's frames and is valid only as long as they stay unchanged.
const calls::VideoFrameEntry* picture_of(const CallUi& call, const std::string& id, bool own) {
  const calls::VideoFrameEntry* screen = nullptr;
  for (const calls::VideoFrameEntry& t : call.snapshot.frames) {
    if (t.identity != id) continue;
    if (!t.is_screen) return &t;
    if (!screen) screen = &t;
  }
  return own ? screen : nullptr;
}

float avatar_side(float tile_height) { return std::clamp(avatar_share * tile_height, avatar_min, avatar_max); }

// The tile at no size: `sized` gives it one.
TileModel tile_model(const ChatState& s, const CallUi& call, const UserProfile& person, std::string_view call_state) {
  TileModel m;
  m.person = person;
  m.call_state = std::string(call_state);
  m.own = person.id == s.own_user.id;
  // The own tile is the call's own entry, as the dock and the controls read it.
  const std::string id = m.own ? own_call_identity(s, call) : identity_of(person.id);
  if (const calls::CallParticipant* entry = participant_for(call, id)) {
    m.entry = *entry;
    // Left in, a change in the tracks would make the model differ and rebuild the tile for nothing
    // visible.
    m.entry->tracks.clear();  // only the flags show
  }
  if (const calls::VideoFrameEntry* tile = picture_of(call, id, m.own)) {
    // The feed can be missing although the frame entry exists. Then track stays empty too, and the
    // tile shows the avatar.
    m.picture = calls::frame_feed(call.frames, tile->key);
    if (m.picture) m.track = tile->key;
  }
  m.sharing = call.snapshot.sharing;
  m.connected = call.snapshot.connected;
  if (has_stream(call, id, calls::screen_stream)) {
    const std::vector<calls::StreamKey> stage = calls::stage_stream_keys(call.snapshot, call.stage);
    // The button is for a share that is not on the stage yet; one already there needs no second
    // way in.
    m.watch = std::find(stage.begin(), stage.end(), calls::StreamKey{id, calls::screen_stream}) == stage.end();
  }
  m.language = static_cast<std::uint8_t>(i18n::current_language());
  m.tint = ui::tile_tint_color(tint_index(person.id));
  return m;
}

// Works on its own copy, so the model in the grid stays without a size. The height must be set
// before the avatar is fetched, because the avatar's side follows from it. With a picture no
// avatar is fetched, so a change of avatar does not rebuild a tile that shows video.
TileModel sized(TileModel m, float width, float height) {
  m.width = std::max(width, 0.0f);
  m.height = std::max(height, 0.0f);
  if (!m.picture) m.avatar = avatar_picture(m.person, avatar_side(m.height));
  return m;
}

// Stacks three full-size layers: the picture or avatar, the caption at the bottom left, the
// buttons at the top right. It can run later than the model was made, so its data comes from the
// model and not from the chat state.
Element build_tile(const TileModel& m) {
  const std::string id = identity_of(m.person.id);
  const calls::CallParticipant* entry = m.entry ? &*m.entry : nullptr;
  Element media;
  if (m.picture) {
    media = fed_video_view(m.picture, m.track);
  } else {
    // The side must be worked out as in sized, which fetched m.avatar for this very size.
    media = tk::container(avatar_view(m.person, avatar_side(m.height), m.avatar)).width(Length::fill()).height(Length::fill()).center();
  }

  tk::Row<ChatMessage> caption;
  caption.spacing(6).align_items(Alignment::Center);
  if (m.own && m.sharing) caption.push(call_icon(CallIcon::screen, 20));
  // One line: in a small tile a long name (or the line of its state) ends
  // in an ellipsis, the marks beside it whole.
  caption.push(tk::row<ChatMessage>({label(m.own ? tr("Você") : m.person.display_name, m.height > large_name_above ? 14 : 12, true)
                                         .elide(),
                                     participant_status_marks(entry)})
                   .spacing(6)
                   .align_items(Alignment::Center));
  std::optional<std::string> state_line;
  // The outcome comes first, since someone who did not accept can lack an entry as well. The
  // waiting line needs a connected call: before that, a missing entry says nothing about the
  // person.
  if (m.call_state != "accepted") {
    state_line = call_outcome_label(m.call_state);
  } else if (!entry && m.connected) {
    state_line = tr("Aguardando conexão");
  }
  if (state_line) caption.push(plain(*state_line, 12).style(&ui::muted_text_style).elide());
  Element pill = tk::container(Element(caption)).padding({4, 8}).clip(true).style(&ui::video_label_style);
  Element caption_layer = tk::container(std::move(pill))
                              .width(Length::fill())
                              .height(Length::fill())
                              .padding(10)
                              .align_x(Alignment::Start)
                              .align_y(Alignment::End);

  tk::Row<ChatMessage> buttons;
  buttons.spacing(4).align_items(Alignment::Center);
  if (m.watch) {
    Element content = tk::row<ChatMessage>({call_icon(CallIcon::screen, 20), Element(plain(tr("Assistir"), 12))})
                          .spacing(4)
                          .align_items(Alignment::Center);
    buttons.push(tk::container(Element(tk::button(std::move(content))
                                           .padding({4, 8})
                                           .style(ui::primary_button_style(8))
                                           .on_press(call_stage_message(calls::StageCommand::Kind::focus_only,
                                                                        {id, calls::screen_stream}))))
                     .id("tile-watch-" + id));
  }
  buttons.push(tk::container(Element(tk::button(Element(icon(assets::icon_ellipsis, 15)))
                                         .padding(4)
                                         .style(ui::quiet_button_style(6))
                                         .on_press(call_menu_message(id))))
                   .id("tile-more-" + id));
  Element buttons_layer =
      tk::container(Element(buttons)).width(Length::fill()).height(Length::fill()).padding(6).align_x(Alignment::End).align_y(Alignment::Start);

  Element layers = tk::stack<ChatMessage>({std::move(media), std::move(caption_layer), std::move(buttons_layer)})
                       .width(Length::fixed(m.width))
                       .height(Length::fixed(m.height));
  return tk::container(std::move(layers))
      .id("tile-" + id)
      .width(Length::fixed(m.width))
      .height(Length::fixed(m.height))
      .clip(true)
      .style(ui::call_tile_frame_style(m.tint, tile_radius, speaks(entry)));
}


// A tile from its model, kept while the model stays; with the state, the
// person's participant menu opens over it (a menu reads more than the model
// holds, so that tile is built every time).
Element tile_element(const TileModel& m, const ChatState* s, const CallUi* call) {
  // With null pointers, as the kept grid passes them, this test fails at once and the tile has no
  // menu. The grid's callers therefore pass the state whenever a menu is open.
  if (s && call && call->menu_participant == identity_of(m.person.id))
    return participant_menu_view(*s, *call, m.person, build_tile(m));
  // The model is both the key that is compared and, captured by copy, the data to build from; a
  // reference could be gone when the build runs.
  Element tile = tk::lazy<ChatMessage>(m, [m] { return build_tile(m); })
                     .width(Length::fixed(m.width))
                     .height(Length::fixed(m.height));
  return participant_press_area(m.person, std::move(tile));
}

GridModel grid_model(const ChatState& s, const CallUi& call) {
  GridModel grid;
  for (const CallPeopleEntry& e : call_people_list(s)) {
    // Taken before the push, so it is the index the user's tile is about to get.
    if (e.profile->id == s.own_user.id) grid.own = grid.tiles.size();
    grid.tiles.push_back(tile_model(s, call, *e.profile, e.state));
    grid.avatars.emplace_back(avatar_picture(*e.profile, avatar_min), avatar_picture(*e.profile, avatar_max));
  }
  return grid;
}

// The grid at exactly w x h from its model; in a call of two the other
// person fills it and the user's own tile floats in the corner.
Element grid_of(const GridModel& grid, float w, float h, const ChatState* s, const CallUi* call) {
  w = std::max(w, 0.0f);
  h = std::max(h, 0.0f);
  // A call of two where the user is one of them. The small tile takes 30% of the width within 140
  // to 240, and is used only if the area is at least 2.2 times its width and twice its height. For
  // 800 x 500 it is 240 x 148.8 and fits, as 528 and 297.6 are needed. An area 300 wide would need
  // 308 and gets rows instead.
  if (grid.tiles.size() == 2 && grid.own) {
    const float small_w = std::clamp(pip_share * w, pip_min, pip_max);
    const float small_h = pip_height_share * small_w;
    if (w >= 2.2f * small_w && h >= 2 * small_h) {
      const TileModel& other = grid.tiles[*grid.own == 0 ? 1 : 0];
      Element corner = tk::container(tile_element(sized(grid.tiles[*grid.own], small_w, small_h), s, call))
                           .width(Length::fill())
                           .height(Length::fill())
                           .padding(pip_margin)
                           .align_x(Alignment::End)
                           .align_y(Alignment::End);
      return tk::stack<ChatMessage>({tile_element(sized(other, w, h), s, call), std::move(corner)})
          .width(Length::fixed(w))
          .height(Length::fixed(h));
    }
  }
  const std::vector<std::size_t> rows = tile_rows(grid.tiles.size(), w, h, 1.0f, grid_gap);
  // At least one, so that an empty grid does not divide by zero.
  const float count = std::max<float>(float(rows.size()), 1.0f);
  // The gaps lie between the rows only: 612 high with two rows gives (612 - 12) / 2 = 300 for
  // each.
  const float tile_h = std::max(0.0f, (h - (count - 1) * grid_gap) / count);
  tk::Column<ChatMessage> column;
  column.spacing(grid_gap).align_items(Alignment::Center);
  std::size_t next = 0;
  for (std::size_t k : rows) {
    // Each row shares out the full width by its own count: 1000 wide gives three tiles about 325
    // each and two tiles 494 each, so a shorter row has wider tiles.
    const float tile_w = std::max(0.0f, (w - float(k - 1) * grid_gap) / float(k));
    tk::Row<ChatMessage> row;
    row.spacing(grid_gap);
    // next runs on across the rows, and its own bound stops the loop if the rows hold more places
    // than there are tiles.
    for (std::size_t i = 0; i < k && next < grid.tiles.size(); ++i, ++next)
      row.push(tile_element(sized(grid.tiles[next], tile_w, tile_h), s, call));
    column.push(Element(row));
  }
  return tk::container(Element(column)).width(Length::fixed(w)).height(Length::fixed(h)).center();
}

}  // namespace

// Reports the picture's box under its track's key, both when it comes into view and when it is
// resized. The callback holds a copy of the track because it runs after this call has returned.
Element fed_video_view(std::shared_ptr<const tk::ImageFeed> feed, const std::string& track) {
  const auto box = [track](tk::Size size) { return video_box_message(track, size); };
  return tk::sensor(Element(tk::image(std::move(feed)).width(Length::fill()).height(Length::fill()).content_fit(tk::ContentFit::Contain)))
      .key(track)
      .on_show(box)
      .on_resize(box);
}

// A null entry gives an empty row, so callers can pass on a failed lookup untested.
Element participant_status_marks(const calls::CallParticipant* entry) {
  tk::Row<ChatMessage> row;
  row.spacing(4).align_items(Alignment::Center);
  if (entry && entry->muted) row.push(call_icon(CallIcon::microphone, 20, {.crossed = true}));
  if (entry && entry->deafened) row.push(call_icon(CallIcon::headphones, 20, {.crossed = true}));
  return Element(row);
}


// Passes the state along, so the participant menu can open over a single tile too.
Element participant_tile_view(const ChatState& s, const CallUi& call, const UserProfile& person,
                              std::string_view call_state, float width, float height) {
  return tile_element(sized(tile_model(s, call, person, call_state), width, height), &s, &call);
}

Element call_grid_view(const ChatState& s, const CallUi& call, float w, float h) {
  GridModel grid = grid_model(s, call);
  // The menu reads the live state, so the grid is built directly and not kept while one is open,
  // whoever it belongs to.
  if (call.menu_participant) return grid_of(grid, w, h, &s, &call);
  grid.width = std::max(w, 0.0f);
  grid.height = std::max(h, 0.0f);
  // Size and model are compared together here. The null pointers keep the stored build free of
  // references to the state.
  return tk::lazy<ChatMessage>(grid, [grid] { return grid_of(grid, grid.width, grid.height, nullptr, nullptr); })
      .width(Length::fixed(grid.width))
      .height(Length::fixed(grid.height));
}

// Like call_grid_view, but for a place that does not know its size yet. With a menu open the grid
// is built from the state at layout, so the state must outlive the element. Without one, the lazy
// element holds the model and the responsive one inside it asks for the size, which lets a resize
// lay the grid out again while the model stays equal.
Element call_grid_builder(const ChatState& s) {
  if (!s.call_ui) return tk::space();
  if (s.call_ui->menu_participant) {
    return tk::responsive<ChatMessage>([state = &s](tk::Size size) -> Element {
             if (!state->call_ui) return tk::space();
             return call_grid_view(*state, *state->call_ui, size.width, size.height);
           })
        .width(Length::fill())
        .height(Length::fill());
  }
  // Laid out again only when its size changes.
  const GridModel grid = grid_model(s, *s.call_ui);
  const auto build = [grid] {
    return Element(tk::responsive<ChatMessage>([grid](tk::Size size) {
                     return grid_of(grid, size.width, size.height, nullptr, nullptr);
                   })
                       .width(Length::fill())
                       .height(Length::fill()));
  };
  return tk::lazy<ChatMessage>(grid, build).width(Length::fill()).height(Length::fill());
}

}  // namespace tegul::chat::views
