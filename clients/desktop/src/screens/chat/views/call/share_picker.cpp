/*
 * Builds the layer where the user chooses what to send to a call: the screen and window picker
 * while call_ui holds share_picker, otherwise the camera list while it holds camera_choices. The
 * views read the state and answer presses and scrolling with messages, where picker_message
 * carries the picker's own actions and the other controls send call commands or settings edits.
 * Sources run from tab_sources through source_grid to source_tile, with the column count worked
 * out from the width at layout time. The frame rate helpers turn the current limit and the saved
 * choice into chips, which the picker places among its options.
 */
#include "screens/chat/views/call/share_picker.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "models/limits.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/views/call/icons.hpp"
#include "screens/chat/views/call/model.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/modal_frame.hpp"
#include "settings/display.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/mouse_area.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/toggler.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/call_styles.hpp"
#include "ui/card_styles.hpp"
#include "ui/fonts.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/control_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using calls::CaptureSource;
using calls::SharePickerState;
using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float dialog_width = 760;
constexpr float tile_width = 170, preview_height = 98, tile_height = 124, tile_gap = 12;
constexpr float tile_pitch = tile_width + tile_gap;     // a column and its gap
constexpr float row_pitch = tile_height + tile_gap;     // a row and its gap
constexpr std::size_t max_columns = 4;
constexpr std::size_t tall_area_from = 5;
// The short area is exactly one tile high and the tall one holds two rows with their gap: 124 + 12
// + 124 = 260. The switch comes at five sources because four columns is the most a row takes. Keep
// these in step with the tile sizes.
constexpr float short_area = 124, tall_area = 260;
// The room left inside a tile's preview box after its padding of 2 on each side: 170 - 4 by 98 -
// 4.
constexpr float thumbnail_width = 166, thumbnail_height = 94;
constexpr std::size_t title_chars = 24;
constexpr float choice_card_width = 700, choice_card_height = 530;
constexpr float square_button = 30;
constexpr float fps_tip_width = 320;
constexpr float layer_margin = 24;
constexpr std::uint32_t default_fps_maximum = 30;
// The position in this array, not the rate, is what the settings edit carries and what
// shown_fps_choice returns. Reordering or inserting steps changes the meaning of a saved choice
// and of the limits tested there.
constexpr std::array<std::uint32_t, 4> fps_steps{15, 20, 30, 60};

ChatMessage close_message() { return call_message(command::close_share_choice); }

ChatMessage picker_message(calls::PickerMessage m) {
  CallCommandMsg c;
  c.command = command::picker;
  c.picker = std::move(m);
  return {MessageTag::call_command, std::move(c)};
}

Element ghost_square(char32_t glyph, float size, ChatMessage press, std::string id) {
  Element button = tk::button(Element(tk::container(Element(icon(glyph, size))).center()))
                       .width(Length::fixed(square_button))
                       .height(Length::fixed(square_button))
                       .padding(0)
                       .style(ui::ghost_icon_button_style(false))
                       .on_press(std::move(press));
  return tk::container(std::move(button)).id(std::move(id));
}

// The current tab's sources, in the listed order.
std::vector<const CaptureSource*> tab_sources(const SharePickerState& p) {
  // The pointers lead into p.sources, so they hold just as long as that list is left alone.
  // Callers use them within one build of the view.
  std::vector<const CaptureSource*> out;
  for (const CaptureSource& s : p.sources)
    if (s.kind == p.tab) out.push_back(&s);
  return out;
}

Element source_icon(const CaptureSource& source) {
  // Kind 0 is a screen and any other kind gets the window icon. The same numbers serve as tab
  // indexes, which is how tab_sources can compare the two directly.
  return call_icon(source.kind == 0 ? CallIcon::screen : CallIcon::popout, 24);
}

Element preview_content(const SharePickerState& p, const CaptureSource& source) {
  const auto it = p.previews.find(source);
  const auto centred = [](Element e) { return tk::container(std::move(e)).width(Length::fill()).height(Length::fill()).center(); };
  // A source with no entry yet looks the same as one whose preview is loading: its icon in the
  // middle.
  if (it == p.previews.end() || std::holds_alternative<calls::PreviewLoading>(it->second)) return centred(source_icon(source));
  if (const auto* failed = std::get_if<calls::PreviewFailed>(&it->second))
    return centred(tk::column<ChatMessage>({source_icon(source), plain(failed->text, 11).style(&ui::muted_text_style)})
                       .spacing(6)
                       .align_items(Alignment::Center));
  // Loading and failed have been dealt with above, so the variant must hold a ready preview here.
  // A further alternative would need its own branch before this line, since std::get throws on a
  // mismatch.
  const auto& ready = std::get<calls::PreviewReady>(it->second);
  // With both dimensions known the image is drawn at its own pixel size, unscaled. If either is 0
  // it is fitted into the 166 by 94 box instead.
  const bool raw = ready.width != 0 && ready.height != 0;
  return tk::image(ready.image)
      .width(Length::fixed(raw ? float(ready.width) : thumbnail_width))
      .height(Length::fixed(raw ? float(ready.height) : thumbnail_height))
      .content_fit(raw ? tk::ContentFit::None : tk::ContentFit::Contain);
}

Element source_tile(const SharePickerState& p, const CaptureSource& source) {
  const bool selected = p.selected == source;
  // An unscaled preview can be larger than the box, so it is anchored at the top left and the
  // overflow is clipped.
  Element preview = tk::container(preview_content(p, source))
                        .width(Length::fixed(tile_width))
                        .height(Length::fixed(preview_height))
                        .padding(2)
                        .align_x(Alignment::Start)
                        .align_y(Alignment::Start)
                        .clip(true)
                        .style(ui::share_preview_style(selected));
  // The caption is cut to 24 characters on a single line to keep the tile's fixed height. The
  // tooltip below carries the full title.
  tk::Text caption = label(ellipsize_chars(source.title, title_chars), 12.5f, selected).wrapping(tk::Wrapping::None);
  if (selected) caption.style(&ui::share_caption_selected_style);
  Element column = tk::column<ChatMessage>({std::move(preview), Element(caption)})
                       .spacing(6)
                       .width(Length::fixed(tile_width))
                       .height(Length::fixed(tile_height));
  // Confirm names no source, so it relies on the Pick sent by a press to have set the selection.
  Element area = tk::mouse_area(std::move(column))
                     .interaction(tk::Interaction::Pointer)
                     .on_press(picker_message(calls::picker::Pick{source}))
                     .on_double_click(picker_message(calls::picker::Confirm{}));
  const std::string tip = source.title + " · " + calls::share_source_caption(p, source);
  // The kind is part of the id because a screen and a window may share a number: share-source-0-3
  // and share-source-1-3 stay distinct.
  return with_tooltip(tk::container(std::move(area)).id("share-source-" + std::to_string(source.kind) + "-" + std::to_string(source.id)),
                      tip, true);
}

Element source_grid(const SharePickerState& p, float width, float height) {
  const std::size_t columns = share_grid_columns(width);
  tk::Column<ChatMessage> rows;
  rows.spacing(tile_gap);
  // While loading, a single row of empty boxes stands in for the tiles, as many as there are
  // columns, even if sources are already listed.
  if (p.loading) {
    tk::Row<ChatMessage> row;
    row.spacing(tile_gap);
    for (std::size_t i = 0; i < columns; ++i)
      row.push(tk::container(Element(tk::space()))
                   .width(Length::fixed(tile_width))
                   .height(Length::fixed(preview_height))
                   .style(&ui::share_placeholder_style));
    rows.push(Element(row));
  } else {
    const std::vector<const CaptureSource*> sources = tab_sources(p);
    // Each pass takes one row: six sources in four columns start rows at 0 and 4, and the second
    // row holds two tiles.
    for (std::size_t first = 0; first < sources.size(); first += columns) {
      tk::Row<ChatMessage> row;
      row.spacing(tile_gap);
      for (std::size_t i = first; i < sources.size() && i < first + columns; ++i) row.push(source_tile(p, *sources[i]));
      rows.push(Element(row));
    }
  }
  return tk::scrollable<ChatMessage>(Element(rows))
      .id("share-grid")
      .scrollbar({10, 0, 10})
      .width(Length::fill())
      .height(Length::fixed(height))
      .on_scroll([columns](const tk::Viewport& v) {
        const float y = std::max(v.absolute_offset().y, 0.0f);
        // Reports the index of the first source in the topmost visible row: with four columns, an
        // offset of 280 is 280 / 136 = 2.06, so row 2 and source 8. The offset is held at 0 or
        // more beforehand, since a negative number does not convert to an unsigned index.
        return picker_message(calls::picker::Scroll{static_cast<std::size_t>(std::floor(y / row_pitch)) * columns});
      });
}

// Serves both the error and the empty tab. Its retry button sends the same ResetPreviews as the
// refresh button in the dialog's header.
Element area_message(std::string text) {
  Element retry = tk::button(Element(plain(tr("Tentar de novo"), 13)))
                      .padding({6, 12})
                      .style(ui::ghost_button_style(false))
                      .on_press(picker_message(calls::picker::ResetPreviews{}));
  return tk::container(Element(tk::column<ChatMessage>({plain(std::move(text), 13).style(&ui::muted_text_style),
                                                        tk::container(std::move(retry)).id("share-retry")})
                                   .spacing(10)
                                   .align_items(Alignment::Center)))
      .width(Length::fill())
      .height(Length::fill())
      .center();
}

Element source_area(const ChatState& s, const SharePickerState& p) {
  // Just the current tab's sources count, so changing tabs can change the height: four sources
  // give 124, five give 260.
  const std::size_t count = tab_sources(p).size();
  const float height = count < tall_area_from ? short_area : tall_area;
  Element content;
  // An error wins over everything else. The empty text waits until loading is over, so an
  // unfinished list shows placeholders and not a claim that there is nothing to share.
  if (p.error) {
    content = area_message(*p.error);
  } else if (count == 0 && !p.loading) {
    content = area_message(p.tab == 0 ? tr("Nenhuma tela para compartilhar agora.") : tr("Nenhuma janela aberta para compartilhar."));
  } else {
    // The grid needs the real width, which is known at layout time. The callback therefore runs
    // later than this function, reads the state again through the pointer and checks both
    // optionals anew, as the picker may have closed by then. The ChatState must outlive the
    // element.
    content = tk::responsive<ChatMessage>([state = &s](tk::Size size) -> Element {
      if (!state->call_ui || !state->call_ui->share_picker) return tk::space();
      return source_grid(*state->call_ui->share_picker, size.width, size.height);
    });
  }
  return tk::container(std::move(content)).width(Length::fill()).height(Length::fixed(height));
}

// The index is sent in the Tab message and compared with the kind of each source, so it has to
// stay 0 for screens and 1 for windows.
Element picker_tab(std::string text, std::uint8_t index, bool selected) {
  return tk::container(Element(tk::button(Element(tk::container(Element(label(std::move(text), 13, true))).height(Length::fixed(30)).center_y()))
                                   .padding({0, 12})
                                   .style(ui::picker_tab_style(selected))
                                   .on_press(picker_message(calls::picker::Tab{index}))))
      .id("share-tab-" + std::to_string(index));
}

Element option_label(std::string title, std::string hint) {
  return tk::column<ChatMessage>({label(std::move(title), 13.5f, true), plain(std::move(hint), 12.5f).style(&ui::muted_text_style)}).spacing(2);
}

Element sound_section(const CallUi& call, const SharePickerState& p) {
  // Here the sound server gives a window's program or everything but this
  // program, so a screen share can always carry sound.
  const bool window = p.selected && p.selected->kind == 1;
  // With nothing selected yet the text is the one for a screen, about the whole computer's sound.
  std::string hint = window ? tr("Leva só o som do programa desta janela.") : tr("Leva o som do computador, menos o do Tegul.");
  // The toggle shows the requested state held by the call and flips nothing itself: the new value
  // goes out as a message and appears once the state has changed.
  Element toggle = tk::toggler<ChatMessage>(call.screen_audio_requested)
                       .label(tr("Compartilhar áudio"))
                       .text_size(14)
                       .size(22)
                       .spacing(8)
                       .style(&ui::toggler_style)
                       .on_toggle([](bool on) { return call_message(command::screen_audio, on); });
  return tk::column<ChatMessage>({option_label(tr("Som da tela"), std::move(hint)), tk::container(std::move(toggle)).id("share-sound")})
      .spacing(10);
}

Element screen_picker(const ChatState& s, const CallUi& call, const SharePickerState& p) {
  tk::Column<ChatMessage> column;
  Element title = tk::text(tr("Transmitir sua tela")).font(ui::heading_font()).size(19).line_height(1.3f).width(Length::fill());
  column.push(tk::row<ChatMessage>({std::move(title),
                                    with_tooltip(ghost_square(assets::icon_rotate_ccw, 15, picker_message(calls::picker::ResetPreviews{}), "share-refresh"),
                                                 tr("Atualizar a lista e as prévias"), true),
                                    ghost_square(assets::icon_x, 16, close_message(), "share-close")})
                  .spacing(4)
                  .align_items(Alignment::Center));
  Element tabs = tk::row<ChatMessage>({picker_tab(tr("Telas"), 0, p.tab == 0), picker_tab(tr("Janelas"), 1, p.tab == 1)}).spacing(2);
  column.push(tk::container(std::move(tabs)).padding(3).style(&ui::base_fill_style));
  // The notice is a line above the sources and leaves them usable, unlike an error, which takes
  // the place of the grid.
  if (p.notice) column.push(plain(*p.notice, 12).style(&ui::muted_text_style));
  column.push(source_area(s, p));
  tk::Column<ChatMessage> options;
  options.spacing(24).width(Length::fill());
  if (auto chips = stream_fps_choices_view(s)) {
    // The chips share the section's width; it is the tip that stays narrow.
    Element tipped = with_tooltip(std::move(*chips),
                                  tr("Mais quadros por segundo deixam o movimento mais suave, mas usam mais internet e "
                                     "processador. Para texto e telas paradas, 15 basta."),
                                  true, fps_tip_width);
    options.push(tk::column<ChatMessage>({option_label(tr("Quadros por segundo"), tr("15 é o padrão: texto e telas paradas")),
                                          tk::container(std::move(tipped)).width(Length::fill()).id("share-fps")})
                     .spacing(10)
                     .width(Length::fill()));
  }
  options.push(sound_section(call, p));
  column.push(Element(options));
  column.push(plain(tr("Quem está na chamada vê tudo o que aparece na tela, inclusive notificações."), 12.5f).style(&ui::muted_text_style));
  column.spacing(14);
  // Until a source is selected the start button is given no message, so Confirm cannot come from
  // it without a selection.
  std::optional<ChatMessage> start;
  if (p.selected) start = picker_message(calls::picker::Confirm{});
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close_message()));
  buttons.push_back(tk::container(action_button(assets::icon_screen_share, tr("Começar a transmitir"), std::move(start), false)).id("share-start"));
  return confirm_dialog({tr("Chamada"), assets::icon_screen_share, false}, std::move(column), std::nullopt, std::move(buttons), dialog_width);
}

Element choice_list(const CallUi& call) {
  tk::Column<ChatMessage> column;
  column.spacing(16);
  Element close = tk::button(Element(icon(assets::icon_x, 18))).style(ui::ghost_icon_button_style(false)).on_press(close_message());
  column.push(tk::row<ChatMessage>({tk::text(tr("Escolha a câmera")).font(ui::heading_font()).size(20).line_height(1.3f),
                                    tk::space(Length::fill(), Length::shrink()), tk::container(std::move(close)).id("share-close")})
                  .align_items(Alignment::Center));
  // An empty list means there is no camera to offer and gets a text, while an unset one adds
  // nothing below the title.
  if (call.camera_choices && call.camera_choices->empty()) {
    column.push(plain(tr("Nada para transmitir. Confira as permissões do sistema."), 14));
  } else if (call.camera_choices) {
    for (std::size_t i = 0; i < call.camera_choices->size(); ++i) {
      CallCommandMsg c;
      c.command = command::capture_target;
      // A row is identified by its position in camera_choices and not by a device id, so the
      // message makes sense only against the list it was built from.
      c.value = static_cast<std::uint16_t>(i);
      column.push(tk::container(Element(tk::button(Element(plain((*call.camera_choices)[i].title, 14)))
                                            .width(Length::fill())
                                            .padding(12)
                                            .style(ui::list_row_button_style(false))
                                            .on_press(ChatMessage{MessageTag::call_command, std::move(c)})))
                      .id("camera-choice-" + std::to_string(i)));
    }
  }
  Element scroller = tk::scrollable<ChatMessage>(Element(column)).scrollbar({10, 0, 10});
  // These are upper bounds: a short list leaves the card small, and past 530 in height the rows
  // scroll inside it.
  return tk::container(std::move(scroller))
      .padding(layer_margin)
      .max_width(choice_card_width)
      .max_height(choice_card_height)
      .style(&ui::shadowed_panel_style);
}

}  // namespace

std::size_t share_grid_columns(float width) {
  // The last column has no gap after it, so one gap is added to the width before dividing by the
  // pitch of 182. A width of 716 gives 728 / 182 = 4 columns, while 715 gives 3.
  const float n = std::floor((std::max(width, 0.0f) + tile_gap) / tile_pitch);
  // The clamp keeps at least one column, which also keeps the row loop in source_grid advancing:
  // with 0 columns its step would be 0. A width of 1000 would fit five and is held to four.
  return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(n, 0.0f)), 1, max_columns);
}

std::uint32_t screen_fps_maximum(const ChatState& s) {
  // The limit held by the call comes first, then the account's own limit, and 30 when neither is
  // known.
  if (s.call_ui) return s.call_ui->screen_max_fps;
  if (!s.account_limits) return default_fps_maximum;
  const auto value = models::limit_value(*s.account_limits, "stream.screen_max_fps");
  if (!value) return default_fps_maximum;
  // The limit is capped before it is narrowed to 32 bits, because 4294967296 would otherwise wrap
  // round to 0.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, std::numeric_limits<std::uint32_t>::max()));
}

// Lowers the saved choice c to the highest step that the limit m allows, as an index into
// fps_steps. With a limit of 30 a saved 3 (60 fps) shows as 2 (30 fps), and with 24 it shows as 1
// (20 fps). A limit under 20 gives 0, even when it is below 15. The saved preference itself is not
// touched.
std::uint8_t shown_fps_choice(std::uint32_t m, std::uint8_t c) {
  if (m < 20) return 0;
  if (m < 30) return c >= 1 ? 1 : 0;
  if (m < 60) return std::min<std::uint8_t>(c, 2);
  return std::min<std::uint8_t>(c, 3);
}

std::optional<Element> stream_fps_choices_view(const ChatState& s) {
  const std::uint32_t m = screen_fps_maximum(s);
  const std::uint8_t chosen = shown_fps_choice(m, static_cast<std::uint8_t>(s.prefs.audio.screen_fps));
  tk::Row<ChatMessage> row;
  row.spacing(4).width(Length::fill());
  for (std::uint8_t i = 0; i < fps_steps.size(); ++i) {
    const std::uint32_t fps = fps_steps[i];
    // The lowest and highest steps are listed whatever the limit, and those between only when it
    // reaches them: a limit of 20 lists 15, 20 and 60.
    const bool listed = fps == 15 || fps == 60 || m >= fps;
    if (!listed) continue;
    std::optional<ChatMessage> press;
    // Below a limit of 60 that chip stays visible but has no message, so it cannot be chosen.
    if (fps != 60 || m >= 60) {
      VoiceSettingsEdit edit;
      edit.kind = VoiceSettingsEdit::Kind::screen_fps;
      // Sends the step's index, the same form in which the preference is read back above.
      edit.value = i;
      press = ChatMessage{MessageTag::voice_settings, edit};
    }
    Element chip = tk::button(Element(label(std::to_string(fps), 13.5f, true).center().width(Length::fill())))
                       .width(Length::fill())
                       .padding({8, 0})
                       .style(ui::frame_rate_chip_style(press && i == chosen))
                       .on_press_maybe(std::move(press));
    row.push(tk::container(std::move(chip)).id("fps-" + std::to_string(fps)).width(Length::fill()));
  }
  return tk::container(Element(row)).width(Length::fill()).padding(3).style(&ui::chip_tray_style);
}

std::optional<Element> share_picker_view(const ChatState& s) {
  if (!s.call_ui) return std::nullopt;
  const CallUi& call = *s.call_ui;
  Element content;
  if (call.share_picker) {
    content = screen_picker(s, call, *call.share_picker);
  } else if (call.camera_choices) {
    content = choice_list(call);
  } else {
    return std::nullopt;
  }
  // The frame receives the same close message as the cancel and close buttons, so each way out
  // goes through one command.
  return modal_frame(s, LayerKind::call_picker, std::move(content), close_message(), ModalPlacement::centered(layer_margin));
}

}  // namespace tegul::chat::views
