/*
 * Turns the current call and the overlay preferences into a panel of people. overlay_speakers_view
 * picks the avatar size and whether names show, has listed_people filter and order the
 * participants, and then stacks a header, up to eight rows and a count of the rest. Text and marks
 * in a row scale with the avatar, while the header keeps its own fixed sizes. The list holds
 * pointers into the call's snapshot, so it is used within the one call that builds the view.
 */
#include "screens/chat/views/overlay/speakers.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/tr.hpp"
#include "json/uuid.hpp"
#include "screens/chat/labels.hpp"
#include "tk/widgets.hpp"
#include "ui/speaker_overlay_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {

namespace {

using tk::Length;

constexpr std::size_t shown_rows = 8;
constexpr float column_spacing = 4.0f;
constexpr float row_spacing = 8.0f;
constexpr float header_height = 22.0f;
constexpr float header_spacing = 5.0f;
constexpr float header_glyph = 11.0f;
constexpr float header_title = 11.5f;
constexpr float panel_padding = 8.0f;
// These are shares of the avatar's side. At 36 px the initials and marks are 12.96 px, the name
// 13.68 px and the line for the rest 12.24 px.
constexpr float initials_scale = 0.36f;
constexpr float name_scale = 0.38f;
constexpr float mark_scale = 0.36f;
constexpr float more_scale = 0.34f;

float avatar_size(settings::OverlaySize size) {
  switch (size) {
    case settings::OverlaySize::small: return 28.0f;
    case settings::OverlaySize::large: return 46.0f;
    // Any size other than small and large gets the middle one.
    default: return 36.0f;
  }
}

// The colour pair of a person: the last byte of the id, a text that is no id giving 0.
std::uint8_t tone_of(const std::string& identity) {
  auto id = json::Uuid::parse(identity);
  // The lowest three bits choose one of eight tones, 0 to 7: a last byte of 0x2d gives 5. The tone
  // depends on the id alone, so a person keeps it when the order of the list changes.
  return id ? static_cast<std::uint8_t>(id->bytes[15] & 7) : 0;
}

// The people listed: everyone, or only speakers; speakers first, each group in the call's order.
std::vector<const calls::CallParticipant*> listed_people(const CallUi& call, settings::OverlayWho who) {
  std::vector<const calls::CallParticipant*> people;
  for (const calls::CallParticipant& p : call.snapshot.participants) {
    if (who == settings::OverlayWho::everyone || p.speaking) people.push_back(&p);
  }
  // The partition must be stable, or people would change places within their group between
  // redraws. With A and C silent and B and D speaking, the order A B C D becomes B D A C.
  std::stable_partition(people.begin(), people.end(), [](const calls::CallParticipant* p) { return p->speaking; });
  return people;
}

Element header(const std::string& title) {
  return tk::container(tk::row<ChatMessage>({Element(icon(assets::icon_volume, header_glyph)
                                                         .style(&ui::speaker_overlay_speaking_style)
                                                         .center()),
                                             Element(label(title, header_title, true)
                                                         .style(&ui::speaker_overlay_title_style))})
                           .spacing(header_spacing)
                           .align_items(tk::Alignment::Center)
                           .into())
      .height(Length::fixed(header_height))
      .align_y(tk::Alignment::Center)
      .into();
}

Element person_row(const calls::CallParticipant& p, const settings::OverlayPrefs& prefs, float s, bool names) {
  std::vector<Element> parts;
  parts.push_back(tk::container(Element(label(name_initials(p.name), s * initials_scale, true).center()))
                      .id("overlay-avatar")
                      .width(Length::fixed(s))
                      .height(Length::fixed(s))
                      .center()
                      .style(ui::speaker_overlay_avatar_style(s, tone_of(p.identity), p.speaking))
                      .into());
  // The screen mark belongs to the name part: where names are off, a person sharing a screen is
  // not marked. One screen track among the person's tracks is enough.
  if (names) {
    parts.push_back(Element(label(p.name, s * name_scale, true).style(ui::speaker_overlay_name_style(p.speaking))));
    const bool sharing = std::any_of(p.tracks.begin(), p.tracks.end(), [](const auto& t) { return t.is_screen; });
    if (sharing) parts.push_back(Element(icon(assets::icon_monitor, s * mark_scale).style(&ui::accent_soft_text_style)));
  }
  // One mark at most is drawn, and deafened wins when both are set. Unlike the screen mark it does
  // not depend on names, so it also shows beside a lone avatar.
  if (prefs.show_muted && (p.deafened || p.muted)) {
    const char32_t mark = p.deafened ? assets::icon_headphone_off : assets::icon_mic_off;
    parts.push_back(Element(icon(mark, s * mark_scale).style(&ui::speaker_overlay_muted_style)));
  }
  return tk::row<ChatMessage>(std::move(parts)).spacing(row_spacing).align_items(tk::Alignment::Center).into();
}

}  // namespace

Element overlay_speakers_view(const ChatState& state) {
  if (!state.call_ui) return tk::space(Length::shrink(), Length::shrink()).into<ChatMessage>();
  const CallUi& call = *state.call_ui;
  const settings::OverlayPrefs& prefs = state.prefs.overlay;
  const float s = avatar_size(prefs.size);
  // The small size drops the names whatever the preference says, and with them the header and the
  // screen marks.
  const bool names = prefs.size != settings::OverlaySize::small && prefs.names;
  const std::vector<const calls::CallParticipant*> people = listed_people(call, prefs.who);

  std::vector<Element> lines;
  if (names) lines.push_back(header(call.title));
  for (std::size_t i = 0; i < people.size() && i < shown_rows; ++i) lines.push_back(person_row(*people[i], prefs, s, names));
  // The count is taken from the filtered list: with only speakers listed, it is the speakers
  // beyond the eighth. Eleven listed people give eight rows and a 3. The check also keeps the
  // unsigned subtraction from wrapping.
  if (people.size() > shown_rows) {
    std::string more = i18n::fill_placeholders(i18n::tr("+{n} na sala"), {{"n", std::to_string(people.size() - shown_rows)}});
    lines.push_back(Element(label(std::move(more), s * more_scale).style(&ui::speaker_overlay_title_style)));
  }
  return tk::container(tk::column<ChatMessage>(std::move(lines)).spacing(column_spacing).into())
      .id("overlay-speakers")
      .width(Length::fill())
      .height(Length::fill())
      .padding(panel_padding)
      .style(ui::speaker_overlay_panel_style(prefs.opacity))
      .into();
}

}  // namespace tegul::chat::views
