// "Encaminhar": the message quoted, the conversations it can go to (up to
// five chosen, the one it comes from left out) and an optional comment.

#include <algorithm>
#include <string>
#include <vector>

#include "assets/icons.hpp"
#include "models/unicode.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/navigation.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/kit/backdrop.hpp"
#include "screens/chat/views/kit/dialogs.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/root/overlays.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/scrollable.hpp"
#include "tk/widget/space.hpp"
#include "tk/widget/text_input.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using i18n::fill_placeholders;
using tk::Alignment;
using tk::Length;

// Builds the forward dialog from s.forward_dialog and returns nothing while that is unset.
// candidates() flattens conversations and server channels into one list and filters it by the
// search text, target_list() turns the result into rows, and the overlay puts the quote, search,
// list, comment and buttons around it. The search, the chosen targets and the comment all live in
// the state: the controls only emit messages made by forward(), and the list is worked out again
// each time the dialog is built.
constexpr float dialog_width = 480;
constexpr float search_height = 36;
constexpr float list_height = 240;
constexpr float comment_height = 40;
constexpr float avatar_size = 34;
constexpr float scrollbar_width = 4;
// Kept by target_list, which stops unchosen rows from being pressed once this many targets are
// chosen.
constexpr std::size_t target_limit = 5;

// One shape for direct conversations, groups and server channels, so that filtering and row
// drawing need no separate code for each source.
struct Candidate {
  enum class Kind : std::uint8_t { direct, group, server_channel };
  Kind kind = Kind::direct;
  // Filled for groups only; the other kinds leave it at 0 and candidate_row doesn't read it for
  // them.
  std::size_t member_count = 0;
  std::string initials_source;
  std::string label;
  // Set only for a direct conversation with a recipient other than the own user. Without it the
  // avatar falls back to a tile with initials.
  std::optional<UserProfile> person;
  Id channel_id;
  // Picks the colour of the initials tile and nothing else. Channels take their server's id here,
  // so all channels of one server share a colour.
  Id colour_id;
};

// The text is the search or the comment depending on the kind, and target is given only when a row
// is toggled.
ChatMessage forward(ForwardMessage::Kind kind, std::string text = {}, std::optional<Id> target = std::nullopt) {
  ForwardMessage m;
  m.kind = kind;
  m.text = std::move(text);
  m.target = target;
  return message(MessageTag::forward_dialog, std::move(m));
}

// Every conversation the message can go to that matches the search, in the
// order of the conversation list and then of the servers and their channels.
std::vector<Candidate> candidates(const ChatState& s, const ForwardDialog& d) {
  // Everything is gathered first and filtered at the end, so the search and the source rule apply
  // alike to all three kinds.
  std::vector<Candidate> out;
  for (const Channel& c : s.conversations) {
    Candidate k;
    // These are starting values: a direct conversation replaces colour_id below once the other
    // person is found.
    k.channel_id = k.colour_id = c.id;
    k.label = k.initials_source = conversation_title(s, c);
    if (c.channel_type == records::ChannelType::group) {
      k.kind = Candidate::Kind::group;
      k.member_count = c.recipients.size();
    } else {
      // The recipients may include the own user, who must not stand for the conversation; the
      // first other person does.
      for (const UserProfile& r : c.recipients) {
        if (r.id == s.own_user.id) continue;
        k.person = r;
        k.colour_id = r.id;
        break;
      }
    }
    out.push_back(std::move(k));
  }
  for (const Guild& g : s.servers) {
    const auto channels = s.server_channels.find(g.id);
    // A server with no entry in server_channels adds no rows.
    if (channels == s.server_channels.end()) continue;
    for (const Channel& c : channels->second) {
      if (c.channel_type != records::ChannelType::text) continue;
      Candidate k;
      k.kind = Candidate::Kind::server_channel;
      k.channel_id = c.id;
      k.colour_id = g.id;
      k.initials_source = g.name;
      // The two escaped bytes are a middle dot in UTF-8, giving labels such as "Estudos · #geral".
      // As the server's name is part of the label, searching for it finds all its text channels.
      k.label = g.name + " \xC2\xB7 #" + c.name;
      out.push_back(std::move(k));
    }
  }
  // Trimmed so that a search of blanks is treated as empty and hides nothing.
  const std::string query = models::to_lower(trim(d.query));
  // The source conversation is dropped whatever the search says. Labels are lowered with the same
  // function as the query, so "GERAL" finds "#geral".
  std::erase_if(out, [&](const Candidate& k) {
    return k.channel_id == d.source_conversation ||
           (!query.empty() && models::to_lower(k.label).find(query) == std::string::npos);
  });
  return out;
}

// Gives the search and comment inputs their surface and height, since both use the bare input
// style and no padding.
Element well(Element content, float height) {
  return tk::container(std::move(content))
      .width(Length::fill())
      .height(Length::fixed(height))
      .padding({0, 12})
      .align_y(Alignment::Center)
      .style(&ui::card_well_style);
}

// The last byte of colour_id is cut to its low three bits, giving a tile style from 0 to 7: a byte
// of 45 gives 5. The same id therefore gets the same style each time.
Element candidate_avatar(const Candidate& k) {
  if (k.person) return avatar_view(*k.person, avatar_size);
  return tk::container(Element(label(name_initials(k.initials_source), 12.5f, true)))
      .width(Length::fixed(avatar_size))
      .height(Length::fixed(avatar_size))
      .center()
      .style(ui::initials_tile_style(static_cast<std::uint8_t>(k.colour_id.bytes.back() & 7)));
}

// A row that isn't pressable looks the same but gets no on_press, so it emits nothing.
Element candidate_row(const Candidate& k, bool chosen, bool pressable) {
  std::string kind = k.kind == Candidate::Kind::direct  ? tr("Conversa direta")
                     : k.kind == Candidate::Kind::group ? group_size_label(k.member_count)
                                                        : tr("Servidor");
  Element texts = tk::column<ChatMessage>({label(k.label, 14.5f, true), plain(std::move(kind), 12.5f).style(&ui::muted_text_style)})
                      .spacing(1)
                      .width(Length::fill());
  Element row = tk::row<ChatMessage>({candidate_avatar(k), std::move(texts), checkbox_indicator(chosen)})
                    .spacing(12)
                    .align_items(Alignment::Center);
  auto button = tk::button(std::move(row)).width(Length::fill()).padding(6).style(&ui::dialog_list_row_button_style);
  if (pressable) button.on_press(forward(ForwardMessage::Kind::toggle_target, {}, k.channel_id));
  return button;
}

Element target_list(const ChatState& s, const ForwardDialog& d) {
  tk::Column<ChatMessage> list;
  list.spacing(2).width(Length::fill());
  const std::vector<Candidate> found = candidates(s, d);
  // Reached both when the search matches nothing and when there is nowhere to forward to.
  if (found.empty()) {
    list.push(tk::container(Element(plain(tr("Nenhuma conversa encontrada."), 13).style(&ui::muted_text_style)))
                  .padding({10, 4}));
  }
  for (const Candidate& k : found) {
    // Targets are kept apart from the filter, so a chosen conversation hidden by the search stays
    // chosen and is marked again when it reappears.
    const bool chosen = std::find(d.targets.begin(), d.targets.end(), k.channel_id) != d.targets.end();
    // Chosen rows stay pressable at the limit, or the user could not undo a choice. With five
    // chosen only those five react; with four, each row does.
    list.push(candidate_row(k, chosen, chosen || d.targets.size() < target_limit));
  }
  // The fixed height keeps the dialog from growing and shrinking as the search changes the number
  // of rows.
  return tk::scrollable(Element(list))
      .id("forward-targets")
      .vertical_scrollbar(tk::Scrollbar{scrollbar_width, 0, scrollbar_width})
      .width(Length::fill())
      .height(Length::fixed(list_height));
}

}  // namespace

std::optional<Element> forward_dialog_overlay(const ChatState& s) {
  if (!s.forward_dialog) return std::nullopt;
  const ForwardDialog& d = *s.forward_dialog;
  // Built once and copied to the title row, the cancel button and the backdrop, so the three ways
  // out do the same.
  const ChatMessage close = forward(ForwardMessage::Kind::close);

  // The preview stays on one line; what doesn't fit is cut by the clipping of the container around
  // it.
  Element quote_lines =
      tk::column<ChatMessage>({label(fill_placeholders(tr("Mensagem de {nome}"), {{"nome", d.author_name}}), 12.5f, true)
                                   .style(&ui::accent_text_style),
                               plain(d.preview, 14).wrapping(tk::Wrapping::None)})
          .spacing(2);
  Element quote = tk::container(Element(tk::row<ChatMessage>({quote_bar(), std::move(quote_lines)}).spacing(10)))
                      .width(Length::fill())
                      .padding({10, 14})
                      .clip(true)
                      .style(&ui::card_well_style);
  Element search = tk::text_input<ChatMessage>(tr("Buscar conversa"), d.query)
                       .id("forward-search")
                       .on_input([](std::string text) { return forward(ForwardMessage::Kind::search, std::move(text)); })
                       .size(14)
                       .padding(0)
                       .width(Length::fill())
                       .style(&ui::bare_input_style);
  // Enter in this field emits the same send message as the button.
  Element comment = tk::text_input<ChatMessage>(tr("Escreva algo junto, se quiser"), d.comment)
                        .id("forward-comment")
                        .on_input([](std::string text) { return forward(ForwardMessage::Kind::comment, std::move(text)); })
                        .on_submit(forward(ForwardMessage::Kind::send))
                        .size(14)
                        .padding(0)
                        .width(Length::fill())
                        .style(&ui::bare_input_style);

  tk::Column<ChatMessage> body;
  body.push(compact_dialog_title_row(tr("Encaminhar"), close));
  body.push(std::move(quote));
  body.push(well(tk::row<ChatMessage>({icon(assets::icon_search, 15).style(&ui::muted_text_style).center(), std::move(search)})
                     .spacing(10)
                     .align_items(Alignment::Center),
                 search_height));
  body.push(target_list(s, d));
  body.push(tk::column<ChatMessage>({label(tr("Comentário (opcional)"), 13, true), well(std::move(comment), comment_height)})
                .spacing(8)
                .width(Length::fill()));

  // The number counts all chosen targets, including those the search hides: two chosen give
  // "Encaminhar para 2".
  const std::string send_label =
      d.targets.empty() ? tr("Encaminhar")
                        : fill_placeholders(tr("Encaminhar para {n}"), {{"n", std::to_string(d.targets.size())}});
  std::vector<Element> buttons;
  buttons.push_back(cancel_button(close));
  // With no target there is no message, so the button can't send. The comment plays no part, as it
  // is optional.
  buttons.push_back(action_button(assets::icon_forward, send_label,
                                  d.targets.empty() ? std::nullopt
                                                    : std::optional<ChatMessage>(forward(ForwardMessage::Kind::send)),
                                  false));
  // The third argument is the place for an extra control beside the buttons; this dialog has none
  // and passes an empty space that fills the width.
  return dialog_backdrop(dialog_with_actions({tr("Enviar"), assets::icon_forward, false}, std::move(body),
                                             tk::space(Length::fill(), Length::shrink()), std::move(buttons), dialog_width),
                         close);
}

}  // namespace tegul::chat::views
