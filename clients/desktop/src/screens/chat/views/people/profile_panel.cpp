// The full profile of a person: a large card with the banner, the actions
// towards them, their note and the date they joined, and what the user and
// they have in common.

#include <algorithm>
#include <string>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/kit/texts.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/people/side_panel.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/names.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using namespace people;
using i18n::fill_placeholders;
using records::RelationshipKind;
using tk::Alignment;
using tk::Length;

// The same 820 as the panel's entry in banner_art_size in shared.cpp. That art is drawn at a fixed
// width instead of filling the card, so the two numbers have to change together.
constexpr float panel_width = 820;
constexpr float banner_radius = 18;
constexpr float photo_size = 112;
constexpr float close_side = 32;
constexpr float action_side = 38;
constexpr float common_width = 324;
constexpr float tile_side = 36;
// Limits the list under the tabs, not the whole section: the title and the tabs stand outside the
// scrolled part.
constexpr float common_height = 260;
constexpr float media_width = 356;
constexpr std::size_t media_limit = 9;
constexpr float menu_width = 180;
constexpr float menu_padding = 6;

// Upper-cases after translation, so the entries in the language tables can keep their normal case.
Element section_title(std::string text) { return label(models::to_upper(text), 11, true).style(&ui::muted_text_style); }

// One labelled button of the action row. With `press` empty no handler is attached, and the button
// then just states a fact, as "Pedido enviado" and "Amigos" do. `primary` picks the filled look
// over the outlined one.
Element panel_action(char32_t glyph, std::string text, std::optional<ChatMessage> press, bool primary) {
  Element row = tk::row<ChatMessage>({icon(glyph, 15), label(std::move(text), 13.5f, true)}).spacing(8).align_items(Alignment::Center);
  auto button = tk::button(Element(tk::container(std::move(row)).height(Length::fixed(action_side)).center_y()))
                    .padding({0, 14})
                    .style(primary ? ui::primary_button_style(10) : ui::outlined_action_button_style(false));
  if (press) button.on_press(std::move(*press));
  return button;
}

// Builds the buttons towards another person; info_column leaves the row out for the user's own
// profile. The first button depends on the relationship found by the person's id, and the last one
// opens a menu that is laid out in the same row.
Element action_row(const ChatState& s, const UserProfile& who) {
  auto rel = std::find_if(s.relationships.begin(), s.relationships.end(), [&](const records::Relationship& r) { return r.user.id == who.id; });
  // Stands when no relationship with the person is found; the switch below replaces it for the
  // kinds it lists. Adding a friend sends the whole profile, while accepting a request sends just
  // the id.
  Element friendship = panel_action(assets::icon_user_plus, tr("Adicionar amigo"), message(MessageTag::request_friendship, who), false);
  if (rel != s.relationships.end()) {
    switch (rel->kind) {
      case RelationshipKind::incoming:
        friendship = panel_action(assets::icon_user_plus, tr("Aceitar amizade"), message(MessageTag::row_first, who.id), false);
        break;
      case RelationshipKind::outgoing: friendship = panel_action(assets::icon_send, tr("Pedido enviado"), std::nullopt, false); break;
      case RelationshipKind::friend_: friendship = panel_action(assets::icon_user_check, tr("Amigos"), std::nullopt, false); break;
    }
  }
  Element more = tk::button(Element(tk::container(Element(icon(assets::icon_ellipsis, 16))).width(Length::fill()).height(Length::fill()).center()))
                     .width(Length::fixed(action_side))
                     .height(Length::fixed(action_side))
                     .padding(0)
                     .style(ui::outlined_action_button_style(s.user_card_menu_open))
                     .on_press(card_command(UserCardMessage::Kind::toggle_menu));
  // Items are aligned to the top because the open menu is taller than the buttons; centring would
  // push the buttons down each time it opens.
  tk::Row<ChatMessage> row;
  row.spacing(8).align_items(Alignment::Start);
  row.push(std::move(friendship));
  row.push(panel_action(assets::icon_message_square, tr("Mensagem"), message(MessageTag::message_user, who.id), true));
  row.push(panel_action(assets::icon_phone, tr("Ligar"), card_command(UserCardMessage::Kind::call, who.id), false));
  row.push(std::move(more));
  // The menu is an ordinary item of the row, not an overlay. Opening it takes up layout space, and
  // as the row wraps, it can land on a line of its own below the buttons.
  if (s.user_card_menu_open) {
    // The blocked list is searched on each build while the menu is open, so the first entry
    // switches between blocking and unblocking as soon as the state changes.
    const bool blocked = std::any_of(s.blocked_users.begin(), s.blocked_users.end(), [&](const UserProfile& u) { return u.id == who.id; });
    // Entries of a menu in its danger look, framed as the card's menu is.
    auto entry = [](std::string text, ChatMessage press) {
      return Element(tk::button(Element(plain(std::move(text), 13.5f)))
                         .width(Length::fill())
                         .padding({8, 12})
                         .style(ui::menu_item_button_style(true))
                         .on_press(std::move(press)));
    };
    Element entries = tk::column<ChatMessage>({blocked ? entry(tr("Desbloquear"), people_message(PeopleMessage::Kind::unblock, who))
                                                       : entry(tr("Bloquear"), people_message(PeopleMessage::Kind::ask_block, who)),
                                               entry(tr("Denunciar"), people_message(PeopleMessage::Kind::open_report, who))})
                          .spacing(2);
    row.push(tk::container(std::move(entries))
                 .id("profile-panel-menu")
                 .width(Length::fixed(menu_width))
                 .padding(menu_padding)
                 .style(&ui::card_well_style));
  }
  return row.wrap(8);
}

// The left column, from the name down to the joining date. `shown` may carry what the person set
// for the selected server and supplies the display name; the username, the presence and the
// actions come from `who`. Parts that depend on the public profile are left out until it is
// loaded.
Element info_column(const ChatState& s, const UserProfile& who, const UserProfile& shown, const PersonLook& look) {
  const records::PublicProfile* pub = public_profile_of(s, who.id);
  tk::Column<ChatMessage> column;
  column.width(Length::fill());
  // Keeps the name clear of the photo, which hangs over the banner's lower edge. The photo starts
  // 86 px down and is 112 high, so it ends at 198; the banner's band is 150, which leaves 48. A
  // change to any of these numbers has to be carried over here.
  column.push(tk::space(Length::shrink(), Length::fixed(48)));
  column.push(tk::column<ChatMessage>({name_with_badge(shown.display_name, 27, look.name_style()),
                                       plain("@" + who.username + " · " + presence_label(user_presence(s, who.id)), 14).style(&ui::muted_text_style)})
                  .spacing(4));
  if (who.id != s.own_user.id) {
    column.push(tk::space(Length::shrink(), Length::fixed(10)));
    column.push(action_row(s, who));
  }
  // Copies, because the bio may be replaced below by the one for the selected server. Both stay
  // empty while there is no public profile.
  std::optional<std::string> note = pub ? pub->status_text : std::nullopt;
  std::optional<std::string> bio = pub ? pub->bio : std::nullopt;
  // Runs even when `pub` is null, so the server profile can still supply a bio; this is why the
  // section below tests the texts and not `pub`.
  if (s.selected_server)
    if (const records::ServerProfile* sp = server_profile_for(s, *s.selected_server, who.id)) bio = models::server_bio_or(bio, *sp);
  // Blank texts count as missing; otherwise the title would stand over an empty line.
  const bool has_note = note && !models::is_blank(*note), has_bio = bio && !models::is_blank(*bio);
  // One title serves both texts, the status first and the bio under it in the muted style. Either
  // one is enough for the section to appear.
  if (has_note || has_bio) {
    tk::Column<ChatMessage> section;
    section.spacing(4).width(Length::fill());
    section.push(section_title(tr("Recado")));
    if (has_note) section.push(plain(*note, 14.5f));
    if (has_bio) section.push(plain(*bio, 13.5f).line_height(1.45f).style(&ui::muted_text_style));
    column.push(tk::space(Length::shrink(), Length::fixed(14)));
    column.push(Element(section));
  }
  // The joining date exists just in the public profile, so title and date appear together once
  // that is loaded.
  if (pub) {
    column.push(tk::space(Length::shrink(), Length::fixed(10)));
    column.push(tk::column<ChatMessage>({section_title(tr("Membro do Tegul desde")),
                                         plain(long_date_label(local_day(pub->member_since), i18n::current_language()), 14.5f)})
                    .spacing(4));
  }
  return column;
}

// A row of the servers and friends tabs: a picture or tile, two lines of text, and the message
// sent when it is pressed. The texts fill the remaining width, so the whole row can be pressed and
// not just its words.
Element list_row(Element leading, std::string title, std::string subtitle, ChatMessage press) {
  Element names = tk::column<ChatMessage>({label(std::move(title), 14, true), plain(std::move(subtitle), 12.5f).style(&ui::muted_text_style)})
                      .spacing(1)
                      .width(Length::fill());
  return tk::button(Element(tk::row<ChatMessage>({std::move(leading), std::move(names)}).spacing(12).align_items(Alignment::Center)))
      .width(Length::fill())
      .padding(6)
      .style(ui::menu_row_button_style(false))
      .on_press(std::move(press));
}

// The right column: three tabs and the content of the open one. The shared servers are those of
// the user's own list whose ids the public profile names, so they keep the order of `s.servers`.
// If the profile names three ids and two of them are in that list, the tab reads "Servidores · 2".
// The pointers lead into `s.servers` and are used while the view is being built.
Element common_section(const ChatState& s, const UserProfile& who) {
  const records::PublicProfile* pub = public_profile_of(s, who.id);
  std::vector<const records::Guild*> servers;
  if (pub)
    for (const records::Guild& g : s.servers)
      if (std::find(pub->mutual_guild_ids.begin(), pub->mutual_guild_ids.end(), g.id) != pub->mutual_guild_ids.end()) servers.push_back(&g);
  // This count and the `mutual_friends` list are separate fields. The tab and the empty message go
  // by the count, the rows by the list, so a count of 12 with five entries reads "Amigos · 12"
  // over five rows.
  const std::uint32_t friend_count = pub ? pub->mutual_friend_count : 0;
  // `index` is both compared with the open tab and sent when pressed, so the numbers given here
  // must match the branches below: 0 for servers, 1 for friends, anything else for media.
  auto tab = [&](std::uint8_t index, std::string text) {
    return Element(tk::button(Element(tk::container(Element(label(std::move(text), 12.5f, true))).width(Length::fill()).center_x()))
                       .width(Length::fill())
                       .padding({6, 8})
                       .style(ui::tab_button_style(s.user_card_tab == index))
                       .on_press(card_command(UserCardMessage::Kind::tab, {}, index)));
  };
  // The media tab has no number because its grid is looked up just when that tab is open.
  Element tabs = tk::container(Element(tk::row<ChatMessage>({tab(0, fill_placeholders(tr("Servidores · {n}"), {{"n", std::to_string(servers.size())}})),
                                                            tab(1, fill_placeholders(tr("Amigos · {n}"), {{"n", std::to_string(friend_count)}})),
                                                            tab(2, tr("Mídia"))})
                                           .spacing(4)
                                           .width(Length::fill())))
                     .width(Length::fill())
                     .padding(4)
                     .style(&ui::card_well_style);
  tk::Column<ChatMessage> content;
  content.spacing(4).width(Length::fill());
  if (s.user_card_tab == 0) {
    for (const records::Guild* g : servers) {
      // Counts the loaded members whose presence is not 0, the offline value. Without a loaded
      // member list it stays 0, while the total beside it still comes from the server's own
      // record.
      std::size_t online = 0;
      if (auto members = s.server_members.find(g->id); members != s.server_members.end())
        online = static_cast<std::size_t>(std::count_if(members->second.begin(), members->second.end(),
                                                        [&](const Member& m) { return user_presence(s, m.user.id) != 0; }));
      // The tone comes from the last byte of the server's id. The same server thus keeps its
      // colour, and the remainder keeps the index within the available tones.
      Element tile = tk::container(Element(label(name_initials(g->name), 13, true)))
                         .width(Length::fixed(tile_side))
                         .height(Length::fixed(tile_side))
                         .center()
                         .style(ui::initials_color_style(tile_side, static_cast<std::uint8_t>(g->id.bytes[15] % ui::avatar_tone_count)));
      content.push(list_row(std::move(tile), g->name,
                            online_member_count_label(online, g->member_count),
                            message(MessageTag::select_server, g->id)));
    }
    // Also shows while the public profile is not loaded, since the list is empty then too.
    if (servers.empty()) content.push(plain(tr("Nenhum servidor em comum."), 13).style(&ui::muted_text_style));
  } else if (s.user_card_tab == 1) {
    if (pub)
      for (const UserProfile& f : pub->mutual_friends)
        content.push(list_row(avatar_view(f, tile_side), f.display_name, "@" + f.username, message(MessageTag::open_user_card, f)));
    if (friend_count == 0) content.push(plain(tr("Nenhum amigo em comum."), 13).style(&ui::muted_text_style));
  } else {
    // Stays empty unless a direct conversation with this person is found. The first match ends the
    // search, and group conversations that include them are passed over.
    std::optional<Element> grid;
    for (const Channel& c : s.conversations)
      if (c.channel_type == records::ChannelType::direct &&
          std::any_of(c.recipients.begin(), c.recipients.end(), [&](const UserProfile& u) { return u.id == who.id; })) {
        grid = details_media_grid(s, c.id, media_width, media_limit);
        break;
      }
    content.push(grid ? std::move(*grid) : Element(plain(tr("Nenhuma foto na conversa de vocês."), 13).style(&ui::muted_text_style)));
  }
  // The list shrinks to its content and scrolls once it would pass common_height, so a short list
  // leaves no empty space and a long one does not stretch the card.
  return tk::column<ChatMessage>({tk::space(Length::shrink(), Length::fixed(18)), section_title(tr("Em comum com você")), std::move(tabs),
                                  tk::container(Element(tk::scrollable(Element(content)).width(Length::fill()).height(Length::shrink())))
                                      .width(Length::fill())
                                      .max_height(common_height)})
      .spacing(10)
      .width(Length::fixed(text_room(s.prefs.text_scale, common_width)));  // its tabs keep their words with larger text
}

}  // namespace

// Assembles the panel: resolves the profile to show and the look of the card, puts the two columns
// under the banner, lays the photo and close button over them, and hands the card to the backdrop.
// It changes no state; each control sends a message, and the view is built again from the new
// state.
Element user_profile_panel_view(const ChatState& s, const UserProfile& who) {
  // A copy, so that the selected server's profile can alter what is shown while `who` keeps the
  // person's own data for lookups and messages.
  UserProfile shown = who;
  if (s.selected_server)
    if (const records::ServerProfile* sp = server_profile_for(s, *s.selected_server, who.id)) shown = models::effective_member_profile(who, *sp);
  // Shared by the close button and the backdrop, so both ways out act like the Escape message.
  const ChatMessage close = message(MessageTag::escape);
  Element close_button = tk::button(Element(tk::container(Element(icon(assets::icon_x, 16))).width(Length::fill()).height(Length::fill()).center()))
                             .width(Length::fixed(close_side))
                             .height(Length::fixed(close_side))
                             .padding(0)
                             .style(ui::outlined_action_button_style(false))
                             .on_press(close);
  // Taken before the photo, whose presence dot sits on a disc in the card's own colour, or in the
  // default disc colour without a style.
  const PersonLook look = person_look(s, who.id, banner_radius);
  Element photo = avatar_open_viewer(shown, profile_avatar_view(s, shown, photo_size, look.card.value_or(ui::profile_presence_disc), user_presence(s, who.id)));
  // No top padding, because each column opens with its own space: 48 px on the left to clear the
  // photo, 18 on the right. Without an outline, and with the right column at 324, the left one
  // gets 820 − 56 − 28 − 324 = 412 px.
  tk::Row<ChatMessage> body;
  body.spacing(28).padding({0, 28, 28, 28}).width(Length::fill());
  body.push(info_column(s, who, shown, look));
  // The user has nothing in common with themselves to list, so on their own profile the first
  // column fills the body.
  if (who.id != s.own_user.id) body.push(common_section(s, who));
  // The photo and the close button lie over the card's top, the photo
  // reaching down past the banner over the body's first lines.
  Element content = tk::stack<ChatMessage>(
                        {Element(tk::column<ChatMessage>({user_banner_view(s, who.id, BannerSize::panel, banner_default_colour(who.id)), Element(body)})
                                     .width(Length::fill())),
                         tk::container(std::move(close_button)).width(Length::fill()).padding({16, 16, 0, 0}).align_x(Alignment::End),
                         tk::container(std::move(photo)).padding({86, 0, 0, 28})})
                        .width(Length::fill());
  // Padding by the outline's width keeps the banner and body from covering the outline; it is 0
  // without a style. Clipping holds the content within the card's bounds.
  Element card = tk::container(card_content(std::move(content)))
                     .id("profile-panel")
                     .width(Length::fixed(panel_width))
                     .padding(look.outline_width)
                     .clip(true)
                     .style(person_card_style(look, &ui::profile_card_default_style));
  return dialog_backdrop(std::move(card), close);
}

}  // namespace tegul::chat::views
