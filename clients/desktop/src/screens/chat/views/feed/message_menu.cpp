/*
 * Builds the actions offered on a message: the bar shown over a row and the full menu with
 * reactions, built-in entries and plug-in entries. Both read the same FeedRowModel, and each
 * button holds a ready ChatMessage carrying the message's id, so nothing is carried out here.
 * with_hover_bar lays the bar over a row's content, and the bar anchors the menu while r.menu is
 * set. The bubble layout uses message_menu_view directly, hanging the menu from the bubble.
 */
#include "screens/chat/views/feed/message_menu.hpp"

#include <array>
#include <string_view>

#include "assets/icons.hpp"
#include "i18n/server_text.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/feed/body.hpp"
#include "screens/chat/views/pieces/rows.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "ui/anchored.hpp"
#include "ui/card_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/corner_layer.hpp"
#include "ui/dividers.hpp"
#include "ui/feed_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float bar_button_side = 30;
constexpr float bar_emoji_size = 15;
constexpr float bar_icon_size = 16;
constexpr float bar_right_inset = 14;
constexpr float menu_width = 262;
constexpr float menu_reaction_side = 30;
constexpr float menu_emoji_size = 16;
// Passed for entries without a hint; the others pass small numbers counting from 0.
constexpr std::uint8_t no_hint = 255;
// The rail of the entries' scrollbar, shown when the window is too low for them all.
constexpr float menu_scrollbar_width = 4;

// The keys of the bar's two quick reactions and of the menu's six.
constexpr std::array<std::string_view, 2> bar_reactions = {"fire", "like"};
constexpr std::array<std::string_view, 6> menu_reactions = {"like", "heart", "laugh", "fire",
                                                            "\xF0\x9F\x98\xAE", "\xF0\x9F\x98\xA2"};

ChatMessage react(MessageId id, std::string_view key) { return message(MessageTag::react, MessageText{id, std::string(key)}); }

// The picker message carries the message's id, so the picker opens for this message.
ChatMessage open_reaction_picker(MessageId id) {
  PickerMessage p;
  p.kind = PickerMessage::Kind::open;
  p.value = 1;
  p.message = id;
  return message(MessageTag::picker, p);
}

// The id goes on the inner box, not on the button around it. The button has no padding because the
// box already fills its whole 30 by 30 square and centres the content in it.
Element bar_button(const char* id, Element content, ChatMessage press, bool selected) {
  Element box = tk::container(std::move(content))
                    .id(id)
                    .width(Length::fixed(bar_button_side))
                    .height(Length::fixed(bar_button_side))
                    .center();
  return tk::button(std::move(box))
      .width(Length::fixed(bar_button_side))
      .height(Length::fixed(bar_button_side))
      .padding(0)
      .style(ui::hover_action_button_style(selected))
      .on_press(std::move(press));
}

Element reaction_button(Element content, ChatMessage press) {
  Element box = tk::container(std::move(content))
                    .width(Length::fixed(menu_reaction_side))
                    .height(Length::fixed(menu_reaction_side))
                    .center();
  return tk::button(std::move(box))
      .width(Length::fixed(menu_reaction_side))
      .height(Length::fixed(menu_reaction_side))
      .padding(0)
      .style(&ui::menu_quick_button_style)
      .on_press(std::move(press));
}

}  // namespace

// r.message must be set. Whether seen-by, pin, delete and plug-in entries appear is decided by the
// menu model, while edit and report depend on who wrote the message.
Element message_menu_view(const FeedRowModel& r, const MessageMenuModel& menu) {
  const Message& m = *r.message;
  const MessageId id = m.id;
  tk::Row<ChatMessage> quick;
  // Six reactions and the plus button take 7 times 30 plus 6 gaps of 5, which is 240, and the
  // menu's 262 less 8 of padding on each side leaves 246. Another button would not fit.
  quick.spacing(5);
  for (std::string_view key : menu_reactions) quick.push(reaction_button(reaction_emoji_view(r, key, menu_emoji_size), react(id, key)));
  // The container is there to give the plus button an id.
  quick.push(tk::container(reaction_button(icon(assets::icon_plus, 15).style(&ui::muted_text_style), open_reaction_picker(id)))
                 .id("menu-pick"));

  tk::Column<ChatMessage> column;
  column.spacing(1);
  column.push(tk::container(Element(quick)).padding({0, 0, 6, 0}));
  column.push(message_menu_item(assets::icon_reply, tr("Responder"), 0, message(MessageTag::reply_to, id), false));
  if (r.own) column.push(message_menu_item(assets::icon_pencil, tr("Editar"), 1, message(MessageTag::start_edit, id), false));
  if (menu.seen_by) {
    column.push(message_menu_item(assets::icon_eye, tr("Ver quem viu"), no_hint, message(MessageTag::open_seen_by, id), false));
  }
  column.push(message_menu_item(assets::icon_forward, tr("Encaminhar"), no_hint, message(MessageTag::forward_message, id), false));
  column.push(message_menu_item(assets::icon_copy, tr("Copiar texto"), 2, message(MessageTag::copy_message, id), false));
  if (menu.pin) {
    // Only the label follows the pinned state; the message sent is the same both ways and carries
    // just the id.
    column.push(message_menu_item(assets::icon_pin, m.pinned ? tr("Desafixar") : tr("Fixar"), no_hint,
                                  message(MessageTag::pin, id), false));
  }
  // Each plug-in action gets a message of its own naming the plug-in, the action and the chat
  // message. Its label goes through translate_server_text, where the built-in entries use tr.
  for (const MenuPluginAction& a : menu.plugins) {
    PluginMessage run;
    run.plugin = a.plugin;
    run.key = a.action;
    run.entry = 2;
    run.message = id;
    // U+E0FE, the plug-in glyph.
    column.push(message_menu_item(assets::icon_languages, i18n::translate_server_text(a.label), no_hint,
                                  message(MessageTag::run_plugin, std::move(run)), false));
  }
  // Sets delete and report apart from the rest; they are the entries that pass true as the last
  // argument.
  column.push(tk::container(ui::hairline_divider<ChatMessage>()).width(Length::fill()).padding({5, 4}));
  // The entry only asks for the deletion with ask_delete. It depends on menu.remove and not on
  // r.own, so delete and report can both appear on someone else's message.
  if (menu.remove) {
    MessageMenuMessage ask;
    ask.kind = MessageMenuMessage::Kind::ask_delete;
    ask.message = id;
    column.push(message_menu_item(assets::icon_trash, tr("Apagar"), 3, message(MessageTag::message_menu, ask), true));
  }
  // The report names both the author and the message, and is not offered on the user's own
  // messages.
  if (!r.own) {
    PeopleMessage report;
    report.kind = PeopleMessage::Kind::open_report;
    report.profile = m.author;
    report.message = id;
    column.push(message_menu_item(assets::icon_flag, tr("Denunciar"), no_hint, message(MessageTag::people_action, std::move(report)), true));
  }
  // The plug-ins' entries can make the menu taller than the window: then
  // its entries scroll inside it.
  Element entries = tk::scrollable(Element(column.width(Length::fill())))
                        .vertical_scrollbar(tk::Scrollbar{menu_scrollbar_width, 0, menu_scrollbar_width})
                        .width(Length::fill())
                        .height(Length::shrink());
  // The width is fixed, so the filling entries inside have a definite width to take.
  return tk::container(std::move(entries))
      .id("message-menu")
      .width(Length::fixed(menu_width))
      .padding(8)
      .style(&ui::floating_menu_style);
}

Element hover_action_bar(const FeedRowModel& r) {
  const MessageId id = r.message->id;
  tk::Row<ChatMessage> row;
  row.spacing(2).align_items(Alignment::Center);
  // The ids are written out by hand, so they must follow the order of bar_reactions: index 0 is
  // fire and index 1 is like.
  row.push(bar_button("hover-fire", reaction_emoji_view(r, bar_reactions[0], bar_emoji_size), react(id, bar_reactions[0]), false));
  row.push(bar_button("hover-like", reaction_emoji_view(r, bar_reactions[1], bar_emoji_size), react(id, bar_reactions[1]), false));
  row.push(bar_button("hover-pick", icon(assets::icon_smile_plus, bar_icon_size), open_reaction_picker(id), false));
  row.push(bar_button("hover-reply", icon(assets::icon_reply, bar_icon_size), message(MessageTag::reply_to, id), false));
  if (r.own) row.push(bar_button("hover-edit", icon(assets::icon_pencil, bar_icon_size), message(MessageTag::start_edit, id), false));
  // The same button opens and closes the menu, and it is drawn as selected while the menu is open.
  row.push(bar_button("hover-more", icon(assets::icon_ellipsis, bar_icon_size), message(MessageTag::toggle_message_menu, id),
                      r.menu.has_value()));
  Element bar = tk::container(Element(row)).id("hover-bar").padding(4).style(&ui::raised_shadow_card_style);
  // With no menu open an empty space takes its place and progress is set to 1, so the bar is
  // wrapped in the anchor either way and the tree keeps its shape as the menu comes and goes.
  Element menu = r.menu ? message_menu_view(r, *r.menu) : Element(tk::space());
  return ui::anchored(std::move(bar), std::move(menu), r.menu.has_value(), true)
      .progress(r.menu ? r.menu->progress : 1.0f)
      .on_dismiss(message(MessageTag::close_message_menu));
}

// A row without a message gets the empty corner even when the bar is asked for, because
// hover_action_bar reads r.message without checking it.
Element with_hover_bar(const FeedRowModel& r, Element content) {
  // Always the same layer, an empty corner while no bar shows: the row keeps
  // its place in the tree, and with it what its parts remember (a GIF under
  // the pointer knows when the pointer leaves it).
  Element corner = r.bar_shown && r.message ? hover_action_bar(r) : Element(tk::space(Length::fixed(0), Length::fixed(0)));
  return ui::corner_layer(std::move(content), std::move(corner), bar_right_inset);
}

}  // namespace tegul::chat::views
