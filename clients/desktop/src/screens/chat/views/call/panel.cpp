/*
 * Draws a running call in the chat area, either as a full panel or as a strip above the
 * conversation. call_layout_pane_view is where the choice is made: it checks that the call belongs
 * to what the user is looking at, then follows the call_layout preference to call_banner_view or
 * to one of the two strips. The layout menu and the message toast hang on these views and send
 * messages that ask for another layout. The views only read ChatState; a press does its work
 * through the message it sends, and the next build shows the result.
 */
#include "screens/chat/views/call/panel.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/handlers.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/call/controls.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/call/overlay_offer.hpp"
#include "screens/chat/views/call/share_picker.hpp"
#include "screens/chat/views/call/stage.hpp"
#include "screens/chat/views/call/stats.hpp"
#include "screens/chat/views/call/tiles.hpp"
#include "screens/chat/views/conversation/pane.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/conversation/top_bar.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/accent_styles.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/anchored.hpp"
#include "ui/call_styles.hpp"
#include "ui/call_tile_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float fps_box_width = 180;
constexpr float toast_width = 356;
constexpr float toast_avatar = 26;
constexpr float pill_box_width = 38;
constexpr float strip_height = 170;
// Height set aside for what stands above the conversation in the two strip layouts, and the least
// height the conversation may get. call_layout_pane_view takes the allowance from the pane's
// height instead of measuring the strip, so a strip that grows taller needs a larger allowance
// here.
constexpr float top_strip_allowance = 330, faces_strip_allowance = 150, conversation_floor = 200;
constexpr float face_size = 30;
constexpr std::size_t face_name_chars = 8;
// The faces' row scrolls without a bar of its own: the people panel lists
// everyone the row has no room for.
constexpr tk::Scrollbar faces_scrollbar{0, 0, 0};
constexpr float menu_card_width = 330;
constexpr std::size_t group_limit = 20;

Element hairline() { return ui::hairline_divider<ChatMessage>(); }

// The call's own conversation is in front of the user on the home view.
bool in_front(const ChatState& s, const CallUi& call) {
  // call_layout_pane_view makes the same tests and also asks for sidebar_tab 0, so a change to
  // what counts as in front has to be made in both places.
  return s.home_selected && s.open_conversation == call.channel && call.snapshot.connected && !call.dialing &&
         !call.stage_open;
}

// The open conversation when it is a group the user owns with room for more.
const Channel* group_open_for_adding(const ChatState& s) {
  // The result points into s.conversations, so it holds only while that list is left unchanged.
  // Null covers both no open conversation and one that fails a condition.
  if (!s.open_conversation) return nullptr;
  // The first channel with the open id settles the answer, whether it passes or not. With 19
  // recipients an owned group still passes; with 20 it gives null and the header leaves out the
  // add button.
  for (const Channel& c : s.conversations)
    if (c.id == *s.open_conversation)
      return c.channel_type == records::ChannelType::group && c.owner_id == s.own_user.id &&
                     c.recipients.size() < group_limit
                 ? &c
                 : nullptr;
  return nullptr;
}

// Asks for layout value 0, as the toast and the "ver vídeo" button also do. When messages wait,
// the button is wrapped in a stack that lays a count over it.
Element back_to_chat_button(const ChatState& s, const CallUi& call) {
  Element button = call_icon_button(assets::icon_message_square, call_layout_message(1, 0), false, "call-back-to-chat");
  // The preview may belong to another channel, so its count is used only when the channel is this
  // call's. A count of 0 shows the bare button.
  if (s.call_stage_preview && s.call_stage_preview->channel_id == call.channel && s.call_stage_preview->count != 0) {
    // The padding at the top and right makes the base larger than the button, so the pill sits
    // across the button's corner instead of wholly inside it.
    Element base = tk::container(std::move(button)).padding({6, 6, 0, 0});
    Element pill = tk::container(count_pill_99(s.call_stage_preview->count))
                       .width(Length::fixed(pill_box_width))
                       .align_x(Alignment::End);
    return tk::stack<ChatMessage>({std::move(base), std::move(pill)});
  }
  return button;
}

// Lays out titles, a stretching space and then the icon buttons. Which buttons appear depends on
// whether the call's own conversation is in front and on whether the open conversation is a group
// that can take more people.
Element header(const ChatState& s, const CallUi& call) {
  tk::Row<ChatMessage> status;
  status.spacing(8).align_items(Alignment::Center);
  status.push(plain(call_panel_status(s, call), 12).style(&ui::muted_text_style).elide());
  // The stats panel joins the status line only once the snapshot carries stats; the status text
  // itself may be cut short to fit.
  if (call.snapshot.stats) status.push(call_stats_panel(*call.snapshot.stats, s.prefs.text_scale));
  Element titles = tk::column<ChatMessage>({label(call.title, 15, true).elide(), Element(status)}).spacing(2);

  tk::Row<ChatMessage> row;
  row.spacing(6).align_items(Alignment::Center).width(Length::fill()).padding({12, 14, 10, 18});
  row.push(std::move(titles));
  row.push(tk::space(Length::fill(), Length::shrink()));
  const bool front = in_front(s, call);
  // Only the stage layout hides the conversation completely, so only there is a way back to the
  // chat needed.
  if (front && s.prefs.call_layout == settings::CallLayout::stage) row.push(back_to_chat_button(s, call));
  if (const Channel* group = group_open_for_adding(s))
    row.push(call_icon_button(assets::icon_user_plus, message(MessageTag::group_dialog_first, ByteId{1, group->id}), false,
                              "call-add-people"));
  row.push(call_icon_button(assets::icon_expand, call_message(command::expanded, true), false, "call-expand"));
  // The layout choice has an effect only while the call is in front. Elsewhere its place goes to
  // the button that toggles the members panel, lit by show_members.
  if (front) {
    row.push(call_layout_menu_view(s));
  } else {
    row.push(call_icon_button(assets::icon_panel_right, message(MessageTag::toggle_members), s.prefs.show_members,
                              "call-side-panel"));
  }
  return Element(row);
}

// Picks one of three sentences. Without a title it names no source; with one, a shared screen is
// named plainly and a window's title is put in quotation marks. The title must be tested first,
// since both later sentences read it.
std::string own_share_text(const CallUi& call) {
  if (!call.shared_source_title) return tr("Você está transmitindo a sua tela");
  if (call.snapshot.shared_screen)
    return fill_placeholders(tr("Você está transmitindo a {what}"), {{"what", *call.shared_source_title}});
  return fill_placeholders(tr("Você está transmitindo a janela “{what}”"), {{"what", *call.shared_source_title}});
}

// The text takes the spare width, which keeps the frame rate choices and the stop button at the
// right. call_banner_view adds this row only while the snapshot says the user is sharing.
Element own_share_banner(const ChatState& s, const CallUi& call) {
  Element live = tk::container(Element(label(tr("AO VIVO"), 11, true))).padding({3, 7}).style(&ui::call_alert_badge_style);
  Element stop = tk::button(Element(label(tr("Parar"), 13, true)))
                     .padding({8, 14})
                     .style(ui::secondary_radius_button_style(8))
                     .on_press(call_message(command::share));
  tk::Row<ChatMessage> row;
  row.spacing(12).align_items(Alignment::Center);
  row.push(std::move(live));
  row.push(label(own_share_text(call), 13.5f, true).width(Length::fill()));
  // The choices are optional; when there are none the row simply closes up and the text gets their
  // width.
  if (auto chips = stream_fps_choices_view(s)) row.push(tk::container(std::move(*chips)).width(Length::fixed(fps_box_width)));
  row.push(tk::container(std::move(stop)).id("call-share-stop"));
  Element banner = tk::container(Element(row)).width(Length::fill()).padding({10, 14}).style(&ui::accent_tint_box_style);
  return tk::container(std::move(banner)).id("call-own-share").width(Length::fill()).padding({12, 14, 0, 14});
}

// The stage, or the grid while it would show only the user's own streams.
Element stage_area(const ChatState& s) {
  // The builder runs with the size the layout grants, which isn't known here. It holds a pointer
  // to the state, not a copy, so the state must outlive the element.
  return tk::responsive<ChatMessage>([state = &s](tk::Size size) -> Element {
           // The builder reads call_ui when it runs, so it tests it again before following it.
           if (!state->call_ui) return tk::space();
           const CallUi& call = *state->call_ui;
           if (stage_only_own_streams(call)) return call_grid_view(*state, call, size.width, size.height);
           return call_stage_view(*state, call, size.width, size.height);
         })
      .width(Length::fill())
      .height(Length::fill());
}

// Chooses what floats over the stage: the preview of a message, else the overlay offer, else
// nothing. The two share the bottom right corner, and a preview that qualifies wins, so they don't
// cover each other.
std::optional<Element> stage_card(const ChatState& s, const CallUi& call) {
  // The toast needs the stage layout, because the other layouts keep the conversation in view. The
  // preview is tested for presence before its channel is read.
  if (!in_front(s, call) || s.prefs.call_layout != settings::CallLayout::stage || !s.call_stage_preview ||
      s.call_stage_preview->channel_id != call.channel) {
    auto offer = overlay_offer_view(s);
    if (!offer) return std::nullopt;
    return tk::container(std::move(*offer)).width(Length::fill()).height(Length::fill()).padding(18).align_x(Alignment::End).align_y(Alignment::End);
  }
  // The container fills the whole stage so that the two End alignments can push the toast into the
  // corner.
  return tk::container(call_chat_toast_view(*s.call_stage_preview))
      .width(Length::fill())
      .height(Length::fill())
      .padding({0, 24, 10, 0})
      .align_x(Alignment::End)
      .align_y(Alignment::End);
}

// The controls row of the call strips: the controls and the layout menu.
Element strip_controls(const ChatState& s, const CallUi& call) {
  Element row = tk::row<ChatMessage>({call_controls_view(s, call), call_layout_menu_view(s)}).spacing(8).align_items(Alignment::Center);
  return tk::container(std::move(row)).width(Length::fill()).center_x().padding({10, 0});
}


// Builds the thin strip in one pass over the people: each person gets a face with a name, and the
// same pass picks whom the news lines beside the faces will mention.
Element faces_strip(const ChatState& s, const CallUi& call) {
  tk::Row<ChatMessage> faces;
  faces.spacing(10);
  // Each holds the first match in list order. If Ana and Bia both speak and Ana is listed first,
  // both faces get the ring but the line names Ana only.
  std::optional<std::string> speaker, camera;
  for (const CallPeopleEntry& e : call_people_list(s)) {
    const bool own = e.profile->id == s.own_user.id;
    const calls::CallParticipant* p = participant_for(call, e.profile->id);
    const bool speaking = speaks(p);
    Element avatar = tk::container(avatar_view(*e.profile, face_size))
                         .padding(2)
                         .style(ui::speaking_ring_style(speaking));
    // Long names are cut to 8 characters and don't wrap, which keeps the faces narrow and on one
    // line.
    Element name = plain(own ? tr("Você") : ellipsize_chars(e.profile->display_name, face_name_chars), 10.5f)
                       .style(speaking ? &ui::success_text_style : &ui::muted_text_style)
                       .wrapping(tk::Wrapping::None);
    faces.push(tk::column<ChatMessage>({std::move(avatar), std::move(name)}).spacing(2).align_items(Alignment::Center));
    // The user's own face is drawn like the rest, but the news is about others, so it is skipped
    // from here on.
    if (own) continue;
    if (speaking && !speaker) speaker = e.profile->display_name;
    if (!camera && has_stream(call, identity_of(e.profile->id), calls::camera_stream)) camera = e.profile->display_name;
  }
  tk::Column<ChatMessage> news;
  news.spacing(1);
  if (speaker) news.push(label(fill_placeholders(tr("{name} está falando"), {{"name", *speaker}}), 12, true));
  // The speaker and camera lines are independent: none, one or both may show, and they may name
  // different people.
  if (camera) {
    Element see = tk::button(Element(label(tr("ver vídeo"), 12, true)))
                      .padding(0)
                      .style(&ui::accent_text_button_style)
                      .on_press(call_layout_message(1, 0));
    news.push(tk::row<ChatMessage>({plain(fill_placeholders(tr("{name} com câmera"), {{"name", *camera}}), 12)
                                        .style(&ui::muted_text_style),
                                    tk::container(std::move(see)).id("call-see-video")})
                  .spacing(6)
                  .align_items(Alignment::Center));
  }
  // The faces give way to the controls: with more people than the pane
  // holds, the row of faces scrolls and the controls stay whole.
  Element faces_row = tk::scrollable(Element(faces)).direction(tk::ScrollDirection::Horizontal).scrollbar(faces_scrollbar);
  // The menu closes the row here as it does in strip_controls, so both strip layouts keep a way to
  // change to another layout.
  Element row = tk::row<ChatMessage>({std::move(faces_row), Element(news), call_controls_view(s, call), call_layout_menu_view(s)})
                    .spacing(16)
                    .align_items(Alignment::Center);
  return tk::container(std::move(row)).width(Length::fill()).padding({10, 14});
}

// One entry of the layout menu. The name and description are untranslated keys that pass through
// tr when the card is drawn, so they must match the text known to the translations.
struct LayoutChoice {
  settings::CallLayout layout;
  const char* name;
  const char* description;
  char32_t glyph;
};
// The order here is the order in the menu. The table also gives the layout button its glyph, so a
// layout missing here could not be chosen from the card, and its button would fall back to the
// panel glyph.
constexpr std::array<LayoutChoice, 4> layout_choices{{
    {settings::CallLayout::side, "Lado a lado", "Chamada no centro e a conversa à direita", assets::icon_panel_right},
    {settings::CallLayout::top, "Chamada em cima", "A conversa fica embaixo", assets::icon_panel_top},
    {settings::CallLayout::faces, "Só os rostos em cima", "Faixa fininha com quem está na chamada", assets::icon_panel_top},
    {settings::CallLayout::stage, "Só a chamada", "Esconde a conversa; Esc volta", assets::icon_maximize},
}};

// Draws a miniature of a layout, with true marking the blocks that stand for the call. The 44 by
// 30 box with padding 3 leaves 38 by 24 inside. The side preview fills that exactly: 24 + 2 + 12 =
// 38 wide; so does the top one: 13 + 2 + 9 = 24 high. New block sizes should stay within those
// limits.
Element layout_preview(settings::CallLayout layout) {
  const auto block = [](float w, float h, bool call) { return ui::layout_thumbnail<ChatMessage>(w, h, call); };
  Element inside;
  // There is no default case, so a new layout value needs its own case here or its preview stays
  // empty.
  switch (layout) {
    case settings::CallLayout::side: inside = tk::row<ChatMessage>({block(24, 24, true), block(12, 24, false)}).spacing(2); break;
    case settings::CallLayout::top: inside = tk::column<ChatMessage>({block(38, 13, true), block(38, 9, false)}).spacing(2); break;
    case settings::CallLayout::faces:
      inside = tk::column<ChatMessage>({tk::row<ChatMessage>({block(5, 5, true), block(5, 5, true), block(5, 5, true), block(5, 5, true)}).spacing(2),
                                        block(38, 15, false)})
                   .spacing(2);
      break;
    case settings::CallLayout::stage: inside = block(38, 24, true); break;
  }
  return tk::container(std::move(inside)).width(Length::fixed(44)).height(Length::fixed(30)).padding(3).style(&ui::tooltip_style);
}

// Builds the card from layout_choices, then adds the switch that keeps the choice for all calls
// and a line about the shortcut.
Element layout_menu_card(const ChatState& s) {
  tk::Column<ChatMessage> column;
  column.spacing(4);
  column.push(label(tr("Layout da chamada"), 12.5f, true).style(&ui::muted_text_style));
  for (const LayoutChoice& c : layout_choices) {
    // The preference alone decides which row is marked, so the mark moves when the state changes
    // and not at the press itself.
    const bool current = s.prefs.call_layout == c.layout;
    Element text = tk::column<ChatMessage>({label(tr(c.name), 13.5f, true), plain(tr(c.description), 12).style(&ui::muted_text_style)})
                       .spacing(1)
                       .width(Length::fill());
    Element row = tk::row<ChatMessage>({layout_preview(c.layout), std::move(text), radio_indicator(current)})
                      .spacing(12)
                      .align_items(Alignment::Center);
    // The layout's numeric value goes both into the message and into the element's id, so
    // renumbering the enum changes both.
    column.push(tk::container(Element(tk::button(std::move(row))
                                          .width(Length::fill())
                                          .padding({8, 10})
                                          .style(ui::layout_choice_style(current))
                                          .on_press(call_layout_message(1, static_cast<std::uint8_t>(c.layout)))))
                    .id("call-layout-" + std::to_string(static_cast<int>(c.layout))));
  }
  column.push(hairline());
  // The switch shows call_layout_sticky and sends code 3 with 1 or 0. In the other messages of
  // this card the code is 1, with a layout as the value.
  column.push(tk::row<ChatMessage>({plain(tr("Usar em todas as chamadas"), 13).width(Length::fill()),
                                    kit_switch(s.prefs.call_layout_sticky,
                                               [](bool on) { return call_layout_message(3, on ? 1 : 0); })})
                  .align_items(Alignment::Center)
                  .padding({4, 10}));
  Element cap = tk::container(Element(label("Ctrl Shift L", 11, true))).padding({2, 7}).style(&ui::tooltip_style);
  column.push(tk::row<ChatMessage>({std::move(cap), plain(tr("troca o layout sem abrir este menu"), 12).style(&ui::muted_text_style)})
                  .spacing(8)
                  .align_items(Alignment::Center)
                  .padding({2, 10}));
  return tk::container(Element(column)).id("call-layout-card").width(Length::fixed(menu_card_width)).padding(10).style(&ui::floating_menu_style);
}

}  // namespace

std::string call_panel_status(const ChatState& s, const CallUi& call) {
  std::string status;
  // The guild comes from the current selection, not from the call, so the selection decides which
  // wording is used.
  const Guild* guild = selected_guild(s);
  const std::size_t people = call_people_list(s).size();
  // The guild line counts the snapshot's participants, while the next branch counts the people
  // list, so the two numbers need not agree.
  if (guild && call.snapshot.connected) {
    status = fill_placeholders(tr("{guild} · {count} na sala"),
                               {{"guild", guild->name}, {"count", std::to_string(call.snapshot.participants.size())}});
  } else if (call.snapshot.connected && people >= 3) {
    status = fill_placeholders(tr("{count} pessoas"), {{"count", std::to_string(people)}});
  } else {
    status = call_status_label(call);
  }
  // All three branches pass through here, so the elapsed time is handled the same way whichever
  // text was chosen.
  return call_label_with_elapsed(call, std::move(status));
}

Element call_chat_toast_view(const CallStagePreview& toast) {
  // The initials come from the author's name and the tint from the author's id, so two authors
  // with the same initials can still differ in color.
  Element avatar = tk::container(Element(label(name_initials(toast.author_name), 10, true)))
                       .width(Length::fixed(toast_avatar))
                       .height(Length::fixed(toast_avatar))
                       .center()
                       .style(ui::avatar_initials_style(toast_avatar, tint_index(toast.author_id)));
  Element text = tk::column<ChatMessage>({label(toast.author_name, 13, true), plain(toast.text, 13).style(&ui::muted_text_style)})
                     .spacing(2)
                     .width(Length::fill());
  Element close = tk::container(Element(tk::button(Element(icon(assets::icon_x, 13).center()))
                                            .padding(4)
                                            .style(ui::ghost_icon_button_style(false))
                                            .on_press(message(MessageTag::close_stage_preview))))
                      .id("call-toast-close");
  Element row = tk::row<ChatMessage>({std::move(avatar), std::move(text), std::move(close)}).spacing(10).align_items(Alignment::Start);
  // The whole card is a button that asks for layout value 0, which leaves the stage layout for one
  // that shows the chat. The cross inside it has its own message, which closes the preview.
  return tk::container(Element(tk::button(std::move(row))
                                   .width(Length::fixed(toast_width))
                                   .padding({10, 12})
                                   .style(&ui::floating_control_button_style)
                                   .on_press(call_layout_message(1, 0))))
      .id("call-toast");
}

// Stacks header, own share banner, stage and controls from top to bottom. Only the stage is given
// the fill height, so it shrinks when the banner appears and the controls stay at the bottom.
Element call_banner_view(const ChatState& s) {
  if (!s.call_ui) return tk::space(Length::shrink(), Length::shrink());
  const CallUi& call = *s.call_ui;
  tk::Column<ChatMessage> column;
  column.width(Length::fill()).height(Length::fill());
  column.push(header(s, call));
  column.push(hairline());
  if (call.snapshot.sharing) column.push(own_share_banner(s, call));
  Element stage = stage_area(s);
  // The card is stacked over the stage and takes no room from it, so a toast that comes or goes
  // doesn't resize the video.
  if (auto card = stage_card(s, call)) stage = tk::stack<ChatMessage>({std::move(stage), std::move(*card)}).width(Length::fill()).height(Length::fill());
  column.push(tk::container(std::move(stage)).width(Length::fill()).height(Length::fill()).padding({12, 14, 0, 14}));
  column.push(tk::container(call_controls_view(s, call)).width(Length::fill()).center_x().padding({12, 0}));
  return tk::container(Element(column)).id("call-panel").width(Length::fill()).height(Length::fill());
}

Element call_layout_menu_view(const ChatState& s) {
  // Finds the entry of the current layout for the button's glyph; the end test guards against a
  // preference value that the table doesn't hold.
  const auto at = std::find_if(layout_choices.begin(), layout_choices.end(),
                               [&](const LayoutChoice& c) { return c.layout == s.prefs.call_layout; });
  const char32_t glyph = at != layout_choices.end() ? at->glyph : assets::icon_panel_right;
  // Code 0 sets the menu open or closed, and the value is the state wanted: 0 while open, 1 while
  // closed. A second press thus closes the menu.
  Element button = call_icon_button(glyph, call_layout_message(0, s.call_layout_menu_open ? 0 : 1), true, "call-layout-button");
  Element tipped = with_tooltip(std::move(button), tr("Layout da chamada"), true);
  // The card is handed over even while closed, and the flag decides whether it shows. Dismissing
  // sends an explicit close rather than a toggle, so a repeated dismissal can't open it again.
  return ui::anchored(std::move(tipped), layout_menu_card(s), s.call_layout_menu_open, true).on_dismiss(call_layout_message(0, 0));
}

Element call_layout_pane_view(const ChatState& s, float width, float height) {
  const CallUi* call = s.call_ui ? &*s.call_ui : nullptr;
  // Any failed test means the call isn't shown in this pane, and the conversation takes it whole.
  // The null test must come first because the others read through the pointer.
  const bool here = call && s.home_selected && s.open_conversation == call->channel && call->snapshot.connected &&
                    !call->dialing && !call->stage_open && s.sidebar_tab == 0;
  if (!here) return conversation_view(s, width, true);
  const settings::CallLayout layout = s.prefs.call_layout;
  // Side and stage both give the pane to the full panel; the conversation that belongs beside it
  // in the side layout isn't built here. From this point on the layout is either top or faces.
  if (layout != settings::CallLayout::top && layout != settings::CallLayout::faces) return call_banner_view(s);
  Element strip;
  float allowance = faces_strip_allowance;
  if (layout == settings::CallLayout::top) {
    allowance = top_strip_allowance;
    // The grid has a fixed height of 170, which together with its controls has to fit in the
    // allowance of 330.
    Element grid = tk::container(call_grid_builder(s)).width(Length::fill()).height(Length::fixed(strip_height)).padding({12, 14, 0, 14});
    strip = tk::column<ChatMessage>({std::move(grid), strip_controls(s, *call)});
  } else {
    strip = faces_strip(s, *call);
  }
  // A pane 700 high leaves the conversation 370 under the top strip and 550 under the faces. At
  // 500 the top strip would leave 170, so the floor gives 200 and the column then asks for more
  // than the pane has.
  const float conversation_height = std::max(height - allowance, conversation_floor);
  Element conversation = tk::container(conversation_view(s, width, false)).width(Length::fill()).height(Length::fixed(conversation_height));
  // The conversation's header is placed above the strip by hand, which is why conversation_view
  // gets false here and true when it fills the pane alone.
  return tk::column<ChatMessage>({conversation_header_view(s, width), hairline(), tk::container(std::move(strip)).id("call-strip"), hairline(),
                                  std::move(conversation)})
      .width(Length::fill())
      .height(Length::fill());
}

}  // namespace tegul::chat::views
