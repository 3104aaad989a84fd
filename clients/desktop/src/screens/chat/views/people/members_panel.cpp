// The side panel beside the conversation: which panel the situation calls
// for, and the member list of the selected server. Servers may have
// thousands of members, so the list builds only the rows in view, each from
// a small model of what it shows.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "models/profile.hpp"
#include "models/unicode.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/servers/members.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/people/panel_parts.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/people/side_panel.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/virtual_list.hpp"
#include "ui/dividers.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using namespace people;
using i18n::fill_placeholders;
using records::ChannelType;
using tk::Length;

constexpr float body_top = 4, body_bottom = 12, body_side = 8;

MemberRowModel server_member_model(const ChatState& s, const Id& server, const Member& m, const IdMap<std::string>& rooms) {
  MemberRowModel model;
  model.person = m.user;
  const records::ServerProfile* own_look = server_profile_for(s, server, m.user.id);
  model.shown = own_look ? models::effective_member_profile(m.user, *own_look) : m.user;
  model.picture = avatar_picture(model.shown, member_row_avatar);
  model.name = std::string(models::display_name_of(m));
  model.presence = user_presence(s, m.user.id);
  if (auto room = rooms.find(m.user.id); room != rooms.end()) {
    model.status = fill_placeholders(tr("Na {room}"), {{"room", room->second}});
    model.green = true;
  } else if (m.title && !models::is_blank(*m.title)) {
    model.status = *m.title;
  } else {
    model.status = presence_label(model.presence);
  }
  // Dimmed exactly when listed among those offline: the user, whose own
  // status sets the presence, is never.
  model.dimmed = model.presence == 0;
  model.owner = m.is_owner;
  return model;
}

// The lines of the member list: a gap, then each section's heading and
// members, then a gap; found from the sections without a list of their own.
struct MemberLines {
  std::shared_ptr<const MemberListIndex> index;
  std::vector<std::size_t> starts;  // the line of each section's heading
  std::size_t count = 0;

  explicit MemberLines(std::shared_ptr<const MemberListIndex> i) : index(std::move(i)) {
    std::size_t line = 1;
    for (const auto& section : index->sections) {
      starts.push_back(line);
      line += 1 + section.members.size();
    }
    count = line + 1;
  }
  enum class Kind : std::uint8_t { top, heading, member, bottom };
  struct Line {
    Kind kind = Kind::top;
    std::size_t section = 0, at = 0;  // the section, and the member's place in it
  };
  Line line(std::size_t i) const {
    if (i == 0) return {Kind::top};
    if (i + 1 == count) return {Kind::bottom};
    const std::size_t section = std::size_t(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin()) - 1;
    if (i == starts[section]) return {Kind::heading, section};
    return {Kind::member, section, i - starts[section] - 1};
  }
  std::string heading(std::size_t section) const {
    const auto& s = index->sections[section];
    return s.title + " · " + std::to_string(s.members.size());
  }
};

// What a line of the member list shows, which its element is made from alone.
struct MemberLineView {
  MemberLines::Kind kind = MemberLines::Kind::top;
  std::string heading;
  std::optional<MemberRowModel> member;
  friend bool operator==(const MemberLineView&, const MemberLineView&) = default;
};

Element member_line_element(const MemberLineView& v) {
  switch (v.kind) {
    case MemberLines::Kind::top: return tk::space(Length::fill(), Length::fixed(body_top));
    case MemberLines::Kind::bottom: return tk::space(Length::fill(), Length::fixed(body_bottom));
    case MemberLines::Kind::heading: return tk::container(panel_heading(v.heading)).width(Length::fill()).padding({0, body_side});
    case MemberLines::Kind::member: break;
  }
  // The list keeps a line whose model is unchanged: the row needs no memo of its own.
  return tk::container(member_row(*v.member)).width(Length::fill()).padding({0, body_side});
}

// Where the list stands: the avatars fetched follow the rows in view.
ChatMessage members_list_scrolled(const tk::Viewport& v) { return message(MessageTag::members_scrolled, v.offset.y); }

Element server_member_list(const ChatState& s, const Id& server, float width) {
  const std::shared_ptr<const MemberListIndex> index = member_list_index(s);
  const std::size_t listed = index ? index->listed : 0;
  std::size_t n = listed;
  for (const Guild& g : s.servers)
    if (g.id == server) n = std::max<std::size_t>(listed, g.member_count);
  Element header = panel_header(fill_placeholders(tr("Membros · {n}"), {{"n", std::to_string(n)}}),
                                {caption_button(assets::icon_search, tr("Buscar (Ctrl K)"), message(MessageTag::open_switcher), false),
                                 caption_button(assets::icon_x, tr("Ocultar membros"), message(MessageTag::toggle_members), false,
                                                "members-hide")});
  Element body;
  if (!index) {
    // Waiting for the list, or why it did not come.
    const auto failed = s.member_fetch_errors.find(server);
    tk::Text note = failed == s.member_fetch_errors.end() ? plain(tr("Carregando…"), 13).style(&ui::muted_text_style)
                                                          : plain(failed->second, 13).style(&ui::danger_text_style);
    body = tk::container(Element(note.width(Length::fill())))
               .width(Length::fill())
               .padding({body_top + 12, body_side + 8, 12, body_side + 8});
  } else {
    auto lines = std::make_shared<const MemberLines>(index);
    const std::vector<Member>* members = &s.server_members.at(index->server);
    std::shared_ptr<const IdMap<std::string>> rooms = voice_room_names(s);
    using Kind = MemberLines::Kind;
    auto list = tk::virtual_list<ChatMessage>(
        lines->count,
        [lines, members](std::size_t i) {
          const MemberLines::Line line = lines->line(i);
          RowKey key;
          key.add(static_cast<std::uint8_t>(line.kind));
          if (line.kind == Kind::heading) key.add(lines->heading(line.section));
          if (line.kind == Kind::member) key.add((*members)[lines->index->sections[line.section].members[line.at]].user.id);
          return tk::ElementKey(key.value());
        },
        {});
    // A line whose model stayed the same keeps its element: a view built
    // again for what the list does not show (a message arriving in the
    // conversation) makes none of its rows again.
    list.models<MemberLineView>(
        [lines, members, rooms, &s, server](std::size_t i) {
          const MemberLines::Line line = lines->line(i);
          MemberLineView v{line.kind, {}, {}};
          if (line.kind == Kind::heading) v.heading = lines->heading(line.section);
          if (line.kind == Kind::member)
            v.member = server_member_model(s, server, (*members)[lines->index->sections[line.section].members[line.at]], *rooms);
          return v;
        },
        &member_line_element);
    body = list
               .id("members-list")
               .revision(index->revision)
               .on_scroll(members_list_scrolled)
               .estimated_row_height(member_list_row_height)
               .scrollbar(thin_scrollbar)
               .width(Length::fill())
               .height(Length::fill());
  }
  Element column = tk::column<ChatMessage>({std::move(header), ui::hairline_divider<ChatMessage>(), std::move(body)})
                       .width(Length::fill())
                       .height(Length::fill());
  return side_panel_card(std::move(column), width, "members-panel");
}

const Channel* home_conversation(const ChatState& s, const Id& id) {
  for (const Channel& c : s.conversations)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

std::optional<Element> members_panel_view(const ChatState& s, float width) {
  // A call docked in its own conversation decides first.
  if (call_in_front(s) && s.sidebar_tab == 0) {
    switch (s.prefs.call_layout) {
      case settings::CallLayout::side: return call_conversation_panel_view(s, width);
      case settings::CallLayout::top:
      case settings::CallLayout::faces:
        if (s.prefs.show_members) return call_participants_panel_view(s, width);
        return std::nullopt;
      case settings::CallLayout::stage: return std::nullopt;
    }
  }
  if (!s.prefs.show_members) return std::nullopt;
  if (s.selected_server) return server_member_list(s, *s.selected_server, width);
  if (!s.home_selected) return std::nullopt;
  if (s.sidebar_tab == 1) return friends_voice_rooms_view(s, width);
  if (!s.open_conversation) return std::nullopt;
  const Channel* c = home_conversation(s, *s.open_conversation);
  if (!c) return std::nullopt;
  if (c->channel_type == ChannelType::group) return group_member_list_view(s, *c, width);
  if (c->channel_type == ChannelType::direct) return details_panel_view(s, *c, width);
  return std::nullopt;
}

}  // namespace tegul::chat::views
