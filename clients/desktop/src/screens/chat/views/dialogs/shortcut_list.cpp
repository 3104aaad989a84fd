// "Atalhos do teclado": the chat screen's keyboard shortcuts in four groups,
// opened and closed with Ctrl /. The key texts read the same in every
// language; the labels and group titles are translated.

#include <array>
#include <span>
#include <string_view>

#include "assets/icons.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "ui/container_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Draws a fixed table of shortcuts as a two-column help dialog. The four arrays hold display text
// alone: no key is bound here, so a changed entry alters what the list says and not what the keys
// do. Each array becomes one group, groups are stacked in pairs, and the two pairs stand side by
// side.
constexpr float width = 760;

// Both views point at string literals, which last for the whole run. The label is the source text
// that tr looks up when the row is drawn, so editing it also changes the translation key; keys is
// shown as written.
struct Shortcut {
  std::string_view label;
  std::string_view keys;
};

// The size is written out in each array. Too many entries fail to compile, but too few leave empty
// entries at the end that would be drawn as blank rows, so change the number along with the list.
constexpr std::array<Shortcut, 6> navigate{{
    {"Buscar ou ir para", "Ctrl K"},
    {"Conversa anterior / próxima", "Alt ↑ / ↓"},
    {"Não lida anterior / próxima", "Ctrl Shift ↑ / ↓"},
    {"Servidor da doca", "Ctrl 1…9"},
    {"Buscar no servidor", "Ctrl Shift F"},
    {"Fechar janela ou menu", "Esc"},
}};
constexpr std::array<Shortcut, 6> call{{
    {"Ligar/desligar microfone", "Ctrl Shift M"},
    {"Ligar/desligar áudio", "Ctrl Shift D"},
    {"Transmitir tela", "Ctrl Shift S"},
    {"Sair da chamada", "Ctrl Shift E"},
    {"Layout da chamada (no modo foco: caber ou tamanho real)", "Ctrl Shift L"},
    {"Mostrar ou esconder a sobreposição", "Ctrl Shift O"},
}};
constexpr std::array<Shortcut, 6> messages{{
    {"Editar a última que enviei", "↑"},
    {"Responder", "R"},
    {"Editar", "E"},
    {"Apagar", "Del"},
    {"Buscar na conversa", "Ctrl F"},
    {"Colar imagem", "Ctrl V"},
}};
constexpr std::array<Shortcut, 5> app{{
    {"Configurações", "Ctrl ,"},
    {"Nova conversa", "Ctrl N"},
    {"Novo grupo", "Ctrl Shift N"},
    {"Anexar foto ou vídeo", "Ctrl U"},
    {"Esta lista", "Ctrl /"},
}};

// A group's muted title over one row per shortcut: the action, then its keys on a key cap.
Element shortcut_group(std::string title, std::span<const Shortcut> rows) {
  tk::Column<ChatMessage> group;
  group.spacing(10).push(label(std::move(title), 13, true).style(&ui::muted_text_style));
  for (const Shortcut& row : rows) {
    Element keys = tk::container(Element(label(std::string(row.keys), 11.5f, true))).padding({2, 7}).style(&ui::shortcut_keycap_style);
    // The label takes all the spare width, which pushes the key caps to the right edge and lines
    // them up there whatever their length.
    group.push(tk::row<ChatMessage>({plain(tr(row.label), 14).width(Length::fill()), std::move(keys)})
                   .spacing(12)
                   .align_items(Alignment::Center));
  }
  return group.width(Length::fill());
}

// The gap of 26 between groups is wider than the 10 between rows, which keeps the second title
// apart from the rows above it.
Element two_groups(Element top, Element bottom) {
  return tk::column<ChatMessage>({std::move(top), std::move(bottom)}).spacing(26).width(Length::fill());
}

}  // namespace

std::optional<Element> shortcut_list_overlay(const ChatState& s) {
  if (!s.shortcut_list_open) return std::nullopt;
  // Closing sends a shortcut message with a default ChatShortcut, so the defaults of that type
  // decide what the title row, the button and the backdrop do.
  const ChatMessage close = message(MessageTag::shortcut, ChatShortcut{});
  tk::Column<ChatMessage> body;
  body.push(dialog_title_row(tr("Atalhos do teclado"), close));
  // The pairing keeps the columns close in height: 6 + 6 rows on the left and 6 + 5 on the right.
  // Weigh a new group or a long addition against that.
  body.push(tk::row<ChatMessage>({two_groups(shortcut_group(tr("Navegar"), navigate), shortcut_group(tr("Chamada"), call)),
                                  two_groups(shortcut_group(tr("Mensagens (com o menu da mensagem aberto)"), messages),
                                             shortcut_group(tr("App"), app))})
                .spacing(34)
                .width(Length::fill()));
  std::vector<Element> buttons;
  buttons.push_back(secondary_action_button(tr("Fechar"), close));
  return dialog_backdrop(confirm_dialog({tr("Ajuda"), assets::icon_keyboard, false}, std::move(body),
                                        tr("Ctrl / abre esta lista de qualquer lugar."), std::move(buttons), width),
                         close);
}

}  // namespace tegul::chat::views
