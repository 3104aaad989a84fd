// "Plugins": the installed plug-ins with their switches, updates, removal
// and fields, then the signed catalogue's plug-ins not installed yet.
#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/server_text.hpp"
#include "screens/chat/looks/settings_texts.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/settings/pages/pages.hpp"
#include "screens/chat/views/settings/parts.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "tk/widget/toggler.hpp"
#include "ui/action_button_styles.hpp"
#include "ui/control_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/field_styles.hpp"
#include "ui/panel_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;

// Wraps a plug-in id, the only payload that installing, uninstalling and saving need. The receiver
// has to look up the rest by that id.
ChatMessage by_id(MessageTag tag, const std::string& id) { return message(tag, id); }

// The separator goes in only once out holds text, so {"a.com", "b.com"} gives "a.com, b.com", a
// single entry gets no comma and an empty list gives an empty string.
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// Turns a plug-in's list of network destinations into one sentence. Installed and catalogue cards
// both call it, so the user reads the same wording before and after installing.
std::string permission_line(const std::vector<std::string>& network) {
  // An empty list means that the plug-in declares no network access. It needs its own sentence,
  // since the other one would be left with a blank where {item} stands.
  if (network.empty())
    return tr("Permissões: não acessa a internet nem outros dados além do texto que você manda para ele.");
  return i18n::fill_placeholders(tr("Permissões: envia o texto escolhido para {item} (e só para esse endereço)."),
                                 {{"item", join(network)}});
}

Element text_button(std::string text, ChatMessage m) {
  return tk::button(Element(label(std::move(text), 13, true))).padding({6, 12}).style(ui::secondary_button_style(false)).on_press(std::move(m));
}

// The catalogue's version when it is newer than the installed one (both
// read as major.minor.patch).
const records::IndexPlugin* update_offer(const ChatState& s, const InstalledPlugin& p) {
  // The match is by id alone. The pointer returned below points into s.plugin_catalogue, so it
  // must not be kept after that vector changes; installed_head copies the version out of it at
  // once.
  auto it = std::find_if(s.plugin_catalogue.begin(), s.plugin_catalogue.end(),
                         [&](const records::IndexPlugin& e) { return e.id == p.id; });
  if (it == s.plugin_catalogue.end()) return nullptr;
  // Both versions are compared as parsed numbers, not as text: 1.10.0 ranks above 1.9.0, which a
  // plain string comparison would get the wrong way round.
  const auto offered = parse_version_triple(it->version);
  const auto installed = parse_version_triple(p.version);
  // If either version fails to parse there is no offer, because nothing then shows that the
  // catalogue's is newer. Equal or older versions give none either.
  return offered && installed && *offered > *installed ? &*it : nullptr;
}

// Builds one field's input from state. Text typed but not yet saved wins, then the saved value,
// then an empty box. A secret's saved value is never filled in; the placeholder only tells that
// one exists.
Element field_input(const ChatState& s, const InstalledPlugin& p, const PluginFieldInfo& f) {
  const auto pending = s.plugin_values.find({p.id, f.key});
  std::string value;
  std::string placeholder;
  // The test is whether an entry exists, not whether it has text. A field the user has just
  // emptied has an entry with an empty string and stays empty; testing for text would bring the
  // saved value back while they edit.
  if (pending != s.plugin_values.end()) {
    value = pending->second;
  } else if (!f.secret) {
    if (auto saved = p.values.find(f.key); saved != p.values.end()) value = saved->second;
  }
  // The hint shows only until the first edit: once a pending entry exists, what the user typed
  // stands for itself. A secret that was never set gets no hint.
  if (f.secret && pending == s.plugin_values.end() && p.secrets_set.contains(f.key))
    placeholder = tr("Guardada no cofre do sistema (digite para trocar)");
  auto input = tk::text_input<ChatMessage>(std::move(placeholder), std::move(value))
                   .on_input([plugin = p.id, key = f.key](std::string text) {
                     // Each edit sends the whole text with the plug-in's id and the field's key,
                     // the same pair that s.plugin_values is searched by above. The callback owns
                     // copies of both, so it does not depend on p or f still being there.
                     return message(MessageTag::plugin_value, PluginMessage{plugin, key, std::move(text)});
                   })
                   .size(14)
                   .padding(5)
                   .style(&ui::field_input_style);
  if (f.secret) input.secure();
  return tk::column<ChatMessage>({plain(i18n::translate_server_text(f.label), 12).style(&ui::muted_text_style), Element(input)})
      .spacing(4)
      .width(Length::fill());
}

// The name and the controls share the header row; where the card is
// narrower than this (the smallest window), the controls go under the name
// and wrap whole, so no word of them breaks.
constexpr float head_beside_width = 560;

// Builds the card's header in two stages: the controls are made here from the state, then the
// responsive builder below only arranges them, according to the width it is given.
Element installed_head(const ChatState& s, const InstalledPlugin& p) {
  std::vector<Element> controls;
  // A revoked plug-in gets this notice in place of both the update button and the switch, so from
  // here it can be neither updated nor turned on.
  if (p.revoked) {
    controls.push_back(plain(tr("Revogado pelo desenvolvedor"), 13).style(&ui::danger_text_style));
  } else {
    // Updating sends the same install_plugin message as a first install from the catalogue, so
    // whoever handles it must also accept an id that is already installed.
    if (const records::IndexPlugin* offer = update_offer(s, p)) {
      controls.push_back(text_button(i18n::fill_placeholders(tr("Atualizar para v{version}"), {{"version", offer->version}}),
                                     by_id(MessageTag::install_plugin, p.id)));
    }
    // The toggler's new position is dropped and only the id is sent. The receiver must work out
    // the new state from the one it holds, and the switch moves when p.enabled changes.
    controls.push_back(tk::row<ChatMessage>({plain(p.enabled ? tr("Ligado") : tr("Desligado"), 13).style(&ui::muted_text_style),
                                             tk::toggler<ChatMessage>(p.enabled)
                                                 .size(28)
                                                 .style(&ui::toggler_style)
                                                 .on_toggle([id = p.id](bool) { return message(MessageTag::switch_plugin, id); })})
                           .spacing(10)
                           .align_items(Alignment::Center));
  }
  // Added outside the branch above, so a revoked plug-in can still be removed.
  controls.push_back(text_button(tr("Desinstalar"), by_id(MessageTag::uninstall_plugin, p.id)));
  Element version = plain("v" + p.version, 11).style(&ui::muted_text_style);
  // The builder runs when a size is known, so it captures everything by value rather than
  // referring to s or p. The name is translated once here, not on each run.
  return tk::responsive<ChatMessage>([name = i18n::translate_server_text(p.name), version, controls](tk::Size size) -> Element {
           Element puzzle = icon(assets::icon_puzzle, 18);
           if (size.width >= head_beside_width) {
             // The space that fills the middle pushes the controls to the right edge. A width of
             // exactly 560 still takes this arrangement.
             return tk::row<ChatMessage>({puzzle, label(name, 16, true), version, Element(tk::space(Length::fill(), Length::shrink())),
                                          tk::row<ChatMessage>(controls).spacing(10).align_items(Alignment::Center)})
                 .spacing(10)
                 .align_items(Alignment::Center)
                 .width(Length::fill());
           }
           // With no controls on this line, the name itself takes the free width and the version
           // ends up at the right edge.
           Element title = tk::row<ChatMessage>({puzzle, label(name, 16, true).width(Length::fill()), version})
                               .spacing(10)
                               .align_items(Alignment::Center)
                               .width(Length::fill());
           return tk::column<ChatMessage>({std::move(title), tk::row<ChatMessage>(controls).spacing(10).wrap(8).align_items(Alignment::Center)})
               .spacing(8)
               .width(Length::fill());
         })
      .height(Length::shrink());
}

// Stacks the header, description, permissions and one input per declared field. Each input finds
// its own pending or saved text, so the card holds no editing state.
Element installed_card(const ChatState& s, const InstalledPlugin& p) {
  Element head = installed_head(s, p);
  tk::Column<ChatMessage> column;
  column.spacing(8).width(Length::fill());
  column.push(std::move(head));
  column.push(plain(i18n::translate_server_text(p.description), 13).width(Length::fill()));
  column.push(plain(permission_line(p.network), 12).style(&ui::muted_text_style).width(Length::fill()));
  for (const PluginFieldInfo& f : p.fields) column.push(field_input(s, p, f));
  // Saving sends only the id: the typed values have already gone out one by one through the
  // plugin_value messages of field_input. A plug-in without fields has nothing to save and gets no
  // button.
  if (!p.fields.empty()) column.push(tk::row<ChatMessage>({text_button(tr("Salvar"), by_id(MessageTag::save_plugin_values, p.id))}));
  return tk::container(Element(column)).width(Length::fill()).padding(16).style(&ui::card_well_style);
}

// The card of a catalogue entry that is not installed. It states the permissions above the install
// button, so they are read before the choice is made.
Element permission_card(const records::IndexPlugin& e) {
  Element head = tk::row<ChatMessage>({icon(assets::icon_puzzle, 18), label(i18n::translate_server_text(e.name), 16, true)})
                     .spacing(10)
                     .align_items(Alignment::Center);
  // The size is divided by 1024 for the KB figure. With an integer size the remainder is dropped,
  // so 2047 shows as 1 KB and anything below 1024 as 0 KB.
  const std::string size = i18n::fill_placeholders(tr("v{version} · {item} KB"), {{"version", e.version}, {"item", e.size / 1024}});
  Element install = tk::row<ChatMessage>({small_button(std::nullopt, tr("Instalar"), message(MessageTag::install_plugin, e.id))});
  return tk::container(Element(tk::column<ChatMessage>({std::move(head), plain(size, 12).style(&ui::muted_text_style),
                                                        plain(i18n::translate_server_text(e.description), 13).width(Length::fill()),
                                                        plain(permission_line(e.network), 12).style(&ui::muted_text_style).width(Length::fill()),
                                                        std::move(install)})
                                   .spacing(8)
                                   .width(Length::fill())))
      .width(Length::fill())
      .padding(16)
      .style(&ui::card_well_style);
}

}  // namespace

Element plugins_page(const ChatState& s) {
  std::vector<Element> blocks;
  blocks.push_back(settings_note(tr("Recursos opcionais: instale só o que for usar e desinstale quando quiser. Cada plugin roda "
                                    "isolado e só faz o que está escrito em “Permissões”."),
                                 13, 1.3f));
  for (const InstalledPlugin& p : s.installed_plugins) blocks.push_back(installed_card(s, p));
  // Holds pointers to avoid copying the entries. They stay valid because the catalogue is const
  // here and the cards are built before this function returns.
  std::vector<const records::IndexPlugin*> available;
  for (const auto& e : s.plugin_catalogue) {
    // Only the id counts, not the version. An installed plug-in with a newer catalogue version is
    // therefore left out here and gets its update button in installed_head instead.
    const bool installed = std::any_of(s.installed_plugins.begin(), s.installed_plugins.end(),
                                       [&](const InstalledPlugin& p) { return p.id == e.id; });
    if (!installed) available.push_back(&e);
  }
  // The heading appears only with at least one card under it; when the whole catalogue is
  // installed, the section disappears.
  if (!available.empty()) {
    blocks.push_back(tk::row<ChatMessage>({tk::container(Element(label(tr("Disponíveis para instalar"), 12.5f, true)))
                                               .padding({6, 10})
                                               .style(&ui::surface_chip_style)}));
    for (const auto* e : available) blocks.push_back(permission_card(*e));
  }
  // Needs both lists empty. With a catalogue loaded and nothing installed, the cards above already
  // fill the page and this line would contradict them.
  if (s.installed_plugins.empty() && s.plugin_catalogue.empty())
    blocks.push_back(plain(tr("Nenhum plugin instalado. Os disponíveis aparecem aqui em instantes."), 14).style(&ui::muted_text_style));
  return settings_column(std::move(blocks), 14);
}

}  // namespace tegul::chat::views
