/*
 * Builds the chat screen's test fixtures: harnesses that run the views, sample chat states to show
 * in them, and helpers that read back what was drawn. A bare harness renders one view function and
 * collects the messages it publishes, while Screen runs the real update function over a state that
 * it shares with the test. The sample builders start from one base state and add to it, with times
 * counted back from one fixed moment so that ages on screen don't drift. Several helpers change
 * process-wide settings, the avatar cache or the time zone, so tests depend on those being put
 * back. The drawing checks render a frame before they look at the display list.
 */
#include "views_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>

#include "assets/fonts.hpp"
#include "i18n/language.hpp"
#include "themes/avatar_cache.hpp"
#include "fixture.hpp"
#include "screens/chat/looks/frames.hpp"
#include "screens/chat/looks/prefs.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/views/root/keys.hpp"
#include "screens/chat/views/root/root.hpp"
#include "settings/display.hpp"
#include "ui/colors.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::chat::views::testing {

// Both kinds of harness call this before they build anything. The function-local static makes the
// font registration run once per process, however many harnesses a test program creates; its
// result is dropped.
void prepare_text() {
  tk::testing::ensure_application();
  static const bool fonts = assets::register_fonts().has_value();
  (void)fonts;
}

// The stored mode outlasts the call, and nothing here restores the old one, unlike RichGraphics; a
// test that changes it has to set it back.
void set_appearance(std::uint8_t mode) { settings::display_settings().appearance.store(mode); }

// Saves the current setting before overwriting it, and the destructor writes it back. Nested
// objects therefore unwind correctly as long as they are destroyed in reverse order, as locals
// are.
RichGraphics::RichGraphics(bool on) : saved_(settings::display_settings().rich_graphics.load()) {
  settings::display_settings().rich_graphics.store(on);
}
RichGraphics::~RichGraphics() { settings::display_settings().rich_graphics.store(saved_); }

// Runs a view function with no update function of the chat behind it, so messages from the view
// are only collected. The text scale is a percentage: a result of 125 from text_scale_from becomes
// a theme scale of 1.25.
tk::testing::Harness harness(std::function<Element()> view, tk::Size size, std::uint16_t text_scale) {
  prepare_text();
  tk::Theme theme = ui::product_toolkit_theme(ui::default_accent);
  theme.set_text_scale(text_scale_from(static_cast<float>(text_scale)) / 100.f);
  return tk::testing::for_view<ChatMessage>(std::move(view), size, std::move(theme));
}

// Counts pixels, not channels: a pixel counts once if its largest difference over red, green, blue
// and alpha is more than 8. A red of 200 against 208 is ignored, 200 against 209 counts. The loops
// follow the size of the first image, so the second must be at least as large.
int differing_pixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      n += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                     std::abs(qAlpha(p) - qAlpha(q))}) > 8;
    }
  return n;
}

bool save_png(tk::testing::Harness& h, const std::string& name) {
  return h.save_png(h.main(), tk::testing::output_path(name + ".png"));
}

// Takes the messages the views sent and drops those tied to hovering, dragging and scrolling, so
// that a test can compare the rest exactly without the noise of moving the pointer.
std::vector<ChatMessage> published(tk::testing::Harness& h) {
  std::vector<ChatMessage> out = h.take<ChatMessage>();
  std::erase_if(out, [](const ChatMessage& m) {
    return m.tag == MessageTag::drag_over || m.tag == MessageTag::drag_leave || m.tag == MessageTag::rail_hover ||
           m.tag == MessageTag::members_scrolled;
  });
  return out;
}

namespace {

// The harness callbacks hold copies of this struct, and so of the pointers, while Screen keeps the
// same two pointers. A test's direct change to the state is thus seen by the next view built, and
// recorded actions reach the test.
struct Shared {
  std::shared_ptr<ChatState> state;
  std::shared_ptr<std::vector<ChatAction>> actions;
};

// Gives nothing for events that aren't key presses, and otherwise leaves the choice to
// chat_key_message, so shortcuts go through the same mapping as the screen's own.
std::optional<ChatMessage> screen_key(const tk::Event& event, tk::Status, tk::WindowId) {
  const auto* press = tk::keyboard_event<tk::KeyPressed>(event);
  return press ? chat_key_message(*press) : std::nullopt;
}

// Assembles a whole application around the shared state. Its own model is a dummy int; the
// callbacks read and write the state through the pointers they captured, so it lives as long as
// the harness needs it.
tk::testing::Harness screen_harness(const Shared& shared, tk::Size size) {
  prepare_text();
  tk::Application<int, ChatMessage> app;
  app.boot = [size] {
    tk::window::Settings settings;
    settings.size = size;
    return std::pair{0, tk::window::open(settings).discard<ChatMessage>()};
  };
  app.update = [shared](int&, ChatMessage m) {
    // The idle messages are the tests' way to have the views built again
    // after they changed the state themselves (so they raise the screen's
    // revision, as a message that changes it does); any other message that
    // changed nothing keeps the screen, as in the program (and the harness
    // checks that it could).
    const bool views_again = m.tag == MessageTag::idle_12 || m.tag == MessageTag::idle_186;
    ChatOutcome outcome = chat_update_outcome(*shared.state, std::move(m));
    if (views_again) ++shared.state->screen_revision;
    // Actions are only recorded, not carried out; tests collect them with Screen::actions.
    if (!outcome.action.is_nothing()) shared.actions->push_back(std::move(outcome.action));
    // Reporting "unchanged" lets the toolkit keep the views it has. An idle message must never
    // take that branch, even if the update says the screen was kept, or a test's own change to the
    // state would not show.
    return outcome.screen_kept && !views_again ? tk::Task<ChatMessage>().unchanged() : tk::Task<ChatMessage>();
  };
  // The view is laid out for the size given at creation, the same one the window is opened with.
  app.view = [shared, size](int&, tk::WindowId) { return chat_view(*shared.state, size.width, size.height); };
  // The text size the state holds, as the program's windows take it.
  app.theme = [shared](const int&, tk::WindowId) {
    tk::Theme theme = ui::product_toolkit_theme(ui::default_accent);
    theme.set_text_scale(text_scale_from(static_cast<float>(shared.state->prefs.text_scale)) / 100.f);
    return theme;
  };
  // Frames while something animates, as the program has them: layers open
  // and close as the harness's clock moves on.
  app.subscription = [shared](const int&) {
    std::vector<tk::Subscription<ChatMessage>> parts;
    // Key presses are listened to all the time, while the frame subscription below exists only as
    // long as an animation runs, so a screen at rest asks for no frames.
    parts.push_back(tk::event::listen_with(&screen_key));
    if (chat_animations_running(*shared.state)) {
      parts.push_back(tk::window::frames().map([](tk::Instant at) { return ChatMessage{MessageTag::frame, at}; }));
    }
    return tk::Subscription<ChatMessage>::batch(std::move(parts));
  };
  return tk::testing::Harness(app);
}

}  // namespace

// The initializer of h passes state_ and actions_ on, so both must be constructed first; members
// are initialized in the order they are declared in the class, not in the order written here.
Screen::Screen(ChatState state, tk::Size size)
    : state_(std::make_shared<ChatState>(std::move(state))),
      actions_(std::make_shared<std::vector<ChatAction>>()),
      h(screen_harness({state_, actions_}, size)) {}

// Draws a frame after delivering, so that a test can look at the result at once.
void Screen::send(ChatMessage message) {
  h.deliver(std::move(message));
  h.frame();
}

// Sends a press and release as a keyboard would. A character key also carries its text, except
// with Ctrl held: "k" alone types k, Ctrl+K arrives as a shortcut with no text. Named keys carry
// no text either.
void Screen::key(tk::Key key, tk::Modifiers modifiers) {
  std::optional<std::string> text;
  if (const std::string* c = key.as_character(); c && !modifiers.ctrl) text = *c;
  h.press_key(key, modifiers, text);
  h.release_key(key, modifiers);
  h.frame();
}

// Hands over the recorded actions and leaves an empty list, so each call returns only what came
// since the previous one.
std::vector<ChatAction> Screen::actions() { return std::exchange(*actions_, {}); }

// The fixed present that all sample times are counted back from, in UTC.
json::Time sample_now() { return *json::Time::parse("2025-03-14T15:20:00Z"); }

// Fills a square with one opaque colour, four bytes per pixel in the order red, green, blue,
// alpha. A side of 96 gives 96 × 96 × 4 = 36864 bytes.
themes::ImageHandle solid_picture(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint32_t side) {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(std::size_t(side) * side * 4);
  for (std::uint32_t i = 0; i < side * side; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
  return themes::make_image_handle(side, side, std::move(pixels));
}

// Puts a person's picture straight into the avatar cache, in two sizes, so that views can draw it
// with no download. Only red varies with the shade, which lets a test tell two people or two
// versions of a picture apart. The entry stays until the cache is cleared.
void fetched_avatar(const UserProfile& person, std::uint8_t shade) {
  themes::avatar_cache_put(person.id.bytes, "https://cdn.example.com/" + person.id.to_string() + ".png",
                           {solid_picture(shade, 40, 90), solid_picture(shade, 40, 90, 96)});
}

// Checks that rows kept from an earlier build are rebuilt when what they show changes. Each change
// gets its own copy of the state and its own harness, so changes can't affect one another. The
// texts in gone must be there before the change and missing after it; those in shown must be there
// after it.
void expect_rows_follow(const ChatState& state, const std::function<Element(const ChatState&)>& view, tk::Size size,
                        const std::vector<ShownChange>& changes) {
  for (const ShownChange& change : changes) {
    SCOPED_TRACE(change.what);
    ChatState s = state;
    // The view reads s by reference, so s is declared first and outlives the harness.
    auto h = harness([&] { return view(s); }, size);
    h.frame();
    for (const std::string& text : change.gone) EXPECT_TRUE(h.find_text(text)) << "before: " << text;
    change.apply(s);
    ++s.screen_revision;  // as the update marks every message but those changing a layer alone
    h.deliver(ChatMessage{MessageTag::idle_12, {}});  // views again
    h.frame();
    for (const std::string& text : change.shown) EXPECT_TRUE(h.find_text(text)) << "shown: " << text;
    for (const std::string& text : change.gone) EXPECT_FALSE(h.find_text(text)) << "gone: " << text;
    // Asks the harness whether a remembered part of the view differs from a freshly built one,
    // which catches stale rows that the listed texts wouldn't reveal.
    EXPECT_TRUE(h.memo_differences().empty());
    // A change may have touched the language, the appearance or the avatar cache, which live
    // outside the copied state. The checks above don't stop at a failure, so this reset is reached
    // for the next change even then.
    i18n::set_current_language(settings::Language::pt_br);
    set_appearance(0);
    themes::avatar_cache_clear();
  }
}

// Returns the bounds of each text command in drawing order. Extents are matched to commands by
// index, so both lists must be walked together.
std::vector<tk::Rect> drawn_texts(tk::testing::Harness& h) {
  h.frame();
  const tk::DisplayList& list = h.display_list(h.main());
  std::vector<tk::Rect> out;
  for (std::size_t i = 0; i < list.commands().size(); ++i) {
    if (std::holds_alternative<tk::draw::Text>(list.commands()[i])) out.push_back(list.extents()[i].bounds);
  }
  return out;
}

// With above_backdrop set, the whole window is passed as the covered area; otherwise no area is
// passed.
std::vector<DrawnText> drawn_text_runs(tk::testing::Harness& h, bool above_backdrop) {
  if (!above_backdrop) return drawn_text_runs_over(h, std::nullopt);
  return drawn_text_runs_over(h, tk::Rect::from({0, 0}, h.size(h.main())));
}

std::vector<DrawnText> drawn_text_runs_over(tk::testing::Harness& h, std::optional<tk::Rect> covered) {
  h.frame();
  return tk::testing::drawn_texts(h.display_list(h.main()), covered);
}

std::vector<tk::Rect> drawn_text_boxes(tk::testing::Harness& h, bool above_backdrop) {
  std::vector<tk::Rect> out;
  for (const DrawnText& t : drawn_text_runs(h, above_backdrop)) out.push_back(t.box);
  return out;
}

// Returns the texts that are not wholly inside the area, or inside the window if no area is given.
// With a right edge at 400, a text ending at 400.4 passes and one ending at 400.6 is returned.
std::vector<tk::Rect> texts_outside(tk::testing::Harness& h, std::optional<tk::Rect> area) {
  const tk::Rect within = area.value_or(tk::Rect::from({0, 0}, h.size(h.main())));
  std::vector<tk::Rect> out = drawn_texts(h);
  // Half a pixel of anti-aliasing at an edge is not leaving it.
  std::erase_if(out, [&](const tk::Rect& r) { return within.expand(0.5f).contains(r); });
  return out;
}

namespace {

using chat::testing::id;
using chat::testing::user;
using records::ChannelType;

// Without a parent the channel stands at the top level of its server, as the categories do.
Channel channel(std::uint8_t n, const Id& server, std::string name, ChannelType type, std::int32_t position,
                std::optional<Id> parent = std::nullopt) {
  Channel c;
  c.id = id(n);
  c.guild_id = server;
  c.name = std::move(name);
  c.channel_type = type;
  c.position = position;
  c.parent_id = parent;
  return c;
}

records::Guild guild(std::uint8_t n, std::string name, const Id& owner, std::uint32_t members, std::uint8_t level = 0) {
  records::Guild g;
  g.id = id(n);
  g.name = std::move(name);
  g.owner_id = owner;
  g.member_count = members;
  g.boost_level = level;
  return g;
}

// The id is built from the age, so a message 3 minutes old gets 1003 and one 45 minutes old gets
// 1045. Ids here grow with age; only created_at tells which message is newer.
records::LastMessage last(const Id& author, std::string content, std::int64_t minutes_ago) {
  records::LastMessage m;
  m.id = 1000 + static_cast<std::uint64_t>(minutes_ago);
  m.author_id = author;
  m.content = std::move(content);
  m.created_at = json::Time{sample_now().seconds - minutes_ago * 60, 0};
  return m;
}

json::Time frozen_now() { return sample_now(); }

}  // namespace

UserProfile person(std::uint8_t n, std::string display_name, std::string username) {
  UserProfile u = user(n, std::move(display_name));
  u.username = std::move(username);
  return u;
}

// Builds the base state the other samples start from. Ids are small fixed numbers: people from 1,
// direct chats and groups from 10, servers from 40, categories and channels from 50. The ids that
// tests need often are also returned beside the state.
Sample sample() {
  Sample out;
  ChatState& s = out.state;
  s = chat_new(user(1, "Lia Martins"), settings::Settings{});
  // The state asks this function for the time, so labels such as a message's age come out the same
  // on every run.
  s.utc_now = &frozen_now;
  out.now = sample_now();
  const UserProfile ana = user(2, "Ana Souza"), bruno = user(3, "Bruno Lima"), carla = user(4, "Carla Dias"),
                    davi = user(5, "Davi Rocha"), edu = user(6, "Eduardo Nunes"), fabi = user(7, "Fabiana Prado");

  out.club = id(40);
  s.servers = {guild(40, "Clube do Livro", s.own_user.id, 128, 2), guild(41, "Estúdio Caju", id(9), 54),
               guild(42, "Trilhas SP", id(9), 2310), guild(43, "Dev Brasil", id(9), 15420, 1)};
  out.category = id(50);
  out.reading = id(52);
  out.voice = id(56);
  // The voice channel is listed before "avisos", though its id is higher, and "avisos" has no
  // category; so the list order, the ids and the positions don't simply agree.
  s.server_channels[out.club] = {
      channel(50, out.club, "Conversa", ChannelType::category, 0),
      channel(51, out.club, "boas-vindas", ChannelType::text, 0, id(50)),
      channel(52, out.club, "leituras", ChannelType::text, 1, id(50)),
      channel(53, out.club, "spoilers", ChannelType::text, 2, id(50)),
      channel(54, out.club, "Salas", ChannelType::category, 1),
      channel(56, out.club, "Sala de leitura", ChannelType::voice, 0, id(54)),
      channel(55, out.club, "avisos", ChannelType::text, 2),
  };
  s.selected_server = out.club;
  s.open_conversation = id(51);
  s.unread[out.reading] = UnreadEntry{7, true, out.club};
  // Channels 60 and 61 belong to servers whose channel lists aren't filled in; the entries name
  // their server, so unread counts exist for servers other than the selected one.
  s.unread[id(60)] = UnreadEntry{3, true, id(41)};
  s.unread[id(61)] = UnreadEntry{120, true, id(43)};
  records::VoiceRoom room;
  room.channel_id = out.voice;
  room.participants = {{bruno, true, false}, {carla, true, true}};
  s.voice_rooms[out.voice] = room;
  s.server_members[out.club] = {records::Member{ana}, records::Member{bruno}, records::Member{carla}};
  s.online_users = {ana.id, bruno.id};

  auto direct = [&](std::uint8_t n, const UserProfile& other, records::LastMessage m) {
    Channel c = chat::testing::direct(n, other);
    c.last_message = std::move(m);
    return c;
  };
  out.ana = id(10);
  out.group = id(15);
  Channel trail;
  trail.id = out.group;
  trail.channel_type = ChannelType::group;
  trail.name = "Trilha de sábado";
  trail.recipients = {s.own_user, davi, edu, fabi};
  trail.last_message = last(davi.id, "Levo o café e a lanterna", 8);
  // This group has no name, unlike the one above, so a view has only its members to make a title
  // from.
  Channel family;
  family.id = id(16);
  family.channel_type = ChannelType::group;
  family.recipients = {s.own_user, bruno, carla};
  family.last_message = last(s.own_user.id, "Combinado, até lá!", 60 * 24 * 9);
  s.conversations = {
      direct(10, ana, last(ana.id, "Você viu o capítulo novo?", 3)),
      trail,
      direct(11, bruno, last(s.own_user.id, "Mandei o arquivo agora há pouco", 45)),
      direct(12, carla, last(carla.id, "<:gato:7f6c0c2e-4a1b-4c8e-9a3d-1b2c3d4e5f60> kkkk", 60 * 20)),
      direct(13, davi, last(davi.id, "", 60 * 30)),
      direct(14, edu, last(edu.id, "Bom dia!\nTudo certo para amanhã?", 60 * 24 * 3)),
      family,
      direct(17, fabi, last(fabi.id, "Obrigada pela indicação do livro, adorei", 60 * 24 * 5)),
  };
  // Index 4 is the chat with Davi, whose last message has empty text; the flag makes it a message
  // with only an attachment. Inserting a conversation before it would shift the index.
  s.conversations[4].last_message->has_attachment = true;
  s.pinned_conversations = {out.ana};
  s.unread[out.ana] = UnreadEntry{2, false, std::nullopt};
  s.unread[out.group] = UnreadEntry{14, false, std::nullopt};
  s.unread[id(14)] = UnreadEntry{1, false, std::nullopt};
  // The muted chat also has an unread message, so both conditions meet in one row. No value stands
  // for a mute without an end time, and the chat is entered in both mute collections.
  s.mutes[id(14)] = std::nullopt;
  s.muted_chats.insert(id(14));
  // The largest possible instant keeps the typing entry from running out during a test.
  s.typing[id(11)] = {TypingEntry{bruno.id, Instant::max()}};
  return out;
}

// Moves the sample from the server to the home screen with the given conversation open.
Sample home_on(const Id& conversation) {
  Sample sm = sample();
  sm.state.selected_server.reset();
  sm.state.home_selected = true;
  sm.state.open_conversation = conversation;
  // The index operator creates an empty entry if there is none, so the conversation has a message
  // tree with nothing in it rather than no tree.
  sm.state.messages[conversation];
  return sm;
}

// Fills the open conversation with sample messages, so open_conversation must be set before the
// call. Any messages already stored for that conversation are replaced.
void add_conversation(Sample& sm) {
  ChatState& s = sm.state;
  const Id channel = *s.open_conversation;
  const UserProfile lia = s.own_user, ana = user(2, "Ana Souza"), bruno = user(3, "Bruno Lima"),
                    carla = user(4, "Carla Dias");
  struct Line {
    const UserProfile* author;
    std::int64_t minutes_ago;
    std::string text;
  };
  const std::int64_t day = 24 * 60;
  // Ordered from oldest to newest, because ids are handed out in this order. Counted back from
  // 15:20 UTC, day + 20 is 15:00 the day before and 400 is 08:40 the same day, so in UTC the date
  // changes between those two lines. Close neighbours by one author, such as day + 200 and day +
  // 199, sit beside changes of author.
  const std::vector<Line> lines = {
      {&ana, day + 200, "Bom dia, gente! Alguém já terminou o capítulo 12?"},
      {&ana, day + 199, "Fiquei presa naquela parte da carta."},
      {&bruno, day + 190, "Terminei ontem à noite. Sem spoilers, mas vale muito a pena."},
      {&carla, day + 185, "Ainda estou no 10 \xF0\x9F\x98\x85"},
      {&lia, day + 180, "Eu também terminei! A discussão fica para sábado?"},
      {&ana, day + 178, "Sábado às 16h pode ser?"},
      {&bruno, day + 176, "Por mim fechado."},
      {&carla, day + 170, "Fechado! Vou correr com a leitura."},
      {&lia, day + 160, "Deixei o resumo dos capítulos anteriores aqui: https://clubedolivro.example.com/resumos"},
      {&ana, day + 150, "Valeu, Lia! <:livro:0f0e0d0c-0b0a-4908-8706-050403020100>"},
      {&bruno, day + 140, "Montei um script pra sortear quem abre a conversa:\n```python\nimport random\nnomes = [\"Ana\", \"Bruno\", \"Carla\", \"Lia\"]\nprint(random.choice(nomes))\n```"},
      {&carla, day + 138, "Hahaha, que organização"},
      {&lia, day + 130, "Rodei aqui e deu Carla \xF0\x9F\x98\x82"},
      {&carla, day + 128, "Não vale!"},
      {&ana, day + 60, "Alguém tem a edição com as notas da tradutora?"},
      {&bruno, day + 55, "Tenho, posso tirar foto das notas do capítulo 12."},
      {&ana, day + 54, "Seria ótimo, obrigada!"},
      {&carla, day + 20, "Boa noite, pessoal"},
      {&lia, 400, "Bom dia! Lembrando que amanhã é o encontro."},
      {&ana, 398, "\xF0\x9F\x8E\x89\xF0\x9F\x8E\x89"},
      {&bruno, 390, "Vou levar café."},
      {&carla, 385, "Eu levo bolo de fubá"},
      {&lia, 380, "Perfeito. Quem puder, traga o livro com as marcações."},
      {&ana, 300, "Pensando aqui: a carta do capítulo 12 muda tudo o que a gente achava da irmã."},
      {&ana, 299, "Não sei se quero falar disso antes de todo mundo terminar."},
      {&bruno, 290, "Melhor guardar pro encontro."},
      {&carla, 250, "Terminei!!! Que final de capítulo"},
      {&lia, 245, "Agora sim podemos falar \xF0\x9F\x98\x84"},
      {&carla, 240, "Ainda estou processando."},
      {&bruno, 200, "Lista do que ler para o próximo mês está no canal de avisos."},
      {&ana, 180, "Votei no de contos."},
      {&lia, 170, "Eu também."},
      {&carla, 160, "Contos!"},
      {&bruno, 120, "Então contos vence."},
      {&ana, 60, "@lia você consegue reservar a sala da biblioteca?"},
      {&carla, 45, "Posso ajudar a reservar se precisar."},
      {&bruno, 30, "A sala grande cabe todo mundo. Roteiro do encontro:\n```\n16:00  abertura\n16:15  capítulos 10 a 12\n17:00  votação do próximo livro\n```"},
      {&ana, 20, "Confirmado então: sábado, 16h, sala grande."},
      {&carla, 10, "Levo também as cópias do conto."},
      {&bruno, 4, "Até sábado! \xF0\x9F\x91\x8B"},
  };
  MessageTree tree;
  MessageId next = 5000;
  for (const Line& line : lines) {
    Message m;
    m.id = next++;
    m.channel_id = channel;
    m.author = *line.author;
    m.content = line.text;
    m.created_at = json::Time{sample_now().seconds - line.minutes_ago * 60, 0};
    tree.emplace(m.id, std::move(m));
  }
  // Finds a message by its place in the table above: at(14) is id 5014. Inserting or removing a
  // line shifts these places and the ids written out in the replies below, so they must be
  // adjusted together.
  auto at = [&](std::size_t i) -> Message& { return tree.at(5000 + i); };
  at(2).reactions = {{"like", 3, true}, {"fire", 1, false}};
  at(7).reactions = {{"\xE2\x9D\xA4\xEF\xB8\x8F", 2, false}};
  at(12).reactions = {{"\xF0\x9F\x98\x82", 4, true}};
  // The preview repeats author and text of the message it points to, so id 5014 and at(14) have to
  // stay in step.
  at(15).reply_to = records::ReplyPreview{5014, ana.id, ana.display_name, at(14).content};
  at(15).edited_at = at(15).created_at;
  at(25).reply_to = records::ReplyPreview{5023, ana.id, ana.display_name, at(23).content};
  at(33).reactions = {{"\xE2\x9C\x85", 3, false}, {"\xF0\x9F\x93\x9A", 2, true}};
  at(31).reply_to = records::ReplyPreview{5030, ana.id, ana.display_name, at(30).content};
  at(37).reactions = {{"like", 4, true}};
  at(38).pinned = true;
  // The tree is moved away here, so the at() edits must come before this line.
  s.messages[channel] = std::move(tree);
  s.unread_divider = UnreadDivider{channel, 5};
  // The 40 lines take ids 5000 to 5039, so this receipt lies just past the newest message.
  s.read_receipts[channel][ana.id] = 5040;
  s.connection_state = 1;
}

// Searches nested action lists to any depth, so a test needn't know whether an action came alone
// or bundled with others.
bool asks_for(const ChatAction& a, ActionTag tag) {
  if (a.tag == tag) return true;
  if (const auto* list = std::get_if<ActionList>(&a.payload)) {
    for (const ChatAction& inner : *list)
      if (asks_for(inner, tag)) return true;
  }
  return false;
}

// Leaves out the unread divider and turns motion off, which gives a still conversation where
// layers don't pass through half-open states.
Sample loaded_conversation() {
  Sample sm = sample();
  add_conversation(sm);
  sm.state.unread_divider.reset();
  sm.state.layer_animations.motion_allowed = false;
  return sm;
}

// Returns the whole text of the first paragraph in which a line ends inside a word, or nothing. If
// only is given, just texts equal to it are checked.
std::optional<std::string> word_broken_in(tk::testing::Harness& h, std::optional<std::string> only) {
  const auto letter = [](std::string_view s, std::size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    // For non-ASCII text the first UTF-8 byte decides. 0xC3 to 0xE1 covers accented Latin letters;
    // 0xC2 symbols, punctuation such as dashes that starts with 0xE2, and emoji starting with 0xF0
    // don't count, so a break beside them is allowed.
    return c < 0x80 ? std::isalpha(c) != 0 : c >= 0xC3 && c < 0xE2;
  };
  h.frame();
  for (const auto& command : h.display_list(h.main()).commands()) {
    const auto* drawn = std::get_if<tk::draw::Text>(&command);
    if (!drawn || !drawn->paragraph) continue;
    const std::string& text = drawn->paragraph.shaped()->text();
    if (only && text != *only) continue;
    // The last line is skipped, as nothing follows it. Adding 1 to l, rather than subtracting from
    // the count, also keeps an empty paragraph from wrapping around.
    for (std::size_t l = 0; l + 1 < drawn->paragraph.line_count(); ++l) {
      const std::size_t end = drawn->paragraph.line(l).end;
      if (end == 0 || end >= text.size()) continue;
      // Steps back over continuation bytes to the start of the character before the break: for "é"
      // (0xC3 0xA9) it goes from 0xA9 to 0xC3. If "livro" breaks after "liv", end is 3 and v and r
      // are both letters, so it is reported; after a space, it isn't.
      std::size_t before = end - 1;
      while (before > 0 && (static_cast<unsigned char>(text[before]) & 0xC0) == 0x80) --before;
      if (letter(text, before) && letter(text, end)) return text;
    }
  }
  return std::nullopt;
}

// Switches the process's time zone for the object's lifetime. The old value is copied first, since
// setenv may invalidate the pointer from getenv, and tzset makes the C library take up the new
// zone.
LocalZone::LocalZone(const char* zone) {
  if (const char* tz = ::getenv("TZ")) saved_ = tz;
  ::setenv("TZ", zone, 1);
  ::tzset();
}

LocalZone::~LocalZone() {
  // An unset variable is different from an empty one, so TZ is removed again if it wasn't set
  // before.
  if (saved_) {
    ::setenv("TZ", saved_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace tegul::chat::views::testing
