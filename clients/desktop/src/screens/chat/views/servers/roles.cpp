// The roles of a server: the list with each role's member count and what it
// may do, a new role's name, and the editor of the role chosen from the
// list (its name, colour, own group and permissions). Saving and undoing go
// through the settings' unsaved-changes bar.

#include <algorithm>
#include <charconv>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/servers/pieces.hpp"
#include "screens/chat/views/servers/sections.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/admin_styles.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Edit = ServerSettingsEdit::Kind;

// Nothing here changes state: the rows and controls carry messages, and a press or keystroke sends
// them. roles_section looks up the server's stored roles, draws them with role_list, and sets
// beside them either role_editor or permission_guide, depending on ss.edited_role. The list draws
// the stored roles while the editor draws the copy held in the settings, so the two differ while
// edits are pending. role_changed compares that copy with the stored role of the same id.
constexpr float list_width = 300;
constexpr float column_gap = 18;
constexpr float detail_min_width = 280;
constexpr float name_height = 40;
constexpr float name_radius = 12;
constexpr float swatch_side = 22;
constexpr float icon_box = 32;
// The owner's row has no Role record behind it, so its colour is fixed here and does not go
// through role_color_parse.
constexpr std::uint32_t owner_color = 0xF2B84B;
constexpr std::uint32_t fallback_preset = 0x8A939C;
// Each entry must be "#" followed by hex digits, because role_editor skips the first character and
// reads the rest. The text is also sent as the chosen colour and compared letter for letter with
// the role's, so changing the case of an entry would leave roles stored with the old spelling
// without a marked swatch.
constexpr std::array<std::string_view, 8> preset_colors{"#ff7a45", "#e8590c", "#f2b84b", "#44c795",
                                                        "#5b8def", "#9b7bf0", "#f0609e", "#8a939c"};

ChatMessage edit(Edit kind) {
  ServerSettingsEdit e;
  e.kind = kind;
  return message(MessageTag::server_settings_edit, std::move(e));
}

// Counts the members of the loaded list that hold the role; a member counts once even if the role
// is repeated in their roles. A server with no member list in the state gives 0, so 0 can also
// mean that the list is not there. Every call walks the whole list, and role_list makes one call
// per role.
std::size_t holders(const ChatState& s, const Id& server, const Id& role) {
  auto it = s.server_members.find(server);
  if (it == s.server_members.end()) return 0;
  return std::count_if(it->second.begin(), it->second.end(), [&](const Member& m) {
    return std::any_of(m.roles.begin(), m.roles.end(), [&](const Role& r) { return r.id == role; });
  });
}

Element role_list(const ChatState& s, const ServerSettings& ss, const std::vector<Role>& roles) {
  tk::Column<ChatMessage> column;
  column.spacing(6).width(Length::fixed(list_width));
  // The owner's row comes first and is not a stored role: without a message it cannot be pressed,
  // and it is never marked as selected.
  column.push(roles_editor_role_row({ui::rgb(owner_color), 0}, tr("Dono"), tr("Tudo"), std::nullopt, false));
  for (const Role& role : roles) {
    ServerSettingsEdit select;
    select.kind = Edit::select_role;
    select.id = role.id;
    // A role that only stands apart would otherwise read as having no permission at all. With
    // hoist set and permissions 0 the row says so; with hoist clear and permissions 0 it gets the
    // summary's "none" text; once a bit is set the summary stands alone and hoist is not
    // mentioned.
    const std::string details =
        role.hoist && role.permissions == 0 ? tr("Só aparece separado") : role_permissions_summary(role.permissions);
    // The row shows the stored name and colour, not those being edited, and is matched to the
    // edited role by id, so it stays marked while the name is being changed in the editor.
    column.push(roles_editor_role_row(role_color_parse(role), role.name + " · " + std::to_string(holders(s, ss.server_id, role.id)),
                                      details, message(MessageTag::server_settings_edit, std::move(select)),
                                      ss.edited_role && ss.edited_role->id == role.id));
  }
  // The text lives in the state: each change sends the whole field back. Enter and the button send
  // the same create_role message, which carries no name, so the name has to be taken from the
  // state.
  Element input = tk::text_input<ChatMessage>(tr("Novo cargo"), s.role_name_input)
                      .id("new-role-input")
                      .size(13.5f)
                      .padding({8, 10})
                      .width(Length::fill())
                      .style(&ui::bare_input_style)
                      .on_input([](std::string text) { return message(MessageTag::role_name_input, std::move(text)); })
                      .on_submit(message(MessageTag::create_role));
  Element create = tk::button(Element(tk::row<ChatMessage>({icon(assets::icon_plus, 13), label(tr("Criar cargo"), 13, true)})
                                          .spacing(6)
                                          .align_items(Alignment::Center)))
                       .padding({8, 12})
                       .style(ui::secondary_radius_button_style(8))
                       .on_press(message(MessageTag::create_role));
  column.push(tk::row<ChatMessage>({std::move(input), std::move(create)}).spacing(6).align_items(Alignment::Center));
  column.push(plain(tr("Até 20 cargos. Só o dono cria cargos e escolhe permissões."), 12).style(&ui::muted_text_style));
  return column;
}

// Each permission with what it allows, while no role is chosen.
Element permission_guide() {
  tk::Column<ChatMessage> card;
  card.width(Length::fill());
  for (std::size_t i = 0; i < role_permission_table.size(); ++i) {
    const RolePermissionEntry& entry = role_permission_table[i];
    // The divider goes above every entry but the first, so four permissions get three lines and
    // none touches the card's edge.
    if (i > 0) card.push(ui::hairline_divider<ChatMessage>());
    Element glyph = tk::container(Element(icon(entry.glyph, 15).style(&ui::muted_text_style)))
                        .width(Length::fixed(icon_box))
                        .height(Length::fixed(icon_box))
                        .center()
                        .style(&ui::card_well_style);
    Element text = tk::column<ChatMessage>({label(tr(std::string(entry.label)), 14, true),
                                            plain(tr(std::string(entry.description)), 12.5f).style(&ui::muted_text_style)})
                       .spacing(1)
                       .width(Length::fill());
    card.push(tk::container(Element(tk::row<ChatMessage>({std::move(glyph), std::move(text)}).spacing(12).align_items(Alignment::Center)))
                  .width(Length::fill())
                  .padding({10, 12}));
  }
  return tk::column<ChatMessage>(
             {label(tr("O que cada permissão faz"), 13, true),
              tk::container(Element(card)).width(Length::fill()).style(&ui::stat_tile_style),
              plain(tr("Dar e tirar cargos, cuidar do servidor e decidir quem entra em canal de voz continuam só com o dono."), 12.5f)
                  .style(&ui::muted_text_style)})
      .spacing(8)
      .width(Length::fill());
}

// Draws the role it is given, which roles_section takes from the settings and not from the stored
// list. The name, colour, hoist and permission edits carry no role id and so depend on which role
// the settings hold as edited; only the deletion names its role.
Element role_editor(const ChatState& s, const ServerSettings& ss, const Role& role) {
  Element name = tk::container(Element(tk::text_input<ChatMessage>(tr("Nome do cargo"), role.name)
                                           .id("role-name-input")
                                           .size(14.5f)
                                           .padding(0)
                                           .width(Length::fill())
                                           .style(&ui::bare_input_style)
                                           .on_input([](std::string text) {
                                             ServerSettingsEdit e;
                                             e.kind = Edit::role_name;
                                             e.text = std::move(text);
                                             return message(MessageTag::server_settings_edit, std::move(e));
                                           })))
                     .width(Length::fill())
                     .height(Length::fixed(name_height))
                     .padding({0, 12})
                     .center_y()
                     .style(ui::accent_input_box_style(name_radius));
  tk::Row<ChatMessage> swatches;
  swatches.spacing(8).align_items(Alignment::Center);
  for (std::string_view preset : preset_colors) {
    // from_chars leaves the value untouched when it reads no number, so the fallback has to be set
    // before the call. It does not accept a "#", hence the + 1: "#e8590c" is read from the "e" in
    // base 16 and gives 0xE8590C.
    std::uint32_t value = fallback_preset;
    std::from_chars(preset.data() + 1, preset.data() + preset.size(), value, 16);
    ServerSettingsEdit choose;
    choose.kind = Edit::role_color;
    choose.text = std::string(preset);
    // The swatch is marked only when the role has a colour and its text equals the preset exactly.
    // A role without a colour, or with one outside the presets, shows no marked swatch.
    swatches.push(tk::button(Element(tk::space(Length::fixed(swatch_side), Length::fixed(swatch_side))))
                      .padding(0)
                      .style(ui::role_preset_swatch_style(ui::rgb(value), role.color && *role.color == preset))
                      .on_press(message(MessageTag::server_settings_edit, std::move(choose))));
  }
  tk::Column<ChatMessage> switches;
  switches.width(Length::fill());
  ServerSettingsEdit hoist;
  hoist.kind = Edit::role_hoist;
  // The edit carries the value wanted, not a request to flip: while hoist is false the switch
  // sends true.
  hoist.flag = !role.hoist;
  switches.push(roles_editor_permission_row(tr("Mostrar separado na lista"), tr("Os membros aparecem num grupo próprio"),
                                            role.hoist, message(MessageTag::server_settings_edit, std::move(hoist))));
  for (const RolePermissionEntry& entry : role_permission_table) {
    // Unlike the hoist edit, this one carries only the bit and not the state wanted, so its effect
    // depends on the permissions held when it is handled. The switch shows the bit's present
    // state: with permissions 5, an entry of bit 4 is on (5 & 4 = 4) and one of bit 2 is off.
    ServerSettingsEdit toggle;
    toggle.kind = Edit::role_permission;
    toggle.value = entry.bit;
    // The hoist row already stands above, so here every permission gets a divider, the first
    // included.
    switches.push(ui::hairline_divider<ChatMessage>());
    switches.push(roles_editor_permission_row(tr(std::string(entry.label)), tr(std::string(entry.description)),
                                              (role.permissions & entry.bit) != 0,
                                              message(MessageTag::server_settings_edit, std::move(toggle))));
  }
  // The press sends the deletion straight away, with the role's id; this view asks no question
  // first.
  ServerSettingsEdit remove;
  remove.kind = Edit::delete_role;
  remove.id = role.id;
  Element footer =
      tk::row<ChatMessage>(
          {label(i18n::fill_placeholders(tr("Membros com este cargo · {n}"), {{"n", holders(s, ss.server_id, role.id)}}), 13, true)
               .width(Length::fill()),
           tk::button(Element(tk::row<ChatMessage>({icon(assets::icon_trash, 14), label(tr("Excluir"), 13, true)})
                                  .spacing(6)
                                  .align_items(Alignment::Center)))
               .padding({6, 10})
               .style(ui::ghost_button_style(true))
               .on_press(message(MessageTag::server_settings_edit, std::move(remove)))})
          .align_items(Alignment::Center);
  return tk::column<ChatMessage>({label(tr("Nome do cargo"), 13, true), std::move(name), label(tr("Cor"), 13, true), Element(swatches),
                                  tk::container(Element(switches)).width(Length::fill()).style(&ui::stat_tile_style),
                                  std::move(footer)})
      .spacing(10)
      .width(Length::fill());
}

}  // namespace

Element roles_section(const ChatState& s, const ServerSettings& ss) {
  // Static so that the reference below can bind to a lasting empty list. A temporary in its place
  // would turn the conditional into a value and copy the stored roles on every call. A server
  // without stored roles still gets the owner's row and the form for a new one.
  static const std::vector<Role> no_roles;
  auto it = s.server_roles.find(ss.server_id);
  const std::vector<Role>& roles = it == s.server_roles.end() ? no_roles : it->second;
  Element list = role_list(s, ss, roles);
  // The choice rests on the edited copy alone, so the editor stays open even if that role is no
  // longer in the stored list.
  Element detail = ss.edited_role ? role_editor(s, ss, *ss.edited_role) : permission_guide();
  // The detail column stands beside the list while it keeps a readable
  // width; in a narrower window (the smallest one) it goes under the list.
  return tk::responsive<ChatMessage>([list, detail](tk::Size size) -> Element {
           // 300 + 18 + 280 makes 598: at 598 px the two stand side by side, at 597 the detail
           // goes below. The lambda holds its own copies of both elements, so it does not depend
           // on this call's locals.
           if (size.width >= list_width + column_gap + detail_min_width)
             return tk::row<ChatMessage>({list, detail}).spacing(column_gap).width(Length::fill());
           return tk::column<ChatMessage>({list, detail}).spacing(column_gap).width(Length::fill());
         })
      .height(Length::shrink());
}

// Compares by value, so typing a name and then restoring it gives false again. It is also false
// when no role is being edited, when the server has no stored roles and when the role's id is not
// among them: with nothing to compare against, there is no change to report.
bool role_changed(const ChatState& s, const ServerSettings& ss) {
  if (!ss.edited_role) return false;
  auto it = s.server_roles.find(ss.server_id);
  if (it == s.server_roles.end()) return false;
  auto stored = std::find_if(it->second.begin(), it->second.end(), [&](const Role& r) { return r.id == ss.edited_role->id; });
  if (stored == it->second.end()) return false;
  // These four are the fields the editor can change. A new editable field has to be compared here
  // too, or an edit to it alone would not count as a change.
  return stored->name != ss.edited_role->name || stored->color != ss.edited_role->color ||
         stored->hoist != ss.edited_role->hoist || stored->permissions != ss.edited_role->permissions;
}

}  // namespace tegul::chat::views
