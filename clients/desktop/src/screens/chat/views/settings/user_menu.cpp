/*
 * Builds the own user's menu and places it in its layer at the window's top right. user_menu_view
 * stacks the banner with the avatar, the name and status note, the status list and the entries
 * into one scrollable column; user_menu_layer puts that in the modal frame. The header and the
 * identity block each look up the card style with the same calls, so both show the same pending or
 * saved style. Presses and typing leave as messages, and the view is drawn from ChatState alone.
 */
#include "screens/chat/views/settings/user_menu.hpp"

#include <optional>

#include "assets/icons.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/names.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "screens/chat/views/settings/profile_look.hpp"
#include "screens/chat/views/settings/status.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float menu_width = 300;
constexpr float avatar_size = 56;
// The avatar ends 92 from the top (36 + 56). The stack takes its height from the banner and the
// below_banner strip, so the two together have to reach 92 to hold it.
constexpr tk::Padding avatar_place{36, 0, 0, 14};
constexpr float below_banner = 30;
constexpr tk::Padding identity_padding{6, 12, 8, 14};
constexpr float name_size = 18;
constexpr float handle_size = 12.5f;
constexpr float note_height = 34;
constexpr float note_size = 13.5f;
constexpr tk::Padding entry_padding{8, 10};
constexpr float menu_right = 30;
constexpr float menu_top = 52;
constexpr tk::Scrollbar menu_scrollbar{4, 0, 4};

Element menu_divider() {
  return tk::container(ui::divider_horizontal<ChatMessage>()).padding({4, 12}).width(Length::fill());
}

// The parameter named message hides the message() helper inside this function, so callers build
// the message and pass it in ready.
Element user_menu_item(char32_t glyph, std::string text, std::optional<std::string> hint, ChatMessage message,
                       bool danger) {
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center).width(Length::fill());
  row.push(icon(glyph, 16));
  row.push(plain(std::move(text), 14));
  // The filling space pushes the hint to the right edge; without a hint the row simply ends after
  // its text.
  if (hint) {
    row.push(Element(tk::space(Length::fill(), Length::shrink())));
    row.push(plain(std::move(*hint), 12).style(&ui::muted_text_style));
  }
  return tk::button(Element(row))
      .width(Length::fill())
      .padding(entry_padding)
      .style(ui::menu_item_button_style(danger))
      .on_press(std::move(message));
}

Element header(const ChatState& s) {
  // A pending style comes before the saved one here, so a choice not yet saved already shows in
  // the menu.
  const std::optional<StyleLook> style = profile_style_colors(s, own_style_key(s));
  Element base = tk::column<ChatMessage>({people::user_banner_view(s, s.own_user.id, people::BannerSize::menu, own_banner_color(s)),
                                          Element(tk::space(Length::fill(), Length::fixed(below_banner)))})
                     .width(Length::fill());
  Element avatar = avatar_view(s.own_user, avatar_size);
  // With a style, the avatar's presence dot is given the style's second colour. Without one it
  // gets a function instead, which takes the panel colour from the theme it is called with.
  if (style) {
    avatar = avatar_with_presence(std::move(avatar), avatar_size, style->colours.second, user_presence(s, s.own_user.id));
  } else {
    avatar = avatar_with_presence(std::move(avatar), avatar_size,
                                  [](const tk::Theme& theme) { return ui::colors_of(theme).panel(); },
                                  user_presence(s, s.own_user.id));
  }
  // Wrapped after the presence dot is added, so the viewer's wrapper covers the avatar and the dot
  // together.
  avatar = avatar_open_viewer(s.own_user, std::move(avatar));
  // The avatar comes second so that it is drawn over the banner; swapped, the banner would cover
  // it.
  return tk::stack<ChatMessage>({std::move(base), tk::container(std::move(avatar)).padding(avatar_place)})
      .width(Length::fill());
}

Element identity(const ChatState& s) {
  const std::optional<StyleLook> style = profile_style_colors(s, own_style_key(s));
  // Stays empty when no style may be drawn, and the name is then built as on the settings card,
  // which passes nullopt outright.
  std::optional<NameStyle> name_style;
  if (style) name_style = style->colours;
  Element names = tk::column<ChatMessage>(
                      {name_with_badge(s.own_user.display_name, name_size, name_style),
                       plain("@" + s.own_user.username, handle_size).style(&ui::muted_text_style)})
                      .spacing(1);
  // Typing sends the whole text with each change, while submitting sends a message without any
  // text, so the note has to be in the state by then.
  Element input = tk::text_input<ChatMessage>(tr("Defina um recado…"), s.status_text_input)
                      .on_input([](std::string text) { return message(MessageTag::status_text_input, std::move(text)); })
                      .on_submit(message(MessageTag::save_own_profile))
                      .size(note_size)
                      .padding(0)
                      .id("status-note-input")
                      .style(&ui::bare_input_style);
  // The input has no padding of its own; this box gives it the height of 34, the side inset and
  // the background.
  Element box = tk::container(std::move(input))
                    .width(Length::fill())
                    .height(Length::fixed(note_height))
                    .padding({0, 10})
                    .center_y()
                    .style(&ui::card_well_style);
  return tk::column<ChatMessage>({std::move(names), std::move(box)})
      .spacing(10)
      .padding(identity_padding)
      .width(Length::fill());
}

}  // namespace

Element user_menu_view(const ChatState& s) {
  // The section is spelled std::uint8_t{0} because a bare 0 would travel as an int; 0 is the
  // profile page, while the second entry names no section.
  Element entries = tk::column<ChatMessage>(
                        {user_menu_item(assets::icon_user_round, tr("Editar perfil"), std::nullopt,
                                        message(MessageTag::open_settings_section, std::uint8_t{0}), false),
                         user_menu_item(assets::icon_settings, tr("Configurações"), std::string("Ctrl ,"),
                                        message(MessageTag::open_settings), false)})
                        .spacing(2)
                        .padding({0, 6})
                        .width(Length::fill());
  Element sign_out = tk::container(user_menu_item(assets::icon_log_out, tr("Sair da conta"), std::nullopt,
                                                  message(MessageTag::open_sign_out), true))
                         .padding({0, 6, 8, 6})
                         .width(Length::fill());
  // Signing out comes last, behind its own divider, which keeps it apart from the entries that
  // just open a screen.
  Element column = tk::column<ChatMessage>({header(s), identity(s),
                                            tk::container(status_picker_view(s)).padding({0, 6}).width(Length::fill()),
                                            menu_divider(), std::move(entries), menu_divider(), std::move(sign_out)})
                       .width(Length::fill());
  // In a window too low for the whole menu it scrolls, so signing out stays
  // within reach.
  Element list = tk::scrollable(std::move(column))
                     .vertical_scrollbar(menu_scrollbar)
                     .width(Length::fill())
                     .height(Length::shrink());
  // Clipping keeps rows that are scrolled past the edge from being drawn outside the menu's frame.
  return tk::container(std::move(list))
      .width(Length::fixed(menu_width))
      .clip(true)
      .style(&ui::floating_menu_style)
      .id("user-menu");
}

Element user_menu_layer(const ChatState& s) {
  // Placed from the right edge, so a change of menu_width moves the menu's left side alone.
  return modal_frame(s, LayerKind::user_menu, user_menu_view(s), message(MessageTag::toggle_user_menu),
                     ModalPlacement::top_right(menu_right, menu_top));
}

}  // namespace tegul::chat::views
