// "Adicionar pessoa": a friend request by username with the requests already
// sent, or the own code for someone who wants to add the user.

#include <string>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "media/qr.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "settings/display.hpp"
#include "themes/resources.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/logo.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using records::UserProfile;
using tk::Alignment;
using tk::Length;

constexpr float width = 520;
constexpr float field_height = 44;
constexpr float found_avatar = 32;
constexpr float sent_avatar = 36;
constexpr float cancel_side = 28;
// Limits the rows alone; the heading above them still counts every outgoing request.
constexpr std::size_t sent_rows = 5;
constexpr std::uint32_t qr_module = 5;
// The tile is 8 px wider than the logo, which leaves 4 px of it on each side between the logo and
// the code's modules.
constexpr float logo_box = 38;
constexpr float logo_size = 30;

tk::TextStyle green(const tk::Theme&) { return {ui::success_green}; }

// The tab is read from the caller only where it matters, for Kind::tab; the other commands here
// leave it at 0.
ChatMessage command(AddFriendMessage::Kind kind, std::uint8_t tab = 0) {
  return message(MessageTag::add_friend_dialog, AddFriendMessage{kind, tab});
}

// The QR code of "@" and the username, made once per username.
themes::ImageHandle own_qr_image(const std::string& username) {
  // The lambda captures nothing and works from the name it is handed, so a stored image depends on
  // the username alone. Anything else that is to change the picture would have to become part of
  // the key. A code that cannot be made gives null, which own_code checks for.
  return themes::qr_code_memo(username, [](std::string_view name) -> themes::ImageHandle {
    std::string text = "@";
    text += name;
    // The high correction level lets a reader recover the modules that the logo covers in the
    // middle; a lower level tolerates less covering.
    auto qr = media::qr_image(text, qr_module, media::QrLevel::high);
    if (!qr) return nullptr;
    return themes::make_image_handle(qr->side, qr->side, std::move(qr->rgba));
  });
}

// Both buttons fill, so they share the width equally. The index is at once what is compared for
// the highlight and what the message carries; the dialog shows the own code for 1.
Element tab_strip(std::uint8_t tab) {
  auto tab_button = [&](std::uint8_t index, std::string text) {
    return Element(tk::button(Element(tk::container(Element(label(std::move(text), 13.5f, true))).width(Length::fill()).center_x()))
                       .width(Length::fill())
                       .padding({8, 6})
                       .style(ui::tab_button_style(tab == index))
                       .on_press(command(AddFriendMessage::Kind::tab, index)));
  };
  Element row = tk::row<ChatMessage>({tab_button(0, tr("Por @usuário")), tab_button(1, tr("Meu código"))}).spacing(4).width(Length::fill());
  return tk::container(std::move(row)).width(Length::fill()).padding(4).style(&ui::card_well_style);
}

Element found_card(const UserProfile& who, const std::string& notice) {
  Element lines = tk::column<ChatMessage>({label(notice, 12.5f, true).style(&green),
                                           plain(who.display_name + " @" + who.username, 13.5f)})
                      .spacing(1);
  return tk::container(Element(tk::row<ChatMessage>({avatar_view(who, found_avatar), std::move(lines)}).spacing(10).align_items(Alignment::Center)))
      .width(Length::fill())
      .padding({10, 12})
      .style(&ui::success_notice_style);
}

// The field shows the input held in the state and sends its whole text at each edit. A problem
// changes two things together: the box takes its error look and the line below shows the problem
// in place of the naming rule. Enter sends the same message as the footer's button, and is set
// whether or not there is a problem.
Element username_section(const ChatState& s, const std::optional<std::string>& problem) {
  Element input = tk::text_input<ChatMessage>(tr("@usuário"), s.add_friend_input)
                      .id("friend-input")
                      .on_input([](std::string text) { return message(MessageTag::add_friend_input, std::move(text)); })
                      .on_submit(message(MessageTag::submit_add_friend))
                      .size(15)
                      .padding(0)
                      .width(Length::fill())
                      .style(&ui::bare_input_style);
  // The input itself is bare and unpadded; this box gives it the frame, the height and the 14 px
  // inset.
  Element box = tk::container(std::move(input))
                    .width(Length::fill())
                    .height(Length::fixed(field_height))
                    .padding({0, 14})
                    .center_y()
                    .style(ui::accent_field_box_style(problem.has_value()));
  Element rule = problem ? plain(*problem, 12.5f).style(&ui::danger_text_style)
                         : plain(tr("3 a 20 letras minúsculas, números, ponto ou sublinhado. Maiúsculas não importam."), 12.5f)
                               .style(&ui::muted_text_style);
  return tk::column<ChatMessage>({label(tr("Nome de usuário"), 13, true), std::move(box), std::move(rule)}).spacing(8).width(Length::fill());
}

Element sent_row(const UserProfile& who) {
  // The names fill the free width, which keeps the pill and the cancel button at the row's end
  // however short the names are.
  Element names = tk::column<ChatMessage>(
                      {label(who.display_name, 14.5f, true),
                       plain(fill_placeholders(tr("@{usuario} · aguardando"), {{"usuario", who.username}}), 12.5f).style(&ui::muted_text_style)})
                      .spacing(1)
                      .width(Length::fill());
  Element pill = tk::container(Element(plain(tr("Pendente"), 12).style(&ui::muted_text_style))).padding({3, 9}).style(&ui::card_well_style);
  Element cancel = tk::button(Element(tk::container(Element(icon(assets::icon_x, 14))).width(Length::fill()).height(Length::fill()).center()))
                       .width(Length::fixed(cancel_side))
                       .height(Length::fixed(cancel_side))
                       .padding(0)
                       .style(ui::ghost_icon_button_style(false))
                       .on_press(message(MessageTag::row_second, who.id));
  Element row = tk::row<ChatMessage>({avatar_view(who, sent_avatar), std::move(names), std::move(pill),
                                      tk::container(std::move(cancel)).id("sent-cancel-" + who.username)})
                    .spacing(12)
                    .align_items(Alignment::Center);
  return tk::container(std::move(row)).width(Length::fill()).padding({6, 10});
}

// Gathers pointers into the state's relationships, good for this one build of the view. With no
// outgoing request it returns nothing rather than an empty column, so the dialog gets neither a
// heading with 0 nor a stray gap.
std::optional<Element> sent_requests(const ChatState& s) {
  std::vector<const UserProfile*> sent;
  for (const records::Relationship& r : s.relationships)
    if (r.kind == records::RelationshipKind::outgoing) sent.push_back(&r.user);
  if (sent.empty()) return std::nullopt;
  tk::Column<ChatMessage> column;
  column.spacing(4).width(Length::fill());
  column.push(label(fill_placeholders(tr("Pedidos enviados · {n}"), {{"n", std::to_string(sent.size())}}), 13, true));
  // Seven requests give a heading with 7 over five rows. Each row is pushed with the person's id
  // as its key, which ties it to the person and not to its position.
  for (std::size_t i = 0; i < sent.size() && i < sent_rows; ++i) column.push(sent[i]->id.to_string(), sent_row(*sent[i]));
  return column;
}

Element own_code(const ChatState& s) {
  const themes::ImageHandle code = own_qr_image(s.own_user.username);
  // Stays an empty space when there is no image; the name, the explanation and the copy button
  // still appear beside the card. Within this function the variable hides the kit's card_content
  // function.
  Element card_content = tk::space();
  if (code) {
    // The code is drawn at the image's own side length, one unit per image pixel, so its modules
    // are not stretched or shrunk by the layout.
    const auto side = static_cast<float>(code->width);
    Element logo = tk::container(Element(ui::logo_image(settings::icon_collection_in_use(), logo_size)))
                       .width(Length::fixed(logo_box))
                       .height(Length::fixed(logo_box))
                       .center()
                       .style(&ui::white_tile_style);
    // The order matters: the code comes first and the logo is laid over it. The logo's container
    // fills the stack, whose sides are fixed to the code's, and that puts the tile in the exact
    // middle.
    card_content = tk::stack<ChatMessage>({Element(tk::image(toolkit_image(code)).width(Length::fixed(side)).height(Length::fixed(side))),
                                           tk::container(std::move(logo)).width(Length::fill()).height(Length::fill()).center()})
                       .width(Length::fixed(side))
                       .height(Length::fixed(side));
  }
  Element card = tk::container(std::move(card_content)).padding(6).style(&ui::white_panel_style);
  Element copy_row = tk::row<ChatMessage>({icon(assets::icon_copy, 14),
                                           label(fill_placeholders(tr("Copiar @{usuario}"), {{"usuario", s.own_user.username}}), 13, true)})
                         .spacing(6)
                         .align_items(Alignment::Center);
  Element copy = tk::button(std::move(copy_row))
                     .padding({7, 12})
                     .style(ui::secondary_radius_button_style(8))
                     .on_press(command(AddFriendMessage::Kind::copy_username));
  // The spacers add to the column's own spacing: 2 + 6 + 2 makes 10 px around the explanation,
  // against 2 px between the name and the username.
  Element info = tk::column<ChatMessage>(
                     {tk::text(s.own_user.display_name).font(ui::heading_font()).size(18).line_height(1.3f),
                      plain("@" + s.own_user.username, 13).style(&ui::muted_text_style), tk::space(Length::shrink(), Length::fixed(6)),
                      plain(tr("Quem ler este código recebe o seu nome de usuário para te adicionar."), 13).line_height(1.45f).style(&ui::muted_text_style),
                      tk::space(Length::shrink(), Length::fixed(6)), std::move(copy)})
                     .spacing(2)
                     .width(Length::fill());
  return tk::row<ChatMessage>({std::move(card), std::move(info)}).spacing(20).align_items(Alignment::Center);
}

}  // namespace

// The state's optional has two levels: the outer one says that the dialog is open, the inner one
// holds the person found, if any. A closed dialog gives no overlay. An open one fills a body
// column and a list of buttons according to the tab, and the kit's confirm_dialog sets that body's
// spacing and padding.
std::optional<Element> add_friend_dialog_overlay(const ChatState& s) {
  if (!s.add_friend_dialog) return std::nullopt;
  // One message serves the title's close button, the footer button and the backdrop, so it is
  // copied at each use and must not be moved from.
  const ChatMessage close = command(AddFriendMessage::Kind::close);
  // Any tab value other than 1 falls back to the username form.
  const bool by_name = s.add_friend_tab != 1;
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Adicionar pessoa"), close));
  body.push(tab_strip(s.add_friend_tab));
  std::vector<Element> buttons;
  // Closing is pushed first, so on the username tab the request button follows it at the footer's
  // end; on the code tab it stands alone.
  buttons.push_back(secondary_action_button(tr("Fechar"), close));
  if (by_name) {
    const std::optional<std::optional<UserProfile>>& found = s.add_friend_dialog;
    // The card needs both the person and the notice. Reading the outer level is allowed because
    // the function has already returned if it is empty.
    if (*found && s.add_friend_notice) body.push(found_card(**found, *s.add_friend_notice));
    const std::optional<std::string> problem = add_friend_input_error(s);
    body.push(username_section(s, problem));
    if (auto sent = sent_requests(s)) body.push(std::move(*sent));
    // Trimming makes an input of nothing but spaces count as empty. When not ready the button gets
    // no message, which is how action_button draws it disabled.
    const bool ready = !trim(s.add_friend_input).empty() && !problem;
    buttons.push_back(action_button(assets::icon_user_plus, tr("Enviar pedido"),
                                    ready ? std::optional(message(MessageTag::submit_add_friend)) : std::nullopt, false));
  } else {
    body.push(own_code(s));
  }
  return dialog_backdrop(
      confirm_dialog({tr("Adicionar"), assets::icon_user_plus, false}, std::move(body), std::nullopt, std::move(buttons), width),
      close);
}

}  // namespace tegul::chat::views
