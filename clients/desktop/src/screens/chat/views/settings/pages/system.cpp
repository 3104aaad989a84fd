// "Sistema": starting with the system (an autostart entry of the desktop),
// starting hidden, what the window's close button does, and the updates.
#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "config/version.hpp"
#include "tk/widget/space.hpp"

namespace tegul::chat::views {
namespace {

// All the page's tray edits share this one byte: 0 and 1 choose what the close button does, 4
// belongs to starting hidden and 5 to automatic updates. The numbers must match what the receiver
// of tray_setting expects.
ChatMessage tray(std::uint8_t edit) { return message(MessageTag::tray_setting, edit); }

// One of the two choices for the close button. The value is both the edit that is sent and the
// test for which option is marked.
CardRow close_option(const ChatState& s, std::uint8_t value, std::optional<char32_t> glyph, std::string title,
                     std::string description) {
  // Value 1 stands for close_to_tray being true and 0 for false. With it true, option 1 compares
  // true with true and is marked, while option 0 compares true with false and is not, so exactly
  // one of the two is marked.
  const bool selected = s.prefs.tray.close_to_tray == (value == 1);
  Element row = settings_row(glyph, std::move(title), std::move(description), radio_button(selected, tray(value)));
  // The row sends the same message as its radio button, so pressing the text chooses the option
  // too.
  return flat_row(std::move(row), tray(value));
}

// This build has no update tool: the program never checks for updates by
// itself, so the line says what the service last told about this version.
std::string update_line(const ChatState& s) {
  switch (s.update_state) {
    case UpdateState::ready:
      return i18n::fill_placeholders(tr("A versão {version} está pronta: use Atualizar, no topo da janela"),
                                     {{"version", s.update_version}});
    case UpdateState::too_old: return tr("Versão antiga: instale a mais nova");
    default: return tr("Ainda não conferido nesta abertura");
  }
}

}  // namespace

Element system_page(const ChatState& s, float width) {
  const auto& t = s.prefs.tray;
  std::vector<CardRow> close;
  // The choice makes sense only where a tray icon can bring the window back. Without one, a single
  // row states what happens and sends nothing, and the saved preference is left untouched.
  if (s.tray_present) {
    close.push_back(close_option(s, 1, assets::icon_x, tr("O X esconde na bandeja"),
                                 tr("O Tegul continua recebendo mensagens e chamadas. Para sair de vez: bandeja › Sair.")));
    close.push_back(close_option(s, 0, std::nullopt, tr("O X fecha o Tegul"), {}));
  } else {
    // There is nothing to choose here, so an empty space fills the place of the control.
    close.emplace_back(settings_row(assets::icon_x, tr("O X fecha o Tegul"),
                                    tr("Esta sessão não mostra ícones na bandeja. No GNOME, a extensão AppIndicator resolve."),
                                    Element(tk::space())));
  }
  // The description of the first row depends on start_hidden, which the second row edits, so
  // flipping the second switch changes the first one's text. The autostart switch sends its new
  // position, while the one for starting minimised sends just the fixed edit 4.
  std::vector<Element> left{
      settings_group_heading(tr("Ao iniciar")),
      divided_card({settings_row(assets::icon_monitor, tr("Abrir o Tegul ao ligar o computador"),
                                 t.start_hidden ? tr("Abre escondido na bandeja") : tr("Abre com a janela à vista"),
                                 kit_switch(s.autostart_enabled, [](bool on) { return message(MessageTag::autostart, on); })),
                    settings_row(assets::icon_minus, tr("Começar minimizado"), {}, kit_switch(t.start_hidden, tray(4)))}),
      settings_group_heading(tr("Ao fechar")),
      divided_card(std::move(close)),
  };
  std::vector<Element> right{
      settings_group_heading(tr("Atualizações")),
      divided_card({settings_row(assets::icon_download,
                                 i18n::fill_placeholders(tr("Versão {versao}"), {{"versao", tegul::version}}),
                                 update_line(s), small_button(std::nullopt, tr("Procurar agora"), std::nullopt)),
                    settings_row(assets::icon_refresh_cw, tr("Atualizar sozinho"),
                                 tr("Baixa escondido e instala quando o Tegul está na bandeja"), kit_switch(t.auto_update, tray(5)))}),
      settings_note(tr("Só aceitamos atualizações assinadas pela chave do Tegul. Versões antigas demais precisam atualizar para entrar.")),
  };
  // Both columns are handed over whole with the page's width, and the arrangement is decided
  // there.
  return responsive_pair(width, std::move(left), std::move(right));
}

}  // namespace tegul::chat::views
