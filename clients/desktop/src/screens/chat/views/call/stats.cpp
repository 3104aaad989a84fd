/*
 * Turns one reading of the connection's figures into a small chip and a card that opens above it.
 * stat_figures makes the texts, with a dash for what was not measured; card sets them in rows
 * through stat_row, and call_stats_panel joins card and chip in a tooltip. Nothing is measured or
 * kept here: each call draws the CallStats it is given. The separator that stat_figures writes
 * between the two speeds must stay the one speed_lines looks for.
 */
#include "screens/chat/views/call/stats.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/labels.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/tooltip.hpp"
#include "ui/card_styles.hpp"
#include "ui/colors.hpp"
#include "ui/container_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using i18n::tr;
using tk::Alignment;
using tk::Length;

constexpr float chip_glyph = 14, chip_text = 12, heading_text = 13, row_text = 12.5f, note_text = 11.5f;
constexpr float card_width = 270;
constexpr float row_gap = 8;
constexpr const char* dash = "\xE2\x80\x94";  // —

// The quality's colour: green, amber or red, else the muted text.
tk::TextStyleFn quality_colour(std::uint8_t quality) {
  // The grade comes ready with the stats. Zero and values above 3 fall to the muted style, so an
  // unknown grade still draws.
  switch (quality) {
    case 1: return [](const tk::Theme&) { return tk::TextStyle{ui::success_green}; };
    case 2: return [](const tk::Theme&) { return tk::TextStyle{ui::warning_amber}; };
    case 3: return [](const tk::Theme&) { return tk::TextStyle{ui::danger_red}; };
    default: return &ui::muted_text_style;
  }
}

std::string millis(std::uint32_t ms) { return fill_placeholders(tr("{ms} ms"), {{"ms", ms}}); }

// The speed as the card draws it: where it needs two lines it breaks
// between its two directions only, each figure whole with its unit.
std::string speed_lines(const std::string& speed) {
  // These four bytes, a space, the two-byte dot and a space, must equal what stat_figures puts
  // between the directions. If they differ, the spaces around the dot become no-break ones and the
  // line loses its one place to break.
  static constexpr std::string_view between = " \xC2\xB7 ";  // " · "
  std::string out;
  // Works byte by byte, which leaves the arrows and the dash whole: in UTF-8 no byte of a longer
  // character equals a space or a slash. In "↓1,2 Mbit/s · ↑—" the space before the unit becomes a
  // no-break one, a word joiner follows the slash, and the separator keeps its plain spaces.
  for (std::size_t i = 0; i < speed.size(); ++i) {
    // The separator is tested before the single space, since it begins with one.
    if (speed.compare(i, between.size(), between) == 0) {
      out += between;
      // Skips three of the four bytes; the loop's own step takes the fourth.
      i += between.size() - 1;
    } else if (speed[i] == ' ') {
      out += "\xC2\xA0";  // no-break space
    } else {
      out += speed[i];
      if (speed[i] == '/') out += "\xE2\x81\xA0";  // word joiner
    }
  }
  return out;
}

Element card(const calls::CallStats& stats, std::uint16_t text_scale) {
  const StatFigures f = stat_figures(stats);
  const tk::TextStyleFn colour = quality_colour(stats.quality);
  Element heading = tk::row<ChatMessage>(
                        {icon(assets::icon_activity, chip_glyph).style(colour),
                         label(fill_placeholders(tr("Conexão {stats}"), {{"stats", call_quality_label(stats.quality)}}),
                               heading_text, true)
                             .style(colour)})
                        .spacing(6)
                        .align_items(Alignment::Center);
  const std::pair<std::string, std::string> rows[] = {{tr("Ping"), f.ping},
                                                      {tr("Perda de pacotes"), f.loss},
                                                      {tr("Jitter"), f.jitter},
                                                      {tr("Velocidade"), speed_lines(f.speed)},
                                                      {tr("Caminho"), f.path}};
  tk::Column<ChatMessage> figures;
  bool first = true;
  for (const auto& [name, value] : rows) {
    // The first pass turns the flag off and draws no line, so the hairlines stand between the
    // rows: four for five rows.
    if (!std::exchange(first, false)) figures.push(tk::container(Element(tk::space(Length::fill(), Length::fixed(1))))
                                           .width(Length::fill())
                                           .height(Length::fixed(1))
                                           .style(&ui::hairline_fill_style));
    figures.push(stat_row(name, value));
  }
  Element well = tk::container(Element(figures.width(Length::fill()))).width(Length::fill()).style(&ui::well_box_style);
  // The limits are named in the text only. The colour follows stats.quality, so whoever changes
  // the grading has to change this sentence too.
  Element note = plain(tr("Medido a cada 2 s, só neste computador. Boa: até 150 ms e 1% de perda."), note_text)
                     .style(&ui::muted_text_style);
  Element column =
      tk::column<ChatMessage>({std::move(heading), std::move(well), std::move(note)}).spacing(8).width(Length::fill());
  return tk::container(std::move(column))
      // Larger text keeps the rows' lines in a wider card.
      .width(Length::fixed(text_room(text_scale, card_width)))
      .padding({10, 12})
      .style(&ui::tooltip_box_style);
}

}  // namespace

// The tests ask whether a figure is present, not whether it is above zero: a measured 0 shows as
// "0 ms", a figure not yet there as a dash.
StatFigures stat_figures(const calls::CallStats& s) {
  StatFigures f;
  f.ping = s.rtt_ms ? millis(*s.rtt_ms) : dash;
  f.jitter = s.jitter_ms ? millis(*s.jitter_ms) : dash;
  if (s.loss_permille) {
    // Whole and tenth of a percent come from thousandths by integer division: 12 gives 1 and 2, so
    // "1,2 %"; 5 gives "0,5 %".
    f.loss = std::to_string(*s.loss_permille / 10) + "," + std::to_string(*s.loss_permille % 10) + " %";
  } else {
    f.loss = dash;
  }
  // One known direction is enough for the two-part text, with a dash in the other's place. With
  // neither known a single dash stands for both.
  if (s.receive_kbps || s.send_kbps) {
    const std::string down = s.receive_kbps ? bitrate_label(*s.receive_kbps) : dash;
    const std::string up = s.send_kbps ? bitrate_label(*s.send_kbps) : dash;
    f.speed = "\xE2\x86\x93" + down + " \xC2\xB7 \xE2\x86\x91" + up;
  } else {
    f.speed = dash;
  }
  f.path = s.relayed ? tr("Pelo servidor de apoio") : tr("Direto");
  return f;
}

Element stat_row(std::string name, std::string value) {
  // The name keeps its words whole; a long value gives way onto further
  // lines, flush right.
  return tk::container(Element(tk::row<ChatMessage>({plain(std::move(name), row_text).style(&ui::muted_text_style),
                                                     label(std::move(value), row_text, true).align_x(Alignment::End).width(Length::fill())})
                                   .spacing(row_gap)
                                   .align_items(Alignment::Center)))
      .width(Length::fill())
      .padding({7, 10});
}

// The chip shows the ping, or a waiting text until there is one. Card and chip are built from the
// same stats, so they agree on figure and colour. The card brings its own box, hence the
// transparent style on the tooltip around it.
Element call_stats_panel(const calls::CallStats& stats, std::uint16_t text_scale) {
  const tk::TextStyleFn colour = quality_colour(stats.quality);
  Element chip = tk::container(Element(tk::row<ChatMessage>(
                                           {icon(assets::icon_signal, chip_glyph).style(colour),
                                            label(stats.rtt_ms ? millis(*stats.rtt_ms) : tr("Medindo…"), chip_text, true)
                                                .style(colour)})
                                           .spacing(5)
                                           .align_items(Alignment::Center)))
                     .id("call-stats")
                     .padding({6, 9});
  return tk::tooltip(std::move(chip), card(stats, text_scale), tk::TooltipPosition::Above).gap(4).style(&tk::style::transparent);
}

}  // namespace tegul::chat::views
