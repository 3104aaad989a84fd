/*
 * Builds the expanded call from the chat state and keeps nothing between builds. call_view first
 * decides from the state whether there is anything to show, then either hands a lone remote screen
 * share to focused_stream_view or sets the top bar over a row of stage and optional side panel.
 * The buttons built here change nothing themselves: they carry call_view_action messages, and
 * their effect is seen when a later build reads fields such as call_panel, full_screen and
 * side_panel_width. The panel numbers sent by the toggles therefore have to be the ones call_view
 * compares with.
 */
#include "screens/chat/views/call/call_view.hpp"

#include <limits>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/views/call/controls.hpp"
#include "screens/chat/views/call/focused_stream.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/call/overlay_offer.hpp"
#include "screens/chat/views/call/panel.hpp"
#include "screens/chat/views/call/stage.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/container_styles.hpp"
#include "ui/panel_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float full_screen_padding = 10, window_padding = 16;
constexpr float person_avatar = 30;
// Values of s.call_panel, also sent as the second argument of action 1. With 0 no panel is shown
// and the focused stream becomes possible.
constexpr std::uint8_t panel_participants = 1, panel_chat = 2;

// The open conversation is a known channel other than a voice room.
bool has_chat(const ChatState& s) {
  // No open conversation and an id that finds no channel both end as null, so the chat toggle is
  // left out for either.
  const Channel* c = s.open_conversation ? find_channel_by_id(s, *s.open_conversation) : nullptr;
  return c && c->channel_type != records::ChannelType::voice;
}

// stage_streams is the number of streams on the stage, counted by call_view from the same keys it
// uses to choose the layout.
Element top_bar(const ChatState& s, const CallUi& call, std::size_t stage_streams) {
  // The title is elided and the status kept from wrapping, so a narrow window does not add lines
  // to the bar.
  Element titles = tk::column<ChatMessage>({label(call.title, 15, true).elide(),
                                            plain(call_label_with_elapsed(call, call_status_label(call)), 12)
                                                .style(&ui::muted_text_style)
                                                .wrapping(tk::Wrapping::None)})
                       .spacing(1);
  tk::Row<ChatMessage> toggles;
  toggles.spacing(6).align_items(Alignment::Center);
  // Switching between fitted and actual size is offered for exactly one stream; an empty stage or
  // a grid of several has no such button. Icon and tooltip name what a press will do, while the
  // state passed beside them is the present one.
  if (stage_streams == 1)
    toggles.push(icon_toggle_button(s.stage_actual_size ? assets::icon_zoom_out : assets::icon_zoom_in,
                                    s.stage_actual_size ? tr("Caber na tela") : tr("Tamanho real (para ler texto pequeno)"),
                                    call_view_action(0), s.stage_actual_size, "call-view-size"));
  // The same constant is sent and compared, so the button shows as on exactly while its own panel
  // is the one in the state.
  toggles.push(icon_toggle_button(assets::icon_users, tr("Participantes"), call_view_action(1, panel_participants),
                                  s.call_panel == panel_participants, "call-view-people"));
  if (has_chat(s))
    toggles.push(icon_toggle_button(assets::icon_message_square, tr("Chat"), call_view_action(1, panel_chat),
                                    s.call_panel == panel_chat, "call-view-chat"));
  // Sends the wanted state, 0 to leave and 1 to enter, rather than a flip, so two presses from the
  // same build ask for the same thing.
  toggles.push(icon_toggle_button(s.full_screen ? assets::icon_shrink : assets::icon_expand,
                                  s.full_screen ? tr("Sair da tela cheia (Esc)") : tr("Tela cheia"),
                                  call_view_action(4, s.full_screen ? 0 : 1), s.full_screen, "call-view-full-screen"));
  toggles.push(icon_toggle_button(assets::icon_minimize, tr("Voltar ao normal (Esc)"), call_view_action(5), false, "call-view-back"));
  Element divider = tk::container(Element(tk::space())).width(Length::fixed(1)).height(Length::fixed(28)).style(&ui::divider_fill_style);
  // The filling space takes the width left over, which keeps the titles at the left and the
  // controls and toggles at the right.
  return tk::row<ChatMessage>({std::move(titles), tk::space(Length::fill(), Length::shrink()), call_controls_view(s, call),
                               std::move(divider), Element(toggles)})
      .spacing(12)
      .align_items(Alignment::Center)
      .width(Length::fill());
}

Element participants_list(const ChatState& s, const CallUi& call) {
  tk::Column<ChatMessage> column;
  column.spacing(8);
  column.push(label(tr("Participantes"), 14, true));
  for (const CallPeopleEntry& e : call_people_list(s)) {
    // Null when the listed person has no participant entry in this call; the row is still shown,
    // without a mark.
    const calls::CallParticipant* p = participant_for(call, e.profile->id);
    // Muted, deafened or both give the same crossed microphone. Otherwise a space of zero width
    // takes its place, so each row has three children.
    Element mark = p && (p->muted || p->deafened) ? call_icon(CallIcon::microphone, 20, {.crossed = true})
                                                                  : Element(tk::space(Length::fixed(0), Length::shrink()));
    column.push(tk::row<ChatMessage>({avatar_view(*e.profile, person_avatar), plain(e.profile->display_name, 14).width(Length::fill()),
                                      std::move(mark)})
                    .spacing(10)
                    .align_items(Alignment::Center));
  }
  // Filling the height bounds the list to the panel, so a long one scrolls inside it.
  return tk::scrollable<ChatMessage>(Element(tk::container(Element(column)).padding(14).width(Length::fill())))
      .id("call-view-participants")
      .scrollbar({10, 0, 10})
      .height(Length::fill());
}

}  // namespace

Element call_side_panel_frame(const ChatState& s, Element content) {
  // Kinds 2 and 3 go out without an amount: the new width comes back through s.side_panel_width.
  const auto side_button = [](char32_t glyph, std::uint8_t kind, const char* id) {
    return tk::container(Element(tk::button(Element(icon(glyph, 14).center()))
                                     .padding(4)
                                     .style(ui::ghost_icon_button_style(false))
                                     .on_press(call_view_action(kind))))
        .id(id);
  };
  // The panel stands right of the stage and grows leftwards, hence the left chevron for widening.
  Element buttons = tk::row<ChatMessage>({tk::space(Length::fill(), Length::shrink()),
                                          side_button(assets::icon_chevron_left, 2, "call-panel-widen"),
                                          side_button(assets::icon_chevron_right, 3, "call-panel-narrow")})
                        .spacing(2);
  return tk::container(Element(tk::column<ChatMessage>({std::move(buttons), std::move(content)}).spacing(2)))
      .width(Length::fixed(s.side_panel_width))
      .height(Length::fill());
}

std::optional<Element> call_view(const ChatState& s) {
  // call_ui has to be tested first, since the other two conditions read through it. A stage left
  // open for another conversation's call also gives none.
  if (!s.call_ui || !s.call_ui->stage_open || s.open_conversation != s.call_ui->channel) return std::nullopt;
  const CallUi& call = *s.call_ui;
  const std::vector<calls::StreamKey> keys = calls::stage_stream_keys(call.snapshot, call.stage);
  // One remote screen share with no panel and no notices gets the focused view. The own screen, a
  // camera, a second stream, or call_panel at 1 or 2 each lead to the ordinary layout below.
  if (keys.size() == 1 && keys.front().kind == calls::screen_stream &&
      keys.front().identity != calls::own_identity(call.snapshot) && s.call_panel == 0 && call.stage.notices.empty())
    return focused_stream_view(s, call, keys.front());
  tk::Row<ChatMessage> main;
  main.spacing(12).width(Length::fill()).height(Length::fill());
  Element stage = call_stage_builder(s);
  // The offer floats over the stage's lower right corner. Its container fills the stage so that
  // the end alignments have room to act, with 12 left to the edges.
  if (auto offer = overlay_offer_view(s))
    stage = tk::stack<ChatMessage>({std::move(stage), tk::container(std::move(*offer))
                                                          .width(Length::fill())
                                                          .height(Length::fill())
                                                          .padding(12)
                                                          .align_x(Alignment::End)
                                                          .align_y(Alignment::End)})
                .width(Length::fill())
                .height(Length::fill());
  main.push(tk::container(std::move(stage)).id("call-view-stage").width(Length::fill()).height(Length::fill()));
  if (s.call_panel == panel_chat) {
    // The pane gets the same width that the frame fixes, and the largest float as its last
    // argument, which sets no practical bound there.
    main.push(call_side_panel_frame(s, call_layout_pane_view(s, s.side_panel_width, std::numeric_limits<float>::max())));
  } else if (s.call_panel == panel_participants) {
    main.push(call_side_panel_frame(s, participants_list(s, call)));
  }
  Element column = tk::column<ChatMessage>({top_bar(s, call, keys.size()), Element(main)}).spacing(10).width(Length::fill()).height(Length::fill());
  return tk::container(std::move(column))
      .id("call-view")
      .width(Length::fill())
      .height(Length::fill())
      .padding(s.full_screen ? full_screen_padding : window_padding)
      .style(&ui::glass_panel_style);
}

}  // namespace tegul::chat::views
