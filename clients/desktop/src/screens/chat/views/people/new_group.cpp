// "Novo grupo" and "Adicionar ao grupo": picking people for a new group
// conversation or for one that exists.

#include <algorithm>
#include <string>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "screens/chat/people/people.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/people/people.hpp"
#include "screens/chat/views/people/shared.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/captured_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using people::first_word;
using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

constexpr float width = 480;
constexpr float max_height = 700;
constexpr float name_height = 42;
constexpr float search_height = 38;
constexpr float chip_avatar = 18;
constexpr float row_avatar = 34;
constexpr float list_max_height = 280;     // what 700 px leave the list beside the rest of the card
constexpr float name_block_height = 72;    // the name field's, which adding to a group has not
constexpr float error_line_height = 32;    // a refusal's line under the hint, which the list gives up
// Limits of a group's size: fewest and most count the people picked and leave out the viewer,
// largest counts everybody. So most is largest less one, 19 picked plus the viewer making 20;
// change one and the other has to follow.
constexpr std::size_t fewest = 2, most = 19, largest = 20;

// What the dialog is drawn from, in either mode.
struct Picking {
  // The group being added to, unset for a new group. dialog() takes its presence as the mode, so
  // it also decides which of the fields below may be read.
  std::optional<Id> target;
  // The references and pointers here lead into the open dialog's record in the state, so a Picking
  // must not outlive the call it is built for.
  const std::vector<Id>& picked;
  // Null when adding to a group; dialog() dereferences it only in the branch for a new group.
  const std::string* name;  // new group only
  const std::string& search;
  bool creating = false;                   // new group only
  // There are two steps to a refusal's text: the pointer is null when adding to a group, and the
  // optional it points at is empty while nothing has been refused. Both have to be tested before
  // reading.
  const std::optional<std::string>* error = nullptr;  // new group only
};

// The people whose display name (lower-cased) or username holds the query,
// the search without its white space and leading "@", lower-cased.
std::vector<UserProfile> matching(std::vector<UserProfile> people, std::string_view search) {
  // White space goes first, so that an "@" typed after a blank is still at the front to be
  // removed. "  @@Ana " becomes "@@Ana", then "Ana", and is compared as "ana".
  std::string_view query = models::trim_white_space(search);
  while (query.starts_with('@')) query.remove_prefix(1);
  const std::string lower = to_lower(query);
  // A blank search, or one of nothing but "@", keeps the whole list instead of going on to
  // compare.
  if (lower.empty()) return people;
  std::erase_if(people, [&](const UserProfile& u) {
    return to_lower(u.display_name).find(lower) == std::string::npos && u.username.find(lower) == std::string::npos;
  });
  return people;
}

// The number of recipients the conversation lists. A group that is not among the conversations
// counts as 1, so the hint then takes its singular sentence and offers 19 places.
std::size_t group_size(const ChatState& s, const Id& group) {
  for (const Channel& c : s.conversations)
    if (c.id == group) return c.recipients.size();
  return 1;
}

Element box(Element content, float height, tk::ContainerStyleFn style) {
  return tk::container(std::move(content)).width(Length::fill()).height(Length::fixed(height)).padding({0, 14}).center_y().style(std::move(style));
}

// Sends the same group_pick_person message as the person's row in the list, so the receiver cannot
// tell which of the two was pressed and both must mean the same to it.
Element chip(const UserProfile& who) {
  Element row = tk::row<ChatMessage>({avatar_view(who, chip_avatar), label(first_word(who.display_name), 13, true), icon(assets::icon_x, 12)})
                    .spacing(6)
                    .align_items(Alignment::Center);
  return tk::button(std::move(row)).padding({4, 8}).style(ui::pill_choice_button_style(true)).on_press(message(MessageTag::group_pick_person, who.id));
}

// The whole row is the button. The checkbox only shows `picked`, which the caller works out from
// the dialog's list, so the row keeps no state of its own.
Element person_row(const UserProfile& who, bool picked) {
  Element names = tk::column<ChatMessage>({label(who.display_name, 14.5f, true), plain("@" + who.username, 12.5f).style(&ui::muted_text_style)})
                      .spacing(1)
                      .width(Length::fill());
  Element row = tk::row<ChatMessage>({avatar_view(who, row_avatar), std::move(names), checkbox_indicator(picked)})
                    .spacing(12)
                    .align_items(Alignment::Center);
  return tk::button(std::move(row)).width(Length::fill()).padding(6).style(ui::menu_row_button_style(false)).on_press(
      message(MessageTag::group_pick_person, who.id));
}

// Draws both modes from top to bottom: title, name field (new group only), search, chips, list,
// hint, refusal and buttons. `adding` picks the wording, the list's height, the hint and the rule
// that enables the button. Nothing is changed here; each control only sends a message, and the
// next drawing shows the result.
Element dialog(const ChatState& s, const Picking& p, LayerKind kind, bool open) {
  const bool adding = p.target.has_value();
  // The full list is kept beside the filtered one, because the chips and the choice of the empty
  // text must not depend on what is typed in the search.
  const std::vector<UserProfile> everyone = group_member_candidates(s, adding, p.target.value_or(Id{}));
  const std::vector<UserProfile> shown = open ? matching(everyone, p.search) : std::vector<UserProfile>{};
  const ChatMessage close = message(MessageTag::escape);

  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(adding ? tr("Adicionar ao grupo") : tr("Novo grupo"), close));
  if (!adding) {
    // The input has the bare style and no padding, since the box around it draws the well and
    // gives the space at the sides.
    Element input = tk::text_input<ChatMessage>(tr("Trilha de domingo"), *p.name)
                        .id("group-name-input")
                        .on_input([](std::string text) { return message(MessageTag::group_dialog_name, std::move(text)); })
                        .size(15)
                        .padding(0)
                        .width(Length::fill())
                        .style(&ui::bare_input_style);
    body.push(tk::column<ChatMessage>({label(tr("Nome do grupo (opcional)"), 13, true), box(std::move(input), name_height, &ui::card_well_style)})
                  .spacing(8)
                  .width(Length::fill()));
  }
  // The search has no tag of its own: its text travels inside a GroupMenuMessage under
  // group_header_menu. The message does not say which mode is open, so one field serves both
  // dialogs.
  Element search = tk::text_input<ChatMessage>(tr("Buscar entre amigos e conversas"), p.search)
                       .on_input([](std::string text) {
                         GroupMenuMessage m;
                         m.kind = GroupMenuMessage::Kind::dialog_search;
                         m.text = std::move(text);
                         return message(MessageTag::group_header_menu, std::move(m));
                       })
                       .size(14)
                       .padding(0)
                       .width(Length::fill())
                       .style(&ui::bare_input_style);
  Element search_row = tk::row<ChatMessage>({icon(assets::icon_search, 15).style(&ui::muted_text_style), std::move(search)})
                           .spacing(10)
                           .align_items(Alignment::Center);
  // The function pointer is converted by hand so that both branches of the conditional can share
  // one type.
  body.push(tk::container(std::move(search_row))
                .width(Length::fill())
                .height(Length::fixed(search_height))
                .padding({0, 12})
                .center_y()
                .style(adding ? ui::accent_field_box_style(false) : tk::ContainerStyleFn(&ui::card_well_style)));
  if (!p.picked.empty()) {
    tk::Row<ChatMessage> chips;
    chips.spacing(6);
    for (const Id& id : p.picked) {
      // Looked up among all candidates, not among the rows shown, so a picked person keeps their
      // chip while the search hides their row. An id that is not a candidate gets no chip, though
      // it still counts in the button's number.
      auto it = std::find_if(everyone.begin(), everyone.end(), [&](const UserProfile& u) { return u.id == id; });
      if (it != everyone.end()) chips.push(chip(*it));
    }
    body.push(chips.wrap(6));
  }
  tk::Column<ChatMessage> list;
  list.spacing(2).width(Length::fill());
  // This has to be tested before the next case: without candidates the filtered list is empty too,
  // and the text would blame the search for it.
  if (everyone.empty()) {
    list.push(plain(tr("Só dá para escolher amigos e quem já conversa com você. Adicione amigos ou abra uma conversa antes."), 13)
                  .line_height(1.5f)
                  .style(&ui::muted_text_style));
  } else if (shown.empty()) {
    list.push(plain(tr("Ninguém com esse nome."), 13).style(&ui::muted_text_style));
  } else {
    for (const UserProfile& who : shown) {
      const bool picked = std::find(p.picked.begin(), p.picked.end(), who.id) != p.picked.end();
      list.push(who.id.to_string(), person_row(who, picked));
    }
  }
  // The list scrolls within what the card's height leaves it.
  const bool refused = p.error && *p.error;
  // 280 px for a new group, 248 with a refusal's line under the hint, and 352 when adding, where
  // the name field's 72 px go to the list. Adding passes no error, so it never loses the 32 px.
  const float list_height =
      (adding ? list_max_height + name_block_height : list_max_height) - (refused ? error_line_height : 0);
  // The list shrinks to its rows and the container only sets a ceiling, so a short list leaves no
  // gap and a long one scrolls.
  body.push(tk::container(Element(tk::scrollable(Element(list)).vertical_scrollbar(tk::Scrollbar{10, 0, 10}).width(Length::fill()).height(Length::shrink())))
                .width(Length::fill())
                .max_height(list_height));

  // Stays 0 for a new group, where there is no target to dereference.
  const std::size_t members = adding ? group_size(s, *p.target) : 0;
  // The sizes are unsigned, so the test comes before the subtraction: 18 members leave 2 places,
  // while 20 or more give 0 instead of wrapping round to a huge number.
  const std::size_t free = members >= largest ? 0 : largest - members;
  // One person and several are separate sentences, so that each can be translated whole. The
  // singular one has no {n} in it and only takes {livres}.
  const std::string hint =
      adding ? fill_placeholders(members == 1 ? tr("O grupo tem 1 pessoa e cabe mais {livres}. Quem entra vê as mensagens a partir de agora.")
                                              : tr("O grupo tem {n} pessoas e cabe mais {livres}. Quem entra vê as mensagens a partir de agora."),
                                 {{"n", members}, {"livres", free}})
             : fill_placeholders(tr("De {min} a {max} pessoas além de você (grupo de até {total}). Só aparece quem você pode "
                                    "contatar: amigos ou quem divide um servidor com você."),
                                 {{"min", std::to_string(fewest)}, {"max", std::to_string(most)}, {"total", std::to_string(largest)}});
  body.push(plain(hint, 12.5f).line_height(1.45f).style(&ui::muted_text_style));
  if (refused) body.push(plain(**p.error, 13).style(&ui::danger_text_style));

  const std::size_t n = p.picked.size();
  std::string action_label;
  bool enabled = false;
  if (!adding) {
    // The count on the button includes the viewer: three people picked read as a group of 4.
    action_label = fill_placeholders(tr("Criar grupo com {n}"), {{"n", std::to_string(n + 1)}});
    // While `creating` is set the button carries no message, so a second press cannot send the
    // same group again.
    enabled = n >= fewest && !p.creating;
  } else if (n == 1) {
    action_label = tr("Adicionar 1 pessoa");
    enabled = true;
  } else {
    // Also the label while nobody is picked: it reads 0, and the button is disabled.
    action_label = fill_placeholders(tr("Adicionar {n} pessoas"), {{"n", std::to_string(n)}});
    enabled = n >= 1;
  }
  const char32_t glyph = adding ? assets::icon_user_plus : assets::icon_users;
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close));
  // Disabling means passing no message at all, so a disabled button has nothing to submit.
  buttons.push_back(action_button(glyph, std::move(action_label),
                                  enabled ? std::optional(message(MessageTag::group_dialog_submit)) : std::nullopt, false));
  Element card = confirm_dialog({adding ? tr("Adicionar") : tr("Criar"), glyph, false}, std::move(body), std::nullopt,
                                std::move(buttons), width);
  // A ceiling for the card as a whole; the list's own limit above is what normally keeps the card
  // under it.
  Element bounded = tk::container(std::move(card)).max_height(max_height);
  return modal_frame(s, kind, std::move(bounded), close, ModalPlacement::centered(0));
}

}  // namespace

// Each layer kind has its own record in the state, and both end in the same drawing. When
// layer_record gives none for the kind, or the kind is another one, the result is empty and the
// caller has no dialog to draw.
std::optional<Element> new_group_dialog(const ChatState& s, LayerKind kind) {
  if (kind == LayerKind::new_group)
    if (const NewGroupDialog* d = layer_record(s, kind, s.new_group))
      return dialog(s, Picking{std::nullopt, d->picked, &d->name, d->search, d->creating, &d->error}, kind, true);
  // The fields left out of this Picking keep their defaults, not creating and no error, which is
  // what keeps the refusal line out of this mode.
  if (kind == LayerKind::group_dialog)
    if (const GroupDialog* d = layer_record(s, kind, s.group_dialog))
      return dialog(s, Picking{d->target, d->picked, nullptr, d->search}, kind, true);
  return std::nullopt;
}

}  // namespace tegul::chat::views
