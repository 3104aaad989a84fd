// Two sections of the server settings: the server's banner (the picture, or
// a placeholder until one is loaded, with the buttons that change or remove
// it) and its channels (where to create channels and categories, and the
// tree of them, each to edit or delete through the channel editor).

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/rows.hpp"
#include "screens/chat/views/servers/pieces.hpp"
#include "screens/chat/views/servers/sections.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/row.hpp"
#include "ui/accent_styles.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/admin_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Edit = ServerSettingsEdit::Kind;

constexpr float banner_width = 600;
constexpr float banner_height = 236;
constexpr float section_spacing = 14;
constexpr float nested_indent = 26;
constexpr float flat_indent = 10;

// A button of a glyph and a bold label, 8 px apart unless told.
Element glyph_label_button(char32_t glyph, float glyph_size, std::string text, ChatMessage m,
                           tk::ButtonStyleFn style, float spacing = 8) {
  return tk::button(Element(tk::row<ChatMessage>({icon(glyph, glyph_size), label(std::move(text), 13.5f, true)})
                                .spacing(spacing)
                                .align_items(Alignment::Center)))
      .padding({8, 14})
      .style(std::move(style))
      .on_press(std::move(m));
}

ChatMessage new_channel(std::uint8_t kind, std::optional<Id> parent = std::nullopt) {
  return message(MessageTag::new_channel, NewChannel{kind, parent});
}

Element channel_entry(const Channel& c, bool in_category) {
  const bool category = c.channel_type == records::ChannelType::category;
  const char32_t glyph = category                                           ? assets::icon_chevron_down
                         : c.channel_type == records::ChannelType::voice ? assets::icon_volume
                                                                          : assets::icon_hash;
  tk::Row<ChatMessage> row;
  row.spacing(10).align_items(Alignment::Center).width(Length::fill());
  row.push(tk::container(Element(icon(glyph, 14).style(&ui::muted_text_style))).id("channel-glyph-" + c.name));
  if (category) {
    row.push(label(models::to_upper(c.name), 12, true).style(&ui::muted_text_style).width(Length::fill()));
    row.push(tk::container(square_icon_button(assets::icon_plus, new_channel(0, c.id))).id("channel-add-" + c.name));
  } else {
    row.push(plain(c.name, 14).width(Length::fill()));
  }
  row.push(tk::container(square_icon_button(assets::icon_pencil, message(MessageTag::edit_channel, c.id))).id("channel-edit-" + c.name));
  if (!category) {
    ChannelMenuMessage remove;
    remove.kind = ChannelMenuMessage::Kind::remove_channel;
    remove.id = c.id;
    row.push(tk::container(square_icon_button(assets::icon_trash, message(MessageTag::channel_menu_action, std::move(remove))))
                 .id("channel-delete-" + c.name));
  }
  auto box = tk::container(Element(row))
                 .width(Length::fill())
                 .padding({6, 8, 6, in_category ? nested_indent : flat_indent});
  if (!category) box.style(&ui::channel_card_style);
  return box;
}

}  // namespace

Element server_banner_section(const ChatState& s, const ServerSettings& ss) {
  auto loaded = s.server_banner_images.find(ss.server_id);
  const bool present = loaded != s.server_banner_images.end() && loaded->second.image;
  Element preview =
      present ? Element(tk::image(toolkit_image(loaded->second.image))
                            .width(Length::fixed(banner_width))
                            .height(Length::fixed(banner_height)))
              : Element(tk::container(Element(tk::column<ChatMessage>({icon(assets::icon_image, 28).style(&ui::muted_text_style),
                                                                       plain(tr("Sem banner"), 14).style(&ui::muted_text_style)})
                                                  .spacing(8)
                                                  .align_items(Alignment::Center)))
                            .id("banner-placeholder")
                            .width(Length::fixed(banner_width))
                            .height(Length::fixed(banner_height))
                            .center()
                            .style(&ui::channel_card_style));
  tk::Row<ChatMessage> buttons;
  buttons.spacing(8);
  buttons.push(glyph_label_button(assets::icon_image, 15, present ? tr("Trocar imagem") : tr("Escolher imagem"),
                                  settings_edit(Edit::pick_banner), ui::secondary_radius_button_style(8)));
  if (present) {
    buttons.push(glyph_label_button(assets::icon_trash, 15, tr("Remover"), settings_edit(Edit::remove_banner),
                                    ui::secondary_radius_button_style(8)));
  }
  return tk::column<ChatMessage>({std::move(preview), Element(buttons),
                                  plain(tr("Proporção 3:1; a imagem é cortada no meio."), 12.5f).style(&ui::muted_text_style)})
      .spacing(section_spacing)
      .width(Length::fill());
}

Element server_channels_section(const ChatState& s, const ServerSettings&) {
  Element tip = tk::container(Element(tk::row<ChatMessage>(
                                          {icon(assets::icon_zap, 14).style(&ui::accent_text_style),
                                           plain(tr("Dica: dá para mover direto na lista do servidor, arrastando o canal com o mouse."), 13)})
                                          .spacing(8)
                                          .align_items(Alignment::Center)))
                    .width(Length::fill())
                    .padding({10, 14})
                    .style(&ui::accent_callout_style);
  Element buttons =
      tk::row<ChatMessage>({tk::container(glyph_label_button(assets::icon_plus, 14, tr("Criar canal"), new_channel(0),
                                                             ui::primary_button_style(8), 6))
                                .id("settings-create-channel"),
                            glyph_label_button(assets::icon_layout_grid, 14, tr("Criar categoria"), new_channel(2),
                                               ui::secondary_radius_button_style(8), 6)})
          .spacing(8);
  // The tree reads the channels' records alone: kept while the server's
  // lists are as they were, so that hundreds of channels are not sorted,
  // built and laid out again on every frame the section shows.
  RowKey key;
  key.add(s.selected_server.has_value()).add(s.selected_server.value_or(Id{})).add(s.server_channels.revision());
  Element list = tk::lazy(key.value(), [&s] {
                   tk::Column<ChatMessage> column;
                   column.spacing(4).width(Length::fill());
                   if (s.selected_server) {
                     if (auto channels = s.server_channels.find(*s.selected_server); channels != s.server_channels.end()) {
                       for (const TreeRow& row : sorted_channel_tree(channels->second))
                         column.push(channel_entry(*row.channel, row.in_category));
                     }
                   }
                   return Element(column);
                 }).width(Length::fill());
  return tk::column<ChatMessage>({std::move(tip), std::move(buttons), std::move(list)}).spacing(section_spacing).width(Length::fill());
}

}  // namespace tegul::chat::views
