// Two sections of the server settings: the server's banner (the picture, or
// a placeholder until one is loaded, with the buttons that change or remove
// it) and its channels (where to create channels and categories, and the
// tree of them, each to edit or delete through the channel editor). A
// server may have hundreds of channels: the section is a list that builds
// only the rows in view, each from a small model of what it shows.

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "screens/chat/indexes.hpp"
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
#include "tk/widget/virtual_list.hpp"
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
constexpr float channel_spacing = 4;
// The pane's padding around the section, which scrolls with its rows.
constexpr float pane_top = 4, pane_side = 28, pane_bottom = 20;
constexpr float scrollbar_width = 4;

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

// Everything a row of the section shows: the tip and the create buttons
// above the tree, or one channel of it.
struct ChannelRowModel {
  bool head = false;
  // The head's texts, in the language shown.
  std::string tip, create_channel, create_category;
  Id id;
  std::string name;
  records::ChannelType type = records::ChannelType::text;
  bool in_category = false;
  bool last = false;  // the pane's bottom padding follows
  bool operator==(const ChannelRowModel&) const = default;
};

// The rows' kinds, each of one height: the head, then channels and
// categories, in the middle of the tree or at its end.
std::uint8_t channel_row_kind(bool head, bool category, bool last) {
  if (head) return 0;
  return std::uint8_t((category ? 2 : 1) + (last ? 2 : 0));
}

Element channel_entry(const ChannelRowModel& c) {
  const bool category = c.type == records::ChannelType::category;
  const bool in_category = c.in_category;
  const char32_t glyph = category                                 ? assets::icon_chevron_down
                         : c.type == records::ChannelType::voice ? assets::icon_volume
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

namespace {

Element channels_head(const ChannelRowModel& m) {
  Element tip = tk::container(Element(tk::row<ChatMessage>({icon(assets::icon_zap, 14).style(&ui::accent_text_style), plain(m.tip, 13)})
                                          .spacing(8)
                                          .align_items(Alignment::Center)))
                    .width(Length::fill())
                    .padding({10, 14})
                    .style(&ui::accent_callout_style);
  Element buttons =
      tk::row<ChatMessage>({tk::container(glyph_label_button(assets::icon_plus, 14, m.create_channel, new_channel(0),
                                                             ui::primary_button_style(8), 6))
                                .id("settings-create-channel"),
                            glyph_label_button(assets::icon_layout_grid, 14, m.create_category, new_channel(2),
                                               ui::secondary_radius_button_style(8), 6)})
          .spacing(8);
  return tk::column<ChatMessage>({std::move(tip), std::move(buttons)}).spacing(section_spacing).width(Length::fill());
}

// A row with the pane's padding around it: the head below the pane's top,
// section_spacing above the tree; the channels channel_spacing apart, and the
// last one (or the head of an empty tree) above the pane's bottom.
// Kept by its model, so that a row still in view as the list scrolls is not
// drawn again but appended as it was recorded.
Element channel_row(const ChannelRowModel& m) {
  RowKey key;
  key.add(m.head).add(m.tip).add(m.create_channel).add(m.create_category).add(m.id).add(m.name);
  key.add(std::uint8_t(m.type)).add(m.in_category).add(m.last);
  return tk::lazy<ChatMessage>(key.value(),
                               [m] {
                                 const float below = m.head ? section_spacing : 0;
                                 const float end = m.last ? pane_bottom : m.head ? 0 : channel_spacing;
                                 return tk::container(m.head ? channels_head(m) : channel_entry(m))
                                     .width(Length::fill())
                                     .padding({m.head ? pane_top : 0, pane_side, below + end, pane_side});
                               })
      .width(Length::fill());
}

}  // namespace

Element server_channels_section(const ChatState& s, const ServerSettings&) {
  static const std::vector<Channel> no_channels;
  auto stored = s.selected_server ? s.server_channels.find(*s.selected_server) : s.server_channels.end();
  const std::vector<Channel>& channels = stored == s.server_channels.end() ? no_channels : stored->second;
  // The tree is kept while the server's lists are as they were: hundreds of
  // channels are not sorted again on every frame the section shows.
  std::shared_ptr<const std::vector<ChannelTreeRow>> tree =
      s.selected_server ? channel_tree(s, *s.selected_server) : nullptr;
  if (!tree) tree = std::make_shared<const std::vector<ChannelTreeRow>>();
  ChannelRowModel head;
  head.head = true;
  head.tip = tr("Dica: dá para mover direto na lista do servidor, arrastando o canal com o mouse.");
  head.create_channel = tr("Criar canal");
  head.create_category = tr("Criar categoria");
  head.last = tree->empty();
  auto model = [tree, &channels, head = std::move(head)](std::size_t i) {
    if (i == 0) return head;
    const ChannelTreeRow& row = (*tree)[i - 1];
    const Channel& c = channels[row.at];
    ChannelRowModel m;
    m.id = c.id;
    m.name = c.name;
    m.type = c.channel_type;
    m.in_category = row.in_category;
    m.last = i == tree->size();
    return m;
  };
  RowKey revision;
  revision.add(s.selected_server.has_value()).add(s.selected_server.value_or(Id{})).add(s.server_channels.revision());
  const tk::Scrollbar bar{scrollbar_width, 0, scrollbar_width};
  auto list = tk::virtual_list<ChatMessage>(
                  tree->size() + 1,
                  [tree, &channels](std::size_t i) {
                    return tk::ElementKey(i == 0 ? 0 : RowKey().add(channels[(*tree)[i - 1].at].id).value());
                  },
                  {})
                  .id("server-channels")
                  .revision(revision.value())
                  .kinds([tree, &channels](std::size_t i) {
                    return channel_row_kind(i == 0, i > 0 && channels[(*tree)[i - 1].at].channel_type == records::ChannelType::category,
                                            i == tree->size());
                  })
                  .scrollbar(bar)
                  .width(Length::fill())
                  .height(Length::fill());
  list.models<ChannelRowModel>(model, [](const ChannelRowModel& m) { return channel_row(m); });
  return list;
}

}  // namespace tegul::chat::views
