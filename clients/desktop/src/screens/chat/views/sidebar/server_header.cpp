/*
 * Draws the head of a server's channel list: the banner with the server's mark, the name with its
 * menu, the online count and the buttons. header_model gathers what header needs, and
 * server_header_view keeps the built element while that model compares equal. The open menu reads
 * more than the model holds, so while it shows the element is built on each view and
 * server_header_key gives none. header sees the state only through the model and the ready menu,
 * so a new thing to show must first become a field of HeaderModel.
 */
#include "screens/chat/views/sidebar/server_header.hpp"

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/dialogs/mutes.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/rows.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/anchored.hpp"
#include "ui/captured_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

constexpr float banner_aspect = 236.0f / 600.0f;
constexpr float mark_size = 52;
// Half of mark_size, which banner_block relies on: the mark then reaches as far below the banner
// as the blank strip does.
constexpr float mark_overlap = 26;
constexpr float mark_left = 16;
constexpr float online_dot = 7;
constexpr float buttons_spacing = 6;

// What the header shows, gathered from the state: it is built from this
// alone and kept while it holds, so a message arriving leaves it as it was.
struct HeaderModel {
  records::Guild server;
  float width = 0;
  themes::ImageHandle icon, banner;
  bool menu_open = false;
  std::uint32_t online = 0;
  bool muted = false;
  // header does not read it; it is here so that a change of language makes the model differ and
  // the words are translated anew.
  std::uint8_t language = 0;
  // Takes in new fields by itself, unlike server_header_key, where they are added by hand.
  friend bool operator==(const HeaderModel&, const HeaderModel&) = default;
};

themes::ImageHandle loaded(const IdMap<LoadedIcon>& images, const Id& id) {
  const auto it = images.find(id);
  return it != images.end() ? it->second.image : nullptr;
}

Element server_mark(const HeaderModel& m) {
  const records::Guild& server = m.server;
  if (m.icon) {
    return tk::image(toolkit_image(m.icon))
        .width(Length::fixed(mark_size))
        .height(Length::fixed(mark_size))
        .content_fit(tk::ContentFit::Cover)
        .border_radius(tk::Radius(mark_size * 0.22f));
  }
  // The last three bits of byte 15 of the id choose one of eight colours, so a server keeps its
  // colour: a byte of 43 gives 43 & 7 = 3.
  return tk::container(Element(label(name_initials(server.name), 18, true).center()))
      .width(Length::fixed(mark_size))
      .height(Length::fixed(mark_size))
      .center()
      .style(ui::initials_color_style(mark_size, server.id.bytes[15] & 7));
}

// Without a banner the mark is left out as well, and the header begins with the name.
std::optional<Element> banner_block(const HeaderModel& m) {
  if (!m.banner) return std::nullopt;
  // A width of 302 gives a banner of 300 by 118 px. The mark starts at 118 - 26 = 92 and, 52 px
  // high, ends at 144, which is just the banner plus the strip under it; without the strip the
  // name would run into the mark.
  const float bw = m.width - 2;
  const float bh = bw * banner_aspect;
  Element banner = tk::image(toolkit_image(m.banner))
                       .width(Length::fixed(bw))
                       .height(Length::fixed(bh))
                       .content_fit(tk::ContentFit::Cover);
  Element below = tk::column<ChatMessage>({std::move(banner), tk::space(Length::fixed(bw), Length::fixed(mark_overlap))});
  Element mark = tk::container(server_mark(m)).padding({bh - mark_overlap, 0, 0, mark_left});
  return Element(tk::stack<ChatMessage>({std::move(below), std::move(mark)}));
}

std::uint32_t members_online(const ChatState& s, const Id& server) {
  // The selected server's, as its member list counts them.
  if (auto index = member_list_index(s); index && index->server == server) return index->online;
  // Otherwise the members held for the server are counted, with presence 0 as offline; a server
  // whose members are not held gives 0.
  auto it = s.server_members.find(server);
  if (it == s.server_members.end()) return 0;
  std::uint32_t online = 0;
  for (const auto& member : it->second)
    if (user_presence(s, member.user.id) != 0) ++online;
  return online;
}

// The header, with the server's menu under its name when given.
Element header(const HeaderModel& m, std::optional<Element> menu) {
  const records::Guild& server = m.server;
  tk::Column<ChatMessage> column;
  if (auto banner = banner_block(m)) column.push(std::move(*banner));

  const bool menu_open = m.menu_open;
  Element name = tk::row<ChatMessage>({label(isolated_name(server.name), 17, true).elide().width(Length::fill()),
                                       icon(assets::icon_chevron_down, 16).style(&ui::muted_text_style)})
                     .spacing(6)
                     .align_items(Alignment::Center);
  // The press asks for the opposite of the present state, so it both opens and closes; dismissing
  // the menu asks for closed outright.
  Element name_button = tk::button(std::move(name))
                            .width(Length::fill())
                            .padding({16, 14, 2, 16})
                            .style(&tk::style::text_button)
                            .on_press(message(MessageTag::server_menu, BoolId{!menu_open, server.id}));
  if (menu) {
    column.push(ui::anchored<ChatMessage>(std::move(name_button), std::move(*menu), true, false)
                    .on_dismiss(message(MessageTag::server_menu, BoolId{false, server.id})));
  } else {
    column.push(std::move(name_button));
  }

  tk::Row<ChatMessage> counts;
  counts.spacing(6).align_items(Alignment::Center);
  counts.push(tk::container(Element(tk::space()))
                  .width(Length::fixed(online_dot))
                  .height(Length::fixed(online_dot))
                  .style(&ui::success_dot_style));
  counts.push(plain(online_member_count_label(m.online, server.member_count), 12)
                  .style(&ui::muted_text_style)
                  .elide());
  if (server.boost_level > 0) {
    counts.push(tk::row<ChatMessage>({icon(assets::icon_zap, 12).style(&ui::accent_text_style),
                                      plain(fill_placeholders(tr("Nível {nivel}"), {{"nivel", server.boost_level}}), 12)
                                          .style(&ui::muted_text_style)
                                          .wrapping(tk::Wrapping::None)})
                    .spacing(3)
                    .align_items(Alignment::Center));
  }
  column.push(tk::container(Element(counts)).padding({0, 16, 10, 16}));

  const bool muted = m.muted;
  // Muting a server uses the same message and the same mute lookup as a conversation, with the
  // server's id.
  Element buttons = tk::row<ChatMessage>(
                        {sidebar_row_button(assets::icon_user_plus, tr("Convidar"), message(MessageTag::copy_server_invite)),
                         sidebar_row_button(muted ? assets::icon_bell : assets::icon_bell_off,
                                            muted ? tr("Reativar") : tr("Silenciar"),
                                            message(MessageTag::set_conversation_mute, server.id))})
                        .spacing(buttons_spacing)
                        .wrap(buttons_spacing);  // a narrow sidebar puts the second under the first, words whole
  column.push(tk::container(std::move(buttons)).padding({0, 12, 8, 12}));

  // Covers the whole header. It asks for open rather than toggling, so a second right press does
  // not ask to close the menu.
  return tk::mouse_area(Element(column.width(Length::fill())))
      .on_right_press(message(MessageTag::server_menu, BoolId{true, server.id}));
}

// Runs on every view, also when the kept header is reused, since comparing the model is how that
// is decided.
HeaderModel header_model(const ChatState& s, const records::Guild& server, float width) {
  HeaderModel model;
  model.server = server;
  model.width = width;
  model.icon = loaded(s.server_icon_images, server.id);
  model.banner = loaded(s.server_banner_images, server.id);
  model.menu_open = s.server_menu == server.id;
  model.online = members_online(s, server.id);
  model.muted = channel_mute_state(s, server.id);
  model.language = i18n::current_language();
  return model;
}

// The menu under the name reads much of the state: while it shows, the
// header is built afresh on every view, in the same place in the tree.
bool menu_shown(const ChatState& s, const HeaderModel& m) { return m.menu_open && server_menu_anchored(s); }

}  // namespace

std::optional<std::uint64_t> server_header_key(const ChatState& s, const records::Guild& server, float width) {
  const HeaderModel m = header_model(s, server, width);
  if (menu_shown(s, m)) return std::nullopt;
  // The server's record itself comes from the server list, whose revision
  // the caller's key holds.
  RowKey key;
  key.add(m.server.id).add(m.width).add(m.icon ? m.icon->id : 0).add(m.banner ? m.banner->id : 0);
  // menu_open can still be true here, when the menu is not anchored, and it decides what the name
  // button sends.
  key.add(m.menu_open).add(m.online).add(m.muted).add(m.language);
  return key.value();
}

Element server_header_view(const ChatState& s, const records::Guild& server, float width) {
  static std::uint64_t builds = 0;  // the interface thread's alone
  const HeaderModel model = header_model(s, server, width);
  const bool shown = menu_shown(s, model);
  // With the menu hidden the second value is 0 and the model alone decides. While it shows, the
  // counter gives 1, 2, 3 and so on, so no two views compare equal and the header is built each
  // time. The state is held by reference and must outlive the element.
  auto kept = tk::lazy(std::pair{model, shown ? ++builds : 0}, [&s, model, shown] {
    return header(model, shown ? server_menu_view(s, model.server.id) : std::nullopt);
  });
  if (shown) kept.as_plain();
  return kept.width(Length::fill());
}

}  // namespace tegul::chat::views
