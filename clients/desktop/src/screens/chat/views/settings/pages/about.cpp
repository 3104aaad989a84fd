// "Sobre": the program, its version and graphics mode, the open-source
// licences and the feedback dialog.
#include "assets/icons.hpp"
#include "config/version.hpp"
#include "screens/chat/looks/licences.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "settings/display.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/image.hpp"
#include "tk/widget/row.hpp"
#include "ui/fonts.hpp"
#include "ui/mascot.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;

// Builds a row that is pressed as a whole: settings_row lays out the icon, the texts and a muted
// chevron, and flat_row wraps that row together with the message. The chevron carries no message
// of its own; it only shows that the row leads somewhere.
CardRow link_row(char32_t glyph, std::string title, std::string description, ChatMessage message) {
  return flat_row(settings_row(glyph, std::move(title), std::move(description),
                               icon(assets::icon_chevron_right, 16).style(&ui::muted_text_style)),
                  std::move(message));
}

}  // namespace

Element about_page(const ChatState& s) {
  // The flag is read afresh each time the page is built. Relaxed order is enough because the value
  // only picks a word for the line below, and no other data is read on the strength of it.
  const bool rich = settings::display_settings().rich_graphics.load(std::memory_order_relaxed);
  tk::Column<ChatMessage> titles;
  titles.spacing(3);
  titles.push(tk::text("Tegul").font(ui::heading_font()).size(20).line_height(1.3f));
  // The sentence is translated first and filled afterwards, so a translation may put the version,
  // system and mode in another order. The names in braces must stay the same in every translation,
  // and the mode word is translated on its own.
  titles.push(plain(i18n::fill_placeholders(tr("Versão {versao} · {sistema} · modo {modo}"),
                                            {{"versao", tegul::version}, {"sistema", "Linux"},
                                             {"modo", rich ? tr("bonito") : tr("leve")}}),
                    13)
                  .style(&ui::muted_text_style));
  // The extra line appears in the ready state alone; in the other update states the titles column
  // simply ends after the version line.
  if (s.update_state == UpdateState::ready) {
    titles.push(plain(i18n::fill_placeholders(tr("A versão {version} está pronta para instalar"), {{"version", s.update_version}}), 12.5f)
                    .style(&ui::accent_text_style));
  }
  // Centring keeps the mascot level with the middle of the titles whether that column holds two
  // lines or three.
  Element header = tk::row<ChatMessage>({Element(ui::mascot_image(0, 72).into<ChatMessage>()), Element(titles)})
                       .spacing(14)
                       .align_items(Alignment::Center);
  // The message carries just the open kind; the other fields keep their defaults, as the row asks
  // for the dialog and has nothing to fill in yet.
  FeedbackMessage feedback;
  feedback.kind = FeedbackMessage::Kind::open;
  return settings_column(
      {std::move(header),
       divided_card({link_row(assets::icon_info, tr("Licenças de código aberto"),
                              i18n::fill_placeholders(tr("{n} bibliotecas"), {{"n", dependency_count()}}),
                              message(MessageTag::note, std::optional<std::string>(std::string()))),
                     link_row(assets::icon_mail, tr("Enviar feedback"), tr("Ideia, problema ou elogio"),
                              message(MessageTag::feedback, feedback))})},
      16);
}

}  // namespace tegul::chat::views
