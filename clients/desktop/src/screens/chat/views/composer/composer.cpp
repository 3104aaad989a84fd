/*
 * Draws the message composer in two steps: the chat state is first reduced to a small comparable
 * model, then the elements are built from that model alone. The model is the key of a lazy
 * element, so the composer is rebuilt when a value it shows changes and kept otherwise. An
 * optional bar for an edit or a reply goes on top, and below it comes the input row, laid out once
 * its width is known. Presses and typing leave as chat messages and come back as a new state, so
 * no function here changes the state.
 */
#include "screens/chat/views/composer/composer.hpp"

#include <memory>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "i18n/server_text.hpp"
#include "notify/rules.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/dividers.hpp"
#include "ui/card_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/more_button_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

constexpr float attach_side = 30;
constexpr float gif_height = 26;
constexpr float bar_icon_box = 22;
constexpr float close_side = 26;
// Shared by the edit field and the draft field, so the text keeps its size when one takes the
// place of the other.
constexpr float input_text_size = 14.5f;
// The plug-ins' buttons take at most this share of the input row; more of
// them scroll sideways, so the input always keeps room to type in.
constexpr float plugin_strip_share = 1.f / 3;

// Trimming comes first, as a leading blank would otherwise end the word at once. Without a
// separator the search gives npos and substr keeps the whole text: "Ana Maria" gives "Ana", "Ana"
// stays "Ana", and an empty text gives an empty word.
std::string first_word(std::string_view text) {
  text = trim(text);
  const std::size_t end = text.find_first_of(" \t\n");
  return std::string(text.substr(0, end));
}

// A guild channel is addressed by its name, a group by its whole title and other conversations by
// the first word of the title, so "Ana Maria" is addressed as "Ana". An open id whose channel is
// not found falls through to the same prompts as no conversation at all.
std::string placeholder(const ChatState& s) {
  if (s.open_conversation) {
    if (const Channel* c = find_channel_by_id(s, *s.open_conversation)) {
      if (c->guild_id) return fill_placeholders(tr("Escrever em #{name}"), {{"name", c->name}});
      const std::string title = conversation_title(s, *c);
      const std::string name = c->channel_type == records::ChannelType::group ? title : first_word(title);
      return fill_placeholders(tr("Escrever para {nome}"), {{"nome", name}});
    }
  }
  return s.home_selected ? tr("Escolha uma conversa") : tr("Selecione um canal");
}

// A composer action of an enabled plug-in.
struct PluginAction {
  // The two ids go into the run message and the element id; name becomes the tooltip and label the
  // button's face. The label is stored already translated, or as the waiting text, so either
  // change makes the models differ.
  std::string plugin, action, name, label;
  friend bool operator==(const PluginAction&, const PluginAction&) = default;
};

// What the composer shows, gathered from the state: it is built from this
// alone and kept while it holds, so a message arriving leaves it as it was.
struct ComposerModel {
  // Stored as finished text, so a renamed channel or another conversation shows up as a difference
  // between two models.
  std::string placeholder;
  std::string draft;
  // While a message is edited: its text, and what the bar quotes of it.
  std::optional<std::string> editing;
  // Stays empty when the edited message is not found in the open channel; the bar is shown all the
  // same.
  std::string edited_preview;
  std::optional<std::pair<std::string, std::string>> reply;  // the author's first name, the excerpt
  bool open = false;  // a conversation is open
  bool uploading = false;
  bool files_staged = false;
  bool attach_menu_open = false;
  bool picker_here = false;  // the picker is open for the composer
  // Follows the picker's tab even while the picker is closed, so it has a meaning only together
  // with picker_here.
  bool gif_tab = false;      // on its GIFs
  bool plugin_busy = false;
  std::vector<PluginAction> plugins;
  // The bar's glyph takes its colour from here, so a new accent has to make the models differ.
  settings::Accent accent = settings::Accent::laranja;
  // No drawing function reads it. It is here so that a change of language alters the key and the
  // texts translated while drawing are built again.
  std::uint8_t language = 0;
  // Decides whether the kept composer still holds. Being defaulted, it covers a new field by
  // itself, but a value read from the state while drawing, without a field here, would go stale on
  // screen.
  friend bool operator==(const ComposerModel&, const ComposerModel&) = default;
};

// Editing takes precedence over replying: with both set, the reply is left out of the model, and
// so out of the bar, until the edit ends.
ComposerModel composer_model(const ChatState& s) {
  ComposerModel m;
  m.placeholder = placeholder(s);
  m.draft = s.draft;
  if (s.editing) {
    m.editing = s.editing->text;
    const Message* edited = message_in_open_channel(s, s.editing->message);
    if (edited) m.edited_preview = notify::notification_preview_text(edited->content);
  } else if (s.reply_to) {
    m.reply = std::pair{first_word(s.reply_to->author_name), on_one_line(s.reply_to->excerpt)};
  }
  m.open = s.open_conversation.has_value();
  m.uploading = s.uploading;
  m.files_staged = !s.staged_files.empty();
  m.attach_menu_open = s.attach_menu_open;
  // Target 0 is the value picker_request sends, so a picker opened for another target does not
  // light the composer's buttons.
  m.picker_here = s.picker_open && s.picker_target == 0;
  m.gif_tab = s.picker_tab == 3;
  m.plugin_busy = s.plugin_busy;
  // While a plug-in runs, the buttons of all enabled plug-ins carry the waiting text, not just the
  // one pressed.
  for (const InstalledPlugin& p : s.installed_plugins) {
    if (!p.enabled) continue;
    for (const PluginButton& a : p.compose_actions)
      m.plugins.push_back({p.id, a.id, p.name, s.plugin_busy ? tr("Aguarde…") : i18n::translate_server_text(a.label)});
  }
  m.accent = s.prefs.accent;
  m.language = i18n::current_language();
  return m;
}

// The two fields differ in id, text and messages, so typing in an edit is reported as edit_text
// and does not go through the draft. The draft stays in the state and is shown again when the edit
// ends.
Element input(const ComposerModel& m) {
  if (m.editing) {
    return tk::text_input<ChatMessage>(m.placeholder, *m.editing)
        .id("edit-input")
        .on_input([](std::string text) { return message(MessageTag::edit_text, std::move(text)); })
        .on_submit(message(MessageTag::submit_edit))
        .size(input_text_size)
        .line_height(1.3f)
        .padding({13, 0})
        .width(Length::fill())
        .style(&ui::composer_input_style);
  }
  auto field = tk::text_input<ChatMessage>(m.placeholder, m.draft);
  field.id("composer-input").on_submit(message(MessageTag::send)).size(input_text_size).line_height(1.3f).padding({13, 0});
  // With no conversation open the field gets no input handler, so typing there cannot report a
  // draft that belongs to no conversation.
  if (m.open) {
    field.on_input([](std::string text) { return message(MessageTag::draft_changed, std::move(text)); });
  }
  return field.width(Length::fill()).style(&ui::composer_input_style);
}

// Both picker buttons go through here, so they cannot disagree on the target value that
// composer_model compares with.
ChatMessage picker_request(PickerMessage::Kind kind) {
  PickerMessage p;
  p.kind = kind;
  p.value = 0;
  return message(MessageTag::picker, p);
}

// One button for each composer action of each enabled plug-in, in the
// order of the plug-ins and of their actions; "Aguarde…" while one runs.
std::vector<Element> composer_plugin_buttons(const ComposerModel& m) {
  std::vector<Element> out;
  // Content of full height inside a button of fixed height keeps the label centred and the button
  // as tall as the GIF one beside it.
  for (const PluginAction& a : m.plugins) {
    // U+E0FE, the plug-in glyph.
    Element content = tk::container(Element(tk::row<ChatMessage>({icon(assets::icon_languages, 14), label(a.label, 11.5f, true)})
                                                .spacing(5)
                                                .align_items(Alignment::Center)))
                          .height(Length::fill())
                          .center_y();
    auto button = tk::button(std::move(content)).height(Length::fixed(gif_height)).padding({0, 8}).style(ui::outlined_glyph_button_style(false));
    // Without an open conversation, or while a plug-in runs, the button stays in its place but
    // gets no message, so a second run cannot be started from here.
    if (m.open && !m.plugin_busy) {
      PluginMessage run;
      run.plugin = a.plugin;
      run.key = a.action;
      run.entry = 1;
      button.on_press(message(MessageTag::run_plugin, std::move(run)));
    }
    // The id joins both ids, since an action's id alone could occur in two plug-ins: "a" and "b"
    // give "plugin-a-b".
    out.push_back(with_tooltip(Element(tk::container(Element(button)).id("plugin-" + a.plugin + "-" + a.action)), a.name));
  }
  return out;
}

// The plug-ins' buttons as one strip no wider than its share of the row.
std::optional<Element> plugin_strip(const ComposerModel& m, float row_width) {
  // With no buttons there is no element at all, as an empty strip would still cost the input row
  // one more gap of 12.
  std::vector<Element> buttons = composer_plugin_buttons(m);
  if (buttons.empty()) return std::nullopt;
  tk::Row<ChatMessage> row;
  row.spacing(12).align_items(Alignment::Center);
  for (Element& b : buttons) row.push(std::move(b));
  Element strip = tk::scrollable(Element(row))
                      .direction(tk::ScrollDirection::Horizontal)
                      .scrollbar(tk::Scrollbar{0, 0, 0})
                      .width(Length::shrink());
  // The share is an upper limit: in a row 900 wide the strip stops at 300 and scrolls beyond that,
  // while a single short button takes just its own width. The max keeps the limit from going below
  // zero.
  return Element(tk::container(std::move(strip)).max_width(std::max(0.f, row_width * plugin_strip_share)));
}

// The width serves only the plug-in strip; the input fills whatever the other pieces leave.
Element input_row(const ComposerModel& m, float width) {
  const bool open = m.open;
  const bool picker_here = m.picker_here;
  tk::Row<ChatMessage> row;
  row.spacing(12).align_items(Alignment::Center);

  auto attach = tk::button(Element(tk::container(Element(icon(assets::icon_plus, 18)))
                                       .width(Length::fixed(attach_side))
                                       .height(Length::fixed(attach_side))
                                       .center()))
                    .width(Length::fixed(attach_side))
                    .padding(0)
                    .style(ui::composer_attach_button_style(m.files_staged || m.attach_menu_open));
  // During an upload, or with no conversation, the button is drawn without a message and the menu
  // cannot be toggled from it.
  if (open && !m.uploading) attach.on_press(message(MessageTag::toggle_attach_menu));
  row.push(with_tooltip(attach, tr("Anexar imagens ou vídeos")));
  row.push(input(m));

  // Lit only while the picker is on its GIFs. The emoji button below is lit on any tab of the
  // composer's picker, so on the GIFs both are lit.
  auto gif = tk::button(Element(tk::container(Element(label("GIF", 11, true))).height(Length::fill()).center_y()))
                 .height(Length::fixed(gif_height))
                 .padding({0, 7})
                 .style(ui::outlined_glyph_button_style(picker_here && m.gif_tab));
  if (open) gif.on_press(picker_request(PickerMessage::Kind::open_gifs));
  row.push(with_tooltip(gif, tr("GIFs")));

  auto emoji = tk::button(Element(icon(assets::icon_smile, 20))).padding(2).style(ui::composer_glyph_button_style(picker_here));
  if (open) emoji.on_press(picker_request(PickerMessage::Kind::open));
  row.push(with_tooltip(emoji, tr("Emojis e GIFs")));
  if (auto strip = plugin_strip(m, width)) row.push(std::move(*strip));

  // An edit offers saving whatever the draft or the staged files hold. Otherwise the send button
  // appears only when there is something to send: a draft of blanks alone does not bring it up, a
  // staged file without text does.
  if (m.editing) {
    row.push(tk::button(Element(icon(assets::icon_check, 18))).padding(10).style(&ui::accent_button_style).on_press(message(MessageTag::submit_edit)));
  } else if (!trim(m.draft).empty() || m.files_staged) {
    auto send = tk::button(Element(icon(assets::icon_send, 18))).padding(10).style(&ui::accent_button_style);
    // During an upload the button stays visible but has no message, so the row does not shift and
    // a press sends nothing.
    if (!m.uploading) send.on_press(message(MessageTag::send));
    row.push(send);
  }
  return tk::container(Element(row)).width(Length::fill()).padding({0, 10, 0, 12});
}

// The glyph, both texts and the close message are set together in each branch; with neither an
// edit nor a reply it returns before any of them is read. A further branch must set all four.
std::optional<Element> bar(const ComposerModel& m) {
  char32_t glyph;
  Element title, preview;
  ChatMessage close;
  if (m.editing) {
    glyph = assets::icon_pencil;
    const std::string rest = " · " + tr("Esc cancela") + " · " + tr("Enter salva");
    // One line: where a translation is too long, the key hints give way
    // and end in an ellipsis; "Editando" stays whole.
    title = tk::row<ChatMessage>({label(tr("Editando"), 13, true).wrapping(tk::Wrapping::None).style(&ui::accent_text_style),
                                  plain(rest, 13).elide().style(&ui::accent_text_style)})
                .width(Length::fill());
    preview = plain(m.edited_preview, 13).elide().style(&ui::muted_text_style);
    // Sends the message named for the Esc key that the title mentions, while closing a reply has a
    // message of its own.
    close = message(MessageTag::escape);
  } else if (m.reply) {
    glyph = assets::icon_reply;
    title = tk::row<ChatMessage>({plain(tr("Respondendo a"), 13).style(&ui::accent_text_style),
                                  label(" " + m.reply->first, 13, true).style(&ui::accent_text_style)});
    preview = plain(m.reply->second, 13).elide().style(&ui::muted_text_style);
    close = message(MessageTag::cancel_reply);
  } else {
    return std::nullopt;
  }
  Element glyph_box = tk::container(Element(icon(glyph, 15).color(ui::accent_color(m.accent))))
                          .width(Length::fixed(bar_icon_box))
                          .height(Length::fixed(bar_icon_box))
                          .center();
  // Filling the width keeps the close button at the right end and gives the eliding preview a
  // bound to be cut at.
  Element texts = tk::column<ChatMessage>({std::move(title), std::move(preview)}).spacing(1).width(Length::fill());
  Element close_button = tk::button(Element(tk::container(Element(icon(assets::icon_x, 14)))
                                                .width(Length::fixed(close_side))
                                                .height(Length::fixed(close_side))
                                                .center()))
                             .width(Length::fixed(close_side))
                             .height(Length::fixed(close_side))
                             .padding(0)
                             .style(ui::ghost_icon_button_style(false))
                             .on_press(std::move(close));
  Element row = tk::row<ChatMessage>({std::move(glyph_box), quote_bar(), std::move(texts), std::move(close_button)})
                    .spacing(10)
                    .align_items(Alignment::Center)
                    .height(Length::shrink());
  return Element(tk::container(std::move(row)).width(Length::fill()).padding({9, 12}));
}

}  // namespace

Element composer_view(const ChatState& s) {
  // Its model read again when the screen around it is kept and touched (the
  // picker opening or closing lights or dims its buttons): it is built from
  // the model its key was last read as.
  auto held = std::make_shared<ComposerModel>(composer_model(s));
  // The shared pointer lets the builder and the rekey function below work on one model, which
  // outlives this call.
  return tk::lazy(*held, [held] {
           // The copy matters: the responsive closure runs once a size is known, and by then a
           // rekey may have overwritten the shared model. With its own copy the row agrees with
           // the bar built beside it.
           const ComposerModel model = *held;
           Element content = tk::responsive<ChatMessage>([model](tk::Size size) { return input_row(model, size.width); })
                                 .height(Length::shrink());
           // The divider comes only with the bar, so a plain composer has no line above its input.
           if (auto top = bar(model))
             content = tk::column<ChatMessage>({std::move(*top), ui::hairline_divider<ChatMessage>(), std::move(content)});
           Element card = tk::container(std::move(content)).width(Length::fill()).style(&ui::surface_panel_style);
           return tk::container(std::move(card)).id("composer").width(Length::fill()).padding({0, 16, 16, 16});
         })
      .rekey([&s, held] { return *held = composer_model(s); })
      .width(Length::fill());
}

}  // namespace tegul::chat::views
