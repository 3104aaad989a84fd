/*
 * Builds the whole conversation pane from a read-only ChatState: nothing here changes the state,
 * and what a click does leaves as a ChatMessage. conversation_view first tries the views that
 * replace the pane, then stacks the header, the bars, a middle area and the composer in one
 * column. The middle area takes its content from middle_content, lays it over the doodles and ends
 * with the typing line. popup_slot lies over that area as a second layer. Much of the structure
 * serves to keep the widget trees of the feed and the composer in place from one build to the
 * next, so the order, the keys and the constant stack matter as much as the look.
 */
#include "screens/chat/views/conversation/pane.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/feed/mentions.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/feed/typing.hpp"
#include "screens/chat/views/call/voice_bar.hpp"
#include "screens/chat/views/call/voice_page.hpp"
#include "screens/chat/views/composer/attach_menu.hpp"
#include "screens/chat/views/composer/composer.hpp"
#include "screens/chat/views/composer/picker.hpp"
#include "screens/chat/views/conversation/bars.hpp"
#include "screens/chat/views/conversation/home.hpp"
#include "screens/chat/views/feed/feed.hpp"
#include "screens/chat/views/people/people.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/canvas.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/opaque.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/stack.hpp"
#include "ui/fonts.hpp"
#include "ui/dividers.hpp"
#include "ui/doodles.hpp"
#include "ui/colors.hpp"
#include "ui/container_styles.hpp"
#include "ui/feed_styles.hpp"
#include "ui/overlay_styles.hpp"
#include "ui/palette.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

constexpr float typing_height = 22;
constexpr float mention_list_width = 300;
// The value of ChatState::sidebar_tab that makes the home view show the friends list; it must stay
// in step with what the sidebar stores there.
constexpr std::uint8_t friends_sidebar_tab = 1;

// The theme is ignored on purpose in both styles: the warning and success colours are the same in
// a light and a dark appearance.
tk::TextStyle amber(const tk::Theme&) { return {ui::warning_amber}; }
tk::TextStyle green(const tk::Theme&) { return {ui::success_green}; }

// Fills the pane in both directions and centres the text in it, so it can stand where the feed
// would be.
Element centred_note(std::string text) {
  return tk::container(Element(plain(std::move(text), 14).style(&ui::muted_text_style).center()))
      .width(Length::fill())
      .height(Length::fill())
      .center();
}

// Three states share one banner, tested in this order: stopped, waiting, trying now. The stopped
// text wins even if a countdown is still set, and zero seconds left means an attempt is under way.
// With seconds_left 5 and attempt 2 the text says "em 5 s (tentativa 2)". The button to try at
// once is there in all three states, since after a stop it is the way offered here to start again.
Element connection_banner(const Reconnect& r) {
  const std::string detail =
      r.stopped ? tr("O servidor mandou mais dados de uma vez do que o Tegul aceita, e a conexão parou. Tente de novo mais "
                     "tarde.")
      : r.seconds_left != 0
          ? fill_placeholders(tr("Tentando reconectar em {s} s (tentativa {n}). O que você mandar fica na fila."),
                              {{"s", std::to_string(r.seconds_left)}, {"n", std::to_string(r.attempt)}})
          : fill_placeholders(tr("Tentando reconectar agora (tentativa {n}). O que você mandar fica na fila."),
                              {{"n", std::to_string(r.attempt)}});
  Element retry = tk::button(Element(label(tr("Tentar agora"), 12.5f, true)))
                      .padding({2, 8})
                      .style(ui::quiet_button_style(8))
                      .on_press(message(MessageTag::reconnect_now));
  // The detail text takes the width that is left, which keeps the button at the right edge and
  // lets a long text use the room between them.
  Element row = tk::row<ChatMessage>({icon(assets::icon_wifi_off, 16).style(&amber), label(tr("Sem conexão."), 13, true),
                                      plain(detail, 13).style(&ui::muted_text_style).width(Length::fill()), std::move(retry)})
                    .spacing(8)
                    .align_items(Alignment::Center);
  Element card = tk::container(std::move(row)).width(Length::fill()).padding({8, 12}).style(&ui::warning_banner_style);
  return tk::container(std::move(card)).id("connection-banner").width(Length::fill()).padding({8, 12});
}

// The count of queued messages that were sent picks the sentence: 0 leaves the queue out, 1 has
// its own singular text, and 3 gives "3 mensagens da fila foram enviadas".
Element reconnected_notice(std::uint64_t sent) {
  const std::string text =
      sent == 0   ? tr("Conectado de novo.")
      : sent == 1 ? tr("Conectado de novo. 1 mensagem da fila foi enviada.")
                  : fill_placeholders(tr("Conectado de novo. {n} mensagens da fila foram enviadas."), {{"n", std::to_string(sent)}});
  Element card = tk::container(Element(tk::row<ChatMessage>({icon(assets::icon_circle_check, 16).style(&green), plain(text, 13.5f)})
                                           .spacing(10)
                                           .align_items(Alignment::Center)))
                     .padding({10, 16})
                     .style(&ui::raised_card_style);
  // The whole card is the button, without padding or a button look of its own, so a click anywhere
  // on it closes the notice.
  Element button = tk::button(std::move(card)).padding(0).style(&tk::style::text_button).on_press(message(MessageTag::close_banner));
  // Takes the full width but only its own height, at the top centre, because middle_content stacks
  // it over the feed.
  return tk::container(std::move(button)).width(Length::fill()).padding({14, 12}).align_x(Alignment::Center).align_y(Alignment::Start);
}

// "Ana está digitando", "Ana e Bia estão digitando", …
Element typing_line(const ChatState& s) {
  // Stays empty when no conversation is open or nobody types in it. A user whose display name
  // can't be found is left out, so the sentence is chosen by the names found and not by the number
  // of entries.
  std::vector<std::string> names;
  if (s.open_conversation) {
    if (auto it = s.typing.find(*s.open_conversation); it != s.typing.end()) {
      for (const TypingEntry& e : it->second)
        if (auto name = typing_display_name(s, e.user)) names.push_back(isolated_name(*name));
    }
  }
  Element content = tk::space();
  if (!names.empty()) {
    std::string sentence;
    if (names.size() == 1) {
      sentence = fill_placeholders(tr("{one} está digitando…"), {{"one", names[0]}});
    } else if (names.size() <= 3) {
      std::string first = names[0];
      // Joins all names but the last, which the sentence adds after "e". With Ana, Bia and Caio,
      // first becomes "Ana, Bia" and last is "Caio"; with two names the loop does not run.
      for (std::size_t i = 1; i + 1 < names.size(); ++i) first += ", " + names[i];
      sentence = fill_placeholders(tr("{first} e {last} estão digitando…"), {{"first", first}, {"last", names.back()}});
    } else {
      sentence = tr("Várias pessoas estão digitando…");
    }
    // The three UTF-8 bytes of "…". The dots drawn before the sentence already say that typing
    // goes on, so the ones at the end of the text are cut, whatever number of them a translation
    // has.
    static constexpr std::string_view ellipsis = "\xE2\x80\xA6";
    while (sentence.ends_with(ellipsis)) sentence.resize(sentence.size() - ellipsis.size());
    content = tk::row<ChatMessage>({plain("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2", 12).style(&ui::accent_soft_text_style),
                                    plain(sentence, 12).style(&ui::muted_text_style)})
                  .spacing(6)
                  .align_items(Alignment::Center);
  }
  // The height is fixed and the line is there even with nobody typing, so the feed above does not
  // change its height each time someone starts or stops.
  return tk::container(std::move(content)).height(Length::fixed(typing_height)).padding({0, 20, 6, 20});
}

// Shown when a conversation has loaded without messages. A channel that can't be found gives a
// blank area of the same size; otherwise guild_id tells a server channel, greeted by its name,
// from a direct conversation, greeted by its title.
Element empty_conversation(const ChatState& s, const Channel* c) {
  if (!c) return tk::space(Length::fill(), Length::fill());
  std::string title, subtitle;
  std::vector<std::string> suggestions;
  if (c->guild_id) {
    title = fill_placeholders(tr("Boas-vindas ao #{name}"), {{"name", c->name}});
    subtitle = tr("Ainda não há mensagens aqui. Escreva a primeira!");
    suggestions = {tr("Oi, pessoal!"), tr("Cheguei!")};
  } else {
    title = fill_placeholders(tr("Esta é a sua conversa com {dm_title}"), {{"dm_title", conversation_title(s, *c)}});
    subtitle = tr("Mande a primeira mensagem para começar.");
    suggestions = {tr("Oi!"), tr("E aí, tudo bem?"), tr("Bora marcar alguma coisa?")};
  }
  // In a narrow pane (the chat beside a call) the suggestions go onto
  // further lines whole, never one letter per line at the edge.
  tk::Row<ChatMessage> chips;
  chips.spacing(8).wrap(8);
  // Taken by reference and not const, because each text is moved into its label below.
  for (std::string& text : suggestions) {
    // Made before the label takes the text by move; after that the string could no longer be
    // relied on. The chip asks for the draft to be set and does not itself send a message.
    ChatMessage fill = message(MessageTag::set_draft, text);
    chips.push(tk::button(Element(label(std::move(text), 13, true))).padding({7, 14}).style(&ui::suggestion_chip_style).on_press(std::move(fill)));
  }
  Element column = tk::column<ChatMessage>({icon(assets::icon_message_circle, 34).style(&ui::muted_text_style),
                                            tk::text(title).font(ui::heading_font()).size(16).line_height(1.3f),
                                            plain(subtitle, 14).style(&ui::muted_text_style), Element(chips)})
                       .spacing(10)
                       .align_items(Alignment::Center);
  return tk::container(std::move(column)).width(Length::fill()).height(Length::fill()).center();
}

// The people matching the "@" word at the end of the draft; a click completes the mention.
Element mention_suggestions_view(const std::vector<MentionSuggestion>& candidates) {
  tk::Column<ChatMessage> column;
  column.spacing(2).width(Length::fixed(mention_list_width));
  for (const MentionSuggestion& c : candidates) {
    // The username is added only when it tells more than the shown name: "Ana" with username "ana"
    // reads "Ana (@ana)", while two equal names are written once.
    std::string text = c.shown_name == c.username ? c.username : c.shown_name + " (@" + c.username + ")";
    Element row = tk::row<ChatMessage>({plain(std::move(text), 14).wrapping(tk::Wrapping::None),
                                        tk::space(Length::fill(), Length::fixed(1))})
                      .align_items(Alignment::Center);
    column.push(tk::button(std::move(row))
                    .width(Length::fill())
                    .padding({7, 12})
                    .style(ui::quiet_button_style(8))
                    .on_press(message(MessageTag::insert_mention, c.user_id)));
  }
  Element card = tk::container(Element(column)).padding(6).style(&ui::tooltip_box_style);
  // The opaque layer wraps the card alone, with the padding outside it, so the margin around the
  // card does not count as part of the popup.
  return tk::container(Element(tk::opaque(std::move(card)))).padding({0, 24, 6, 24});
}

// Chooses what stands in the feed's place. The order of the tests matters: the conversation id is
// read only once one is known to be open, and the message list only once it is known to exist.
Element middle_content(const ChatState& s) {
  if (!s.open_conversation) {
    return centred_note(s.selected_server ? tr("Selecione um canal.") : tr("Crie um servidor com + ou entre com um convite."));
  }
  const Id& id = *s.open_conversation;
  auto it = s.messages.find(id);
  // No entry in the map means the messages have not arrived yet; an entry with an empty list means
  // there are none. The two must stay apart, or a conversation still loading would greet the user
  // as if it were new.
  if (it == s.messages.end()) return centred_note(tr("Carregando mensagens…"));
  // The queue counts too: a first message still waiting to be sent has to show in the feed, so the
  // welcome gives way to it.
  if (it->second.empty() && outbox_entries_of(s.outbox, id).empty()) {
    return empty_conversation(s, find_channel_by_id(s, id));
  }
  Element feed = feed_view(s, id, local_day(s.utc_now()));
  if (!s.timed_banner) return feed;
  // The notice comes second in the stack and so is drawn over the feed. It shows only here, not
  // over the loading note or the welcome.
  return tk::stack<ChatMessage>({std::move(feed), reconnected_notice(s.timed_banner->count)});
}

// With a conversation open, the doodles lie under what it shows in the rich
// graphics mode, unless they are switched off or a background picture shows.
Element over_doodles(const ChatState& s, Element content) {
  // Rich graphics must be on and glass off; in any other case the content is returned as it came,
  // without an extra layer.
  const ui::Appearance look = ui::process_appearance();
  if (!s.open_conversation || !s.prefs.doodles || !look.rich_graphics || look.glass_active) return content;
  Element layer = tk::canvas(&ui::draw_doodles).width(Length::fill()).height(Length::fill());
  return tk::stack<ChatMessage>({std::move(layer), std::move(content)}).width(Length::fill()).height(Length::fill());
}

// One popup at a time over the bottom of the feed: the attach menu, else
// the picker, else the people the "@" word being typed may mention.
std::optional<Element> popup_view(const ChatState& s, float width) {
  // Each step runs only if the one before gave nothing, so the search for people to mention is
  // skipped while a menu or the picker is up. An empty list of people counts as no popup and draws
  // no empty card.
  std::optional<Element> popup = attach_menu_view(s);
  if (!popup) popup = picker_view(s, width - 200);
  if (!popup) {
    if (const auto candidates = mention_suggestions(s); !candidates.empty()) popup = mention_suggestions_view(candidates);
  }
  return popup;
}

// Whether a popup may show: a word after "@" at the end of the draft is
// enough, without looking for the people it may mention.
bool popup_may_show(const ChatState& s) {
  // May be true while popup_view finds nothing, as with an "@" word that matches nobody;
  // popup_slot then builds a blank space. It must not be false when popup_view would show
  // something, or that popup would never be built.
  return s.attach_menu_open || s.picker_open || mention_query_at_end(s.draft).has_value();
}

// The popup's place over the feed, there whether or not one shows. While
// none shows it is kept as it is; one that shows is built with the pane,
// and again when the picker alone changed while the screen around it was
// kept and touched (it reads the picker's revision again).
Element popup_slot(const ChatState& s, float width) {
  static std::uint64_t builds = 0;  // the interface thread's alone
  // Each call takes a new number, starting at 1, so a key made from it can't equal the {0, 0} that
  // stands for no popup.
  const std::uint64_t build = ++builds;
  using Key = std::pair<std::uint64_t, std::uint64_t>;
  // The build number is fixed when the lambda is made, while the state is read afresh at each
  // call. In build 7 with picker revision 3 the key is {7, 3}; a change in the picker makes it {7,
  // 4} and the popup is built again. With no popup, builds 8 and 9 both give {0, 0} and the slot
  // is kept. The state is held by reference, so it must outlive the element.
  const auto key = [&s, build] { return popup_may_show(s) ? Key{build, s.picker_revision} : Key{0, 0}; };
  return tk::lazy(key(),
                  [&s, width]() -> Element {
                    std::optional<Element> popup = popup_view(s, width);
                    if (!popup) return tk::space();
                    return tk::container(std::move(*popup)).width(Length::fill()).height(Length::fill()).align_y(Alignment::End);
                  })
      .rekey(key)
      .width(Length::fill())
      .height(Length::fill());
}

}  // namespace

// The first three returns replace the whole pane, composer included. A voice channel is tested
// first and so wins over the home view; the friends tab wins over a conversation left open; the
// home welcome needs that none is open.
Element conversation_view(const ChatState& s, float width, bool full) {
  if (auto voice = voice_channel_pane(s, width)) return std::move(*voice);
  if (s.home_selected && s.sidebar_tab == friends_sidebar_tab) return friends_list_view(s);
  if (s.home_selected && !s.open_conversation) return home_welcome_view(s);
  tk::Column<ChatMessage> column;
  column.width(Length::fill()).height(Length::fill());
  // Without full, the header, its divider and the voice bar are left out; the bars further down
  // show in both forms.
  if (full) {
    column.push(conversation_header_view(s, width));
    column.push(ui::hairline_divider<ChatMessage>());
    // The bar stands in for a call whose stage is closed; with the stage open it would show the
    // same call twice.
    if (s.call_ui && !s.call_ui->stage_open)
      if (auto bar = voice_bar_view(s, width)) column.push(std::move(*bar));
  }
  if (auto find = find_bar_view(s)) column.push(std::move(*find));
  if (s.reconnect) column.push(connection_banner(*s.reconnect));
  if (auto pinned = pinned_bar_view(s)) column.push(std::move(*pinned));
  if (auto notice = voice_room_notice_view(s)) column.push(std::move(*notice));
  tk::Column<ChatMessage> middle_column;
  middle_column.width(Length::fill()).height(Length::fill());
  // Takes the height the notice and the typing line leave, which keeps those two at the bottom,
  // just above the composer.
  middle_column.push(tk::container(over_doodles(s, middle_content(s))).width(Length::fill()).height(Length::fill()));
  if (auto notice = channel_move_notice_view(s)) middle_column.push(std::move(*notice));
  middle_column.push(typing_line(s));
  Element middle = middle_column;
  // Always a stack, so that a popup opening over the feed never moves the
  // feed's tree, which keeps its rows and where it was scrolled.
  tk::Stack<ChatMessage> over;
  over.width(Length::fill()).height(Length::fill());
  over.push(std::move(middle));
  // Pushed after the middle area so that the popup is drawn over it. Since it belongs to this
  // stack and not to the column, an open popup takes no height from the feed.
  over.push(popup_slot(s, width));
  // Keyed, so that a bar appearing above them (find, a pinned message, the
  // connection banner) never moves their trees: the feed keeps its rows and
  // where it was scrolled, the composer what it holds.
  column.push("conversation-feed", Element(over));
  column.push("conversation-composer", composer_view(s));
  return tk::container(Element(column)).width(Length::fill()).height(Length::fill());
}

}  // namespace tegul::chat::views
