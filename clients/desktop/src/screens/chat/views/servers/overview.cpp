// "Visão geral" of the server settings: the server's icon (pressed, it asks
// for a new one), its name with a count of its characters, and the topic of
// its first text channel. Enter in either field saves both.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/servers/select_guild.hpp"
#include "screens/chat/servers/server_settings.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/servers/pieces.hpp"
#include "screens/chat/views/servers/sections.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/admin_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Edit = ServerSettingsEdit::Kind;

constexpr float icon_side = 96;
constexpr float badge_side = 28;

// What the name and topic fields share. Each change is sent at once with the field's own kind, so
// the submit message needs no text: what is to be saved is already in the settings when Enter is
// pressed.
tk::TextInput<ChatMessage> overview_input(std::string placeholder, const std::string& value, const char* id,
                                          float size, Edit kind) {
  auto input = tk::text_input<ChatMessage>(std::move(placeholder), value);
  input.id(id)
      .size(size)
      .padding(0)
      .width(Length::fill())
      .style(&ui::bare_input_style)
      .on_input([kind](std::string text) { return settings_edit(kind, std::move(text)); })
      .on_submit(settings_edit(Edit::save_overview));
  return input;
}

Element icon_column(const ChatState& s, const ServerSettings& ss, std::string_view name) {
  // Only a mark that the icon can be changed. It has no press of its own, because the button made
  // below wraps the whole stack.
  Element badge = tk::container(Element(icon(assets::icon_camera, 14)))
                      .width(Length::fixed(badge_side))
                      .height(Length::fixed(badge_side))
                      .center()
                      .style(&ui::edit_badge_style);
  // The stack lays the badge over the icon. Its container takes the icon's full 96 by 96 and
  // aligns to the end both ways, which puts the 28-wide badge in the lower corner; without that
  // size there would be no room to push it into.
  Element picture = tk::stack<ChatMessage>({server_icon_view(s, ss.server_id, name, icon_side),
                                            tk::container(std::move(badge))
                                                .width(Length::fixed(icon_side))
                                                .height(Length::fixed(icon_side))
                                                .align_x(Alignment::End)
                                                .align_y(Alignment::End)});
  // Wraps picture and badge together, so a press on either one asks for a new icon.
  Element button = tk::button(std::move(picture))
                       .padding(0)
                       .style(&tk::style::text_button)
                       .on_press(message(MessageTag::pick_server_icon));
  return tk::column<ChatMessage>({tk::container(std::move(button)).id("server-icon-button"),
                                  plain(tr("PNG ou JPEG, até 64 KB"), 11.5f).style(&ui::muted_text_style)})
      .spacing(8)
      .align_items(Alignment::Center);
}

}  // namespace

Element server_overview_section(const ChatState& s, const ServerSettings& ss) {
  // The server may be missing from the list, for instance if it goes away while its settings are
  // on screen. The name is then empty and the rest is still drawn.
  auto server = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == ss.server_id; });
  // The name as stored, not as typed. It feeds the icon's initials, which therefore don't change
  // with each letter entered in the field below.
  const std::string name = server == s.servers.end() ? std::string() : server->name;
  Element icons = icon_column(s, ss, name);

  // Follows the text being edited, so with "Tegul" in the field it reads "5/100". It only informs
  // and doesn't shorten what was typed.
  const std::string counter =
      i18n::fill_placeholders(tr("{n}/100"), {{"n", count_chars(ss.edited_name)}});
  Element name_control = tk::row<ChatMessage>({overview_input(tr("Nome do servidor"), ss.edited_name, "server-settings-name", 15, Edit::name),
                                               plain(counter, 12).style(&ui::muted_text_style)})
                             .spacing(8)
                             .align_items(Alignment::Center)
                             .width(Length::fill());
  tk::Column<ChatMessage> fields;
  fields.spacing(16).width(Length::fill());
  fields.push(server_settings_item_row(tr("Nome"), std::move(name_control),
                                       tr("De 2 a 100 caracteres. Todo mundo no servidor vê a troca.")));
  // The settings shown, also while they fade out once closed.
  if (const Channel* channel = server_settings_channel(s, ss.server_id)) {
    // Present only when server_settings_channel finds a channel. Its name goes into the title, so
    // "geral" gives "Tópico do #geral", while the field holds the edited topic and not the stored
    // one.
    fields.push(server_settings_item_row(
        i18n::fill_placeholders(tr("Tópico do #{canal}"), {{"canal", channel->name}}),
        overview_input(tr("Sobre o que é o canal"), ss.edited_topic, "server-settings-topic", 14.5f, Edit::topic),
        tr("O tópico aparece no cabeçalho do canal.")));
  }
  // The service's refusal, or the name refused before sending, stays beside what was typed.
  if (ss.settings_error) fields.push(plain(*ss.settings_error, 13).style(&ui::danger_text_style));
  // Aligned to the top, so the icon stays where it is when the topic row or an error makes the
  // column of fields taller.
  return tk::row<ChatMessage>({std::move(icons), Element(fields)}).spacing(24).align_items(Alignment::Start).width(Length::fill());
}

}  // namespace tegul::chat::views
