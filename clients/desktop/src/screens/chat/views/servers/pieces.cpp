/*
 * Builds the small parts that the server settings and the dialogs around them share: role colours
 * and chips, icons, labelled fields, search boxes and rows of choices. The functions keep no
 * state; they draw what they are given, and a press goes out as a ChatMessage that the caller
 * passes in or that is made here. Role colours travel as ui::RoleColor, which role_color_parse
 * makes from a role and the swatches and chips then draw. Edits made in the settings share one
 * message, put together by settings_edit, whose kind tells what the text or id stands for.
 */
#include "screens/chat/views/servers/pieces.hpp"

#include <charconv>

#include "assets/icons.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/settings.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/admin_styles.hpp"
#include "ui/captured_styles.hpp"
#include "ui/colors.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

constexpr float chip_dot = 7;
constexpr float role_row_dot = 10;
constexpr float identity_side = 36;
constexpr float item_well_height = 42;
constexpr float option_height = 32;
constexpr float settings_search_height = 36;
constexpr float entrance_tab_height = 30;

}  // namespace

// The order here is the order in which role_permissions_summary names the permissions. The texts
// are stored as written and the label goes through tr when the summary is made, so it follows the
// language then in use. The array's size is part of its type and must change with the number of
// entries.
const std::array<RolePermissionEntry, 4> role_permission_table = {{
    {assets::icon_hash, "Gerenciar canais", records::role_permission::manage_channels,
     "Criar, renomear, mover e apagar canais e categorias"},
    {assets::icon_message_square, "Moderar mensagens", records::role_permission::moderate_messages,
     "Apagar mensagens dos outros e fixar"},
    {assets::icon_user_x, "Expulsar membros", records::role_permission::remove_members,
     "Só quem não tem nenhuma permissão. Ninguém tira o dono."},
    {assets::icon_smile_plus, "Gerenciar emojis", records::role_permission::manage_art,
     "Enviar, renomear e apagar os emojis e as figurinhas do servidor"},
}};

// Reads the role's colour as hexadecimal, with or without "#". A missing, empty or unreadable
// colour is no error: parsed stays unset, and the fallback set at the start is there to be used.
ui::RoleColor role_color_parse(const records::Role& role) {
  ui::RoleColor out;
  // The low three bits of the id's last byte pick one of eight fallback colours: a byte of 45
  // gives 5. Coming from the id, the choice survives a change of the role's name.
  out.fallback = static_cast<std::uint8_t>(role.id.bytes[15] & 7);
  if (!role.color) return out;
  std::string_view text = *role.color;
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.empty()) return out;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value, 16);
  // from_chars stops quietly at the first character that isn't a hexadecimal digit, so "12zz"
  // would pass as 12 if the end weren't checked too. A number too large for 32 bits is reported
  // through error.
  if (error != std::errc() || at != end) return out;
  // Keeps the lower 24 bits, so digits ahead of the last six are ignored: "80ff0000" gives ff0000.
  out.parsed = ui::rgb(value & 0xffffff);
  return out;
}

std::string role_permissions_summary(std::uint32_t bits) {
  std::string out;
  for (const RolePermissionEntry& entry : role_permission_table) {
    // Goes by the table and not by the bits, so a bit with no entry is left out. If those are the
    // only bits set, the result is the text for no permission.
    if ((bits & entry.bit) == 0) continue;
    // The separator goes before each entry but the first one found, so none is left hanging at
    // either end.
    if (!out.empty()) out += " · ";
    out += tr(std::string(entry.label));
  }
  return out.empty() ? tr("Nenhuma permissão") : out;
}

Element color_swatch(ui::RoleColor color, float size) {
  return tk::container(Element(tk::space()))
      .width(Length::fixed(size))
      .height(Length::fixed(size))
      .style(ui::role_dot_style(color, size));
}

Element role_chip(ui::RoleColor color, std::string name) {
  Element row = tk::row<ChatMessage>({color_swatch(color, chip_dot), label(std::move(name), 12, true)})
                    .spacing(5)
                    .align_items(Alignment::Center);
  return tk::container(std::move(row)).padding({3, 8}).style(&ui::card_well_style);
}

Element server_icon_view(const ChatState& s, const Id& server, std::string_view name, float size) {
  // An entry may exist without a picture, so both are checked. In either case the initials are
  // drawn in a tile of the same size, and the layout doesn't move when the picture arrives.
  if (auto it = s.server_icon_images.find(server); it != s.server_icon_images.end() && it->second.image) {
    return tk::image(toolkit_image(it->second.image)).width(Length::fixed(size)).height(Length::fixed(size));
  }
  // The letters scale with the tile: at 96 they are about 34.6 high. The colour comes from the
  // last byte of the server's id, in the same way as the fallback for roles, and stays the same
  // when the server is renamed.
  return tk::container(Element(label(name_initials(name), size * 0.36f, true)))
      .width(Length::fixed(size))
      .height(Length::fixed(size))
      .center()
      .style(ui::initials_color_style(size, server.bytes[15] & 7));
}

Element identity_tile(Element content, std::uint8_t index) {
  return tk::container(std::move(content))
      .width(Length::fixed(identity_side))
      .height(Length::fixed(identity_side))
      .center()
      .style(ui::identity_tile_style(index));
}

Element roles_editor_role_row(ui::RoleColor color, std::string name, std::string details,
                              std::optional<ChatMessage> message, bool selected) {
  Element text = tk::column<ChatMessage>({label(std::move(name), 14, true),
                                          plain(std::move(details), 12).style(&ui::muted_text_style)})
                     .spacing(1)
                     .width(Length::fill());
  Element row = tk::row<ChatMessage>({color_swatch(color, role_row_dot), std::move(text),
                                      icon(assets::icon_chevron_right, 14).style(&ui::muted_text_style)})
                    .spacing(10)
                    .align_items(Alignment::Center);
  // The message is optional, so a row can be shown with no press at all by passing nullopt.
  return tk::button(std::move(row))
      .width(Length::fill())
      .padding({9, 12})
      .style(ui::list_row_button_style(selected))
      .on_press_maybe(std::move(message));
}

Element roles_editor_permission_row(std::string title, std::string description, bool on, ChatMessage message) {
  Element text = tk::column<ChatMessage>({plain(std::move(title), 14),
                                          plain(std::move(description), 12.5f).style(&ui::muted_text_style)})
                     .spacing(1)
                     .width(Length::fill());
  // The message goes to the switch alone, so pressing the title or the description does nothing.
  return tk::row<ChatMessage>({std::move(text), kit_switch(on, std::move(message))})
      .spacing(12)
      .padding({9, 12})
      .align_items(Alignment::Center);
}

Element server_settings_item_row(std::string title, Element element, std::string caption) {
  // The fixed height gives every field the same box, whatever text size the element inside uses.
  // The element should bring no frame of its own, since this well draws it.
  Element well = tk::container(std::move(element))
                     .width(Length::fill())
                     .height(Length::fixed(item_well_height))
                     .padding({0, 14})
                     .center_y()
                     .style(&ui::card_well_style);
  return tk::column<ChatMessage>({label(std::move(title), 13, true), std::move(well),
                                  plain(std::move(caption), 12.5f).style(&ui::muted_text_style)})
      .spacing(7)
      .width(Length::fill());
}

Element form_field_label(std::string text) { return label(std::move(text), 12.5f, true); }

// Text and id are passed on as given, and the kind says how to read them: a search sends text, the
// role filter an id, and saving neither. A missing id can carry meaning too, such as every role
// for the filter or no open menu.
ChatMessage settings_edit(ServerSettingsEdit::Kind kind, std::optional<std::string> text, std::optional<Id> id) {
  ServerSettingsEdit e;
  e.kind = kind;
  e.text = std::move(text);
  e.id = id;
  return message(MessageTag::server_settings_edit, std::move(e));
}

// Draws the frame, the height and the side padding around the input, so the input itself should
// come bare and without padding, as the one in members_section does.
Element settings_search_box(Element input, float glyph_size, tk::Length width) {
  Element row = tk::row<ChatMessage>({icon(assets::icon_search, glyph_size).style(&ui::muted_text_style), std::move(input)})
                    .spacing(8)
                    .align_items(Alignment::Center);
  return tk::container(std::move(row))
      .width(width)
      .height(Length::fixed(settings_search_height))
      .padding({0, 12})
      .center_y()
      .style(&ui::channel_card_style);
}

// Takes the options by value because the loop moves each label and message out of them. Every
// button fills, so they share the width equally however long their labels are.
Element invite_option_group(std::vector<OptionItem> options) {
  tk::Row<ChatMessage> row;
  row.spacing(2).width(Length::fill());
  for (OptionItem& o : options) {
    row.push(tk::button(Element(tk::container(Element(label(std::move(o.label), 13, true))).width(Length::fill()).height(Length::fill()).center()))
                 .width(Length::fill())
                 .height(Length::fixed(option_height))
                 .padding(0)
                 .style(ui::option_button_style(o.selected))
                 .on_press(std::move(o.message)));
  }
  return tk::container(Element(row)).width(Length::fill()).padding(3).style(&ui::card_well_style);
}

Element entrance_choice_button(const JoinDialog& dialog, std::string text, std::uint8_t choice) {
  auto button = tk::button(Element(tk::container(Element(label(std::move(text), 13, true))).width(Length::fill()).height(Length::fill()).center()))
                    .width(Length::fill())
                    .height(Length::fixed(entrance_tab_height))
                    .padding({0, 12})
                    .style(ui::tab_button_style(dialog.choice == choice));
  // While the dialog is busy the button gets no press message, so the choice can't change under a
  // request in progress. The chosen tab keeps its look, since the style was set from the choice
  // alone.
  if (!dialog.busy) button.on_press(message(MessageTag::join_choose, choice));
  return button;
}

}  // namespace tegul::chat::views
