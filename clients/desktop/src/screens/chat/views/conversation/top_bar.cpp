/*
 * Builds the top bar in two steps. switcher_box_view copies what the bar shows from the state and
 * the display settings into a TopBarModel, and a lazy element builds the widgets from that model
 * only when it differs from the last one. The bar is two full-width layers: the side controls
 * below and the centred search box above. Whatever the builders come to depend on must go into the
 * model, or the bar would keep showing the old value.
 */
#include "screens/chat/views/conversation/top_bar.hpp"

#include <algorithm>

#include "assets/icons.hpp"
#include "screens/chat/dialogs/inbox.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "i18n/language.hpp"
#include "settings/display.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/fonts.hpp"
#include "ui/feed_styles.hpp"
#include "ui/logo.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/palette.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float bar_height = 58;
constexpr float logo_size = 30;
constexpr float own_avatar_size = 34;
constexpr float bell_side = 36;
constexpr float search_height = 34;
constexpr float search_max_width = 460;
// Room kept free on each side of the search box for the controls in the layer below. The box gets
// the bar's width less 472, up to its maximum: a bar of 800 leaves 328, one of 1000 would leave
// 528 and is held at 460.
constexpr float search_side_gap = 236;

// What the bar shows, gathered from the state and the display settings:
// the bar is built from it alone and kept while it holds, so a change
// elsewhere (a message arriving) leaves it as it was.
struct TopBarModel {
  std::uint32_t bell_count = 0;
  bool inbox_open = false;
  UserProfile own;
  // Compared along with the rest, so a picture that arrives after the bar was built makes it build
  // again.
  themes::ImageHandle avatar;
  std::uint8_t presence = 0;
  std::uint8_t icon_collection = 0;
  // Not read by the builders, but their texts come from tr(), so a change of language has to make
  // the models differ.
  std::uint8_t language = 0;
  // Compares every field, so one added later takes part without further work.
  friend bool operator==(const TopBarModel&, const TopBarModel&) = default;
};

// Friend requests waiting for an answer, not from blocked users, and unread inbox entries.
std::uint32_t bell_count(const ChatState& s) {
  std::uint32_t count = 0;
  for (const records::Relationship& r : s.relationships) {
    if (r.kind != records::RelationshipKind::incoming) continue;
    // The own id is never treated as blocked, even if it were in the list. With two incoming
    // requests, one from a blocked user, and three unread entries, the count is 4.
    const bool blocked = r.user.id != s.own_user.id &&
                         std::any_of(s.blocked_users.begin(), s.blocked_users.end(),
                                     [&](const UserProfile& u) { return u.id == r.user.id; });
    if (!blocked) ++count;
  }
  for (const ActivityEntry& e : s.activity_entries)
    if (!e.read) ++count;
  return count;
}

Element bell(const TopBarModel& m) {
  auto box = std::make_shared<InboxMessage>();
  box->kind = InboxMessage::Kind::toggle;
  Element button = tk::button(Element(tk::container(Element(icon(assets::icon_bell, 19)))
                                          .id("inbox-bell")
                                          .width(Length::fixed(bell_side))
                                          .height(Length::fixed(bell_side))
                                          .center()))
                       .width(Length::fixed(bell_side))
                       .height(Length::fixed(bell_side))
                       .padding(0)
                       .style(ui::outlined_glyph_button_style(m.inbox_open))
                       .on_press(message(MessageTag::inbox, InboxBox(box)));
  const std::uint32_t count = m.bell_count;
  // Without a count the bell is the bare 36 by 36 button. With one it sits in a 44 by 42 box, 36
  // and 6 of padding above it, so that the pill can stick out at the top right corner without
  // being cut.
  if (count == 0) return button;
  return tk::stack<ChatMessage>({tk::container(std::move(button)).padding({6, 4, 0, 0}),
                                 tk::container(count_pill_9(count))
                                     .width(Length::fill())
                                     .height(Length::fill())
                                     .align_x(Alignment::End)
                                     .align_y(Alignment::Start)})
      .width(Length::fixed(44))
      .height(Length::fixed(42));
}

Element side_controls(const TopBarModel& m) {
  const std::uint8_t collection = m.icon_collection;
  // Collections 0 to 6 have a logo of their own here; a higher stored number, such as 9, falls
  // back to 0.
  Element home = tk::button(Element(tk::row<ChatMessage>({Element(ui::logo_image(collection <= 6 ? collection : 0, logo_size)),
                                                          tk::text("tegul").font(ui::heading_font()).size(19).line_height(1.3f)})
                                        .spacing(10)
                                        .align_items(Alignment::Center)))
                     .padding(0)
                     .style(&tk::style::text_button)
                     .on_press(message(MessageTag::open_home));
  // The lambda gives the presence mark the colour of the app's background, looked up in the theme
  // at drawing time, so it follows a change of theme.
  Element avatar = avatar_with_presence(avatar_view(m.own, own_avatar_size, m.avatar), own_avatar_size,
                                        [](const tk::Theme& theme) { return ui::colors_of(theme).bg_app(); },
                                        m.presence);
  Element own = tk::container(Element(tk::button(std::move(avatar))
                                          .padding(0)
                                          .style(&tk::style::text_button)
                                          .on_press(message(MessageTag::toggle_user_menu))))
                    .id("own-avatar");
  Element right = tk::row<ChatMessage>({bell(m), std::move(own)}).spacing(6).align_items(Alignment::Center);
  // The stretching space between the two groups holds the home button at the left and the bell and
  // avatar at the right at any width.
  return tk::container(Element(tk::row<ChatMessage>({std::move(home), tk::space(Length::fill(), Length::fixed(1)), std::move(right)})
                                   .height(Length::fixed(bar_height))
                                   .align_items(Alignment::Center)))
      .padding({0, 140, 0, 22});
}

Element search_box() {
  // The placeholder fills the row and is elided, so in a narrow box it is the text that gets
  // shorter while the key cap stays whole.
  Element content = tk::row<ChatMessage>({icon(assets::icon_search, 16),
                                          plain(tr("Buscar ou ir para uma conversa"), 13.5f).elide().width(Length::fill()),
                                          shortcut_keycap("Ctrl K")})
                        .spacing(8)
                        .align_items(Alignment::Center);
  Element button = tk::button(Element(tk::container(std::move(content)).width(Length::fill()).height(Length::fill()).center_y()))
                       .width(Length::fill())
                       .height(Length::fixed(search_height))
                       .padding({0, 8, 0, 14})
                       .style(&ui::muted_frame_button_style)
                       .on_press(message(MessageTag::open_switcher));
  return tk::container(Element(tk::container(std::move(button)).max_width(search_max_width)))
      .width(Length::fill())
      .height(Length::fixed(bar_height))
      .padding({0, search_side_gap, 0, search_side_gap})
      .center();
}

}  // namespace

Element switcher_box_view(const ChatState& s) {
  TopBarModel model;
  model.bell_count = bell_count(s);
  model.inbox_open = s.inbox_open;
  model.own = s.own_user;
  model.avatar = avatar_picture(s.own_user, own_avatar_size);
  model.presence = user_presence(s, s.own_user.id);
  // Relaxed is enough, as this is a single number on its own and no other data is read on the
  // strength of it.
  model.icon_collection = settings::display_settings().icon_collection.load(std::memory_order_relaxed);
  model.language = i18n::current_language();
  // The model is captured by value because the builder may run after this function has returned.
  // It must not capture the state: a value read there would not be part of the comparison.
  return tk::lazy(model, [model] {
           // The search box comes second and lies over the side controls; its side gaps keep the
           // two from covering each other.
           Element layers = tk::stack<ChatMessage>({side_controls(model), search_box()}).width(Length::fill());
           return tk::mouse_area(
                      Element(tk::container(std::move(layers)).width(Length::fill()).height(Length::fixed(bar_height))))
               .on_press(message(MessageTag::window_drag))
               .on_double_click(message(MessageTag::window_maximize));
         })
      .width(Length::fill())
      .height(Length::fixed(bar_height));
}

}  // namespace tegul::chat::views
