/*
 * Builds the call area of the open conversation, or nothing when the current call belongs to
 * another channel. A direct conversation in a narrow pane gets a short strip of faces and
 * controls; otherwise status, stage and controls are stacked, with the stage's height settled here
 * before call_stage_builder fills it. Everything is read from the state passed in, and an overlay
 * offer, when there is one, is laid over the finished bar.
 */
#include "screens/chat/views/call/voice_bar.hpp"

#include <algorithm>

#include "screens/chat/views/call/controls.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/call/overlay_offer.hpp"
#include "screens/chat/views/call/stage.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float compact_below = 400;
constexpr std::size_t compact_faces = 3;
constexpr float face_size = 24;
constexpr float max_height_share = 0.45f;

// The order of call_people_list decides who is shown: with five people the first three get a face
// and the other two are left out without a counter. Pressing a face opens that person's card.
Element compact_bar(const ChatState& s, const CallUi& call) {
  tk::Row<ChatMessage> faces;
  faces.spacing(6);
  const std::vector<CallPeopleEntry> people = call_people_list(s);
  for (std::size_t i = 0; i < people.size() && i < compact_faces; ++i)
    faces.push(tk::button(avatar_view(*people[i].profile, face_size))
                   .padding(0)
                   .style(&tk::style::text_button)
                   .on_press_bounds(open_card_beside(*people[i].profile)));
  // The faces give way to the controls, whose labels stay whole in every
  // language: in a pane too narrow for both the faces scroll.
  Element faces_row = tk::scrollable(Element(faces)).direction(tk::ScrollDirection::Horizontal).scrollbar(tk::Scrollbar{0, 0, 0});
  Element row =
      tk::row<ChatMessage>({std::move(faces_row), call_controls_view(s, call)}).spacing(10).align_items(Alignment::Center);
  return tk::container(Element(tk::column<ChatMessage>({plain(call_status_label(call), 11).style(&ui::muted_text_style), std::move(row)})
                                   .spacing(5)))
      .id("voice-bar-compact")
      .padding({6, 10});
}

}  // namespace

std::optional<Element> voice_bar_view(const ChatState& s, float w) {
  if (!s.call_ui || !s.open_conversation || *s.open_conversation != s.call_ui->channel) return std::nullopt;
  const CallUi& call = *s.call_ui;
  const Channel* channel = call_channel(s);
  // A channel that call_channel can't find counts as not being a conversation, so it skips the
  // compact strip and takes the server room's stage height.
  const bool conversation = channel && !channel->guild_id;
  if (conversation && w < compact_below && !call.stage_open) return compact_bar(s, call);
  // First the height the width asks for, then a cap of 45 % of the view. A conversation 1000 wide
  // asks for 500, clamped to 480; in a view 700 high the cap is 315, so the stage gets 315. The
  // cap itself stops at 180, so a view 300 high gives 180 and not 135.
  float h = call.dialing      ? std::max(w - 120, 260.0f)
            : !conversation ? std::max(w - 150, 200.0f)
                            : std::clamp(w * 0.5f, 180.0f, 480.0f);
  // The stage follows the pane's width; in a wide, short window it would
  // push the controls and the composer out of the window.
  h = std::min(h, std::max(call.view_height * max_height_share, 180.0f));
  tk::Column<ChatMessage> column;
  column.spacing(10).width(Length::fill());
  if (!call.dialing) column.push(plain(call_status_label(call), 12).style(&ui::muted_text_style));
  column.push(tk::container(call_stage_builder(s)).width(Length::fill()).height(Length::fixed(h)));
  column.push(tk::container(call_controls_view(s, call)).width(Length::fill()).center_x());
  Element bar = tk::container(Element(column)).id("voice-bar").width(Length::fill()).padding({14, 16});
  auto offer = overlay_offer_view(s);
  if (!offer) return bar;
  // The second layer fills the stack, so the offer can sit at its lower right corner, above the
  // controls, without moving the bar's own layout.
  return tk::stack<ChatMessage>({std::move(bar), tk::container(std::move(*offer))
                                                     .width(Length::fill())
                                                     .height(Length::fill())
                                                     .padding({0, 18, 70, 0})
                                                     .align_x(Alignment::End)
                                                     .align_y(Alignment::End)});
}

}  // namespace tegul::chat::views
