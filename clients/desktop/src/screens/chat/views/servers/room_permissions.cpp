// The room permissions editor: what every member may do in one voice room,
// and the rules that allow or deny each permission to a role or a person.
// It opens above the channel editor, for the server's owner.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/fonts.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = VoiceRuleMessage::Kind;

// Draws a dialog of two panes from the RoomPermissionsEditor record: targets lists whom the
// permissions apply to, and permission_rows shows the bits of the chosen one. With no target
// chosen the rows are switches over the base every member gets; with a role or person chosen they
// are three-way choices read through rule_state. Every press becomes a voice_rules message built
// by rule, and the record itself is only read here.
constexpr float left_width = 210;
constexpr float card_max_width = 1000;
constexpr float card_max_height = 650;
constexpr float outer_margin = 24;
constexpr float person_avatar = 24;
// Sent as the first byte of select_target. A role or a person goes with its id, everyone goes
// without one.
constexpr std::uint8_t person_target = 0, role_target = 1, everyone_target = 2;
// These values double as indexes into the states array of permission_rows and are sent as the
// second byte of set_bit, so their order and that of the array must change together.
constexpr std::uint8_t inherit = 0, allow = 1, deny = 2;

// The two bytes change meaning with the kind: for select_target the first is the sort of target,
// for toggle_base it is the permission bit, and for set_bit they are the bit and the new state.
// Saving and closing use neither.
ChatMessage rule(Kind kind, std::uint8_t first = 0, std::uint8_t second = 0, std::optional<Id> id = std::nullopt) {
  VoiceRuleMessage m;
  m.kind = kind;
  m.first = first;
  m.second = second;
  m.id = id;
  return message(MessageTag::voice_rules, std::move(m));
}

Element target_button(Element content, bool selected, ChatMessage press, float padding) {
  return tk::button(std::move(content)).width(Length::fill()).padding(padding).style(ui::list_row_button_style(selected)).on_press(
      std::move(press));
}

Element targets(const ChatState& s, const RoomPermissionsEditor& r) {
  tk::Column<ChatMessage> column;
  column.spacing(4).width(Length::fill());
  const bool everyone = !r.target;
  column.push(target_button(Element(plain(tr("Todos os membros"), 13)), everyone, rule(Kind::select_target, everyone_target), 10));
  // The caption appears only when there is at least one role to put under it.
  if (auto roles = s.server_roles.find(r.server_id); roles != s.server_roles.end() && !roles->second.empty()) {
    column.push(section_caption(tr("Cargos")));
    for (const Role& role : roles->second) {
      // Both the sort of target and the id are compared, here and for the people below, so a role
      // and a person with equal ids could not both appear selected.
      const bool selected = r.target && r.target->is_role && r.target->id == role.id;
      column.push(target_button(Element(plain(role.name, 13)), selected, rule(Kind::select_target, role_target, 0, role.id), 10));
    }
  }
  if (auto members = s.server_members.find(r.server_id); members != s.server_members.end()) {
    column.push(section_caption(tr("Pessoas")));
    for (const Member& m : members->second) {
      const bool selected = r.target && !r.target->is_role && r.target->id == m.user.id;
      Element row = tk::row<ChatMessage>({avatar_view(m.user, person_avatar), plain(m.user.display_name, 13)})
                        .spacing(8)
                        .align_items(Alignment::Center);
      column.push(target_button(std::move(row), selected, rule(Kind::select_target, person_target, 0, m.user.id), 8));
    }
  }
  return column;
}

// Whether the rules can change: loaded from the service and not being saved.
bool editable(const RoomPermissionsEditor& r) { return !r.loading && !r.saving && r.loaded; }

// Needs a chosen target, since r.target is read without a check; permission_rows calls it only in
// the branch where one is set. Without a rule for the target every bit inherits. Allow is tested
// before deny and wins if both hold the bit. With allow 4 and deny 2, bit 4 gives allow, bit 2
// gives deny and bit 1 gives inherit.
std::uint8_t rule_state(const RoomPermissionsEditor& r, std::uint8_t bit) {
  auto it = std::find_if(r.rules.begin(), r.rules.end(), [&](const records::VoiceRule& v) {
    return v.is_role == r.target->is_role && v.target_id == r.target->id;
  });
  if (it == r.rules.end()) return inherit;
  if (it->allow & bit) return allow;
  return it->deny & bit ? deny : inherit;
}

Element permission_rows(const RoomPermissionsEditor& r) {
  // Each row has a bit of its own, tested against the base and the rules with a mask. A new row
  // needs an unused power of two, at most 128 to fit the byte, and a larger array size.
  static constexpr std::array<std::pair<std::uint8_t, const char*>, 5> bits{{{1, "Ver canal e participantes"},
                                                                             {2, "Entrar na chamada"},
                                                                             {4, "Falar"},
                                                                             {8, "Ligar câmera"},
                                                                             {16, "Transmitir tela ou janela"}}};
  static constexpr std::array<const char*, 3> states{"Herdar", "Permitir", "Negar"};
  tk::Column<ChatMessage> column;
  column.spacing(18).width(Length::fill());
  // The rows wait for the loading to end, so values not yet received are not shown as if they were
  // the room's. An error is added below in either case.
  if (r.loading) {
    column.push(plain(tr("Carregando permissões…"), 14));
  } else {
    for (const auto& [bit, name] : bits) {
      tk::Row<ChatMessage> row;
      row.spacing(6).align_items(Alignment::Center).width(Length::fill());
      row.push(plain(tr(name), 14).width(Length::fill()));
      // The base has nothing above it to inherit from, so on and off are enough and a switch takes
      // the place of the three choices.
      if (!r.target) {
        row.push(kit_switch((r.base & bit) != 0, rule(Kind::toggle_base, bit)));
      } else {
        const std::uint8_t current = rule_state(r, bit);
        for (std::uint8_t state = 0; state < states.size(); ++state) {
          auto button = tk::button(Element(plain(tr(states[state]), 12))).padding({7, 8}).style(ui::selectable_chip_button_style(current == state));
          // While the rules load, are being saved or have not been loaded, the choice still shows
          // its state but gets no message, so nothing can be changed under a save in progress.
          if (editable(r)) button.on_press(rule(Kind::set_bit, bit, state));
          row.push(std::move(button));
        }
      }
      column.push(Element(row));
    }
    column.push(plain(tr("O dono mantém acesso. Regras da pessoa têm prioridade sobre as dos cargos."), 12).style(&ui::muted_text_style));
  }
  if (r.error) column.push(plain(*r.error, 13).style(&ui::danger_text_style));
  return column;
}

}  // namespace

// Gives nothing unless layer_record returns the editor's record for this layer, so the caller can
// ask for it at any time.
std::optional<Element> room_permissions_layer(const ChatState& s) {
  const RoomPermissionsEditor* editor = layer_record(s, LayerKind::voice_rules, s.room_permissions_editor);
  if (!editor) return std::nullopt;
  const RoomPermissionsEditor& r = *editor;
  // One message serves both the X button and the modal frame, so the two ways of closing cannot
  // drift apart.
  const ChatMessage close = rule(Kind::close);
  Element title = tk::row<ChatMessage>({tk::text(tr("Permissões da sala")).font(ui::heading_font()).size(22).line_height(1.3f),
                                        tk::space(Length::fill(), Length::shrink()),
                                        tk::button(Element(icon(assets::icon_x, 18))).style(ui::ghost_icon_button_style(false)).on_press(close)})
                      .align_items(Alignment::Center)
                      .width(Length::fill());
  const tk::Scrollbar bar{4, 0, 4};
  // Each pane scrolls on its own, so a long list of members does not push the permissions out of
  // view. The left one keeps its 210 px and the right one takes what remains.
  Element body = tk::row<ChatMessage>({tk::scrollable(targets(s, r)).vertical_scrollbar(bar).width(Length::fixed(left_width)).height(Length::fill()),
                                       ui::divider_vertical<ChatMessage>(),
                                       tk::scrollable(permission_rows(r)).vertical_scrollbar(bar).width(Length::fill()).height(Length::fill())})
                     .spacing(20)
                     .width(Length::fill())
                     .height(Length::fill());
  auto save = tk::button(Element(plain(r.saving ? tr("Salvando…") : tr("Salvar permissões"), 14))).padding({10, 18}).style(
      ui::primary_button_style(8));
  // Same condition as for the choices: while a save runs the button changes its text and has no
  // message, so a second press does not send another save.
  if (editable(r)) save.on_press(rule(Kind::save));
  // The card fills the space it gets up to 1000 by 650 px. Since the body fills the height left
  // between title and button, the button stays in place whatever the panes hold.
  Element card = tk::container(Element(tk::column<ChatMessage>({std::move(title), std::move(body),
                                                                tk::container(Element(save)).width(Length::fill()).align_x(Alignment::End)})
                                           .spacing(20)))
                     .id("room-permissions")
                     .width(Length::fill())
                     .height(Length::fill())
                     .max_width(card_max_width)
                     .max_height(card_max_height)
                     .padding(24)
                     .style(&ui::dialog_card_style);
  return modal_frame(s, LayerKind::voice_rules, std::move(card), close,
                     ModalPlacement::centered(outer_margin));
}

}  // namespace tegul::chat::views
