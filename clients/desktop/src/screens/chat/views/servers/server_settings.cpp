// The server settings: a panel presenting the server (icon, name, counters)
// with the sections the user may open, and a pane with the chosen section,
// its form and, while the overview has unsaved edits, the bar that undoes
// or saves them.

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/servers/server_settings.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/rows.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "screens/chat/views/servers/pieces.hpp"
#include "screens/chat/views/servers/sections.hpp"
#include "screens/chat/servers/select_guild.hpp"
#include "screens/chat/views/servers/servers.hpp"
#include "screens/chat/views/settings/nav.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/focus_scope.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/stowable.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/accent_styles.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/admin_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/container_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/fonts.hpp"
#include "ui/panel_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Edit = ServerSettingsEdit::Kind;

constexpr float top_offset = 58;
constexpr float panel_width = 300;
constexpr float strip_height = 96;
constexpr float strip_gap = 28;
constexpr float header_icon = 56;
constexpr float close_side = 34;
constexpr float scrollbar_width = 4;
// The least height of the members and the ownership pages at 100 %: what
// stands above their lists (and the password, which can go under the list)
// with a row of the list.
constexpr float least_members_body = 160;
constexpr float least_transfer_body = 300;
// What the overview keeps in sight while the unsaved bar shows: its body from
// the top down to the end of the name field and its hint.
constexpr float least_overview_body = 110;
constexpr std::uint8_t overview_section = 0;
constexpr std::uint8_t banner_section = 1;
constexpr std::uint8_t channels_section = 2;
constexpr std::uint8_t roles_section_index = 3;
constexpr std::uint8_t members_section_index = 4;
constexpr std::uint8_t invites_section_index = 5;
constexpr std::uint8_t art_section = 6;
constexpr std::uint8_t transfer_section = 7;
constexpr std::uint8_t delete_section = 8;
constexpr std::uint8_t section_count = 9;
constexpr std::uint8_t first_danger_section = 7;

const ChatMessage close_settings = message(MessageTag::escape);

const Guild* settings_server(const ChatState& s, const ServerSettings& ss) {
  auto it = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == ss.server_id; });
  return it == s.servers.end() ? nullptr : &*it;
}

// What every part of the page reads of the process and the preferences:
// the language its texts are in, the display values, the text size and the
// accent.
RowKey look_key(const ChatState& s) {
  return RowKey().add(i18n::current_language()).add(display_key()).add(s.prefs.text_scale).add(s.effective_accent);
}

// The whole of the open settings: what a section's body may read of them.
RowKey settings_key(const ChatState& s, const ServerSettings& ss) {
  RowKey key = look_key(s).add(s.screen_revision);
  key.add(ss.server_id).add(ss.section).add(std::string_view(ss.delete_name)).add(std::string_view(ss.transfer_search));
  key.add(std::string_view(ss.transfer_password)).add(std::string_view(ss.edited_name)).add(std::string_view(ss.edited_topic));
  key.add(std::string_view(ss.member_search)).add(std::string_view(ss.search)).add(ss.transfer_in_flight);
  key.add(ss.settings_error);
  key.add(ss.invites_error);
  key.add(ss.transfer_target);
  key.add(ss.member_role_filter);
  key.add(ss.member_menu);
  key.add(ss.pending_role_delete);
  key.add(ss.server_invites.has_value());
  if (ss.server_invites) {
    key.add(ss.server_invites->size());
    for (const records::GuildInvite& invite : *ss.server_invites) {
      key.add(std::string_view(invite.code)).add(invite.creator.id).add(std::string_view(invite.creator.display_name));
      key.add(std::string_view(invite.creator.username)).add(invite.uses).add(invite.max_uses.value_or(0));
      key.add(invite.max_uses.has_value()).add(invite.expires_at.has_value()).add(invite.created_at);
      if (invite.expires_at) key.add(*invite.expires_at);
    }
  }
  key.add(ss.edited_role.has_value());
  if (const std::optional<Role>& role = ss.edited_role) {
    key.add(role->id).add(std::string_view(role->name)).add(role->position).add(role->hoist).add(role->permissions);
    key.add(role->color);
  }
  // The emoji section's forms, which opening the section closes without
  // raising the screen's revision.
  key.add(s.art_upload.has_value()).add(s.art_edit.has_value()).add(s.art_delete_pending.has_value());
  key.add(s.art_form_error);
  return key;
}

std::string section_description(std::uint8_t section) {
  static constexpr std::array<const char*, section_count> texts{
      "Nome, ícone e o básico do servidor.",
      "A imagem no alto do servidor, vista por quem abre o perfil dele.",
      "Canais e categorias. Arraste na lista do servidor para reordenar.",
      "Quem está sem cargo não tem nenhuma permissão.",
      "Clique em … para cargos e expulsar.",
      "Revogar um convite não tira quem já entrou.",
      "Imagens do servidor para usar nas mensagens.",
      "Passe o servidor para outra pessoa.",
      "Apaga o servidor para todo mundo.",
  };
  return tr(texts[std::min<std::size_t>(section, section_count - 1)]);
}

// The sections the user may open (every one for the owner, only the emoji
// and stickers for a member who manages them) that the search finds by their
// title or description, in the language shown.
std::vector<std::uint8_t> offered_sections(bool owner, std::string_view search) {
  const std::string query = to_lower(trim(search));
  std::vector<std::uint8_t> out;
  for (std::uint8_t i = 0; i < section_count; ++i) {
    if (!owner && i != art_section) continue;
    if (!query.empty() && to_lower(server_settings_section_title(i)).find(query) == std::string::npos &&
        to_lower(section_description(i)).find(query) == std::string::npos) {
      continue;
    }
    out.push_back(i);
  }
  return out;
}

Element stat_tile(std::size_t count, std::string caption) {
  Element column = tk::column<ChatMessage>({label(std::to_string(count), 18, true),
                                            plain(std::move(caption), 12).style(&ui::muted_text_style)})
                       .spacing(1);
  return tk::container(std::move(column)).width(Length::fill()).padding({8, 12}).style(&ui::stat_tile_style);
}

Element search_field(const ServerSettings& ss) {
  return settings_search_box(tk::text_input<ChatMessage>(tr("Buscar ajuste"), ss.search)
                                 .id("server-settings-search")
                                 .size(13.5f)
                                 .padding(0)
                                 .width(Length::fill())
                                 .style(&ui::bare_input_style)
                                 .on_input([](std::string text) { return settings_edit(Edit::search_typed, std::move(text)); }),
                             15, Length::fill());
}

// The server's header, its name and counters, and the search.
Element left_panel_top(const ChatState& s, const ServerSettings& ss, const Guild* server) {
  const std::string name = server ? server->name : tr("Servidor");
  Element strip = tk::column<ChatMessage>({tk::container(Element(tk::space()))
                                               .width(Length::fill())
                                               .height(Length::fixed(strip_height))
                                               .style(&ui::accent_plain_style),
                                           tk::space(Length::fill(), Length::fixed(strip_gap))});
  Element header = tk::stack<ChatMessage>({std::move(strip), tk::container(server_icon_view(s, ss.server_id, name, header_icon))
                                                                 .padding({68, 0, 0, 16})})
                       .width(Length::fill());
  const std::uint64_t members = server ? server->member_count : 0;
  std::size_t channels = 0, roles = 0;
  if (auto it = s.server_channels.find(ss.server_id); it != s.server_channels.end())
    channels = std::count_if(it->second.begin(), it->second.end(),
                             [](const Channel& c) { return c.channel_type != records::ChannelType::category; });
  if (auto it = s.server_roles.find(ss.server_id); it != s.server_roles.end()) roles = it->second.size();
  Element counters = tk::column<ChatMessage>(
                         {tk::row<ChatMessage>({stat_tile(members, members == 1 ? tr("membro") : tr("membros")),
                                                stat_tile(channels, channels == 1 ? tr("canal") : tr("canais"))})
                              .spacing(8),
                          tk::row<ChatMessage>({stat_tile(roles, roles == 1 ? tr("cargo") : tr("cargos")),
                                                tk::space(Length::fill(), Length::shrink())})
                              .spacing(8)})
                         .spacing(8);
  Element names = tk::column<ChatMessage>({tk::text(name).font(ui::heading_font()).size(18).line_height(1.3f),
                                           plain(tr("Configurações do servidor"), 12.5f).style(&ui::muted_text_style)})
                      .spacing(1);
  const tk::Scrollbar bar{scrollbar_width, 0, scrollbar_width};
  Element middle = tk::scrollable(Element(tk::column<ChatMessage>({std::move(names), std::move(counters), search_field(ss)})
                                              .spacing(14)
                                              .padding({8, 16, 14, 16})
                                              .width(Length::fill())))
                       .vertical_scrollbar(bar)
                       .width(Length::fill())
                       .height(Length::fill());
  return tk::column<ChatMessage>({std::move(header), std::move(middle)}).width(Length::fill()).height(Length::fill());
}

// The sections that cannot be undone, under the panel, the open one lit.
Element danger_sections(const ServerSettings& ss, const std::vector<std::uint8_t>& offered) {
  tk::Column<ChatMessage> danger;
  danger.padding(8).width(Length::fill());
  static constexpr std::array<char32_t, 2> danger_glyphs{assets::icon_crown, assets::icon_trash};
  for (std::uint8_t section : offered) {
    if (section < first_danger_section) continue;
    danger.push(sidebar_nav_button(danger_glyphs[section - first_danger_section], server_settings_section_title(section),
                                   message(MessageTag::server_settings_tab, section), ss.section == section,
                                   section == delete_section));
  }
  return danger;
}

// The panel, its parts kept while what each shows stays: the server's
// header, counters and the search above the sections it lights.
Element left_panel_view(const ChatState& s, const ServerSettings& ss, const Guild* server,
                        const std::vector<std::uint8_t>& offered) {
  const bool owner = server && server->owner_id == s.own_user.id;
  const RowKey key = look_key(s).add(ss.server_id).add(std::string_view(ss.search));
  auto roles = s.server_roles.find(ss.server_id);
  const std::size_t role_count = roles == s.server_roles.end() ? 0 : roles->second.size();
  RowKey shown = RowKey(key).add(s.servers.revision()).add(s.server_channels.revision()).add(role_count);
  shown.add(s.server_icon_images.revision());
  Element top = tk::lazy(shown.value(), [&s, &ss, server] { return left_panel_top(s, ss, server); })
                    .width(Length::fill())
                    .height(Length::fill());
  Element danger = tk::lazy(RowKey(key).add(owner).add(ss.section).value(), [&ss, offered] { return danger_sections(ss, offered); })
                       .width(Length::fill());
  return tk::container(Element(tk::column<ChatMessage>({std::move(top), ui::divider_horizontal<ChatMessage>(), std::move(danger)})))
      .width(Length::fixed(panel_width))
      .height(Length::fill())
      .clip(true)
      .style(&ui::shadowed_panel_style);
}

// Whether the overview holds edits the server does not have yet.
bool overview_changed(const ChatState& s, const ServerSettings& ss) {
  const Guild* server = settings_server(s, ss);
  if (server && trim(ss.edited_name) != server->name) return true;
  const Channel* channel = server_settings_channel(s, ss.server_id);
  return channel && trim(ss.edited_topic) != channel->topic.value_or(std::string());
}

// The open section's titles and the button that closes the page.
Element pane_header(const ServerSettings& ss) {
  Element titles = tk::column<ChatMessage>({label(tr("Configurações do servidor"), 12, true).style(&ui::muted_text_style),
                                            tk::text(server_settings_section_title(ss.section)).font(ui::heading_font()).size(23).line_height(1.3f),
                                            plain(section_description(ss.section), 13.5f).style(&ui::muted_text_style)})
                       .spacing(3)
                       .width(Length::fill());
  Element close = with_tooltip(tk::button(Element(tk::container(Element(icon(assets::icon_x, 16)))
                                                      .width(Length::fixed(close_side))
                                                      .height(Length::fixed(close_side))
                                                      .center()))
                                   .padding(0)
                                   .style(&ui::ring_close_button_style)
                                   .on_press(close_settings),
                               tr("Fechar (Esc)"), true);
  return tk::row<ChatMessage>({std::move(titles), std::move(close)}).padding({20, 20, 10, 28});
}

Element right_pane(const ChatState& s, const ServerSettings& ss) {
  tk::Column<ChatMessage> column;
  column.width(Length::fill()).height(Length::fill());
  Element header = tk::lazy(look_key(s).add(ss.section).value(), [&ss] { return pane_header(ss); });
  // The lists fill the pane; the other bodies are as high as they are, in a
  // pane that scrolls.
  const bool filling = ss.section == members_section_index || ss.section == transfer_section || ss.section == channels_section;
  Element body = tk::lazy(settings_key(s, ss).value(), [&s, &ss] { return server_settings_sections_view(s, ss); })
                     .width(Length::fill())
                     .height(filling ? Length::fill() : Length::shrink());
  const tk::Scrollbar bar{scrollbar_width, 0, scrollbar_width};
  Element shown;
  // The channels' list is put away while another section shows, its rows
  // kept while it stands at its first row: entering the section again then
  // builds and measures none of them anew. Scrolled, it comes back new, at
  // its first row.
  std::optional<Element> channels;
  if (ss.section == members_section_index || ss.section == transfer_section) {
    // The lists of members scroll by themselves, building only the rows in
    // view. In a window too low to hold what stands above the list and a row
    // of it (the smallest one with larger text), the page scrolls instead,
    // the list keeping that least room.
    const float least = (ss.section == members_section_index ? least_members_body : least_transfer_body) *
                        text_growth(s.prefs.text_scale);
    shown = Element(tk::responsive<ChatMessage>([body = std::move(body), least, bar](tk::Size size) -> Element {
                  const tk::Padding padding{4, 28, 20, 28};
                  if (size.height - padding.vertical() >= least)
                    return tk::container(body).width(Length::fill()).height(Length::fill()).padding(padding);
                  Element held = tk::container(body).width(Length::fill()).height(Length::fixed(least));
                  return tk::scrollable(Element(tk::container(std::move(held)).width(Length::fill()).padding(padding)))
                      .vertical_scrollbar(bar)
                      .width(Length::fill())
                      .height(Length::fill());
                })
                    .width(Length::fill())
                    .height(Length::fill()));
  } else if (ss.section == channels_section) {
    // So does the channels' list, with the pane's padding in its rows, in
    // its own place below.
    channels = Element(tk::container(std::move(body)).width(Length::fill()).height(Length::fill()));
    shown = Element(tk::space(Length::fill(), Length::fixed(0)));
  } else {
    shown = Element(tk::scrollable(Element(tk::container(std::move(body)).width(Length::fill()).padding({4, 28, 20, 28})))
                        .vertical_scrollbar(bar)
                        .width(Length::fill())
                        .height(Length::fill()));
  }
  // Where the pane is too short for the header, the overview and the unsaved
  // bar (the smallest window with larger text), the header gives way, so that
  // the name being typed stays in sight. Built the same way with or without
  // the bar, so that the field keeps its focus when the bar comes.
  const bool overview_unsaved = ss.section == overview_section && overview_changed(s, ss);
  const float room = overview_unsaved ? least_overview_body * text_growth(s.prefs.text_scale) : 0;
  Element kept_channels = tk::stowable<ChatMessage>(std::move(channels)).from_start();
  column.push(tk::responsive<ChatMessage>([header = std::move(header), kept_channels = std::move(kept_channels),
                                           shown = std::move(shown), room](tk::Size size) -> Element {
                tk::Container<ChatMessage> top = tk::container(Element(tk::scrollable(header).vertical_scrollbar(tk::Scrollbar{0, 0, 0}).width(Length::fill())))
                                                     .width(Length::fill());
                if (room > 0) top.max_height(std::max(0.0f, size.height - room));
                return tk::column<ChatMessage>({Element(top), kept_channels, shown}).width(Length::fill()).height(Length::fill());
              })
                  .width(Length::fill())
                  .height(Length::fill()));
  if (overview_unsaved)
    column.push(tk::container(unsaved_changes_bar(settings_edit(Edit::undo_overview), settings_edit(Edit::save_overview)))
                    .width(Length::fill())
                    .padding({0, 28, 18, 28}));
  if (ss.section == roles_section_index && role_changed(s, ss))
    column.push(tk::container(unsaved_changes_bar(settings_edit(Edit::undo_role), settings_edit(Edit::save_role)))
                    .width(Length::fill())
                    .padding({0, 28, 18, 28}));
  return tk::container(Element(column)).width(Length::fill()).height(Length::fill()).style(&ui::shadowed_panel_style);
}

}  // namespace

Element server_settings_sections_view(const ChatState& s, const ServerSettings& ss) {
  switch (ss.section) {
    case overview_section: return server_overview_section(s, ss);
    case banner_section: return server_banner_section(s, ss);
    case channels_section: return server_channels_section(s, ss);
    case roles_section_index: return roles_section(s, ss);
    case members_section_index: return members_section(s, ss);
    case invites_section_index: return invites_section(s, ss);
    case art_section: return server_emoji_section(s, ss);
    case transfer_section: return server_transfer_section(s, ss);
    case delete_section: return server_delete_section(s, ss);
    default: return Element(tk::space(Length::fill(), Length::shrink()));
  }
}

std::optional<Element> server_settings_layer(const ChatState& s) {
  const ServerSettings* settings = layer_record(s, LayerKind::server_settings, s.server_settings);
  if (!settings) return std::nullopt;
  const ServerSettings& ss = *settings;
  const Guild* server = settings_server(s, ss);
  const bool owner = server && server->owner_id == s.own_user.id;
  const std::vector<std::uint8_t> offered = offered_sections(owner, ss.search);
  Element panes = tk::container(Element(tk::row<ChatMessage>({left_panel_view(s, ss, server, offered), right_pane(s, ss)})
                                            .spacing(16)
                                            .width(Length::fill())
                                            .height(Length::fill())))
                      .width(Length::fill())
                      .height(Length::fill())
                      .padding({6, 16, 14, 16});
  Element dock = tk::lazy(look_key(s).add(owner).add(std::string_view(ss.search)).add(ss.section).value(),
                          [&s, offered, section = ss.section] {
                            return settings_page_frame(s, {server_settings_nav_items(offered, section)}, close_settings);
                          })
                     .width(Length::fill());
  Element content = tk::container(Element(tk::column<ChatMessage>(
                                              {std::move(panes), std::move(dock)})
                                              .width(Length::fill())
                                              .height(Length::fill())))
                        .id("server-settings")
                        .width(Length::fill())
                        .height(Length::fill())
                        .style(&ui::page_background_style);
  // What is typed as the page shows goes to its search, its first field, and
  // Tab steps among the page's own fields only.
  return modal_frame(s, LayerKind::server_settings, Element(tk::focus_scope(std::move(content))), close_settings,
                     ModalPlacement::inset(top_offset, 0));
}

}  // namespace tegul::chat::views
