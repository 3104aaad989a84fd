// The side panels of a call docked in its own conversation: the people of
// the call with what each is doing (and the group's members who stayed
// out), or, with the stage in the centre, the conversation itself.

#include <algorithm>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/lists.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/conversation/pane.hpp"
#include "screens/chat/views/people/panel_parts.hpp"
#include "screens/chat/views/people/side_panel.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using namespace people;
using i18n::fill_placeholders;
using records::ChannelType;
using tk::Alignment;
using tk::Length;

constexpr float row_avatar = 32;
// These go out together as the two bytes of a call_layout message: set_layout first, then
// stage_layout as the layout to switch to. The close button of the conversation panel is what
// sends them.
constexpr std::uint8_t set_layout = 1, stage_layout = 3;

// What a person is doing in the call: the line under the name, its glyph
// (none: 0) and its look.
struct CallDoing {
  std::string text;
  char32_t glyph = 0;
  tk::TextStyleFn style = &ui::muted_text_style;
};

// The checks run from the strongest state to the weakest and the first match wins, so somebody
// muted with the camera on reads as "microfone desligado", and somebody speaking with the camera
// on reads as "falando". A null participant falls through to the plain "na chamada".
CallDoing doing(const calls::CallParticipant* p) {
  // Deafened counts the same as muted here, so a deafened person shows the crossed microphone even
  // when their own muted flag is off.
  if (p && (p->muted || p->deafened)) return {tr("microfone desligado"), assets::icon_mic_off, &ui::danger_text_style};
  if (p && p->speaking) return {tr("falando"), 0, &ui::success_text_style};
  // Screen tracks are passed over: a person who shares a screen without a camera still gets "na
  // chamada".
  if (p && std::any_of(p->tracks.begin(), p->tracks.end(), [](const calls::ParticipantTrack& t) { return !t.is_screen; }))
    return {tr("câmera ligada"), assets::icon_video, &ui::muted_text_style};
  return {tr("na chamada"), 0, &ui::muted_text_style};
}

Element person_button(Element content, const UserProfile& person) {
  return tk::button(std::move(content))
      .width(Length::fill())
      .padding({4, 6})
      .style(ui::menu_row_button_style(false))
      .on_press_bounds(open_card_beside(person));
}

// The profile gives the name and picture, while the participant looked up by id gives the status
// line. The lookup result goes to doing() as a pointer, which accepts null, so a person listed
// without a matching participant still gets a row.
Element call_person_row(const ChatState& s, const CallUi& call, const UserProfile& person) {
  const CallDoing d = doing(participant_for(call, person.id));
  Element names = tk::column<ChatMessage>({label(person.id == s.own_user.id ? tr("Você") : person.display_name, 13.5f, true),
                                           plain(d.text, 12).style(d.style)})
                      .spacing(1)
                      .width(Length::fill());
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center).width(Length::fill());
  row.push(avatar_view(person, row_avatar));
  row.push(std::move(names));
  // A glyph of 0 means there is nothing to draw, and the icon is left out of the row so it takes
  // no space or gap. The glyph shares the status line's style, so the two change colour together.
  if (d.glyph) row.push(icon(d.glyph, 14).style(d.style));
  return person_button(Element(row), person);
}

// People outside the call have no participant to describe, so the row carries the name alone and
// never goes through doing().
Element outsider_row(const UserProfile& person) {
  return person_button(tk::row<ChatMessage>({avatar_view(person, row_avatar), label(person.display_name, 13.5f, true).width(Length::fill())})
                           .spacing(10)
                           .align_items(Alignment::Center)
                           .width(Length::fill()),
                       person);
}

Element call_panel_header(std::string title, std::string subtitle, ChatMessage close, std::string close_id) {
  Element titles = tk::column<ChatMessage>({label(std::move(title), 15, true), plain(std::move(subtitle), 12).style(&ui::muted_text_style)})
                       .spacing(2)
                       .width(Length::fill());
  return tk::container(Element(tk::row<ChatMessage>({std::move(titles), panel_close_button(std::move(close), std::move(close_id))})
                                   .align_items(Alignment::Center)
                                   .width(Length::fill())))
      .width(Length::fill())
      .padding({14, 12, 10, 16});
}

// Gives null in three cases: no id, an id that is not among the conversations, and a conversation
// that is not a group. Callers can therefore use it as a plain "is this a group" test. The pointer
// leads into s.conversations and holds only while that list is left unchanged.
const Channel* home_group(const ChatState& s, const std::optional<Id>& id) {
  if (!id) return nullptr;
  for (const Channel& c : s.conversations)
    if (c.id == *id) return c.channel_type == ChannelType::group ? &c : nullptr;
  return nullptr;
}

}  // namespace

// Without a call the card is still returned, empty but with the same width and id, so the panel
// keeps its place in the layout. With a call, the list is taken once and its size feeds both the
// header's subtitle and the heading above the rows, which keeps the two numbers equal.
Element call_participants_panel_view(const ChatState& s, float width) {
  if (!s.call_ui) return side_panel_card(tk::space(), width, "call-people-panel");
  const CallUi& call = *s.call_ui;
  const std::vector<CallPeopleEntry> people = call_people_list(s);
  const std::string count = std::to_string(people.size());
  tk::Column<ChatMessage> body;
  body.spacing(6).width(Length::fill());
  body.push(label(fill_placeholders(tr("Na chamada · {count}"), {{"count", count}}), 12, true).style(&ui::muted_text_style));
  for (const CallPeopleEntry& e : people) body.push(call_person_row(s, call, *e.profile));
  // The second section appears only when the open conversation is a group; in a direct
  // conversation the panel ends after the people of the call.
  if (const Channel* group = home_group(s, s.open_conversation)) {
    // Holds pointers into the group's recipients, which belong to the state and outlive this
    // function's use of them. People are matched by id: with recipients A, B, C and D and a call
    // list of A and C, this ends up with B and D, in the group's own order.
    std::vector<const UserProfile*> outside;
    for (const UserProfile& r : group->recipients)
      if (std::none_of(people.begin(), people.end(), [&](const CallPeopleEntry& e) { return e.profile->id == r.id; })) outside.push_back(&r);
    // When the whole group is in the call the heading is dropped too, rather than shown with a
    // count of 0.
    if (!outside.empty()) {
      body.push(label(fill_placeholders(tr("Do grupo, fora da chamada · {count}"), {{"count", std::to_string(outside.size())}}), 12, true)
                    .style(&ui::muted_text_style));
      for (const UserProfile* r : outside) body.push(outsider_row(*r));
    }
  }
  // The header sits outside the scrollable, so the title and the close button stay in view however
  // long the list of people grows.
  Element column = tk::column<ChatMessage>(
                       {call_panel_header(call.title, fill_placeholders(tr("{count} na chamada"), {{"count", count}}),
                                          message(MessageTag::toggle_members), "call-people-close"),
                        tk::scrollable(Element(tk::container(Element(body)).width(Length::fill()).padding({4, 10, 12, 10})))
                            .width(Length::fill())
                            .height(Length::fill())})
                       .width(Length::fill())
                       .height(Length::fill());
  return side_panel_card(std::move(column), width, "call-people-panel");
}

// Puts the ordinary conversation view under a call header. With no open conversation record it
// returns a bare space, without the card that the people panel keeps in its own empty case.
Element call_conversation_panel_view(const ChatState& s, float width) {
  const std::optional<Channel> record = open_channel_record(s);
  if (!record) return tk::space();
  // Picks the subtitle's wording. It is true only while there is a call and the call's channel is
  // a group; a call elsewhere, or no call, takes the wording for two people.
  const bool group = s.call_ui && home_group(s, s.call_ui->channel);
  Element column = tk::column<ChatMessage>(
                       {call_panel_header(conversation_title(s, *record), group ? tr("A conversa do grupo") : tr("A conversa de vocês"),
                                          message(MessageTag::call_layout, TwoBytes{set_layout, stage_layout}), "call-chat-close"),
                        conversation_view(s, width, false)})
                       .width(Length::fill())
                       .height(Length::fill());
  return side_panel_card(std::move(column), width, "call-chat-panel");
}

}  // namespace tegul::chat::views
