/*
 * Builds the content of the pop-out window out of the chat state and changes nothing itself:
 * presses leave as call_command messages whose number selects the action. popout_stream_view looks
 * the wanted stream up in the call's stream list once, then hands the same ended flag and list of
 * other shares to the toolbar and to the area below, so both halves agree on what is showing. The
 * toolbar dereferences call_ui without a check, so the test at the top of popout_stream_view has
 * to run before it is built.
 */
#include "screens/chat/views/call/popout.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "calls/stage.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/voice/call_names.hpp"
#include "screens/chat/views/call/participant_menu.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/container_styles.hpp"
#include "ui/popout_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float toolbar_height = 40;
constexpr float toolbar_side_padding = 10;
constexpr float toolbar_spacing = 6;
constexpr float stream_margin = 8;
constexpr float button_padding = 5;
constexpr float sound_slider_width = 90;

// The key's identity and kind travel in the participant and byte fields. Commands that concern no
// stream, such as 19 and 20, leave the key at its default, and pressed carries the wanted on or
// off state.
ChatMessage call_message(std::uint8_t number, const calls::StreamKey& key = {}, bool pressed = false) {
  CallCommandMsg command;
  command.command = number;
  command.participant = key.identity;
  command.byte = key.kind;
  command.pressed = pressed;
  return message(MessageTag::call_command, std::move(command));
}

Element toolbar_button(std::string id, Element glyph, std::string tip, bool active, ChatMessage press) {
  Element button = tk::button(std::move(glyph))
                       .padding(button_padding)
                       .style(ui::active_icon_button_style(active))
                       .on_press(std::move(press));
  return with_tooltip(tk::container(std::move(button)).id(std::move(id)), std::move(tip), true);
}

// The owner's screen sound on this computer only: muted, or how loud.
Element screen_sound_control(const ChatState& s, const calls::StreamKey& owner_screen) {
  return mute_for_me_item(s, owner_screen, sound_slider_width, "popout-sound");
}

// Requires call_ui to be set. The sound control and the swap button are left out once the stream
// has ended, when the page below lists the other shares instead.
Element toolbar(const ChatState& s, const calls::StreamKey& stream, bool pinned, bool ended,
                const std::vector<calls::StreamKey>& others) {
  const CallUi& ui = *s.call_ui;
  tk::Row<ChatMessage> row;
  row.spacing(toolbar_spacing).align_items(Alignment::Center);
  row.push(icon(assets::icon_screen_share, 15).style(&ui::accent_text_style));
  // A long name is clipped on one line, so the buttons keep their place.
  row.push(tk::container(Element(label(call_tile_caption(s, stream), 12, true).wrapping(tk::Wrapping::None)))
               .width(Length::fill())
               .clip(true));
  // The owner may be missing from the participants, so the iterator is compared with end() before
  // it is read.
  const auto owner = std::find_if(ui.snapshot.participants.begin(), ui.snapshot.participants.end(),
                                  [&](const calls::CallParticipant& p) { return p.identity == stream.identity; });
  // The key is built with the screen kind and not taken from the shown stream, so the slider acts
  // on the owner's screen sound whatever kind of stream the window shows.
  if (!ended && owner != ui.snapshot.participants.end() && owner->screen_sound)
    row.push(screen_sound_control(s, {stream.identity, calls::screen_stream}));
  // The target is the first entry of the others, in the call's stream order: with A, B and C
  // shared by other people, a press while B is showing asks for A.
  if (!ended && !others.empty())
    row.push(toolbar_button("popout-swap", icon(assets::icon_refresh_cw, 15), tr("Trocar de transmissão"), false,
                            call_message(18, others.front())));
  // The icon shows the current state while the message carries the opposite one: a pinned window
  // sends pressed = false.
  row.push(toolbar_button("popout-pin", icon(pinned ? assets::icon_pin : assets::icon_pin_off, 14),
                          pinned ? tr("Deixar de manter sempre visível") : tr("Manter sempre visível"), pinned,
                          call_message(20, {}, !pinned)));
  row.push(toolbar_button("popout-back", icon(assets::icon_minimize, 14), tr("Voltar à janela principal"), false, call_message(19)));
  return tk::container(Element(row))
      .height(Length::fixed(toolbar_height))
      .padding({0, toolbar_side_padding})
      .width(Length::fill())
      .center_y();
}

// With no other share the loop adds nothing and just the two texts remain. Its buttons send
// command 18, the same as the toolbar's swap button.
Element ended_page(const ChatState& s, const std::vector<calls::StreamKey>& others) {
  tk::Column<ChatMessage> column;
  column.spacing(8).align_items(Alignment::Center);
  column.push(label(tr("A transmissão terminou"), 16, true).style(&ui::on_picture_text_style));
  column.push(plain(tr("Escolha outra ou volte à janela principal."), 12).style(&ui::muted_text_style));
  for (const calls::StreamKey& other : others) {
    column.push(tk::button(Element(label(call_tile_caption(s, other), 13).style(&ui::on_picture_text_style)))
                    .padding({6, 12})
                    .style(&ui::popout_share_button_style)
                    .on_press(call_message(18, other)));
  }
  return Element(column);
}

Element stream_content(const CallUi& ui, const ChatState& s, const calls::StreamKey& stream, bool ended,
                       const std::vector<calls::StreamKey>& others) {
  // This test comes before the tile lookup, because an ended stream without a tile would otherwise
  // read as still loading.
  if (ended) return tk::container(ended_page(s, others)).width(Length::fill()).height(Length::fill()).center();
  const calls::VideoFrameEntry* tile = calls::find_call_tile(ui.snapshot, stream);
  if (!tile) {
    return tk::container(Element(plain(tr("Carregando a transmissão…"), 13).style(&ui::muted_text_style)))
        .width(Length::fill())
        .height(Length::fill())
        .center();
  }
  // Both layers go through this one helper, so the held frame and the latest one are fitted to the
  // area by the same rule.
  const auto picture = [](const tk::Image& image) -> Element {
    return tk::image(image).width(Length::fill()).height(Length::fill()).content_fit(tk::ContentFit::Contain);
  };
  // The previous frame under the latest, so the window never shows a gap.
  auto held = ui.frames.held_for_popout.find(tile->key);
  // Without a held frame the latest picture stands alone. The stack below lists the held one
  // first, which puts it underneath.
  if (held == ui.frames.held_for_popout.end()) return picture(tile->image);
  return tk::stack<ChatMessage>({picture(held->second), picture(tile->image)});
}

// The owner's tile tint, from the last byte of a user id.
std::optional<std::uint8_t> owner_tint(const std::string& identity) {
  auto id = json::Uuid::parse(identity);
  if (!id) return std::nullopt;
  // The mask keeps the low three bits, so the tint is 0 to 7: a last byte of 0xAD gives 5. An
  // identity that is not a UUID has no tint, and the backdrop style receives the empty optional.
  return static_cast<std::uint8_t>(id->bytes.back() & 7);
}

}  // namespace

Element popout_stream_view(const ChatState& s, const calls::StreamKey& stream, bool always_on_top) {
  if (!s.call_ui) {
    return tk::container(Element(plain(tr("A chamada terminou."), 14)))
        .width(Length::fill())
        .height(Length::fill())
        .center()
        .style(&ui::app_background_style);
  }
  const CallUi& ui = *s.call_ui;
  const std::vector<calls::StreamKey> streams = calls::call_streams(ui.snapshot);
  const std::string own = calls::own_identity(ui.snapshot);
  // A stream counts as ended as soon as the call's list no longer has its exact key, whatever made
  // it disappear.
  const bool ended = std::find(streams.begin(), streams.end(), stream) == streams.end();
  std::vector<calls::StreamKey> others;
  for (const calls::StreamKey& k : streams) {
    // Offers other people's screen shares: cameras, the user's own share and the stream already
    // showing are left out.
    if (k != stream && k.identity != own && k.kind == calls::screen_stream) others.push_back(k);
  }
  Element area = tk::container(stream_content(ui, s, stream, ended, others))
                     .width(Length::fill())
                     .height(Length::fill())
                     .clip(true)
                     .style(&ui::popout_stream_area_style);
  // The stream area has no top padding because the toolbar's fixed height already separates it
  // from the window's edge.
  Element column = tk::column<ChatMessage>({toolbar(s, stream, always_on_top, ended, others),
                                            tk::container(std::move(area))
                                                .padding({0, stream_margin, stream_margin, stream_margin})
                                                .width(Length::fill())
                                                .height(Length::fill())});
  return tk::container(std::move(column))
      .width(Length::fill())
      .height(Length::fill())
      .style(ui::popout_backdrop_style(owner_tint(stream.identity)));
}

}  // namespace tegul::chat::views
