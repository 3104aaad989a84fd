// The channel editor: a new text channel, voice room or category in the
// server shown, or the name of an existing one, with its deletion (pressed
// twice) and, for a voice room, the way to the room's permissions.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/servers/server_settings.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/pick_list.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/admin_styles.hpp"
#include "ui/control_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Only the dialog for a new category uses this width; channel_editor_view opens the editor of an
// existing category at channel_width, like that of a channel.
constexpr float category_width = 420;
constexpr float channel_width = 480;
constexpr float name_box_height = 42;
constexpr float name_box_radius = 14;
// These values travel in the channel_kind message and also index placeholders and hints in
// name_section, so renumbering a kind means reordering both tables.
constexpr std::uint8_t text_kind = 0;
constexpr std::uint8_t voice_kind = 1;
constexpr std::uint8_t category_kind = 2;

// One message serves the title row, the cancel button and the modal frame, so all three ways out
// of the editor close it alike.
const ChatMessage close_editor = message(MessageTag::escape);

// Text and voice share the word "canal" here; only a category gets titles of its own.
std::string title(const ChannelEditor& e) {
  if (e.editing) return e.kind == category_kind ? tr("Editar categoria") : tr("Editar canal");
  return e.kind == category_kind ? tr("Nova categoria") : tr("Criar canal");
}

// The tile keeps no state: pressing it sends the kind in a message, and the tile looks chosen when
// the editor's record holds that same kind.
Element kind_choice(const ChannelEditor& e, std::uint8_t kind, std::string name, std::string description) {
  Element text = tk::column<ChatMessage>({label(std::move(name), 14, true),
                                          plain(std::move(description), 12).style(&ui::muted_text_style)})
                     .spacing(2);
  return tk::button(std::move(text))
      .width(Length::fill())
      .padding({10, 12})
      .style(ui::template_tile_style(e.kind == kind))
      .on_press(message(MessageTag::channel_kind, kind));
}

// A category is not among the choices, because the picker is shown only while a channel is being
// created.
Element kind_picker(const ChannelEditor& e) {
  Element choices = tk::row<ChatMessage>({kind_choice(e, text_kind, tr("Texto"), tr("Mensagens, fotos, GIFs e reações")),
                                          kind_choice(e, voice_kind, tr("Voz"), tr("Chamada aberta para quem estiver no canal"))})
                        .spacing(10)
                        .width(Length::fill());
  return tk::column<ChatMessage>({label(tr("Tipo"), 13, true), std::move(choices)}).spacing(8).width(Length::fill());
}

Element name_section(const ChannelEditor& e) {
  // The tables hold the untranslated words, being compile-time constants; tr runs on the chosen
  // entry each time the section is built.
  static constexpr std::array<const char*, 3> placeholders{"trilhas", "Sala de conversa", "Eventos"};
  static constexpr std::array<const char*, 3> hints{
      "Minúsculas, sem espaço (vira hífen). Até 100 caracteres.", "Até 100 caracteres.",
      "Categorias agrupam canais e podem ser recolhidas. Arraste canais para dentro depois."};
  // The limit keeps the index inside the three entries: a kind of 5 would read entry 2, the
  // category's, instead of running past the end.
  const std::size_t k = std::min<std::size_t>(e.kind, category_kind);
  tk::Row<ChatMessage> field;
  field.spacing(6).align_items(Alignment::Center).width(Length::fill());
  // The mark is drawn beside the input and is no part of e.name, so the submitted name does not
  // gain a "#" from it.
  if (e.kind == text_kind) field.push(plain("#", 15).style(&ui::muted_text_style));
  // Enter sends the same submit_channel as the main button, but without the blank-name test that
  // channel_editor_view makes for that button, so the message can arrive with a blank name.
  field.push(tk::text_input<ChatMessage>(tr(placeholders[k]), e.name)
                 .id("channel-name-input")
                 .size(15)
                 .padding(0)
                 .width(Length::fill())
                 .style(&ui::bare_input_style)
                 .on_input([](std::string text) { return message(MessageTag::channel_name, std::move(text)); })
                 .on_submit(message(MessageTag::submit_channel)));
  Element box = tk::container(Element(field))
                    .width(Length::fill())
                    .height(Length::fixed(name_box_height))
                    .padding({0, 14})
                    .center_y()
                    .style(ui::accent_input_box_style(name_box_radius));
  return tk::column<ChatMessage>({label(e.kind == category_kind ? tr("Nome da categoria") : tr("Nome do canal"), 13, true),
                                  std::move(box), plain(tr(hints[k]), 12.5f).style(&ui::muted_text_style)})
      .spacing(8)
      .width(Length::fill());
}

// The categories of the server shown, to put a new channel in; none when
// the server has no category.
std::optional<Element> category_section(const ChatState& s, const ChannelEditor& e) {
  // With no server selected, or no channels stored for it, there is nothing to list; the caller
  // then leaves the whole section out.
  if (!s.selected_server) return std::nullopt;
  const auto channels = s.server_channels.find(*s.selected_server);
  if (channels == s.server_channels.end()) return std::nullopt;
  // options and names run in parallel and must grow together: entry 0 is "no category" in both,
  // and entry i of one describes entry i of the other.
  std::vector<std::optional<Id>> options{std::nullopt};
  std::vector<std::string> names{tr("Sem categoria")};
  for (const TreeRow& row : sorted_channel_tree(channels->second)) {
    // The tree also holds the ordinary channels; skipping them leaves the categories in the order
    // the sorted tree gives them.
    if (row.channel->channel_type != records::ChannelType::category) continue;
    options.push_back(row.channel->id);
    names.push_back(row.channel->name);
  }
  // A single option means that only "Sem categoria" was put in, so there would be nothing to
  // choose.
  if (options.size() == 1) return std::nullopt;
  // A parent that matches none of the options leaves this empty, and the list then starts with
  // nothing selected instead of pointing at a wrong category.
  std::optional<std::size_t> selected;
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i] == e.parent) selected = i;
  // The list works on positions, not names, so two categories both called "Eventos" stay separate
  // choices, each leading to its own id.
  std::vector<std::size_t> indices(options.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
  // Both callbacks copy the vectors they read, since they are called after this function has
  // returned and its locals are gone.
  auto pick = tk::pick_list<ChatMessage>(
                  indices, selected,
                  [options](std::size_t i) { return message(MessageTag::channel_parent, options[i]); },
                  [names](std::size_t i) { return names[i]; })
                  .text_size(14)
                  .padding({11, 14})
                  .width(Length::fill())
                  .style(&ui::pick_list_style)
                  .menu_style(&ui::pick_list_menu_style);
  return Element(tk::column<ChatMessage>({label(tr("Categoria"), 13, true), Element(pick)}).spacing(8).width(Length::fill()));
}

// The button sends the room's id from e.channel, so the caller shows it only once that field holds
// one.
Element room_permissions_button(const ChannelEditor& e) {
  VoiceRuleMessage open;
  open.kind = VoiceRuleMessage::Kind::open;
  open.id = e.channel;
  Element row = tk::row<ChatMessage>({icon(assets::icon_shield, 15), plain(tr("Permissões da sala"), 14)})
                    .spacing(8)
                    .align_items(Alignment::Center);
  return tk::button(std::move(row))
      .padding({9, 14})
      .style(ui::secondary_radius_button_style(8))
      .on_press(message(MessageTag::voice_rules, std::move(open)));
}

// The view builds the body from top to bottom, then the buttons, then wraps both in a card and the
// card in the modal frame. It changes nothing itself: each press or keystroke becomes a message,
// and the next build reads the result from the editor's record.
Element channel_editor_view(const ChatState& s, const ChannelEditor& e) {
  tk::Column<ChatMessage> body;
  body.spacing(16).width(Length::fill());
  body.push(dialog_title_row(title(e), close_editor));
  // Kind and parent category are asked for only when a channel is created; while editing, neither
  // control appears, so this dialog offers no way to change them.
  const bool new_channel = !e.editing && e.kind != category_kind;
  if (new_channel) body.push(kind_picker(e));
  body.push(name_section(e));
  if (new_channel)
    if (auto section = category_section(s, e)) body.push(std::move(*section));
  // Only the owner sets who may do what in a room; a manager's press would do nothing.
  if (e.editing && e.kind == voice_kind && e.channel && owns_server(s, e.server))
    body.push(room_permissions_button(e));

  // The message stays empty while the name is blank, so a name of two spaces gives the main button
  // nothing to send.
  std::optional<ChatMessage> submit;
  if (!trim(e.name).empty()) submit = message(MessageTag::submit_channel);
  const std::string primary = e.editing ? tr("Salvar") : e.kind == category_kind ? tr("Criar categoria") : tr("Criar canal");
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close_editor));
  buttons.push_back(action_button(e.editing ? assets::icon_check : assets::icon_plus, primary, std::move(submit), false));
  // The small heading names what the dialog does: creating, or editing what exists.
  const DialogHeading heading{e.editing ? tr("Editar") : tr("Criar"),
                              e.kind == category_kind ? assets::icon_layers : assets::icon_hash, false};
  // The lambda lets each case return its own dialog as the card's initial value. It moves body and
  // buttons out of the enclosing function, so it must run just this once, and neither may be used
  // after it.
  Element card = [&] {
    if (!e.editing)
      return confirm_dialog(heading, std::move(body), std::nullopt, std::move(buttons),
                            e.kind == category_kind ? category_width : channel_width);
    // Both presses send the same delete_channel message. Only delete_armed, read from the record,
    // tells the first from the second here, and it changes the words on the button.
    Element remove = tk::button(Element(label(e.delete_armed ? tr("Apagar mesmo?") : tr("Apagar"), 14, true)
                                            .style(&ui::danger_text_style)))
                         .padding({8, 4})
                         .style(&tk::style::text_button)
                         .on_press(message(MessageTag::delete_channel));
    return dialog_with_actions(heading, std::move(body), std::move(remove), std::move(buttons), channel_width);
  }();
  return modal_frame(s, LayerKind::channel_editor, std::move(card), close_editor,
                     ModalPlacement::centered(0));
}

}  // namespace

// The record comes back null when this layer has nothing to show, and the empty result tells the
// caller to draw no editor.
std::optional<Element> channel_editor_layer(const ChatState& s) {
  const ChannelEditor* editor = layer_record(s, LayerKind::channel_editor, s.channel_editor);
  if (!editor) return std::nullopt;
  return channel_editor_view(s, *editor);
}

}  // namespace tegul::chat::views
