// The two sections of the server settings that cannot be undone: handing
// the server to another member (chosen from the list, confirmed with the
// own password) and deleting it (armed only once its name is typed).

#include <algorithm>

#include "assets/icons.hpp"
#include "i18n/language.hpp"
#include "i18n/tr.hpp"
#include "screens/chat/indexes.hpp"
#include "screens/chat/labels.hpp"
#include "screens/chat/people/home_list.hpp"
#include "screens/chat/text.hpp"
#include "screens/chat/views/pieces/avatars.hpp"
#include "screens/chat/views/pieces/counters.hpp"
#include "screens/chat/views/servers/pieces.hpp"
#include "screens/chat/views/servers/sections.hpp"
#include "tk/widget/button.hpp"
#include "tk/widget/column.hpp"
#include "tk/widget/container.hpp"
#include "tk/widget/lazy.hpp"
#include "tk/widget/responsive.hpp"
#include "tk/widget/row.hpp"
#include "tk/widget/text_input.hpp"
#include "tk/widget/virtual_list.hpp"
#include "ui/admin_styles.hpp"
#include "ui/dialog_styles.hpp"
#include "ui/row_button_styles.hpp"
#include "ui/text_styles.hpp"

namespace tegul::chat::views {
namespace {

using tk::Alignment;
using tk::Length;
using Kind = TransferMessage::Kind;

// The name box of the deletion section also uses password_height, so a change to that value
// reaches both sections.
constexpr float search_height = 36;
constexpr float password_height = 42;
// The gap is used twice: as the spacing between the two columns and in the test that decides
// whether they fit side by side. Both need the same value for the test to be right.
constexpr float columns_gap = 24;
// The least width of the password's column, at 100 %, for its label's words.
constexpr float password_column = 125;
constexpr float field_radius = 11;
constexpr float member_avatar = 36;
// This is the estimate given to the virtual list, and it follows from member_row: a 36 avatar, 6
// of padding above and below, and 2 under the button make 50. Changing those sizes calls for a new
// estimate.
constexpr float candidate_height = 50;
// The name box may grow to this width and the delete button is fixed at it, so their edges line up
// when the pane is wide enough.
constexpr float delete_width = 440;
constexpr float confirm_radius = 14;

// All the controls of the transfer section speak through this one message; the kind says which of
// the other fields counts, and those a caller leaves out keep their defaults.
ChatMessage transfer(Kind kind, std::string text = {}, std::optional<Id> user = std::nullopt) {
  TransferMessage m;
  m.kind = kind;
  m.text = std::move(text);
  m.user = user;
  return message(MessageTag::server_transfer, std::move(m));
}

// The static empty vector gives an unknown server something to refer to. Otherwise the reference
// points into the state itself, so it holds only as long as that entry is left alone.
const std::vector<Member>& members_of(const ChatState& s, const Id& server) {
  static const std::vector<Member> none;
  auto it = s.server_members.find(server);
  return it == s.server_members.end() ? none : it->second;
}

// A nickname made of spaces alone counts as none. One with visible characters is returned as
// stored, without trimming.
std::string member_name(const Member& m) {
  if (m.nickname && !trim(*m.nickname).empty()) return *m.nickname;
  return m.user.display_name;
}

// Only the member's texts are lowered here, so the query must arrive in lower case, as
// kept_candidates prepares it. A match may sit anywhere in the text: "ana" finds "Mariana". The
// display name is searched even when a nickname hides it on the row.
bool member_matches(const Member& m, const std::string& query) {
  for (const std::string& text : {member_name(m), m.user.display_name, m.user.username})
    if (to_lower(text).find(query) != std::string::npos) return true;
  return false;
}

Element warning_box(char32_t glyph, float glyph_size, std::string text, tk::Padding padding) {
  Element row = tk::row<ChatMessage>({icon(glyph, glyph_size).style(&ui::danger_text_style), plain(std::move(text), 13.5f)})
                    .spacing(10)
                    .align_items(Alignment::Center);
  return tk::container(std::move(row)).width(Length::fill()).padding(padding).style(&ui::danger_soft_box_style);
}

// Everything a candidate's row shows.
struct CandidateRow {
  // The row owns copies of the member's data, not references into the list, so the lazy element
  // can keep it after this build of the view.
  UserProfile user;
  std::string name, subtitle;
  themes::ImageHandle picture;
  bool chosen = false;
};

// The shown values are settled here, before the row is drawn, so that candidate_key can compare
// them without building any element.
CandidateRow candidate_row(const Member& m, bool chosen) {
  CandidateRow row;
  row.user = m.user;
  row.name = member_name(m);
  // A title that is missing or blank gives way to the date of joining, worked out for the local
  // day and written in the current language.
  row.subtitle = m.title && !trim(*m.title).empty()
                     ? *m.title
                     : i18n::fill_placeholders(tr("Membro desde {data}"),
                                               {{"data", long_date_label(local_day(m.joined_at), i18n::current_language())}});
  row.picture = avatar_picture(m.user, member_avatar);
  row.chosen = chosen;
  return row;
}

// The key decides when a lazy row is built anew, so whatever member_row comes to show must be
// added here too, or a change to it would leave the old row on screen. A missing picture counts as
// 0, so the row is redrawn when its picture arrives.
std::uint64_t candidate_key(const CandidateRow& row) {
  return RowKey().add(row.user.id).add(row.user.display_name).add(row.name).add(row.subtitle).add(row.chosen)
      .add(row.picture ? row.picture->id : 0).value();
}

// Everything drawn comes from the CandidateRow and nothing from the chat state, which is what lets
// candidate_key stand for the whole row. The choice shows only in the radio mark; the button's
// style is the same for chosen and unchosen rows.
Element member_row(const CandidateRow& m) {
  tk::Column<ChatMessage> names;
  names.spacing(1).width(Length::fill());
  names.push(label(m.name, 14, true));
  names.push(plain(m.subtitle, 12).style(&ui::muted_text_style));
  Element row = tk::row<ChatMessage>({avatar_view(m.user, member_avatar, m.picture), Element(names), radio_indicator(m.chosen)})
                    .spacing(10)
                    .align_items(Alignment::Center);
  Element button = tk::button(Element(tk::container(std::move(row)).id("transfer-member").width(Length::fill())))
                       .width(Length::fill())
                       .padding({6, 10})
                       .style(ui::list_row_button_style(false))
                       .on_press(transfer(Kind::choose, {}, m.user.id));
  return tk::container(std::move(button)).width(Length::fill()).padding({0, 0, 2, 0});
}

}  // namespace

namespace {

// Who may receive the server: every member but the user that the search
// finds, as places in the server's list of members. Kept while the members,
// the user and the search hold: with thousands of members the walk over
// them cost more than the rest of the frame.
struct Candidates {
  // Positions rise in the order of the members' list and mean something only for the very list
  // they were taken from, which is why the key of kept_candidates includes the members' revision.
  std::vector<std::uint32_t> at;
  std::uint64_t revision = 0;  // changes whenever the candidates may have
};

// One result is remembered across frames, and a call with another key replaces it. Sharing the
// ownership keeps an older result alive for a list element that still holds it.
std::shared_ptr<const Candidates> kept_candidates(const ChatState& s, const ServerSettings& ss,
                                                  const std::vector<Member>& members) {
  // The revision is that of the whole member map, so a change in another server's members also
  // causes a new walk. The search is kept as typed: adding a space after it misses the kept result
  // although the query comes out the same.
  struct Key {
    Id server;
    std::uint64_t members = 0;
    Id user;
    std::string search;
    bool operator==(const Key&) const = default;
  };
  static Kept<Key, Candidates> kept;
  // The counter goes up with each walk and is not reset, so two results get different revisions
  // even when they hold the same number of members.
  static std::uint64_t made = 0;
  Key key{ss.server_id, s.server_members.revision(), s.own_user.id, ss.transfer_search};
  if (kept.key == key) return kept.value;
  auto out = std::make_shared<Candidates>();
  // Trimming and lowering happen once, before the loop, instead of once for each member;
  // member_matches relies on both.
  const std::string query = to_lower(trim(ss.transfer_search));
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    // The user's own entry is dropped whatever the search says. A blank search lets everyone else
    // through without comparing any text.
    if (m.user.id == s.own_user.id || (!query.empty() && !member_matches(m, query))) continue;
    out->at.push_back(static_cast<std::uint32_t>(i));
  }
  // The virtual list receives this number, so it can tell a new set of candidates from the one it
  // already laid out.
  out->revision = ++made;
  // The move leaves out empty, so the result has to be returned from the kept value.
  kept = {std::move(key), std::move(out)};
  return kept.value;
}

}  // namespace

// The left column searches and chooses a member, the right one takes the password and sends the
// transfer. Neither holds state: they show what ServerSettings has and answer with transfer
// messages, so a choice appears once it is back in the settings.
Element server_transfer_section(const ChatState& s, const ServerSettings& ss) {
  const std::vector<Member>& members = members_of(s, ss.server_id);
  // The list's callbacks share ownership of the candidates but only refer to the members, so the
  // state's member list must stay unchanged while they can still be called.
  const std::shared_ptr<const Candidates> candidates = kept_candidates(s, ss, members);
  // The row callback takes a copy of the chosen id. While nobody is chosen the copy is empty and
  // equals no member's id, so no row is marked.
  const std::optional<Id> chosen = ss.transfer_target;
  Element list = candidates->at.empty()
                     ? Element(plain(tr("Ninguém para receber o servidor ainda."), 13).style(&ui::muted_text_style))
                     : Element(tk::virtual_list<ChatMessage>(
                                   candidates->at.size(),
                                   [candidates, &members](std::size_t i) {
                                     // A row number is first turned into a member's place: with at
                                     // holding 0, 2 and 5, row 1 is members[2]. The key comes from
                                     // the user's id and not from the row number, so a row stays
                                     // tied to its member when a search moves it.
                                     return tk::ElementKey(RowKey().add(members[candidates->at[i]].user.id).value());
                                   },
                                   [candidates, &members, chosen](std::size_t i) -> Element {
                                     const Member& m = members[candidates->at[i]];
                                     CandidateRow row = candidate_row(m, chosen == m.user.id);
                                     // The row's values are gathered each time the list asks for
                                     // the row, but its elements are built again only when their
                                     // key differs from the last one.
                                     return tk::lazy<ChatMessage>(candidate_key(row), [row] { return member_row(row); })
                                         .width(Length::fill());
                                   })
                                   .id("transfer-candidates")
                                   .revision(candidates->revision)
                                   .estimated_row_height(candidate_height)
                                   .scrollbar(tk::Scrollbar{4, 0, 4})
                                   .width(Length::fill())
                                   .height(Length::fill()));

  Element search = tk::row<ChatMessage>({icon(assets::icon_search, 15).style(&ui::muted_text_style),
                                         tk::text_input<ChatMessage>(tr("Buscar membro"), ss.transfer_search)
                                             .id("transfer-search")
                                             .size(14)
                                             .padding(0)
                                             .width(Length::fill())
                                             .style(&ui::bare_input_style)
                                             .on_input([](std::string text) { return transfer(Kind::search, std::move(text)); })})
                       .spacing(8)
                       .align_items(Alignment::Center);
  // The list takes 13 parts of the width and the password 7, which makes the 20 parts that the
  // width test further down counts with.
  Element left = tk::column<ChatMessage>({tk::container(std::move(search))
                                              .width(Length::fill())
                                              .height(Length::fixed(search_height))
                                              .padding({0, 12})
                                              .center_y()
                                              .style(ui::quiet_input_box_style(field_radius)),
                                          std::move(list)})
                     .spacing(10)
                     .width(Length::fill_portion(13))
                     .height(Length::fill());

  // The chosen member is looked up in the full list and not among the candidates, so a search that
  // hides the row does not undo the choice. If that member is no longer in the list, the button
  // goes back to asking for a choice.
  auto target = std::find_if(members.begin(), members.end(),
                             [&](const Member& m) { return ss.transfer_target && m.user.id == *ss.transfer_target; });
  const bool found = target != members.end();
  // Enter sends the same submit as the button but without the button's conditions, so that message
  // can also come with no member chosen or no password.
  Element password = tk::row<ChatMessage>({icon(assets::icon_key_round, 16).style(&ui::muted_text_style),
                                           tk::text_input<ChatMessage>(tr("Senha"), ss.transfer_password)
                                               .id("transfer-password")
                                               .secure()
                                               .size(14)
                                               .padding(0)
                                               .width(Length::fill())
                                               .style(&ui::bare_input_style)
                                               .on_input([](std::string text) { return transfer(Kind::password, std::move(text)); })
                                               .on_submit(transfer(Kind::submit))})
                         .spacing(9)
                         .align_items(Alignment::Center);
  const std::string button_label =
      found ? i18n::fill_placeholders(tr("Transferir para {nome}"), {{"nome", member_name(*target)}}) : tr("Escolha quem vai receber");
  // The button takes the height of the password box, so the two stacked controls match; the filled
  // container centres the label in it.
  auto button = tk::button(Element(tk::container(Element(label(button_label, 14, true))).width(Length::fill()).height(Length::fill()).center()))
                    .width(Length::fill())
                    .height(Length::fixed(password_height))
                    .padding(0)
                    .style(&ui::danger_section_button_style);
  // The button can be pressed only with a listed member chosen, some password typed and no
  // transfer under way. The last condition keeps a second press from sending the request again
  // while the first is pending.
  if (found && !ss.transfer_password.empty() && !ss.transfer_in_flight) button.on_press(transfer(Kind::submit));
  tk::Column<ChatMessage> right;
  right.spacing(8).width(Length::fill_portion(7));
  right.push(label(tr("Sua senha, para confirmar"), 12.5f, true).style(&ui::muted_text_style));
  right.push(tk::container(std::move(password))
                 .width(Length::fill())
                 .height(Length::fixed(password_height))
                 .padding({0, 12})
                 .center_y()
                 .style(ui::quiet_input_box_style(field_radius)));
  right.push(std::move(button));
  if (ss.settings_error) right.push(plain(*ss.settings_error, 13).style(&ui::danger_text_style));

  // The password beside the list while its column holds its words; with
  // larger text in a narrow pane it goes under the list.
  const float room = text_room(s.prefs.text_scale, password_column);
  // The builder may be called again for another size, so it keeps copies of both columns and
  // copies them into the layout, where moving would leave nothing for the next call.
  Element main = tk::responsive<ChatMessage>([left, right = Element(right), room](tk::Size size) -> Element {
                   // This works out the width the password's column would get: the space without
                   // the gap, times its 7 parts of 20. If room is 125, a pane of 400 gives 376 * 7
                   // / 20 = 131.6 and the columns stand side by side; one of 380 gives 124.6 and
                   // they are stacked.
                   if ((size.width - columns_gap) * 7 / 20 >= room)
                     return tk::row<ChatMessage>({left, right}).spacing(columns_gap).width(Length::fill()).height(Length::fill());
                   return tk::column<ChatMessage>({left, right}).spacing(16).width(Length::fill()).height(Length::fill());
                 })
                     .width(Length::fill())
                     .height(Length::fill());
  return tk::column<ChatMessage>(
             {warning_box(assets::icon_circle_alert, 17,
                          tr("Você deixa de ser o dono e perde o poder de apagar o servidor e dar cargos. Só o novo dono pode devolver."),
                          {12, 16}),
              std::move(main)})
      .spacing(16)
      .width(Length::fill())
      .height(Length::fill());
}

// The section lists what is lost, using counts from the loaded state, and then asks for the
// server's name. Comparing that name with the typed one decides both the look of the button and
// whether it does anything.
Element server_delete_section(const ChatState& s, const ServerSettings& ss) {
  auto server = std::find_if(s.servers.begin(), s.servers.end(), [&](const Guild& g) { return g.id == ss.server_id; });
  const std::string name = server == s.servers.end() ? std::string() : server->name;
  std::size_t channels = 0;
  // Categories are left out, as they hold no messages of their own: five text channels under two
  // categories count as 5. A server with no stored channels counts as 0.
  if (auto it = s.server_channels.find(ss.server_id); it != s.server_channels.end())
    channels = std::count_if(it->second.begin(), it->second.end(),
                             [](const Channel& c) { return c.channel_type != records::ChannelType::category; });
  // The number is the length of the loaded list, with no one left out, unlike the transfer's
  // candidates, where the user is skipped.
  const std::size_t members = members_of(s, ss.server_id).size();
  auto consequence = [](char32_t glyph, std::string text) {
    return Element(tk::row<ChatMessage>({icon(glyph, 15).style(&ui::muted_text_style), plain(std::move(text), 13.5f)})
                       .spacing(10)
                       .align_items(Alignment::Center));
  };
  // Exactly one member or channel gets its own sentence; other counts, 0 included, go into the
  // plural one.
  Element consequences =
      tk::column<ChatMessage>(
          {consequence(assets::icon_users, members == 1 ? tr("O único membro é removido.")
                                                        : i18n::fill_placeholders(tr("Os {n} membros são removidos."), {{"n", members}})),
           consequence(assets::icon_hash, channels == 1 ? tr("O único canal e todas as mensagens são apagados.")
                                                        : i18n::fill_placeholders(tr("Os {n} canais e todas as mensagens são apagados."),
                                                                                  {{"n", channels}})),
           consequence(assets::icon_image, tr("Anexos, ícone e banner são apagados.")),
           consequence(assets::icon_link, tr("Os convites deixam de funcionar."))})
          .spacing(8);
  // The placeholder is the server's name itself, so the box shows what to type until typing
  // starts.
  Element input = tk::text_input<ChatMessage>(name, ss.delete_name)
                      .id("delete-server-name")
                      .size(14.5f)
                      .padding(0)
                      .width(Length::fill())
                      .style(&ui::bare_input_style)
                      .on_input([](std::string text) { return message(MessageTag::delete_server_name, std::move(text)); });
  Element confirmation =
      tk::column<ChatMessage>({label(i18n::fill_placeholders(tr("Para confirmar, digite {name}"), {{"name", name}}), 13, true),
                               tk::container(std::move(input))
                                   .width(Length::fill())
                                   .max_width(delete_width)
                                   .height(Length::fixed(password_height))
                                   .padding({0, 14})
                                   .center_y()
                                   .style(ui::accent_input_box_style(confirm_radius))})
          .spacing(8)
          .width(Length::fill());
  const bool armed = server != s.servers.end() && to_lower(trim(ss.delete_name)) == to_lower(trim(name));
  Element content = tk::container(Element(tk::row<ChatMessage>({icon(assets::icon_trash, 15), label(tr("Excluir servidor"), 14, true)})
                                              .spacing(8)
                                              .align_items(Alignment::Center)))
                        .width(Length::fill())
                        .center_x();
  // The first style is converted explicitly because the two branches of the choice need a common
  // type. Style and press both follow armed, so the button looks active exactly when it is.
  auto button = tk::button(std::move(content))
                    .width(Length::fixed(delete_width))
                    .padding({10, 14})
                    .style(armed ? tk::ButtonStyleFn(&ui::danger_section_button_style) : &ui::inert_section_button_style);
  // The message carries no server id and no typed name, so whoever handles it has to take both
  // from the settings.
  if (armed) button.on_press(message(MessageTag::delete_server_confirm));
  return tk::column<ChatMessage>(
             {warning_box(assets::icon_triangle_alert, 15,
                          i18n::fill_placeholders(tr("Isso não tem volta. O {name} deixa de existir para todo mundo."), {{"name", name}}),
                          {10, 14}),
              std::move(consequences), std::move(confirmation), std::move(button)})
      .spacing(16)
      .width(Length::fill());
}

}  // namespace tegul::chat::views
