/*
 * Lays out the expanded call view around a single screen share and answers its clicks with chat
 * messages, changing no state itself. focused_stream_view resolves the stream key twice, once to
 * the owner in the people list and once to the video tile in the call snapshot, and hands both to
 * the helpers that build the toolbar, the frame and the bottom bar. Either look-up may come back
 * null, and the helpers that take them leave out or replace what depends on it. The people entries
 * hold pointers into the chat state, so they serve only while the view is being built.
 */
#include "screens/chat/views/call/focused_stream.hpp"

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/voice/call_names.hpp"
#include "screens/chat/views/call/controls.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/call/participant_menu.hpp"
#include "screens/chat/views/call/stage.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/call_tile_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/panel_styles.hpp"
#include "ui/popout_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float full_screen_padding = 12, window_padding = 18;
constexpr float owner_avatar = 32;
constexpr float sound_slider = 110;
constexpr float chip_width = 112, chip_height = 64, chip_avatar = 24;
constexpr float leave_box = 28;

// `owner` is null when nobody in the people list has the stream's identity, and `tile` is null
// when the snapshot has no tile for the key. The caption and the buttons need only the key, so
// they show in both cases.
Element toolbar(const ChatState& s, const CallUi& call, const calls::StreamKey& key, const CallPeopleEntry* owner,
                const calls::VideoFrameEntry* tile) {
  tk::Row<ChatMessage> header;
  header.spacing(10).align_items(Alignment::Center);
  if (owner) header.push(avatar_view(*owner->profile, owner_avatar));
  // Stays empty without a tile or while frame_size rejects the picture as a placeholder, and the
  // badge then drops the resolution. A 1920 × 1080 frame gives 1080.
  std::optional<std::uint32_t> height;
  if (tile)
    if (auto size = frame_size(*tile)) height = static_cast<std::uint32_t>(size->height);
  header.push(tk::column<ChatMessage>({label(call_tile_caption(s, key), 14.5f).wrapping(tk::Wrapping::None),
                                       plain(live_badge_text(height), 12).style(&ui::muted_text_style)})
                  .spacing(1));
  tk::Row<ChatMessage> row;
  row.spacing(6).align_items(Alignment::Center).width(Length::fill()).padding({0, 4});
  row.push(Element(header));
  // The filling space takes up the spare width, which pushes the controls after it to the right
  // edge.
  row.push(tk::space(Length::fill(), Length::shrink()));
  // Looked up by the stream's identity rather than through `owner`, so the sound control depends
  // on the media room's participants and not on the people list. It appears only while that
  // participant has screen sound.
  const calls::CallParticipant* p = participant_for(call, key.identity);
  if (p && p->screen_sound) row.push(mute_for_me_item(s, key, sound_slider));
  row.push(stage_overlay_button(s.stage_actual_size ? assets::icon_zoom_out : assets::icon_zoom_in,
                                s.stage_actual_size ? tr("Caber na tela") : tr("Tamanho real (para ler texto pequeno)"),
                                call_view_action(0), s.stage_actual_size, "focus-size"));
  row.push(stage_overlay_button(assets::icon_message_square, tr("Chat"), call_view_action(1, 2), false, "focus-chat"));
  row.push(stage_overlay_button(assets::icon_app_window, tr("Abrir em janela flutuante"), call_stream_message(command::popout, key),
                                false, "focus-popout"));
  // The second argument is the state to go to, not the current one: 0 when full screen is on, 1
  // when it is off. Icon, tooltip and argument have to switch together.
  row.push(stage_overlay_button(s.full_screen ? assets::icon_shrink : assets::icon_expand,
                                s.full_screen ? tr("Sair da tela cheia (Esc)") : tr("Tela cheia"),
                                call_view_action(4, s.full_screen ? 0 : 1), s.full_screen, "focus-full-screen"));
  row.push(stage_overlay_button(assets::icon_x, tr("Voltar ao normal (Esc)"), call_view_action(5), false, "focus-back"));
  return Element(row);
}

// Without a tile the loading text takes the place of the video inside the same frame, so the
// layout does not move when the picture arrives.
Element stream_frame(const ChatState& s, const CallUi& call, const CallPeopleEntry* owner,
                     const calls::VideoFrameEntry* tile) {
  Element inside = tile ? stream_video_view(s.stage_actual_size, *tile, calls::frame_feed(call.frames, tile->key))
                        : Element(tk::container(Element(plain(tr("Carregando a transmissão…"), 13).style(&ui::muted_text_style)))
                                      .width(Length::fill())
                                      .height(Length::fill())
                                      .center());
  // Clipping cuts off whatever the video draws beyond this area, so it cannot cover the toolbar or
  // the bottom bar.
  Element screen = tk::container(std::move(inside)).width(Length::fill()).height(Length::fill()).clip(true).style(&ui::popout_stream_area_style);
  // The backdrop takes the tint of the owner's id, the same index that person_chip uses, so the
  // frame and the owner's chip match. With no owner it gets no tint.
  return tk::container(std::move(screen))
      .id("focus-frame")
      .width(Length::fill())
      .height(Length::fill())
      .padding(12)
      .style(ui::popout_backdrop_style(owner ? std::optional(tint_index(owner->profile->id)) : std::nullopt));
}

// The people list can name someone who is not in the media room, for instance a person of the call
// record who has not joined. `p` is then null, and the chip shows neither the crossed microphone
// nor the speaking look.
Element person_chip(const ChatState& s, const CallUi& call, const CallPeopleEntry& person) {
  const calls::CallParticipant* p = participant_for(call, person.profile->id);
  // Deafened people get the crossed microphone too, even when they are not muted, in line with
  // speaks(), which never counts them as speaking.
  const bool marked = p && (p->muted || p->deafened);
  Element avatar = tk::container(avatar_view(*person.profile, chip_avatar)).width(Length::fill()).align_x(Alignment::Center).align_y(Alignment::Start).padding({10, 0, 0, 0});
  tk::Row<ChatMessage> name;
  name.spacing(4).align_items(Alignment::Center);
  if (marked) name.push(call_icon(CallIcon::microphone, 20, {.crossed = true}));
  name.push(label(person.profile->id == s.own_user.id ? tr("Você") : person.profile->display_name, 12, true).wrapping(tk::Wrapping::None));
  Element pill = tk::container(Element(name)).padding({3, 7}).style(&ui::video_label_style);
  Element bottom = tk::container(std::move(pill)).width(Length::fill()).height(Length::fill()).padding(6).align_x(Alignment::Start).align_y(Alignment::End);
  // Later children of the stack are drawn over earlier ones, so the name pill stays readable where
  // it meets the avatar. The fixed size with clipping makes a long name get cut instead of
  // widening the chip.
  Element chip = tk::container(Element(tk::stack<ChatMessage>({std::move(avatar), std::move(bottom)}).width(Length::fill()).height(Length::fill())))
                     .width(Length::fixed(chip_width))
                     .height(Length::fixed(chip_height))
                     .clip(true)
                     .style(ui::tile_speaking_style(ui::tile_tint_color(tint_index(person.profile->id)), speaks(p)));
  return tk::mouse_area(std::move(chip)).on_press_bounds(open_card_beside(*person.profile));
}

Element bottom_bar(const ChatState& s, const CallUi& call) {
  tk::Row<ChatMessage> chips;
  chips.spacing(8);
  // The list is a temporary that lives until the loop ends, and the profiles it points to belong
  // to the chat state.
  for (const CallPeopleEntry& e : call_people_list(s)) chips.push(person_chip(s, call, e));
  Element divider = tk::container(Element(tk::space())).width(Length::fixed(1)).height(Length::fixed(44)).style(&ui::divider_fill_style);
  // The empty label selects the icon-only form: a 28 px box plus 8 px of padding on both sides
  // makes 44 px, the height of the divider.
  Element leave = leave_button(call_message(command::leave), {}, false, leave_box);
  Element controls = tk::row<ChatMessage>({microphone_button(s, call), sound_button(call), std::move(leave)}).spacing(8);
  Element bar = tk::container(Element(tk::row<ChatMessage>({Element(chips), std::move(divider), std::move(controls)})
                                          .spacing(12)
                                          .align_items(Alignment::Center)))
                    .padding(8)
                    .style(&ui::floating_panel_style);
  return tk::container(std::move(bar)).width(Length::fill()).center_x();
}

}  // namespace

std::string live_badge_text(std::optional<std::uint32_t> height) {
  if (!height) return tr("ao vivo");
  return i18n::fill_placeholders(tr("{height}p · ao vivo"), {{"height", std::to_string(*height)}});
}

Element focused_stream_view(const ChatState& s, const CallUi& call, const calls::StreamKey& key) {
  // Kept in a local because `owner` points at one of its elements. The vector must outlive the
  // helper calls below and must not be changed after the search.
  const std::vector<CallPeopleEntry> people = call_people_list(s);
  const CallPeopleEntry* owner = nullptr;
  // Stream keys carry the media room's identity string, so each profile id is converted to that
  // form before comparing. The first match wins.
  for (const CallPeopleEntry& e : people)
    if (identity_of(e.profile->id) == key.identity) {
      owner = &e;
      break;
    }
  const calls::VideoFrameEntry* tile = calls::find_call_tile(call.snapshot, key);
  Element column = tk::column<ChatMessage>({toolbar(s, call, key, owner, tile), stream_frame(s, call, owner, tile), bottom_bar(s, call)})
                       .spacing(14)
                       .width(Length::fill())
                       .height(Length::fill());
  return tk::container(std::move(column))
      .id("call-view-focused")
      .width(Length::fill())
      .height(Length::fill())
      .padding(s.full_screen ? full_screen_padding : window_padding)
      .style(&ui::glass_panel_style);
}

}  // namespace tegul::chat::views
