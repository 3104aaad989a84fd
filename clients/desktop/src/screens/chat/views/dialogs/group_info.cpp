// "Informações do grupo": the open group's photo, which anyone in it may
// change, its name, which only the owner edits, its participants two to a
// row, and the way out of the group.

#include <algorithm>

#include "assets/icons.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Builds the group dialog for the open conversation, found by open_group(); without such a group
// there is no overlay. The viewer's ownership is worked out once in the overlay and passed down,
// where it decides between an editable and a plain name, whether rows get a remove button and
// whether "Salvar" appears. The participants are sorted into a copy and laid out in pairs. Edits,
// removals and leaving go out as messages, so nothing changes until the state does.
constexpr float width = 600;
constexpr float photo = 84;
constexpr float photo_badge = 26;
constexpr float name_field_height = 42;
constexpr float cell_avatar = 36;
constexpr float remove_side = 28;
constexpr float grid_max_height = 300;
// Fills the "de {max}" part of the participants heading.
constexpr std::size_t max_participants = 20;

// Wraps the menu actions of this dialog; the id is given for the photo, while cancelling and
// submitting the rename go without one.
ChatMessage group_menu(GroupMenuMessage::Kind kind, std::optional<Id> id = std::nullopt) {
  GroupMenuMessage m;
  m.kind = kind;
  m.id = std::move(id);
  return message(MessageTag::group_header_menu, std::move(m));
}

// Null when the dialog isn't active, no conversation is open, the open one isn't in the list or it
// isn't a group. The pointer refers to an element of s.conversations, so it is good only while
// that vector stays unchanged.
const Channel* open_group(const ChatState& s) {
  if (!s.group_rename_active || !s.open_conversation) return nullptr;
  auto it = std::find_if(s.conversations.begin(), s.conversations.end(),
                         [&](const Channel& c) { return c.id == *s.open_conversation; });
  if (it == s.conversations.end() || it->channel_type != records::ChannelType::group) return nullptr;
  return &*it;
}

// The photo and the pencil are stacked inside one button, so a press on either picks a photo. It
// doesn't depend on ownership.
Element photo_button(const ChatState& s, const Channel& group) {
  Element badge = tk::container(Element(icon(assets::icon_pencil, 13)))
                      .width(Length::fixed(photo_badge))
                      .height(Length::fixed(photo_badge))
                      .center()
                      .style(&ui::accent_dot_ring_style);
  // As large as the photo, so that aligning to the end puts the badge in the bottom right corner:
  // 26 inside 84 starts at 58 on both axes.
  Element corner = tk::container(std::move(badge))
                       .width(Length::fixed(photo))
                       .height(Length::fixed(photo))
                       .align_x(Alignment::End)
                       .align_y(Alignment::End);
  return tk::button(Element(tk::stack<ChatMessage>({conversation_icon_view(s, group, photo), std::move(corner)})))
      .padding(0)
      .style(&tk::style::text_button)
      .on_press(group_menu(GroupMenuMessage::Kind::pick_photo, group.id));
}

// The owner edits the draft in s.group_name_edit, and others see the title itself. Typing goes out
// under its own tag, group_rename_input, with the whole text; Enter submits through group_menu
// without the text, so the draft must already be in the state by then.
Element name_column(const ChatState& s, const Channel& group, bool owner) {
  Element value = owner ? Element(tk::text_input<ChatMessage>(tr("Nome do grupo"), s.group_name_edit)
                                      .id("group-name-input")
                                      .on_input([](std::string text) {
                                        return message(MessageTag::group_rename_input, std::move(text));
                                      })
                                      .on_submit(group_menu(GroupMenuMessage::Kind::submit_rename))
                                      .size(15)
                                      .padding(0)
                                      .width(Length::fill())
                                      .style(&ui::bare_input_style))
                        : Element(plain(conversation_title(s, group), 15).width(Length::fill()));
  // Both variants sit in the same well, so the layout is equal for owner and members.
  Element field = tk::container(std::move(value))
                      .width(Length::fill())
                      .height(Length::fixed(name_field_height))
                      .padding({0, 14})
                      .center_y()
                      .style(&ui::card_well_style);
  std::string hint = owner ? tr("1 a 100 caracteres. Todo mundo do grupo vê a troca.")
                           : tr("Só o dono do grupo troca o nome. A foto, qualquer pessoa.");
  return tk::column<ChatMessage>({label(tr("Nome do grupo"), 13, true), std::move(field),
                                  plain(std::move(hint), 12.5f).style(&ui::muted_text_style).width(Length::fill())})
      .spacing(7)
      .width(Length::fill());
}

// Compares lowered copies, so "ana" comes before "Bruno"; by raw bytes the capital B would come
// first. It must stay a strict "less than", as the sort requires.
bool name_before(const std::string& a, const std::string& b) { return to_lower(a) < to_lower(b); }

Element cell(const ChatState& s, const Channel& group, const UserProfile& person, bool viewer_owns) {
  const bool me = person.id == s.own_user.id;
  // owner_id is optional and is tested before it is read; in a group without one, nobody is marked
  // as owner.
  const bool is_owner = group.owner_id && *group.owner_id == person.id;
  // The own user is recognised by id, so another participant with the same display name doesn't
  // get "(você)".
  std::string name = me ? i18n::fill_placeholders(tr("{nome} (você)"), {{"nome", person.display_name}}) : person.display_name;
  std::string line = is_owner ? tr("Dono do grupo") : "@" + person.username;
  tk::Row<ChatMessage> row;
  row.spacing(12).align_items(Alignment::Center);
  row.push(avatar_view(person, cell_avatar));
  row.push(tk::column<ChatMessage>({label(std::move(name), 14.5f, true).width(Length::fill()),
                                    label(std::move(line), 12.5f).style(&ui::muted_text_style).width(Length::fill())})
               .spacing(1)
               .width(Length::fill()));
  // Only the owner sees remove buttons, and not on their own row: their way out is "Sair do
  // grupo".
  if (viewer_owns && !me)
    row.push(tk::button(Element(tk::container(Element(icon(assets::icon_x, 14))).width(Length::fill()).height(Length::fill()).center()))
                 .width(Length::fixed(remove_side))
                 .height(Length::fixed(remove_side))
                 .padding(0)
                 .style(ui::quiet_button_style(7))
                 .on_press(message(MessageTag::remove_group_member, person.id)));
  return tk::container(Element(row)).width(Length::fill()).padding({6, 10});
}

// The own user first, then the owner, then by name without regard to case.
std::vector<UserProfile> group_participant_order(const ChatState& s, const Channel& group) {
  // Sorted as a copy, since the state is read-only here and keeps its own order.
  std::vector<UserProfile> people = group.recipients;
  // The own user is tested first, so an owner looking at their own group gets 0 and no one gets 1.
  // For a member, the order is own user 0, owner 1, everybody else 2.
  auto rank = [&](const UserProfile& p) { return p.id == s.own_user.id ? 0 : group.owner_id && *group.owner_id == p.id ? 1 : 2; };
  // Stable, so people whose names compare equal keep their order from recipients and don't swap
  // places between builds.
  std::stable_sort(people.begin(), people.end(), [&](const UserProfile& a, const UserProfile& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return name_before(a.display_name, b.display_name);
  });
  return people;
}

}  // namespace

std::optional<Element> group_info_dialog_overlay(const ChatState& s) {
  const Channel* group = open_group(s);
  if (!group) return std::nullopt;
  // This is whether the viewer owns the group, unlike is_owner in cell(), which is about the
  // person in the row.
  const bool owner = group->owner_id && *group->owner_id == s.own_user.id;
  // Closing is the same message as cancelling the rename, used by the title row, the cancel button
  // and the backdrop.
  const ChatMessage close = group_menu(GroupMenuMessage::Kind::cancel_rename);

  const std::vector<UserProfile> people = group_participant_order(s, *group);
  tk::Column<ChatMessage> grid;
  grid.spacing(4).width(Length::fill());
  // Takes two people a step. Five people give three rows, and the last one gets an empty space
  // that fills its second half, so the lone cell keeps the width of the others.
  for (std::size_t i = 0; i < people.size(); i += 2) {
    Element second = i + 1 < people.size() ? cell(s, *group, people[i + 1], owner)
                                           : Element(tk::space(Length::fill(), Length::shrink()));
    grid.push(tk::row<ChatMessage>({cell(s, *group, people[i], owner), std::move(second)}).spacing(12).width(Length::fill()));
  }
  // A maximum and not a fixed height: a small group takes only the room it needs, and a larger one
  // scrolls.
  Element participants = tk::container(Element(tk::scrollable(Element(grid)).vertical_scrollbar(tk::Scrollbar{10, 0, 10})))
                             .width(Length::fill())
                             .max_height(grid_max_height);

  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Informações do grupo"), close));
  body.push(tk::row<ChatMessage>({photo_button(s, *group), name_column(s, *group, owner)})
                .spacing(16)
                .align_items(Alignment::Center));
  body.push(label(i18n::fill_placeholders(tr("Participantes · {n} de {max}"),
                                          {{"n", std::to_string(people.size())}, {"max", std::to_string(max_participants)}}),
                  13, true));
  body.push(std::move(participants));
  body.push(plain(owner ? tr("Só você adiciona e remove pessoas. Quem sai ou é removido deixa de ver as mensagens novas.")
                        : tr("Só o dono adiciona e remove pessoas. Quem sai ou é removido deixa de ver as mensagens novas."),
                  12.5f)
                .style(&ui::muted_text_style)
                .width(Length::fill()));

  // Offered to the owner and members alike, and passed apart from the buttons as the dialog's
  // extra control.
  Element leave = tk::button(Element(label(tr("Sair do grupo"), 14, true).style(&ui::danger_text_style)))
                      .padding({8, 4})
                      .style(&tk::style::text_button)
                      .on_press(message(MessageTag::leave_group, group->id));
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close));
  // Emits the same message as Enter in the name field. Members have nothing to save, so their only
  // button here is cancel.
  if (owner)
    buttons.push_back(action_button(assets::icon_check, tr("Salvar"), group_menu(GroupMenuMessage::Kind::submit_rename), false));
  return dialog_backdrop(dialog_with_actions({tr("Grupo"), assets::icon_users, false}, std::move(body), std::move(leave),
                                             std::move(buttons), width),
                         close);
}

}  // namespace tegul::chat::views
