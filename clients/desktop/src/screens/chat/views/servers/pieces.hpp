#pragma once
// What the server views and the server settings share: the table of role
// permissions with its glyphs and texts, a role's colour, dot and chip and
// the one-line summary of its permissions, a server's icon (its picture or
// its initials), the labelled rows of the settings forms and the small
// choice buttons of the invite and entrance dialogs. Texts come translated
// unless a comment says otherwise.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/records/guild.hpp"
#include "screens/chat/state.hpp"
#include "screens/chat/views/common.hpp"
#include "ui/admin_styles.hpp"

namespace tegul::chat::views {

// One permission a role can grant: its glyph, its name and what it allows
// (Portuguese, translated where shown) and its bit.
struct RolePermissionEntry {
  char32_t glyph = 0;
  std::string_view label;
  std::uint32_t bit = 0;
  std::string_view description;
};
// Every permission, in the order the roles editor lists them and the summary names them.
extern const std::array<RolePermissionEntry, 4> role_permission_table;

// The role's colour text read as 0xRRGGBB after any leading "#"; the
// fallback of the role id's last byte when there is none or it does not read.
ui::RoleColor role_color_parse(const records::Role& role);
// The names of the permissions the bits grant, joined by " · ", translated;
// "Nenhuma permissão" when none.
std::string role_permissions_summary(std::uint32_t bits);
// A filled circle of the colour, `size` across.
Element color_swatch(ui::RoleColor color, float size);
// The role's dot and name on a small well.
Element role_chip(ui::RoleColor color, std::string name);

// The server's icon at the size: its picture when loaded, else its
// initials on the tile of its colour.
Element server_icon_view(const ChatState& state, const Id& server, std::string_view name, float size);
// A 36 px tile of the colour index with the content centred.
Element identity_tile(Element content, std::uint8_t index);

// A role of the roles editor: its dot, name and details, a chevron; pressed
// it sends the message, without one it does not answer.
Element roles_editor_role_row(ui::RoleColor color, std::string name, std::string details,
                              std::optional<ChatMessage> message, bool selected);
// A permission with its description and the switch that sends the message.
Element roles_editor_permission_row(std::string title, std::string description, bool on, ChatMessage message);
// A labelled field of the server settings: the title, the element in a
// 42 px well, the caption.
Element server_settings_item_row(std::string title, Element element, std::string caption);
// The bold label over a field of the join and create forms.
Element form_field_label(std::string text);

// A server settings edit of the kind, with its text or id when it takes one.
ChatMessage settings_edit(ServerSettingsEdit::Kind kind, std::optional<std::string> text = std::nullopt,
                          std::optional<Id> id = std::nullopt);
// A search field of the server settings: the glyph and the input on a 36 px card.
Element settings_search_box(Element input, float glyph_size, tk::Length width);

// One choice of a segmented option group.
struct OptionItem {
  std::string label;
  bool selected = false;
  ChatMessage message;
};
// The options side by side, 2 px apart, on a well.
Element invite_option_group(std::vector<OptionItem> options);
// A tab of the server entrance; it answers only while nothing is being sent.
Element entrance_choice_button(const JoinDialog& dialog, std::string text, std::uint8_t choice);

}  // namespace tegul::chat::views
