// What the details panel of a direct conversation shows under its tabs:
// what the two people share (the other's note, servers and groups in common,
// a glimpse of the pictures), all the pictures, or the pinned messages.

#include <algorithm>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/people/details_parts.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/people/side_panel.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/captured_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using namespace people;
using i18n::fill_placeholders;
using records::ChannelType;
using tk::Alignment;
using tk::Length;

// The tile sides are also passed to avatar_initials_style, so a tile and its style are given the
// same size.
constexpr float server_tile = 36, group_tile = 30, author_avatar = 22;
constexpr std::size_t most_groups = 4;
// Limits given to details_media_grid: a glimpse on the first tab, many more on the media tab.
constexpr std::size_t overview_pictures = 3, all_pictures = 60;
constexpr std::size_t pin_excerpt_chars = 160;
// The number that "Ver tudo" sends; it has to match the case in details_tab_content that shows all
// the pictures.
constexpr std::uint8_t media_tab = 1;

// The low three bits of the id's last byte, so the result is 0 to 7 and stays the same for an id.
// A last byte of 45 gives 5.
std::uint8_t colour_index(const Id& id) { return id.bytes[15] & 7; }

std::string media_empty_text() { return tr("As fotos e os vídeos desta conversa aparecem aqui."); }

// Gives nothing when the profile is not loaded or both of its texts are missing or blank, and the
// caller then leaves out the heading as well.
std::optional<Element> note_section(const records::PublicProfile* pub) {
  if (!pub) return std::nullopt;
  std::vector<std::string> parts;
  // The order of this list is the order on screen: the status comes before the bio. Each text must
  // be present before it is tested for blankness.
  for (const std::optional<std::string>* text : {&pub->status_text, &pub->bio})
    if (*text && !models::is_blank(**text)) parts.push_back(**text);
  if (parts.empty()) return std::nullopt;
  // One or two parts are left here. With a status "Em aula" and a bio "Gosto de xadrez" the line
  // reads "Em aula · Gosto de xadrez"; with one of them it stands alone, without the dot.
  std::string joined = parts[0];
  if (parts.size() > 1) joined += " · " + parts[1];
  return tk::column<ChatMessage>({details_section_header(tr("Recado"), std::nullopt),
                                  tk::container(Element(plain(std::move(joined), 13.5f).line_height(1.45f))).width(Length::fill()).padding({0, 18})})
      .width(Length::fill());
}

// The servers the two share: by the public profile when it is loaded, else
// by the member lists loaded so far.
std::vector<const Guild*> servers_in_common(const ChatState& s, const Id& person, const records::PublicProfile* pub) {
  // Holds pointers into s.servers, in that list's order; they are good only while the list is left
  // unchanged.
  std::vector<const Guild*> out;
  for (const Guild& g : s.servers) {
    bool shared = false;
    // A loaded profile decides alone: the member lists are not consulted, even when it names no
    // mutual server.
    if (pub) {
      shared = std::find(pub->mutual_guild_ids.begin(), pub->mutual_guild_ids.end(), g.id) != pub->mutual_guild_ids.end();
    } else if (auto members = s.server_members.find(g.id); members != s.server_members.end()) {
      // A server whose members are not loaded never gets here and is left out.
      shared = std::any_of(members->second.begin(), members->second.end(), [&](const Member& m) { return m.user.id == person; });
    }
    if (shared) out.push_back(&g);
  }
  return out;
}

// A server whose member list is not loaded counts as 0, the same as one where nobody is online.
std::size_t online_members(const ChatState& s, const Id& server) {
  auto members = s.server_members.find(server);
  if (members == s.server_members.end()) return 0;
  // Presence 0 is the only value left out; every other presence counts as online.
  return static_cast<std::size_t>(
      std::count_if(members->second.begin(), members->second.end(), [&](const Member& m) { return user_presence(s, m.user.id) != 0; }));
}

Element server_row(const ChatState& s, const Guild& g) {
  Element tile = tk::container(Element(label(name_initials(g.name), 13, true)))
                     .width(Length::fixed(server_tile))
                     .height(Length::fixed(server_tile))
                     .center()
                     .style(ui::avatar_initials_style(server_tile, colour_index(g.id)));
  // The column fills the width left beside the tile, so the whole row is laid out from the left
  // and can be pressed across its width.
  Element names = tk::column<ChatMessage>({label(g.name, 14, true),
                                           plain(fill_placeholders(tr("{n} online"), {{"n", std::to_string(online_members(s, g.id))}}), 12)
                                               .style(&ui::muted_text_style)})
                      .spacing(1)
                      .width(Length::fill());
  return tk::button(Element(tk::row<ChatMessage>({std::move(tile), std::move(names)}).spacing(10).align_items(Alignment::Center)))
      .width(Length::fill())
      .padding({6, 10})
      .style(ui::list_row_button_style(false))
      .on_press(message(MessageTag::select_server, g.id));
}

Element group_row(const ChatState& s, const Channel& group) {
  Element tile = tk::container(Element(icon(assets::icon_users, 14).center()))
                     .width(Length::fixed(group_tile))
                     .height(Length::fixed(group_tile))
                     .center()
                     .style(ui::avatar_initials_style(group_tile, colour_index(group.id)));
  return tk::button(Element(tk::row<ChatMessage>({std::move(tile), plain(conversation_title(s, group), 14).width(Length::fill())})
                                .spacing(10)
                                .align_items(Alignment::Center)))
      .width(Length::fill())
      .padding({6, 8})
      .style(ui::menu_row_button_style(false))
      .on_press(message(MessageTag::open_dm, group.id));
}

// Stacks the note, the servers, the groups and the pictures. The first three disappear with their
// headings when there is nothing to show, while the media section is there in every case, with a
// text in place of the grid if need be.
Element overview(const ChatState& s, const Id& conversation, const UserProfile& person, float width) {
  // May be null while the profile is not loaded; note_section and servers_in_common both accept
  // that.
  const records::PublicProfile* pub = public_profile_of(s, person.id);
  tk::Column<ChatMessage> column;
  column.padding({0, 0, 12, 0}).width(Length::fill());
  if (auto note = note_section(pub)) column.push(std::move(*note));
  const std::vector<const Guild*> servers = servers_in_common(s, person.id, pub);
  if (!servers.empty()) {
    column.push(details_section_header(fill_placeholders(tr("Servidores em comum · {n}"), {{"n", std::to_string(servers.size())}}), std::nullopt));
    for (const Guild* g : servers) column.push(server_row(s, *g));
  }
  // Groups are found through the recipients of the conversations in the state, not through the
  // profile, so they do not depend on it being loaded.
  std::vector<const Channel*> groups;
  for (const Channel& c : s.conversations)
    if (c.channel_type == ChannelType::group &&
        std::any_of(c.recipients.begin(), c.recipients.end(), [&](const UserProfile& u) { return u.id == person.id; }))
      groups.push_back(&c);
  if (!groups.empty()) {
    tk::Column<ChatMessage> list;
    list.spacing(4).width(Length::fill());
    list.push(details_small_heading(tr("Grupos em comum")));
    // Shows the first four in the order of s.conversations; with six groups in common the last two
    // are not listed.
    for (std::size_t i = 0; i < groups.size() && i < most_groups; ++i) list.push(group_row(s, *groups[i]));
    column.push(tk::container(Element(list)).width(Length::fill()).padding({14, 14, 0, 14}));
  }
  column.push(details_section_header(tr("Mídia"), message(MessageTag::set_side_panel, media_tab)));
  // value_or takes a finished element, so the empty text is built even when the grid is there to
  // replace it.
  Element grid = details_media_grid(s, conversation, width, overview_pictures).value_or(details_muted_text(media_empty_text()));
  column.push(tk::container(std::move(grid)).width(Length::fill()).padding({0, 14}));
  return column;
}

Element pinned_row(const Message& m) {
  // The filling space between the name and the time pushes the time to the right edge.
  Element line = tk::row<ChatMessage>({avatar_view(m.author, author_avatar), label(m.author.display_name, 13, true),
                                       tk::space(Length::fill(), Length::shrink()),
                                       plain(clock_time_label(m.created_at), 11.5f).style(&ui::muted_text_style)})
                     .spacing(8)
                     .align_items(Alignment::Center)
                     .width(Length::fill());
  // The cut is made by characters, so a long message adds at most an excerpt to the list; pressing
  // the row sends locate_message for the message itself.
  Element excerpt = plain(truncate_chars(m.content, pin_excerpt_chars), 13).line_height(1.4f);
  return tk::button(Element(tk::column<ChatMessage>({std::move(line), std::move(excerpt)}).spacing(6).width(Length::fill())))
      .width(Length::fill())
      .padding({10, 12})
      .style(&ui::neutral_frame_button_style)
      .on_press(message(MessageTag::locate_message, m.id));
}

// Prefers the conversation's entry in s.pins and falls back to the messages in the state that
// carry the pinned mark. An entry that exists but is empty still wins, and the empty text is shown
// without looking at the messages.
Element pinned(const ChatState& s, const Id& conversation) {
  std::vector<const Message*> source;
  if (auto pins = s.pins.find(conversation); pins != s.pins.end()) {
    for (const Message& m : pins->second) source.push_back(&m);
  } else if (auto tree = s.messages.find(conversation); tree != s.messages.end()) {
    // The fallback knows only the messages held in the state, so an older pinned message may be
    // absent until s.pins has an entry.
    for (const auto& [id, m] : tree->second)
      if (m.pinned) source.push_back(&m);
  }
  if (source.empty())
    return tk::container(details_muted_text(tr("Nada fixado ainda. Passe o mouse numa mensagem e use Fixar."))).width(Length::fill()).padding({10, 14});
  tk::Column<ChatMessage> column;
  column.spacing(6).padding({8, 12}).width(Length::fill());
  // Runs backwards, so the last of the source comes first on screen: A, B, C is shown as C, B, A.
  // `source` holds pointers into the state, which are used up within this call.
  for (auto m = source.rbegin(); m != source.rend(); ++m) column.push(pinned_row(**m));
  return column;
}

}  // namespace

// `width` is passed on to the picture grid; the pinned tab does not use it.
Element details_tab_content(const ChatState& s, const Id& conversation, const UserProfile& person, float width) {
  switch (s.details_tab) {
    case 1: {
      Element grid = details_media_grid(s, conversation, width, all_pictures).value_or(details_muted_text(media_empty_text()));
      return tk::container(std::move(grid)).width(Length::fill()).padding({8, 14});
    }
    case 2: return pinned(s, conversation);
    // Any number other than 1 and 2 lands on the overview, so an unexpected tab still shows
    // something.
    default: return overview(s, conversation, person, width);
  }
}

}  // namespace tegul::chat::views
