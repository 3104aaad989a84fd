// The side panel of an open group: its members, the user first, those
// present before the rest, the owner marked; the owner adds people, anyone
// opens the group's information or leaves it.

#include <algorithm>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/people/panel_parts.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/people/side_panel.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/dividers.hpp"

namespace tegul::chat::views {
namespace {

using namespace people;
using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

// Builds the panel for one group from the chat state, anew on each call and with no state of its
// own. The members are sorted into one list of pointers, each is turned into a row model, and the
// rows are dealt into a present and an absent column. Sorting comes before the split, so both
// columns inherit the same order. Presses change nothing here: they leave as chat messages for
// adding people, hiding the panel, opening the information or leaving the group.
constexpr std::size_t largest_group = 20;

// The group's members in the list's order: the user, then everyone by the
// bytes of their lower-cased name (a name before the longer ones it begins).
std::vector<const UserProfile*> ordered(const ChatState& s, const Channel& group) {
  // Each name is lower-cased once here rather than at every comparison. The pointers lead into
  // group.recipients, so the result must not outlive that vector or a change to it.
  std::vector<std::pair<std::string, const UserProfile*>> keyed;
  keyed.reserve(group.recipients.size());
  for (const UserProfile& u : group.recipients) keyed.emplace_back(to_lower(u.display_name), &u);
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    // The user's entry wins over any name. Two entries of the user compare as equal, which keeps
    // the ordering strict as the sort requires; equal names stay in the order of recipients.
    const bool a_own = a.second->id == s.own_user.id, b_own = b.second->id == s.own_user.id;
    if (a_own != b_own) return a_own;
    return !a_own && a.first < b.first;
  });
  std::vector<const UserProfile*> out;
  out.reserve(keyed.size());
  for (const auto& [name, u] : keyed) out.push_back(u);
  return out;
}

MemberRowModel group_member_model(const ChatState& s, const Channel& group, const UserProfile& u) {
  const bool own = u.id == s.own_user.id;
  // A group without an owner_id marks nobody, and the optional is tested before it is read.
  const bool owner = group.owner_id && *group.owner_id == u.id;
  MemberRowModel m;
  m.person = u;
  m.shown = u;
  m.picture = avatar_picture(u, member_row_avatar);
  m.name = own ? fill_placeholders(tr("{nome} (você)"), {{"nome", s.own_user.display_name}}) : u.display_name;
  m.presence = user_presence(s, u.id);
  // Ownership takes the place of the presence text, so an offline owner still reads as owner and
  // is told apart by the dimming.
  m.status = owner ? tr("Dono do grupo") : presence_label(m.presence);
  // Must agree with the test for the present column below: the user is neither dimmed nor listed
  // as absent, even at presence 0.
  m.dimmed = !own && m.presence == 0;
  m.owner = owner;
  return m;
}

Element panel_menu_item(char32_t glyph, std::string text, ChatMessage press, bool danger) {
  Element row = tk::row<ChatMessage>({icon(glyph, 15), label(std::move(text), 13.5f)}).spacing(8).align_items(Alignment::Center);
  return tk::button(std::move(row)).width(Length::fill()).padding({8, 10}).style(ui::menu_item_button_style(danger)).on_press(std::move(press));
}

}  // namespace

Element group_member_list_view(const ChatState& s, const Channel& group, float width) {
  const bool owned = group.owner_id && *group.owner_id == s.own_user.id;
  std::vector<Element> buttons;
  // At 19 members the owner still gets the button; at 20 it is gone.
  if (owned && group.recipients.size() < largest_group)
    buttons.push_back(caption_button(assets::icon_user_plus, tr("Adicionar pessoas"),
                                     message(MessageTag::group_dialog_first, ByteId{1, group.id}), false, "group-add-people"));
  buttons.push_back(caption_button(assets::icon_x, tr("Ocultar participantes"), message(MessageTag::toggle_members), false,
                                   "members-hide"));
  // Counts everyone in the group, absent members included.
  Element header = panel_header(fill_placeholders(tr("Participantes · {n_group}"), {{"n_group", std::to_string(group.recipients.size())}}),
                                std::move(buttons));

  tk::Column<ChatMessage> present, absent;
  bool anyone_absent = false;
  for (const UserProfile* u : ordered(s, group)) {
    MemberRowModel model = group_member_model(s, group, *u);
    // Read before the model is moved into its row. The row's key comes from the user's id, not
    // from its position.
    const bool here = u->id == s.own_user.id || model.presence != 0;
    anyone_absent = anyone_absent || !here;
    (here ? present : absent).push(tk::ElementKey(RowKey().add(u->id).value()), kept_member_row(std::move(model)));
  }
  tk::Column<ChatMessage> body;
  body.padding({6, 8, 10, 8}).width(Length::fill());
  body.push(Element(present.width(Length::fill())));
  // With everyone present the heading is left out, so it never stands over an empty column.
  if (anyone_absent) {
    body.push(panel_heading(tr("Offline")));
    body.push(Element(absent.width(Length::fill())));
  }
  // The information item travels as a group header menu message whose kind is start_rename.
  GroupMenuMessage info;
  info.kind = GroupMenuMessage::Kind::start_rename;
  Element menu = tk::container(Element(tk::column<ChatMessage>(
                                           {panel_menu_item(assets::icon_info, tr("Informações do grupo"),
                                                            message(MessageTag::group_header_menu, std::move(info)), false),
                                            panel_menu_item(assets::icon_log_out, tr("Sair do grupo"),
                                                            message(MessageTag::leave_group, group.id), true)})
                                           .spacing(4)
                                           .width(Length::fill())))
                     .width(Length::fill())
                     .padding({12, 14});
  // Just the member body scrolls; the header and the menu stay in place around it.
  Element column = tk::column<ChatMessage>({std::move(header), ui::hairline_divider<ChatMessage>(),
                                            tk::scrollable(Element(body)).scrollbar(thin_scrollbar).width(Length::fill()).height(Length::fill()),
                                            ui::hairline_divider<ChatMessage>(), std::move(menu)})
                       .width(Length::fill())
                       .height(Length::fill());
  return side_panel_card(std::move(column), width, "group-members-panel");
}

}  // namespace tegul::chat::views
