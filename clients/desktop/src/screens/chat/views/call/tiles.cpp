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
constexpr float avatar_share = 0.42f, avatar_min = 32, avatar_max = 112;
constexpr float grid_gap = 12;
constexpr float pip_share = 0.3f, pip_min = 140, pip_max = 240, pip_height_share = 0.62f, pip_margin = 14;

// Everything one tile shows; the tile is built from it alone and kept
// while it stays the same (a new frame of another tile costs it nothing).
struct TileModel {
  UserProfile person;
  std::string call_state;
  themes::ImageHandle avatar;
  std::optional<calls::CallParticipant> entry;
  std::optional<tk::Image> picture;
  float width = 0, height = 0;
  std::uint8_t language = 0;
  bool own = false;
  bool sharing = false;    // the own share is running
  bool connected = false;
  bool watch = false;      // "Assistir"
  friend bool operator==(const TileModel&, const TileModel&) = default;
};

const calls::VideoFrameEntry* picture_of(const CallUi& call, const std::string& id, bool own) {
  const calls::VideoFrameEntry* screen = nullptr;
  for (const calls::VideoFrameEntry& t : call.snapshot.frames) {
    if (t.identity != id) continue;
    if (!t.is_screen) return &t;
    if (!screen) screen = &t;
  }
  return own ? screen : nullptr;
}

TileModel tile_model(const ChatState& s, const CallUi& call, const UserProfile& person, std::string_view call_state,
                     float width, float height) {
  TileModel m;
  const std::string id = identity_of(person.id);
  m.person = person;
  m.call_state = std::string(call_state);
  m.width = std::max(width, 0.0f);
  m.height = std::max(height, 0.0f);
  m.own = person.id == s.own_user.id;
  if (const calls::CallParticipant* entry = participant_for(call, id)) {
    m.entry = *entry;
    m.entry->tracks.clear();  // only the flags show
  }
  if (const calls::VideoFrameEntry* tile = picture_of(call, id, m.own)) m.picture = tile->image;
  if (!m.picture) m.avatar = avatar_picture(person, std::clamp(avatar_share * m.height, avatar_min, avatar_max));
  m.sharing = call.snapshot.sharing;
  m.connected = call.snapshot.connected;
  if (has_stream(call, id, calls::screen_stream)) {
    const std::vector<calls::StreamKey> stage = calls::stage_stream_keys(call.snapshot, call.stage);
    m.watch = std::find(stage.begin(), stage.end(), calls::StreamKey{id, calls::screen_stream}) == stage.end();
  }
  m.language = static_cast<std::uint8_t>(i18n::current_language());
  return m;
}

Element build_tile(const TileModel& m) {
  const std::string id = identity_of(m.person.id);
  const calls::CallParticipant* entry = m.entry ? &*m.entry : nullptr;
  Element media;
  if (m.picture) {
    media = tk::image(*m.picture).width(Length::fill()).height(Length::fill()).content_fit(tk::ContentFit::Contain);
  } else {
    const float side = std::clamp(avatar_share * m.height, avatar_min, avatar_max);
    media = tk::container(avatar_view(m.person, side, m.avatar)).width(Length::fill()).height(Length::fill()).center();
  }

  tk::Row<ChatMessage> caption;
  caption.spacing(6).align_items(Alignment::Center);
  if (m.own && m.sharing) caption.push(call_icon(CallIcon::screen, 20));
  caption.push(tk::row<ChatMessage>({label(m.own ? tr("Você") : m.person.display_name, m.height > large_name_above ? 14 : 12, true)
                                         .wrapping(tk::Wrapping::None),
                                     participant_status_marks(entry)})
                   .spacing(6)
                   .align_items(Alignment::Center));
  std::optional<std::string> state_line;
  if (m.call_state != "accepted") {
    state_line = call_outcome_label(m.call_state);
  } else if (!entry && m.connected) {
    state_line = tr("Aguardando conexão");
  }
  if (state_line) caption.push(plain(*state_line, 12).style(&ui::muted_text_style).wrapping(tk::Wrapping::None));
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
      .style(ui::call_tile_frame_style(ui::tile_tint_color(tint_index(m.person.id)), tile_radius, speaks(entry)));
}

}  // namespace

Element participant_status_marks(const calls::CallParticipant* entry) {
  tk::Row<ChatMessage> row;
  row.spacing(4).align_items(Alignment::Center);
  if (entry && entry->muted) row.push(call_icon(CallIcon::microphone, 20, {.crossed = true}));
  if (entry && entry->deafened) row.push(call_icon(CallIcon::headphones, 20, {.crossed = true}));
  return Element(row);
}

Element participant_tile_view(const ChatState& s, const CallUi& call, const UserProfile& person,
                              std::string_view call_state, float width, float height) {
  TileModel model = tile_model(s, call, person, call_state, width, height);
  Element tile;
  // An open menu reads more than the model holds: it is built every time.
  if (call.menu_participant == identity_of(person.id)) {
    tile = build_tile(model);
  } else {
    tile = tk::lazy<ChatMessage>(model, [model] { return build_tile(model); })
               .width(Length::fixed(model.width))
               .height(Length::fixed(model.height));
  }
  return participant_menu_view(s, call, person, std::move(tile));
}

Element call_grid_view(const ChatState& s, const CallUi& call, float w, float h) {
  w = std::max(w, 0.0f);
  h = std::max(h, 0.0f);
  const std::vector<CallPeopleEntry> people = call_people_list(s);
  const auto area = [&](Element content) {
    return tk::container(std::move(content)).width(Length::fixed(w)).height(Length::fixed(h)).center();
  };
  if (people.size() == 2) {
    const auto own = std::find_if(people.begin(), people.end(), [&](const CallPeopleEntry& e) { return e.profile->id == s.own_user.id; });
    const float small_w = std::clamp(pip_share * w, pip_min, pip_max);
    const float small_h = pip_height_share * small_w;
    if (own != people.end() && w >= 2.2f * small_w && h >= 2 * small_h) {
      const CallPeopleEntry& other = people[own == people.begin() ? 1 : 0];
      Element corner = tk::container(participant_tile_view(s, call, *own->profile, own->state, small_w, small_h))
                           .width(Length::fill())
                           .height(Length::fill())
                           .padding(pip_margin)
                           .align_x(Alignment::End)
                           .align_y(Alignment::End);
      return tk::stack<ChatMessage>({participant_tile_view(s, call, *other.profile, other.state, w, h), std::move(corner)})
          .width(Length::fixed(w))
          .height(Length::fixed(h));
    }
  }
  const std::vector<std::size_t> rows = tile_rows(people.size(), w, h, 1.0f, grid_gap);
  const float count = std::max<float>(float(rows.size()), 1.0f);
  const float tile_h = std::max(0.0f, (h - (count - 1) * grid_gap) / count);
  tk::Column<ChatMessage> column;
  column.spacing(grid_gap).align_items(Alignment::Center);
  std::size_t next = 0;
  for (std::size_t k : rows) {
    const float tile_w = std::max(0.0f, (w - float(k - 1) * grid_gap) / float(k));
    tk::Row<ChatMessage> row;
    row.spacing(grid_gap);
    for (std::size_t i = 0; i < k && next < people.size(); ++i, ++next)
      row.push(participant_tile_view(s, call, *people[next].profile, people[next].state, tile_w, tile_h));
    column.push(Element(row));
  }
  return area(Element(column));
}

Element call_grid_builder(const ChatState& s) {
  return tk::responsive<ChatMessage>([state = &s](tk::Size size) -> Element {
           if (!state->call_ui) return tk::space();
           return call_grid_view(*state, *state->call_ui, size.width, size.height);
         })
      .width(Length::fill())
      .height(Length::fill());
}

}  // namespace tegul::chat::views
