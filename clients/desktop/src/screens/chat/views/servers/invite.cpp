// The invite dialog: the link of the server's current code with its copy
// button, how long the code lasts and how often it may be used, another
// code on request, and a few friends not yet in the server to send it to.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/servers/invite.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "screens/chat/views/servers/pieces.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/fonts.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = InviteMessage::Kind;

// The card's width before text scaling; invite_dialog_overlay passes it through text_room.
constexpr float width = 520;
constexpr float close_side = 30;
constexpr float copy_height = 32;
constexpr float friend_button_height = 30;
constexpr float done_height = 38;
constexpr float friend_avatar = 36;
constexpr std::size_t most_friends = 6;

// Wraps one dialog action as a chat message. Every kind travels under the copy_invite_link tag,
// not just copying, so the receiver must look at the kind. The choice matters for expiry and uses,
// the id for invite_friend.
ChatMessage invite(Kind kind, std::uint8_t choice = 0, Id who = {}) {
  auto m = std::make_shared<InviteMessage>();
  m->kind = kind;
  m->choice = choice;
  m->id = who;
  return message(MessageTag::copy_invite_link, InviteBox(std::move(m)));
}

// Friends who are neither blocked nor already members of the server, in the
// order of the list, at most six.
std::vector<const UserProfile*> friend_candidates(const ChatState& s, const Id& server) {
  // The member list may not be in the state for this server. Nobody counts as a member then, so
  // friends who already joined can be offered too.
  const auto members = s.server_members.find(server);
  auto is_member = [&](const Id& user) {
    return members != s.server_members.end() &&
           std::any_of(members->second.begin(), members->second.end(), [&](const Member& m) { return m.user.id == user; });
  };
  auto is_blocked = [&](const Id& user) {
    return std::any_of(s.blocked_users.begin(), s.blocked_users.end(), [&](const UserProfile& u) { return u.id == user; });
  };
  std::vector<const UserProfile*> out;
  for (const records::Relationship& r : s.relationships) {
    // Tested before the filters, so the scan stops as soon as six friends are found, and people
    // who were skipped don't use up a place.
    if (out.size() == most_friends) break;
    if (r.kind != records::RelationshipKind::friend_ || is_blocked(r.user.id) || is_member(r.user.id)) continue;
    // Points into s.relationships, so the result is valid only while the state is left unchanged;
    // the overlay uses it up within the same call.
    out.push_back(&r.user);
  }
  return out;
}

// Gives an empty name when the server is not in the list, for example if it was removed while the
// dialog stayed open. The dialog is still drawn, with the name missing from its sentence.
std::string server_name(const ChatState& s, const Id& server) {
  auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == server; });
  return it == s.servers.end() ? std::string() : it->name;
}

// The title takes the remaining width, which pushes the close button to the far edge. The button
// sends the same close message as the one in the footer.
Element title_row() {
  Element close = tk::button(Element(tk::container(Element(icon(assets::icon_x, 16))).center()))
                      .width(Length::fixed(close_side))
                      .height(Length::fixed(close_side))
                      .padding(0)
                      .style(ui::ghost_button_style(false))
                      .on_press(invite(Kind::close));
  return tk::row<ChatMessage>({tk::text(tr("Convidar pessoas")).font(ui::heading_font()).size(19).line_height(1.3f).width(Length::fill()),
                               std::move(close)})
      .align_items(Alignment::Center);
}

// Shows one of three things in the same place: the link once there is a code, else the error, else
// a note that the code is being made. A code wins over an error, so if both are set the error is
// not shown.
Element link_box(const InviteDialog& d) {
  Element shown = d.code    ? Element(plain(invite_link(*d.code), 14))
                  : d.error ? Element(plain(*d.error, 13).style(&ui::danger_text_style))
                            : Element(plain(tr("Gerando o convite…"), 14).style(&ui::muted_text_style));
  Element copy_label = tk::row<ChatMessage>({icon(assets::icon_copy, 15), label(tr("Copiar"), 13, true)})
                           .spacing(6)
                           .align_items(Alignment::Center);
  auto copy = tk::button(Element(tk::container(std::move(copy_label)).height(Length::fill()).center_y()))
                  .height(Length::fixed(copy_height))
                  .padding({0, 12})
                  .style(ui::primary_button_style(8));
  // The copy button is drawn in each of the three states but gets its action only with a code,
  // since before that there is no link to copy.
  if (d.code) copy.on_press(invite(Kind::copy));
  Element row = tk::row<ChatMessage>({icon(assets::icon_link, 16).style(&ui::muted_text_style),
                                      tk::container(std::move(shown)).width(Length::fill()),
                                      std::move(copy)})
                    .spacing(10)
                    .align_items(Alignment::Center);
  return tk::container(std::move(row)).id("invite-link").padding({6, 6, 6, 14}).style(&ui::card_well_style);
}

// The title and the group of choices below it. Filling the width gives the expiry and uses columns
// equal shares of the row.
Element option_column(std::string title, std::vector<OptionItem> items) {
  return tk::column<ChatMessage>({label(std::move(title), 13, true).style(&ui::muted_text_style),
                                  invite_option_group(std::move(items))})
      .spacing(8)
      .width(Length::fill());
}

// Both groups work by position: the index of a label is the choice sent when it is pressed and the
// one compared with the dialog's state. With expiry_choice 1 and uses_choice 2, "7 dias" and "Sem
// limite" are marked.
Element options_row(const InviteDialog& d) {
  // The order is part of the meaning, because only the index leaves this function. Moving a label
  // without changing whoever reads the choice would show one duration and request another.
  const std::array<std::string, 3> expiry{tr("1 dia"), tr("7 dias"), tr("Nunca")};
  const std::array<std::string, 3> uses{"1", "10", tr("Sem limite")};
  std::vector<OptionItem> expiry_items, uses_items;
  // One loop serves both groups because each has three choices; a fourth in either needs a new
  // bound here.
  for (std::uint8_t i = 0; i < 3; ++i) {
    expiry_items.push_back({expiry[i], d.expiry_choice == i, invite(Kind::expiry, i)});
    uses_items.push_back({uses[i], d.uses_choice == i, invite(Kind::uses, i)});
  }
  return tk::row<ChatMessage>({option_column(tr("Expira em"), std::move(expiry_items)),
                               option_column(tr("Usos"), std::move(uses_items))})
      .spacing(12)
      .width(Length::fill());
}

// Whether the invite went out is read from the dialog's sent_to list, not kept by the row, so the
// label changes once the person's id is added there.
Element friend_row(const InviteDialog& d, const UserProfile& user) {
  const bool sent = std::find(d.sent_to.begin(), d.sent_to.end(), user.id) != d.sent_to.end();
  Element names = tk::column<ChatMessage>({label(user.display_name, 14, true),
                                           plain("@" + user.username, 12).style(&ui::muted_text_style)})
                      .spacing(1)
                      .width(Length::fill());
  auto button = tk::button(Element(tk::container(Element(label(sent ? tr("Enviado") : tr("Convidar"), 13, true)))
                                       .id("invite-friend")
                                       .height(Length::fill())
                                       .center_y()))
                    .height(Length::fixed(friend_button_height))
                    .padding({0, 12})
                    .style(ui::secondary_radius_button_style(8));
  // The button acts only when there is a code to send and this friend hasn't received it yet.
  // Otherwise it stays in place without an action, which prevents a second send from the same row.
  if (d.code && !sent) button.on_press(invite(Kind::invite_friend, 0, user.id));
  return tk::row<ChatMessage>({avatar_view(user, friend_avatar), std::move(names), std::move(button)})
      .spacing(10)
      .padding({4, 10})
      .align_items(Alignment::Center);
}

// Asks for another code on the left and closes the dialog on the right; the space between them
// takes the remaining width and keeps them apart. Closing confirms nothing, as the choices are
// sent when they are pressed.
Element footer() {
  Element again = tk::button(Element(label(tr("Gerar outro código"), 13.5f, true)))
                      .padding(0)
                      .style(ui::link_button_style(false))
                      .on_press(invite(Kind::regenerate));
  Element done = tk::button(Element(tk::container(Element(label(tr("Pronto"), 14, true))).height(Length::fill()).center()))
                     .height(Length::fixed(done_height))
                     .padding({0, 18})
                     .style(ui::primary_button_style(8))
                     .on_press(invite(Kind::close));
  Element row = tk::row<ChatMessage>({std::move(again), Element(tk::space(Length::fill(), Length::shrink())), std::move(done)})
                    .align_items(Alignment::Center)
                    .width(Length::fill());
  return tk::container(std::move(row)).width(Length::fill()).padding({14, 20});
}

}  // namespace

// Builds the whole dialog from s.invite_dialog, or nothing while that is empty. The link, choices
// and friend rows only read the state and attach messages, so what they show changes when the
// dialog is built again from a changed state.
std::optional<Element> invite_dialog_overlay(const ChatState& s) {
  if (!s.invite_dialog) return std::nullopt;
  const InviteDialog& d = *s.invite_dialog;
  tk::Column<ChatMessage> body;
  body.spacing(14).width(Length::fill());
  body.push(title_row());
  // The placeholder's name is part of the translated text, so a translation has to keep {servidor}
  // as written for the name to be filled in.
  body.push(plain(i18n::fill_placeholders(tr("Quem tiver o código entra no {servidor}."), {{"servidor", server_name(s, d.server)}}),
                  13.5f)
                .style(&ui::muted_text_style));
  body.push(link_box(d));
  body.push(options_row(d));
  // With no friend to offer, the heading is left out together with the rows, so it never stands
  // above an empty list.
  if (std::vector<const UserProfile*> friends = friend_candidates(s, d.server); !friends.empty()) {
    body.push(label(tr("Ou convide um amigo direto"), 13, true).style(&ui::muted_text_style));
    tk::Column<ChatMessage> rows;
    rows.spacing(2).width(Length::fill());
    for (const UserProfile* user : friends) rows.push(friend_row(d, *user));
    body.push(Element(rows));
  }
  // The padding belongs to the body alone. The divider and footer sit outside it, so the line runs
  // across the full width of the content, and the footer sets its own margins.
  Element content = tk::column<ChatMessage>({tk::container(Element(body)).width(Length::fill()).padding({22, 20, 18, 22}),
                                             ui::hairline_divider<ChatMessage>(), footer()})
                        .width(Length::fill());
  // Larger text keeps the choices on one line in their pills in a wider card.
  return dialog_backdrop(dialog_card({tr("Convidar"), assets::icon_user_plus, false}, std::move(content),
                                     text_room(s.prefs.text_scale, width)),
                         invite(Kind::close));
}

}  // namespace tegul::chat::views
