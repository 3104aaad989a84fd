/*
 * Draws the bar that keeps a call within reach while its conversation is not on screen: who is in
 * it, how the connection stands, and the main controls. The caller gives the width, and details
 * drop out as it shrinks while the controls themselves stay. The microphone, sound and device menu
 * come from the builders the full controls use, and they read the same call state, such as the
 * open flag of the device menu. The stack of overlapping faces is a function of its own, sized by
 * its caller.
 */
#include "screens/chat/views/call/dock.hpp"

#include <algorithm>

#include "i18n/tr.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/views/call/controls.hpp"
#include "screens/chat/views/call/device_menu.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/call/stats.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/call_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/feed_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/panel_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr std::size_t shown_faces = 4;
constexpr float dock_face = 28, dock_step = 22;
constexpr std::size_t title_chars = 28;
// Widths at which details appear, compared with the width passed to `call_dock_view`. At 950 the
// participant count and the text of the open button are shown, at 1100 the statistics join them,
// and from 1180 the connection status is written out beside its dot.
constexpr float counts_from = 900, status_text_from = 1180, stats_from = 1000, open_label_from = 900;

Element dock_status(const CallUi& call, float width) {
  const ConnectionLabel status = call_connection_label(call.snapshot.connected, call.snapshot.reconnecting, call.dialing);
  // A tone of 0 from the label is kept as it is. Any other tone is replaced by 1 while
  // reconnecting and 2 otherwise.
  const std::uint8_t tone = status.tone == 0 ? 0 : call.snapshot.reconnecting ? 1 : 2;
  // A narrow dock shows the dot alone and moves the status to its tooltip, without the elapsed
  // time that the wide form adds.
  if (width < status_text_from) return with_tooltip(Element(plain("●", 10).style(ui::connection_dot_style(tone))), status.text);
  return tk::row<ChatMessage>({plain("●", 9).style(ui::connection_dot_style(tone)),
                               plain(call_label_with_elapsed(call, status.text), 12).style(&ui::muted_text_style).wrapping(tk::Wrapping::None)})
      .spacing(6)
      .align_items(Alignment::Center);
}

}  // namespace

// Shows up to four people as ringed avatars, each shifted by `step` from the one before, and a
// "+N" disc for the rest. A `step` smaller than the avatar's size plus 4 makes them overlap. Each
// listed person must have a profile, as the pointer is followed without a test.
Element call_facepile(const ChatState& s, const CallUi& call, float size, float step) {
  const std::vector<CallPeopleEntry> people = call_people_list(s);
  const std::size_t shown = std::min(people.size(), shown_faces);
  // The comparison keeps the unsigned subtraction from wrapping: three people would otherwise give
  // 3 - 4, a huge number. Exactly four give 0 and no disc.
  const std::size_t overflow = people.size() >= shown_faces ? people.size() - shown_faces : 0;
  // The ring's padding of 2 on both sides adds 4 to the avatar, so a dock face of 28 takes 32.
  const float side = size + 4;
  tk::Stack<ChatMessage> stack;
  if (overflow > 0)
    stack.push(tk::container(Element(tk::container(Element(label("+" + std::to_string(overflow), 11, true)))
                                         .width(Length::fixed(side))
                                         .height(Length::fixed(side))
                                         .center()
                                         .style(ui::facepile_more_style(side))))
                   .padding({0, 0, 0, step * float(shown)}));
  // Runs from the last face shown down to the first, after the "+N" disc, so the first person is
  // the last layer pushed. Layers overlap, so this order decides which covers which. Testing `k`
  // before lowering it lets the unsigned counter end at 0 without wrapping, and the loop does
  // nothing for an empty list.
  for (std::size_t k = shown; k-- > 0;) {
    const UserProfile& person = *people[k].profile;
    Element ring = tk::container(avatar_view(person, size)).padding(2).style(ui::facepile_ring_style(speaks(participant_for(call, person.id)), side));
    stack.push(tk::container(std::move(ring)).padding({0, 0, 0, step * float(k)}));
  }
  // The last piece takes its full side and those before it one step each. Six people in the dock
  // make four faces and "+2", five pieces, so 4 * 22 + 32 = 120. The floor of 0 leaves one side of
  // width when there is nobody to show.
  const float pieces = float(shown + (overflow > 0 ? 1 : 0));
  return stack.width(Length::fixed(std::max(pieces - 1, 0.0f) * step + side)).height(Length::fixed(side));
}

std::optional<Element> call_dock_view(const ChatState& s, float width) {
  // The test for a call has to come first, because `call_ui` is dereferenced right after it. An
  // empty result means there is no dock to place.
  if (!s.call_ui || call_conversation_on_screen(s)) return std::nullopt;
  const CallUi& call = *s.call_ui;
  // Used by both the name area and the "Ver chamada" button, so it is copied into each and not
  // moved.
  const ChatMessage open = call_message(command::open_conversation);

  tk::Column<ChatMessage> names;
  names.spacing(2);
  names.push(label(ellipsize_chars(call.title, title_chars), 13, true).wrapping(tk::Wrapping::None));
  if (width >= counts_from)
    names.push(plain(participant_count_label(call_people_list(s).size()), 11).style(&ui::muted_text_style));
  Element who = tk::row<ChatMessage>({call_facepile(s, call, dock_face, dock_step), Element(names), dock_status(call, width)})
                    .spacing(12)
                    .align_items(Alignment::Center);
  Element name = tk::container(with_tooltip(tk::container(Element(tk::button(std::move(who))
                                                                       .padding({2, 6})
                                                                       .style(ui::quiet_button_style(8))
                                                                       .on_press(open)))
                                                .id("dock-open-name"),
                                            tr("Abrir a chamada")))
                     .width(Length::fill());

  tk::Row<ChatMessage> controls;
  controls.spacing(6).align_items(Alignment::Center);
  if (width >= stats_from && call.snapshot.stats && call.snapshot.connected) controls.push(call_stats_panel(*call.snapshot.stats, s.prefs.text_scale));
  // These two keep the ids they have in the full controls, while the share and leave buttons below
  // get ids of their own that start with "dock-".
  controls.push(microphone_button(s, call));
  controls.push(sound_button(call));
  controls.push(call_control_button({.icon = CallIcon::screen,
                                     .label = call.snapshot.sharing ? tr("Parar de transmitir") : tr("Transmitir tela ou janela"),
                                     .press = call_message(command::share),
                                     .active = call.snapshot.sharing,
                                     .enabled = call.snapshot.connected && call.can_share,
                                     .id = "dock-share"}));
  // The final false marks the button as outside the call controls, which leaves the expand row out
  // of the card.
  controls.push(audio_device_menu_view(s, call.device_menu_open, call.stage_open, false));
  Element see = width >= open_label_from
                    ? Element(tk::row<ChatMessage>({call_icon(CallIcon::screen), Element(plain(tr("Ver chamada"), 13))}).spacing(6).align_items(Alignment::Center))
                    : call_icon(CallIcon::screen);
  controls.push(with_tooltip(tk::container(Element(tk::button(std::move(see)).padding({8, 12}).style(&ui::accent_outline_button_style).on_press(open)))
                                 .id("dock-open"),
                             tr("Abrir a chamada")));
  controls.push(tk::container(ui::divider_vertical<ChatMessage>()).height(Length::fixed(26)).padding({0, 4}));
  // The same leave command serves a ringing and a running call; only the label changes between
  // them.
  controls.push(leave_button(call_message(command::leave), call.dialing ? tr("Cancelar") : tr("Sair"), true, 20, "dock-leave"));

  Element row = tk::row<ChatMessage>({std::move(name), Element(controls)}).spacing(12).align_items(Alignment::Center);
  Element card = tk::container(std::move(row)).width(Length::fill()).padding({8, 12}).style(&ui::glass_panel_style);
  return tk::container(std::move(card)).id("call-dock").width(Length::fill()).padding({0, 16, 16, 16});
}

}  // namespace tegul::chat::views
