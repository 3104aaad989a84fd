/*
 * Lays out the main area of a call for a given size. call_stage_view chooses between the ringing
 * screen while dialling, the grid of people while no stream is on the stage, and rows of equally
 * sized stream tiles with the people strip below. The notice, the strip and the header are taken
 * off the height first, and stage_tile_fit divides what remains. The tiles read the call's
 * snapshot and frame feeds and change nothing themselves; their buttons send messages.
 * call_stage_builder runs all this with the size the layout gives.
 */
#include "screens/chat/views/call/stage.hpp"

#include <algorithm>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/voice/call_names.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/call/participant_menu.hpp"
#include "screens/chat/views/call/tiles.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/sensor.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/button.hpp"
#include "ui/feed_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using calls::StageCommand;
using calls::StreamKey;
using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float stage_gap = 8;
// The notice bar is 40 high, and with one stage_gap of 8 it costs the stage 48. Such allowances
// must follow the heights of the pieces they stand for, or tiles and strip together no longer fit
// the area.
constexpr float notice_allowance = 48;
constexpr float strip_hidden = 30, strip_shown = 88;
constexpr float stage_floor = 80;
// The header's own 24 and one gap of 8 make up the 32.
constexpr float header_allowance = 32, header_height = 24;
constexpr float tile_header = 30, body_floor = 40;
constexpr float sound_control_above = 360;

// Takes 18% of the tile's width, held between 60 and 120: a tile 500 wide gets 90, one 800 wide
// gets 120 instead of 144.
float slider_width(float tile_width) { return std::min(std::max(0.18f * tile_width, 60.0f), 120.0f); }

// A stream's picture fitted whole into its box, drawn as its frames come;
// the call learns the box.
Element fitted_video(const calls::VideoFrameEntry& tile, std::shared_ptr<const tk::ImageFeed> feed) {
  // Without a feed the entry's own image is drawn as it stands, and no sensor reports a box for
  // it.
  if (!feed) return tk::image(tile.image).width(Length::fill()).height(Length::fill()).content_fit(tk::ContentFit::Contain);
  return fed_video_view(std::move(feed), tile.key);
}

// The tile of one stage stream: its caption and controls over its picture.
Element stage_tile(const ChatState& s, const CallUi& call, const StreamKey& key, float width, float height,
                   const std::vector<StreamKey>& watched) {
  const std::string own = calls::own_identity(call.snapshot);
  const bool mine = key.identity == own;
  const bool screen = key.kind == calls::screen_stream;
  // The place in the watched list serves the swap. When the key is not found, p equals the list's
  // size and names no stream, so p may be read under in_watched only. While a stream is maximised
  // in_watched is false, which hides the swap button.
  const auto at = std::find(watched.begin(), watched.end(), key);
  const bool in_watched = at != watched.end() && !call.stage.maximised;
  const std::uint64_t p = static_cast<std::uint64_t>(at - watched.begin());
  const std::size_t focused = call.stage.focus.size();
  // An empty optional is unequal to every key, so with nothing maximised this is false for each
  // tile.
  const bool maximised = call.stage.maximised == key;

  tk::Row<ChatMessage> header;
  header.spacing(6).align_items(Alignment::Center).width(Length::fill());
  header.push(call_icon(screen ? CallIcon::screen : CallIcon::camera, 15));
  header.push(tk::container(Element(label(call_tile_caption(s, key), 12, true).wrapping(tk::Wrapping::None))).width(Length::fill()).clip(true));
  const calls::CallParticipant* owner = participant_for(call, key.identity);
  // The sound control is for someone else's screen share that carries sound, in a tile wide enough
  // for the slider. The owner can be null, so it is tested before its flag.
  if (screen && !mine && owner && owner->screen_sound && width > sound_control_above)
    header.push(mute_for_me_item(s, key, slider_width(width)));
  // Swapping needs exactly two focused streams. The message names this tile's place and the other
  // one: 0 with 1, or 1 with 0.
  if (focused == 2 && in_watched)
    header.push(call_menu_entry(call_icon(CallIcon::swap, 15), tr("Trocar de lado"), call_swap_message(p, p == 0 ? 1 : 0),
                                "stage-swap-" + key.identity));
  if (watched.size() >= 2)
    header.push(call_menu_entry(Element(icon(maximised ? assets::icon_minimize : assets::icon_maximize, 14).center()),
                                maximised ? tr("Mostrar as outras de novo") : tr("Maximizar"),
                                call_stage_message(StageCommand::Kind::toggle_maximise, key), "stage-maximise-" + key.identity));
  if (screen && !mine)
    header.push(call_menu_entry(call_icon(CallIcon::popout, 15), tr("Abrir em janela flutuante"),
                                call_stream_message(command::popout, key), "stage-popout-" + key.identity));
  // With two or more streams watched each tile can be stopped; a lone one gets this button only
  // while the focus list is not empty.
  if (watched.size() >= 2 || focused >= 1)
    header.push(call_menu_entry(Element(icon(assets::icon_x, 14).center()), tr("Parar de assistir"),
                                call_stage_message(StageCommand::Kind::remove, key), "stage-stop-" + key.identity));
  Element head = tk::container(Element(header)).height(Length::fixed(tile_header)).padding({0, 8}).center_y().width(Length::fill());

  // The picture gets what the caption bar leaves, but at least 40: a tile 200 high gives it 170,
  // one 50 high gives it 40, and the outer clip cuts off the overhang.
  const float body_height = std::max(height - tile_header, body_floor);
  const calls::VideoFrameEntry* tile = calls::find_call_tile(call.snapshot, key);
  Element body;
  // The actual-size choice applies to a single watched stream, in the open stage of the
  // conversation on screen. Otherwise the picture is fitted, whatever stage_actual_size says.
  const bool single_expanded = tile && watched.size() <= 1 && call.stage_open && s.open_conversation == call.channel;
  if (single_expanded) {
    body = stream_video_view(s.stage_actual_size, *tile, calls::frame_feed(call.frames, tile->key));
  } else {
    if (tile) {
      body = fitted_video(*tile, calls::frame_feed(call.frames, tile->key));
    } else {
      body = tk::container(Element(plain(tr("Carregando a transmissão…"), 13).style(&ui::muted_text_style)))
                 .width(Length::fill())
                 .height(Length::fill())
                 .center();
    }
    // A press on the picture does the same as the maximise button, also while the stream is still
    // loading. A lone stream has no others to be maximised over and gets no press area.
    if (watched.size() >= 2)
      body = tk::mouse_area(std::move(body)).on_press(call_stage_message(StageCommand::Kind::toggle_maximise, key));
  }
  Element body_box = tk::container(std::move(body)).width(Length::fill()).height(Length::fixed(body_height)).clip(true);
  // The id carries the kind, so a person's camera tile and screen tile stay apart.
  return tk::container(Element(tk::column<ChatMessage>({std::move(head), std::move(body_box)})
                                   .width(Length::fixed(width))
                                   .height(Length::fixed(height))))
      .id("stage-tile-" + key.identity + (screen ? "-screen" : "-camera"))
      .width(Length::fixed(width))
      .height(Length::fixed(height))
      .clip(true)
      .style(&ui::video_tile_style);
}

// A maximised stream is tested before the focus count, since the focus list can still hold two
// streams behind it. keep_one goes out with an empty key, so the message itself names no stream.
Element stage_header(const CallUi& call) {
  const std::string text = call.stage.maximised         ? tr("Uma transmissão em destaque")
                           : call.stage.focus.size() == 2 ? tr("Lado a lado")
                                                          : tr("Grade");
  Element back = tk::container(Element(tk::button(Element(plain(tr("Voltar ao foco"), 12)))
                                           .padding({3, 8})
                                           .style(ui::quiet_button_style(8))
                                           .on_press(call_stage_message(StageCommand::Kind::keep_one, {}))))
                     .id("stage-keep-one");
  return tk::row<ChatMessage>({plain(text, 12).style(&ui::muted_text_style), tk::space(Length::fill(), Length::fixed(1)), std::move(back)})
      .height(Length::fixed(header_height))
      .width(Length::fill())
      .align_items(Alignment::Center);
}

}  // namespace

// At actual size the view draws tile.image and leaves the feed unused, so its picture is renewed
// when the view is built again, not by the frames the feed receives.
Element stream_video_view(bool actual_size, const calls::VideoFrameEntry& tile, std::shared_ptr<const tk::ImageFeed> feed) {
  if (!actual_size) return fitted_video(tile, std::move(feed));
  Element picture = tk::image(tile.image).content_fit(tk::ContentFit::None);
  // With known dimensions the element is made exactly as large as the picture, so a 1920 x 1080
  // frame scrolls inside a smaller box.
  if (auto size = tile.image.dimensions())
    picture = tk::image(tile.image).width(Length::fixed(size->width)).height(Length::fixed(size->height)).content_fit(tk::ContentFit::None);
  // At its actual size the picture keeps the size it comes in.
  picture = tk::sensor(std::move(picture)).key("actual " + tile.key).on_show([key = tile.key](tk::Size) {
    return video_box_message(key, {});
  });
  return tk::scrollable<ChatMessage>(std::move(picture))
      .direction(tk::ScrollDirection::Both)
      .scrollbar({10, 0, 10})
      .width(Length::fill())
      .height(Length::fill());
}

Element call_stage_view(const ChatState& s, const CallUi& call, float width, float height) {
  width = std::max(width, 0.0f);
  height = std::max(height, 0.0f);
  if (call.dialing) return outgoing_ring_view(s, call);
  tk::Column<ChatMessage> outer;
  outer.width(Length::fill()).spacing(stage_gap).align_items(Alignment::Start);
  const std::vector<StreamKey> keys = calls::stage_stream_keys(call.snapshot, call.stage);
  float notice = 0;
  if (!call.stage.notices.empty()) {
    // One offer shows at a time: with several waiting, the first in the list.
    outer.push(stream_notice_bar(s, call, call.stage.notices.front()));
    notice = notice_allowance;
  }
  if (keys.empty()) {
    outer.push(call_grid_view(s, call, width, std::max(height - notice, stage_floor)));
    return Element(outer);
  }
  const bool header = call.stage.focus.size() >= 2;
  // Example: 700 high with the strip shown and no notice leaves 700 - 88 = 612, and with the
  // header 612 - 32 = 580 for the tiles. The floor keeps some room for them in a very low window.
  float stage_height = std::max(height - notice - (call.stage_compact ? strip_hidden : strip_shown), stage_floor);
  if (header) stage_height -= header_allowance;
  const StageFit fit = stage_tile_fit(keys.size(), width, stage_height);
  // A tile's buttons depend on how many streams are watched, not on how many are drawn, so this
  // list is passed beside the keys.
  const std::vector<StreamKey> watched = calls::watched_stream_keys(call.snapshot, call.stage);
  tk::Column<ChatMessage> rows;
  rows.spacing(stage_gap).align_items(Alignment::Center);
  // Fills row after row: five streams in three columns give rows of three and two, the short one
  // centred. The fit must give at least one column, since a step of zero would never end this
  // loop.
  for (std::size_t first = 0; first < keys.size(); first += fit.columns) {
    tk::Row<ChatMessage> row;
    row.spacing(stage_gap);
    for (std::size_t i = first; i < keys.size() && i < first + fit.columns; ++i)
      row.push(stage_tile(s, call, keys[i], fit.width, fit.height, watched));
    rows.push(Element(row));
  }
  tk::Column<ChatMessage> block;
  block.spacing(stage_gap).width(Length::fill());
  if (header) block.push(stage_header(call));
  block.push(tk::container(Element(rows)).width(Length::fill()).height(Length::fixed(stage_height)).center());
  outer.push(Element(block));
  outer.push(participant_strip(s, call));
  return Element(outer);
}

// The lambda keeps a pointer to the state, which must therefore outlive the element. It runs at
// layout time, so it tests call_ui again in case the call is gone by then.
Element call_stage_builder(const ChatState& s) {
  return tk::responsive<ChatMessage>([state = &s](tk::Size size) -> Element {
           if (!state->call_ui) return tk::space();
           return call_stage_view(*state, *state->call_ui, size.width, size.height);
         })
      .width(Length::fill())
      .height(Length::fill());
}

}  // namespace tegul::chat::views
