/*
 * Builds the settings screen as a card at the left, a page at the right and a dock below, and
 * decides whether the profile has unsaved edits. settings_layer picks the section and hands the
 * measured width to settings_screen_view, which wraps header, body, card and dock in lazy parts,
 * keyed by page_key plus the values that part reads itself. A new value read by one of these
 * builders has to reach its key, or the part keeps its old look. Input leaves as ChatMessage
 * values; nothing here changes the state.
 */
#include "screens/chat/views/settings/screen.hpp"

#include <algorithm>
#include <vector>

#include "assets/icons.hpp"
#include "models/unicode.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/names.hpp"
#include "screens/chat/views/pieces/rows.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "screens/chat/views/settings/nav.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "screens/chat/views/settings/profile_look.hpp"
#include "screens/chat/views/settings/status.hpp"
#include "settings/display.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/focus_scope.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/anchored.hpp"
#include "ui/card_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/dividers.hpp"
#include "ui/fonts.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/mascot.hpp"
#include "ui/palette.hpp"
#include "ui/panel_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// The page's width: the window less the outer padding (32), the card
// (300), the gap (16) and the body's padding (56).
constexpr float page_margin = 404;
// Floor for the page's width: a window narrower than 724 (404 + 320) still has its page laid out
// for 320.
constexpr float page_min = 320;
// Compared with the page's width, not the window's: a window of 1104 is the first to reach 700.
constexpr float profile_wide = 700;
// Also counted in page_margin, so the two have to change together.
constexpr float card_width = 300;
constexpr float card_banner = 96;
constexpr float card_banner_radius = 16;
// With the banner it makes the card's top 124 high (96 + 28), which is just where the avatar ends:
// 68 down plus its own 56.
constexpr float card_below_banner = 28;
constexpr float card_avatar = 56;
// The avatar starts 28 above the banner's lower edge (96 - 68), so half of it lies on the banner.
constexpr tk::Padding card_avatar_place{68, 0, 0, 16};
constexpr tk::Padding card_body_padding{8, 16, 14, 16};
constexpr float search_height = 36;
constexpr float picker_width = 260;
constexpr tk::Padding body_padding{6, 28, 20, 28};
constexpr tk::Padding header_padding{16, 20, 8, 28};
constexpr float close_side = 34;
constexpr float frame_top = 58;
// What the profile page keeps in sight while the unsaved bar shows: its body
// from the top of the identity card down to the end of the name field.
constexpr float unsaved_body_room = 200;

struct Mascot {
  std::uint8_t section, pose;
  float size;
};
// A section without an entry here gets a header with no picture.
constexpr std::array<Mascot, 4> mascots{{{2, 1, 74}, {5, 2, 74}, {7, 3, 70}, {9, 4, 90}}};

ChatMessage profile_edit(ProfileEditorMessage::Kind kind) {
  ProfileEditorMessage m;
  m.kind = kind;
  return message(MessageTag::profile_editor, m);
}

// Pressing the chip and dismissing the picker send the same message, which carries no wanted
// state; whether the picker shows comes from status_menu_open alone.
Element status_chip(const ChatState& s) {
  Element chip = tk::row<ChatMessage>({presence_dot(11, {}, user_presence(s, s.own_user.id)),
                                       label(own_status_label(static_cast<std::uint8_t>(s.own_status)), 12.5f, true),
                                       icon(assets::icon_chevron_down, 13).style(&ui::muted_text_style)})
                     .spacing(7)
                     .align_items(Alignment::Center);
  Element button = tk::button(std::move(chip))
                       .padding({6, 12})
                       .style(ui::secondary_radius_button_style(8))
                       .on_press(message(MessageTag::toggle_status_menu));
  Element picker = tk::container(status_picker_view(s))
                       .width(Length::fixed(picker_width))
                       .padding(8)
                       .style(&ui::shadowed_panel_style);
  return ui::anchored<ChatMessage>(std::move(button), std::move(picker), s.status_menu_open, false)
      .on_dismiss(message(MessageTag::toggle_status_menu));
}

// The last argument of quick_toggle_row picks the setting: toggle_on reads it by that number, and
// the number travels back in the switch's message.
Element quick_settings(const ChatState& s) {
  tk::Column<ChatMessage> column;
  column.spacing(2).width(Length::fill());
  column.push(label(tr("Ajustes rápidos"), 12, true).style(&ui::muted_text_style));
  column.push(quick_toggle_row(s, assets::icon_bell_off, tr("Não perturbe"), 0));
  column.push(ui::divider_horizontal<ChatMessage>());
  column.push(quick_toggle_row(s, assets::icon_volume, tr("Sons de mensagem"), 1));
  column.push(ui::divider_horizontal<ChatMessage>());
  column.push(quick_toggle_row(s, assets::icon_zap, tr("Modo leve"), 2));
  // Compares the saved graphics choice with what the running process uses; while they differ, a
  // restart is still due. Choosing light in a rich process brings the note up, and choosing rich
  // again takes it away. The relaxed load is enough for a lone flag that orders no other data.
  const bool running_rich = settings::display_settings().rich_graphics.load(std::memory_order_relaxed);
  if ((s.prefs.graphics == settings::GraphicsMode::rich) != running_rich) {
    // The note over the button: a long translation wraps by words.
    column.push(tk::column<ChatMessage>({plain(tr("Vale ao reabrir o Tegul."), 12.5f).style(&ui::muted_text_style).width(Length::fill()),
                                         small_button(assets::icon_refresh_cw, tr("Reiniciar agora"),
                                                      message(MessageTag::restart_now))})
                    .spacing(6)
                    .padding({6, 0})
                    .width(Length::fill()));
  }
  return column;
}

Element search_field(const ChatState& s) {
  // The typed text is drawn from the state, so the card holding this field has to be rebuilt after
  // a keystroke; its lazy key carries settings_search for that.
  Element input = tk::text_input<ChatMessage>(tr("Buscar ajuste"), s.settings_search)
                      .on_input([](std::string text) { return message(MessageTag::settings_search, std::move(text)); })
                      .size(13.5f)
                      .padding(0)
                      .id("settings-search")
                      .style(&ui::bare_input_style);
  Element row = tk::row<ChatMessage>({icon(assets::icon_search, 15).style(&ui::muted_text_style), std::move(input)})
                    .spacing(8)
                    .align_items(Alignment::Center);
  return tk::container(std::move(row))
      .width(Length::fill())
      .height(Length::fixed(search_height))
      .padding({0, 12})
      .center_y()
      .style(&ui::card_well_style);
}

Element close_button() {
  // Fills the button and centres within it, so the icon sits in the middle of the 34 by 34 square.
  Element glyph = tk::container(Element(icon(assets::icon_x, 16))).width(Length::fill()).height(Length::fill()).center();
  Element button = tk::button(std::move(glyph))
                       .width(Length::fixed(close_side))
                       .height(Length::fixed(close_side))
                       .padding(0)
                       .style(&ui::muted_frame_button_style)
                       .on_press(message(MessageTag::close_settings));
  return with_tooltip(std::move(button), tr("Fechar (Esc)"), true);
}

Element page_header(std::uint8_t section) {
  tk::Row<ChatMessage> row;
  row.padding(header_padding).width(Length::fill());
  for (const Mascot& m : mascots) {
    if (m.section != section) continue;
    row.push(tk::container(Element(ui::mascot_image(m.pose, m.size).into<ChatMessage>())).padding({0, 16, 0, 0}));
  }
  // Taking the width left over pushes the close button to the right edge.
  tk::Column<ChatMessage> titles;
  titles.spacing(3).padding({4, 0, 0, 0}).width(Length::fill());
  titles.push(label(tr("Configurações"), 12, true).style(&ui::muted_text_style));
  titles.push(tk::text(settings_section_title(section)).font(ui::heading_font()).size(23).line_height(1.3f));
  // An empty description adds no line, so the column spends no spacing on it either.
  if (std::string d = settings_section_description(section); !d.empty())
    titles.push(plain(std::move(d), 13.5f).style(&ui::muted_text_style).width(Length::fill()));
  row.push(Element(titles));
  row.push(close_button());
  return row;
}

Element page_body(const ChatState& s, std::uint8_t section, float width) {
  // A window of 1200 gives a page of 796; one of 700 would give 296 and is raised to 320.
  const float w = std::max(width - page_margin, page_min);
  Element body = tk::container(settings_view(s, section, w)).width(Length::fill()).padding(body_padding);
  // The profile on a wide page gets the full height with no scrollable around it here; the other
  // cases scroll. At a window of 1104 the profile has w = 700 and takes this way, at 1103 it
  // scrolls.
  if (section == 0 && w >= profile_wide) return tk::container(std::move(body)).width(Length::fill()).height(Length::fill());
  return tk::scrollable(std::move(body))
      .id("settings-scroll")
      .vertical_scrollbar(tk::Scrollbar{4, 0, 4})
      .width(Length::fill())
      .height(Length::fill());
}

// What every part of the screen is built from besides its own: the
// screen's revision (raised by every message but those that change a layer
// alone), the settings' own, and the display values of the process. Opening
// and closing the screen, going from section to section and typing in its
// search leave it as it was, so the parts they leave alone are kept.
std::uint64_t page_key(const ChatState& s) {
  // Holds no section, width or search text: the callers add those where their part reads them, so
  // a part that does not read them is not rebuilt for them.
  return RowKey().add(s.screen_revision).add(s.settings_revision).add(display_key()).value();
}

NavGroups dock_groups(const ChatState& s, std::uint8_t section) {
  // Generic over the list, so the three section lists need not share a type; each is copied into
  // the vector that settings_nav_items is given.
  const auto group = [&](auto sections) {
    return settings_nav_items(std::vector<std::uint8_t>(sections.begin(), sections.end()), section, s.settings_search);
  };
  return {group(settings_dock_account), group(settings_dock_app), group(settings_dock_more)};
}

}  // namespace

bool profile_has_unsaved_changes(const ChatState& s) {
  // The typed name alone is trimmed, so blanks around an unchanged name are no edit: " abc "
  // against a saved "abc" counts as equal.
  if (trim(s.display_name_input) != s.own_user.display_name) return true;
  // No own_profile and a profile without a bio both count as an empty bio, so an empty field is no
  // edit against either.
  const std::string saved_bio = s.own_profile && s.own_profile->bio ? *s.own_profile->bio : std::string();
  if (models::trim_white_space(s.bio_input) != models::trim_white_space(saved_bio)) return true;
  // A pending colour equal to the saved one is no edit, so picking the old colour again stops it
  // from counting. The style below follows the same rule.
  if (s.pending_banner_color && *s.pending_banner_color != s.saved_banner.banner_color) return true;
  return s.pending_profile_style && *s.pending_profile_style != s.saved_profile_style;
}

Element settings_user_card(const ChatState& s) {
  Element avatar = avatar_with_presence(avatar_view(s.own_user, card_avatar), card_avatar,
                                        [](const tk::Theme& theme) { return ui::colors_of(theme).panel(); },
                                        user_presence(s, s.own_user.id));
  // Later children of the stack lie over earlier ones, so the avatar covers the banner's edge. The
  // empty strip under the banner gives the stack the height that the avatar's lower half needs.
  Element top = tk::stack<ChatMessage>(
                    {tk::column<ChatMessage>({banner_band(own_banner_color(s), card_banner, card_banner_radius),
                                              Element(tk::space(Length::fill(), Length::fixed(card_below_banner)))})
                         .width(Length::fill()),
                     tk::container(avatar_open_viewer(s.own_user, std::move(avatar))).padding(card_avatar_place)})
                    .width(Length::fill());
  Element names = tk::column<ChatMessage>({name_with_badge(s.own_user.display_name, 18, std::nullopt),
                                           plain("@" + s.own_user.username, 12.5f).style(&ui::muted_text_style)})
                      .spacing(1);
  Element body = tk::column<ChatMessage>({std::move(names), status_chip(s), quick_settings(s), search_field(s)})
                     .spacing(14)
                     .padding(card_body_padding)
                     .width(Length::fill());
  // Takes the height left between the banner above and the sign-out row below. Both are outside
  // it, so they stay put while the status chip, quick settings and search scroll.
  Element scroll = tk::scrollable(std::move(body)).vertical_scrollbar(tk::Scrollbar{4, 0, 4}).height(Length::fill());
  Element sign_out = tk::container(sidebar_nav_button(assets::icon_log_out, tr("Sair da conta"),
                                                      message(MessageTag::open_sign_out), false, true))
                         .padding(8)
                         .width(Length::fill());
  return tk::container(Element(tk::column<ChatMessage>({std::move(top), std::move(scroll), ui::divider_horizontal<ChatMessage>(),
                                                        std::move(sign_out)})
                                   .height(Length::fill())))
      .width(Length::fixed(card_width))
      .height(Length::fill())
      .clip(true)
      .style(&ui::glass_panel_style)
      .id("settings-user-card");
}

Element settings_screen_view(const ChatState& s, std::uint8_t section, float width) {
  tk::Column<ChatMessage> pane;
  pane.width(Length::fill()).height(Length::fill());
  // Edits are looked for on section 0 alone: on another section the bar stays away even while
  // profile edits are pending.
  const bool unsaved = section == 0 && profile_has_unsaved_changes(s);
  // Where the page is too short for the header, the body and the unsaved bar
  // (the smallest window with larger text), the header gives way: the bar's
  // buttons stay whole and within reach, and the name being typed in sight.
  const std::uint64_t key = page_key(s);
  // page_header builds from the section and translated texts, not from the width, so a resize
  // leaves the width out of this key and keeps the header.
  Element title = tk::lazy(RowKey().add(key).add(section).value(), [section] { return page_header(section); })
                      .width(Length::fill());
  // As a scrollable the header can be cut by the max_height below and still be scrolled to its
  // end; the scrollbar of width 0 takes no room.
  Element header = unsaved ? Element(tk::scrollable(std::move(title)).vertical_scrollbar(tk::Scrollbar{0, 0, 0}).width(Length::fill()))
                           : std::move(title);
  // Doubles as the flag for the part below: 0 means no bar and no limit on the header. Larger text
  // needs more room, so a growth of 1.5 would keep 300 instead of 200.
  const float room = unsaved ? unsaved_body_room * text_growth(s.prefs.text_scale) : 0;
  // The width is in the key because page_body works out its layout from it. The builder holds the
  // state by reference, so the state has to outlive the built element.
  Element body = tk::lazy(RowKey().add(key).add(section).add(width).value(), [&s, section, width] {
                   return page_body(s, section, width);
                 })
                     .width(Length::fill())
                     .height(Length::fill());
  // Built the same way with or without the bar, so that the field being
  // typed in keeps its focus and the body its scroll when the bar comes.
  pane.push(tk::responsive<ChatMessage>([header, body, room, section](tk::Size size) -> Element {
              tk::Container<ChatMessage> top = tk::container(header).width(Length::fill());
              // The height here is what the bar leaves over. With 280 and a room of 200 the header
              // gets at most 80; with 150 the difference is negative, and the header is held at 0.
              if (room > 0) top.max_height(std::max(0.0f, size.height - room));
              tk::Column<ChatMessage> part;
              part.width(Length::fill()).height(Length::fill());
              part.push(Element(top));
              // Keyed by the section: another section's page starts at its
              // top, not where the last one was scrolled to.
              part.push(tk::ElementKey(section), body);
              return part;
            })
                .width(Length::fill())
                .height(Length::fill()));
  if (unsaved) {
    // Counts the trimmed name, the same form that the edit check compares, so blanks alone cannot
    // reach the minimum of 2.
    const std::size_t name = count_chars(trim(s.display_name_input));
    // Stays empty for a name outside 2 to 32 characters: the bar still shows with its first
    // message, but it is given nothing to send for saving.
    std::optional<ChatMessage> save;
    if (name >= 2 && name <= 32) save = profile_edit(ProfileEditorMessage::Kind::save);
    pane.push(tk::container(unsaved_changes_bar(profile_edit(ProfileEditorMessage::Kind::open), std::move(save)))
                  .padding({0, 28, 20, 28})
                  .width(Length::fill()));
  }
  Element page = tk::container(Element(pane))
                     .width(Length::fill())
                     .height(Length::fill())
                     .clip(true)
                     .style(&ui::glass_chat_panel_style)
                     .id("settings-page");
  // Neither section nor width is in the key, so changing section or resizing the window keeps the
  // card. The search text is, as the card holds the search field.
  Element card = tk::lazy(RowKey().add(key).add(s.settings_search).value(), [&s] { return settings_user_card(s); })
                     .width(Length::fixed(card_width))
                     .height(Length::fill());
  // dock_groups builds the tiles from the open section and the search text, so both belong in this
  // key, while the width does not.
  Element dock = tk::lazy(RowKey().add(key).add(section).add(s.settings_search).value(), [&s, section] {
                   return settings_page_frame(s, dock_groups(s, section), message(MessageTag::close_settings));
                 })
                     .width(Length::fill());
  // This spacing of 16 and the side paddings of 16 around the row are the gap and the outer 32
  // counted in page_margin; changing them means changing that sum.
  Element top = tk::row<ChatMessage>({std::move(card), std::move(page)})
                    .spacing(16)
                    .width(Length::fill())
                    .height(Length::fill());
  Element content = tk::column<ChatMessage>(
                        {tk::container(std::move(top)).padding({6, 16, 14, 16}).width(Length::fill()).height(Length::fill()),
                         std::move(dock)})
                        .width(Length::fill())
                        .height(Length::fill());
  return tk::container(std::move(content))
      .width(Length::fill())
      .height(Length::fill())
      .style(&ui::page_background_style)
      .id("settings-screen");
}

Element settings_layer(const ChatState& s) {
  // A null record falls back to section 0, the profile page.
  const std::uint8_t* shown = layer_record(s, LayerKind::settings, s.settings_section);
  const std::uint8_t section = shown ? *shown : 0;
  // What is typed as the screen shows goes to its search, its first field,
  // and Tab steps among its own fields only.
  Element screen = tk::focus_scope(Element(tk::responsive<ChatMessage>([&s, section](tk::Size size) {
    return settings_screen_view(s, section, size.width);
  })));
  // The frame closes with the same message that the close button and the dock are given, so these
  // ways out are handled alike.
  return modal_frame(s, LayerKind::settings, std::move(screen), message(MessageTag::close_settings),
                     ModalPlacement::inset(frame_top, 0));
}

}  // namespace tegul::chat::views
