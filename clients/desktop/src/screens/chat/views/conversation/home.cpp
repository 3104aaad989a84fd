/*
 * Builds the welcome block shown in the pane: mascot, title, a line of advice, two buttons and the
 * keyboard hints. The title depends on the state: someone without conversations is welcomed by
 * name, anyone else gets a greeting for the local hour. That hour comes from the state's clock
 * through local_hour and is turned into words by greeting_for_hour. The buttons only send
 * messages, and the block scrolls when the pane is too short for it.
 */
#include "screens/chat/views/conversation/home.hpp"

#include <ctime>

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/mascot.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

constexpr float welcome_width = 520;
constexpr float mascot_size = 230;
constexpr tk::Scrollbar welcome_scrollbar{4, 0, 4};

// The style is passed in so that the primary and the secondary button share one shape and differ
// in look alone.
Element welcome_button(char32_t glyph, std::string text, ChatMessage press, tk::ButtonStyleFn style) {
  Element content = tk::row<ChatMessage>({icon(glyph, 15).center(), label(std::move(text), 13.5f, true)})
                        .spacing(7)
                        .align_items(Alignment::Center);
  return tk::button(std::move(content)).padding({9, 16}).style(std::move(style)).on_press(std::move(press));
}

int local_hour(const json::Time& now) {
  const time_t t = static_cast<time_t>(now.seconds);
  struct tm local {};
  // If the conversion to local time fails, the UTC hour is used, so there is still a greeting:
  // 90,000 seconds leave 3,600 after whole days, which is hour 1.
  if (::localtime_r(&t, &local) == nullptr) return static_cast<int>((now.seconds % 86'400) / 3600);
  return local.tm_hour;
}

}  // namespace

std::string greeting_for_hour(int hour) {
  // Both ends of each range are included, so 11 is still morning and 12 already afternoon.
  // Whatever is left, 18 to 23 and 0 to 4, falls through to "Boa noite".
  if (hour >= 5 && hour <= 11) return tr("Bom dia");
  if (hour >= 12 && hour <= 17) return tr("Boa tarde");
  return tr("Boa noite");
}

Element shortcut_hint(const std::string& key, std::string description) {
  return tk::row<ChatMessage>({shortcut_keycap(key), plain(std::move(description), 12).style(&ui::muted_text_style)})
      .spacing(6)
      .align_items(Alignment::Center);
}

Element home_welcome_view(const ChatState& s) {
  const std::string& name = s.own_user.display_name;
  // An hour of 14 gives "Boa tarde, " followed by the display name. The comma is joined on here,
  // outside the translated text, while the welcome places the name through its placeholder.
  const std::string title = s.conversations.empty()
                                ? fill_placeholders(tr("Boas-vindas ao Tegul, {name}"), {{"name", name}})
                                : greeting_for_hour(local_hour(s.utc_now())) + ", " + name;
  AddFriendMessage add;
  add.kind = AddFriendMessage::Kind::open;
  Element buttons =
      tk::row<ChatMessage>({welcome_button(assets::icon_user_plus, tr("Adicionar amigo"),
                                           message(MessageTag::add_friend_dialog, add), ui::primary_button_style(8)),
                            welcome_button(assets::icon_server, tr("Entrar num servidor"),
                                           message(MessageTag::default_server_name), ui::secondary_button_style(false))})
          .spacing(10);
  Element hints = tk::row<ChatMessage>({shortcut_hint("Ctrl K", tr("buscar")), shortcut_hint("Ctrl N", tr("nova conversa")),
                                        shortcut_hint("Ctrl ,", tr("configurações"))})
                      .spacing(18);
  // The 6 px spacer sits between two gaps of 12, so the hints stand 30 px below the buttons while
  // the other parts are 12 apart.
  Element column =
      tk::column<ChatMessage>(
          {Element(ui::mascot_image(0, mascot_size)),
           tk::text(title).font(ui::heading_font()).size(26).line_height(1.3f).center(),
           plain(tr("Adicione alguém pelo @usuário ou entre num servidor com um convite para começar a conversar."), 14.5f)
               .line_height(1.45f)
               .center()
               .style(&ui::muted_text_style),
           std::move(buttons), tk::space(Length::fixed(1), Length::fixed(6)), std::move(hints)})
          .spacing(12)
          .max_width(welcome_width)
          .align_items(Alignment::Center);
  // A pane shorter than the block (the smallest window) scrolls it whole
  // rather than squeezing the buttons and hints; one that holds it centres it.
  Element block = tk::container(std::move(column)).width(Length::fill()).padding(24).center_x();
  Element scroll = tk::scrollable(std::move(block)).vertical_scrollbar(welcome_scrollbar).width(Length::fill());
  // The container fills the pane and does the centring; the scrollable inside is given a width but
  // no height of its own.
  return tk::container(std::move(scroll)).id("home-welcome").width(Length::fill()).height(Length::fill()).center_y();
}

}  // namespace tegul::chat::views
