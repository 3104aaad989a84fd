// The ringing screen, the new-share offer and the people strip of the stage.

#include <algorithm>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/voice/call_names.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/call/participant_menu.hpp"
#include "screens/chat/views/call/stage.hpp"
#include "screens/chat/views/call/tiles.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/call_tile_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/mark_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using calls::StageCommand;
using i18n::fill_placeholders;
using i18n::tr;
using tk::Alignment;
using tk::Length;

// Diameters of the nested circles: the inner ring lies 32 inside the outer one, and the picture 42
// inside the inner ring. outer_ring must stay the largest, as it is also the box in which each
// layer is centred.
constexpr float outer_ring = 260, inner_ring = 196, ring_picture = 112;
// The stage reserves this height plus its gap of 8 as notice_allowance in stage.cpp, so the two
// change together.
constexpr float notice_height = 40;
// The stage sets aside 88 for the open strip and 30 for the folded one. A change here or to the
// toggle's size has to be matched by strip_shown and strip_hidden in stage.cpp.
constexpr float chip_height = 50;
// From this many watched streams on, the notice no longer offers to add one more.
constexpr std::size_t focus_max = 4;

// Gives each layer the same 260 square, so that the rings and the picture share one centre
// whatever their own size.
Element centred_in_ring_box(Element content) {
  return tk::container(std::move(content)).width(Length::fixed(outer_ring)).height(Length::fixed(outer_ring)).center();
}

Element ring(float diameter, float alpha) {
  return tk::container(Element(tk::space()))
      .width(Length::fixed(diameter))
      .height(Length::fixed(diameter))
      .style(ui::ring_outline_style(alpha, diameter));
}

}  // namespace

// Looks for a picture in three steps: the first recipient of the called conversation who is not
// the user, then the conversation's icon, then an empty space of the same size. An Element that
// was not assigned tests false, which is how each step sees that the one before found nothing.
Element outgoing_ring_view(const ChatState& s, const CallUi& call) {
  Element picture;
  for (const Channel& c : s.conversations) {
    if (c.id != call.channel) continue;
    for (const UserProfile& r : c.recipients) {
      if (r.id != s.own_user.id) {
        picture = avatar_view(r, ring_picture);
        // Leaves the recipients only; the break further down ends the search through the
        // conversations.
        break;
      }
    }
    if (!picture) picture = conversation_icon_view(s, c, ring_picture);
    break;
  }
  // Reached without a picture when the call's conversation is not in the list. The empty space
  // keeps the stack complete, with its three layers.
  if (!picture) picture = tk::space(Length::fixed(ring_picture), Length::fixed(ring_picture));
  Element rings = tk::stack<ChatMessage>({centred_in_ring_box(ring(outer_ring, 0.18f)), centred_in_ring_box(ring(inner_ring, 0.30f)),
                                          centred_in_ring_box(std::move(picture))});
  // The 30 s are part of the text alone: this view runs no timer.
  return tk::column<ChatMessage>({std::move(rings), label(call.title, 20, true),
                                  plain(tr("Chamando… Se ninguém atender, encerra em 30 s"), 13).style(&ui::muted_text_style)})
      .spacing(6)
      .width(Length::fill())
      .align_items(Alignment::Center);
}

// Offers one new share in three ways: add it to those watched, watch it alone, or dismiss the
// offer. Each button sends the notice's own key, so the answer concerns this share even if more
// are waiting.
Element stream_notice_bar(const ChatState& s, const CallUi& call, const calls::StreamKey& notice) {
  const std::string name = call_participant_name(s, notice.identity).value_or(tr("Alguém"));
  const std::size_t watched = calls::watched_stream_keys(call.snapshot, call.stage).size();
  tk::Row<ChatMessage> row;
  row.spacing(8).align_items(Alignment::Center).width(Length::fill());
  row.push(call_icon(CallIcon::screen, 16));
  row.push(plain(fill_placeholders(tr("{name} começou a transmitir"), {{"name", name}}), 13).wrapping(tk::Wrapping::None));
  // The stretching space pushes the buttons to the right edge. The text before it does not wrap,
  // and the bar clips what is too long.
  row.push(tk::space(Length::fill(), Length::fixed(1)));
  // With three streams watched a fourth can still be added; with four, only the other two answers
  // remain.
  if (watched < focus_max) {
    row.push(tk::container(Element(tk::button(Element(plain(tr("Assistir também"), 12)))
                                       .padding({5, 10})
                                       .style(ui::primary_button_style(8))
                                       .on_press(call_stage_message(StageCommand::Kind::add, notice))))
                 .id("notice-add"));
  }
  row.push(tk::container(Element(tk::button(Element(plain(tr("Só esta"), 12)))
                                     .padding({5, 10})
                                     .style(ui::quiet_button_style(8))
                                     .on_press(call_stage_message(StageCommand::Kind::focus_only, notice))))
               .id("notice-only"));
  row.push(tk::container(Element(tk::button(Element(icon(assets::icon_x, 14).center()))
                                     .padding(4)
                                     .style(ui::quiet_button_style(6))
                                     .on_press(call_stage_message(StageCommand::Kind::dismiss_notice, notice))))
               .id("notice-dismiss"));
  return tk::container(Element(row))
      .id("stream-notice")
      .width(Length::fill())
      .height(Length::fixed(notice_height))
      .padding({4, 10})
      .center_y()
      .clip(true)
      .style(&ui::surface_frame_style);
}

// Builds the toggle first and returns it alone when the strip is folded, so the way to unfold it
// stays on screen.
Element participant_strip(const ChatState& s, const CallUi& call) {
  const bool hidden = call.stage_compact;
  Element toggle = tk::container(Element(tk::button(Element(plain(hidden ? tr("Mostrar participantes") : tr("Ocultar participantes"), 12)))
                                             .padding({2, 6})
                                             .style(ui::quiet_button_style(6))
                                             .on_press(call_message(command::participant_strip))))
                       .id("strip-toggle");
  Element toggle_row = tk::row<ChatMessage>({tk::space(Length::fill(), Length::fixed(1)), std::move(toggle)})
                           .width(Length::fill())
                           .align_items(Alignment::Center);
  if (hidden) return toggle_row;
  tk::Row<ChatMessage> chips;
  chips.spacing(8);
  for (const CallPeopleEntry& person : call_people_list(s)) {
    // The entry can be null, for instance for someone who has not joined; participant_status_marks
    // then gives an empty row. Name and avatar come from the profile and do not need it.
    const calls::CallParticipant* entry = participant_for(call, person.profile->id);
    tk::Column<ChatMessage> words;
    words.push(label(person.profile->id == s.own_user.id ? tr("Você") : person.profile->display_name, 12, true)
                   .wrapping(tk::Wrapping::None));
    // Someone whose state is not "accepted" gets a second line with the outcome; the others have
    // the name alone in a chip of the same height.
    if (person.state != "accepted")
      words.push(plain(call_outcome_label(person.state), 11).style(&ui::muted_text_style).wrapping(tk::Wrapping::None));
    Element row = tk::row<ChatMessage>({avatar_view(*person.profile, 32), Element(words), participant_status_marks(entry)})
                      .spacing(8)
                      .align_items(Alignment::Center);
    // The tint is worked out from the person's id just as for the grid's tiles, so a person has
    // the same colour in both places.
    Element chip = tk::container(std::move(row))
                       .height(Length::fixed(chip_height))
                       .padding({6, 10})
                       .center_y()
                       .style(ui::call_tile_frame_style(ui::tile_tint_color(tint_index(person.profile->id)), 12, speaks(entry)));
    chips.push(participant_menu_view(s, call, *person.profile, std::move(chip)));
  }
  // The chips stay on one line and scroll sideways, so the strip's height does not grow with the
  // number of people.
  Element scroller = tk::scrollable<ChatMessage>(Element(chips))
                         .direction(tk::ScrollDirection::Horizontal)
                         .scrollbar({4, 0, 4})
                         .width(Length::fill());
  return tk::column<ChatMessage>({std::move(toggle_row), std::move(scroller)}).spacing(2).width(Length::fill());
}

}  // namespace tegul::chat::views
