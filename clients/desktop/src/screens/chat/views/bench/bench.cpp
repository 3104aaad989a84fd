/*
 * Times frames of the chat screen by running the real update and view over a sample state, through
 * a toolkit runtime whose backend paints to an image or with OpenGL. A Bench fills the state and
 * starts the runtime, measure_frames splits each frame into update, view, layout and draw, and the
 * print and goal functions report the figures against a repaint. The view callback and
 * Painting::present add to the shared meter, which is cleared for each frame, so measurements
 * can't overlap. The goals gather in one list, so print_goal_summary belongs at the end of a run.
 */
#include "bench.hpp"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
// Where valgrind is installed, a run under callgrind can count the measured
// frames alone; without it there is no callgrind to tell.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "fixture.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/views/root/root.hpp"
#include "tk/operation.hpp"
#include "tk/widget/virtual_list.hpp"
#include "ui/colors.hpp"
#include "ui/toolkit_theme.hpp"

namespace tegul::chat::views::bench {

Meter meter;
std::string solo_case;
int solo_frames = 3000;
double device_scale = 1;

// Holds the window in device pixels, rounded to whole ones: at scale 1.5 a width of 801 becomes
// 1202. The device pixel ratio lets the painter go on drawing in the window's own units.
QImage window_image() {
  QImage image(int(std::lround(screen.width * device_scale)), int(std::lround(screen.height * device_scale)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(device_scale);
  return image;
}

// Naming a solo case does not skip the others: they still run, for one frame each, while the named
// one gets solo_frames. Together with the single round of rounds_of_run this makes one case
// dominate the run.
int frames_of(const char* name) {
  if (solo_case.empty()) return frames_per_round;
  return solo_case == name ? solo_frames : 1;
}

int rounds_of_run() { return solo_case.empty() ? rounds : 1; }

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy, so sorting leaves the caller's frames in their order. An even count gives the
// upper of the two middle values: 1, 2, 3, 4 gives 3. No values give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / double(v.size());
}

void Painting::run_posted(tk::detail::Runtime& runtime) {
  std::vector<std::function<void()>> work;
  {
    // The lock covers only the swap. The work runs without it, and whatever is added to posted_
    // meanwhile waits for the next call.
    std::lock_guard lock(posted_mutex_);
    work.swap(posted_);
  }
  for (auto& f : work) f();
  // Read and cleared after the work, so a flag set by that work is reported in the same call, and
  // once however many pictures were made.
  if (std::exchange(made_, false)) runtime.pictures_made();
}

void Painting::present(tk::WindowId, const tk::DisplayList& list, const tk::Damage& damage, const tk::Appearance& a) {
  const auto start = Clock::now();
  if (gl_) {
    frame.present(painter, list, damage, a.background, QSize(int(screen.width), int(screen.height)), 1);
    gl_->functions()->glFinish();  // the drawing done, not just queued
  } else if (!damage.full && !damage.moves.empty()) {
    // The pixels moved first, as the renderer moves them, and timed alone.
    const auto moving = Clock::now();
    for (const tk::Damage::Move& m : damage.moves) tk::render::move_pixels(target, m, target.devicePixelRatio());
    meter.move += Clock::now() - moving;
    // These moves are already carried out on the target. Left in the list, they would shift the
    // same pixels a second time.
    tk::Damage rest = damage;
    rest.moves.clear();
    image.present(painter, target, list, rest, a.background);
  } else {
    image.present(painter, target, list, damage, a.background);
  }
  // The start lies before the pixel moves, so meter.paint includes meter.move; the two must not be
  // added together.
  meter.paint += Clock::now() - start;
  const double window = double(screen.width) * screen.height;
  // Areas are kept as shares of the window and summed, since one frame may present more than once.
  // In a window of 800 by 600, repainting 400 by 300 adds 0.25.
  meter.drawn += damage.repainted_area(screen) / window;
  // What a move copies: its bands, or its whole area.
  if (!damage.full)
    for (const tk::Damage::Move& m : damage.moves) {
      double copied = m.bands.empty() ? double(m.area.width) * m.area.height : 0;
      for (const tk::Rect& b : m.bands) copied += double(b.width) * b.height;
      meter.moved += copied / window;
    }
}

// Each frame runs prepare, advances the manual clock, clears the meter and only then starts
// timing, so the work of prepare is in none of the figures. The clock moves by period whatever the
// frame really took, which keeps animations the same from run to run.
void measure_frames(tk::testing::ManualClock& clock, Figures& f, const std::function<void()>& step,
                    const std::function<void()>& finish, const std::function<void()>& prepare, int frames,
                    std::chrono::milliseconds period) {
  for (int i = 0; i < frames; ++i) {
    if (prepare) prepare();
    clock.advance(period);
    meter = {};
    // Under callgrind started with --collect-atstart=no, the frames measured
    // are counted alone.
    CALLGRIND_TOGGLE_COLLECT;
    const auto start = Clock::now();
    step();
    const auto handled = Clock::now();
    // The view may run in step, in finish or in both, so its share of each has to be known. Say
    // step takes 5 ms with 2 of view, and finish 10 ms with 1 of view and 4 of paint: update is 3,
    // view 3, layout 5 and draw 4, which add up to the total of 15. The split counts all painting
    // as part of finish.
    const Clock::duration view_in_update = meter.view;
    finish();
    const auto end = Clock::now();
    CALLGRIND_TOGGLE_COLLECT;
    f.update.push_back(ms(handled - start - view_in_update));
    f.view.push_back(ms(meter.view));
    f.layout.push_back(ms(end - handled) - ms(meter.paint) - ms(meter.view - view_in_update));
    f.draw.push_back(ms(meter.paint));
    f.total.push_back(ms(end - start));
    f.drawn.push_back(meter.drawn);
    f.moved.push_back(meter.moved);
    f.move.push_back(ms(meter.move));
  }
}

// Replaces the open conversation's history with count messages, going round the sample's own
// messages as often as needed. There must be an open conversation with at least one message, or
// the loop has nothing to copy.
void load_history(testing::Sample& sm, std::size_t count) {
  ChatState& s = sm.state;
  const Id conversation = *s.open_conversation;
  const MessageTree pattern = s.messages[conversation];
  MessageTree tree;
  const std::int64_t newest = sm.now.seconds - 60;
  MessageId id = 100'000;
  while (tree.size() < count) {
    for (const auto& [_, m] : pattern) {
      if (tree.size() == count) break;
      Message copy = m;
      copy.id = id;
      // The copies get new ids and the old tree is replaced, so a kept reply would name a message
      // by its former id.
      copy.reply_to.reset();
      // Later copies get later times, 97 seconds apart, so time runs in the order of the ids. With
      // a count of 3 they lie 291, 194 and 97 seconds before newest.
      copy.created_at.seconds = newest - std::int64_t(count - tree.size()) * 97;
      tree.emplace(id++, std::move(copy));
    }
  }
  s.messages[conversation] = std::move(tree);
  s.unread_divider.reset();
}

// Writes n into bytes 10 to 13, lowest byte first, so ids of one kind differ whenever n does: 300
// puts 44 in byte 10 and 1 in byte 11.
Id numbered(std::uint8_t kind, std::uint32_t n) {
  Id id = chat::testing::id(kind);
  for (int i = 0; i < 4; ++i) id.bytes[10 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  return id;
}

const char* world_name(World w) { return w == World::small ? "2 servers, 100 members" : "200 servers, 10000 members"; }

// Tops the sample up to the size asked for. The small world only rewrites the first server's
// record and fills its members; channels are added in the large one alone.
void load_world(testing::Sample& sm, World w) {
  ChatState& s = sm.state;
  const bool large = w == World::large;
  const std::uint32_t servers = large ? 200 : 2;
  const std::uint32_t people = large ? 10'000 : 100;
  // The sample's first two servers stay; the others go or give way to more.
  for (std::size_t g = 2; g < s.servers.size(); ++g) s.server_channels.erase(s.servers[g].id);
  s.servers.resize(2);
  for (std::uint32_t g = 0; g < servers; ++g) {
    // The second server is passed over whole and keeps what the sample gave it. As the others are
    // appended from 2 on, a server's place in the list equals g.
    if (g == 1) continue;
    records::Guild guild;
    guild.id = g == 0 ? sm.club : numbered(200, g);
    guild.name = g == 0 ? "Clube do Livro" : "Servidor " + std::to_string(g);
    guild.owner_id = s.own_user.id;
    guild.member_count = g == 0 ? people : 40;
    if (g == 0) s.servers.front() = guild;
    else s.servers.push_back(guild);
    if (!large) continue;
    // 500 channels in the shown server, 50 in each other one.
    std::vector<Channel>& channels = s.server_channels[guild.id];
    const std::uint32_t count = g == 0 ? 500 : 50;
    // The shown server's count starts at the channels it already has, so the sample's own stay and
    // the rest fill up to 500.
    for (std::uint32_t c = g == 0 ? static_cast<std::uint32_t>(channels.size()) : 0; c < count; ++c) {
      Channel channel;
      // Each server has a block of 1000 numbers, and c stays below 500, so no two channels share
      // an id: channel 7 of server 3 is 3007.
      channel.id = numbered(201, g * 1000 + c);
      channel.guild_id = guild.id;
      channel.name = "canal-" + std::to_string(c);
      channel.position = static_cast<std::int32_t>(c);
      channels.push_back(std::move(channel));
    }
  }
  std::vector<Member>& members = s.server_members[sm.club];
  for (std::uint32_t m = static_cast<std::uint32_t>(members.size()); m < people; ++m) {
    Member member;
    member.user.id = numbered(202, m);
    member.user.display_name = "Pessoa " + std::to_string(m);
    member.user.username = "pessoa" + std::to_string(m);
    members.push_back(std::move(member));
  }
}

// The state is filled before the runtime starts, because the view callback reads it from then on.
// The callbacks capture this, so a Bench must stay at its address as long as its runtime lives.
Bench::Bench(std::size_t count, QOpenGLContext* gl, std::optional<World> world)
    : sample(testing::sample()), backend(gl) {
  testing::add_conversation(sample);
  load_history(sample, count);
  if (world) load_world(sample, *world);
  runtime = start_runtime(
      backend, clock,
      [this](ChatMessage m) {
        // The bench's own arrivals come as the ten-second tick with `true`.
        if (const bool* arrival = m.get<bool>(); m.tag == MessageTag::idle_12 && arrival && *arrival) {
          arrive();
          return false;
        }
        // As the application does: a message that changed nothing keeps the
        // screen, unless the bench changed the state itself before it (then
        // the screen's revision is raised, as a message that changes it does).
        const bool unchanged = chat_update_outcome(sample.state, std::move(m), clock.now()).screen_kept;
        // The exchange clears the flag, so one change made by the bench forces one new screen and
        // later messages are judged by their own outcome again.
        if (!std::exchange(changed_here, false)) return unchanged;
        ++sample.state.screen_revision;
        return false;
      },
      [this] { return chat_view(sample.state, screen.width, screen.height); }, id);
}

// Wraps plain callbacks in a toolkit application. Its own state is a dummy int, as the real state
// lives in what the callbacks capture. An update that returns true becomes an unchanged task;
// false lets the screen be built again.
std::unique_ptr<tk::detail::Runtime> start_runtime(Painting& backend, tk::testing::ManualClock& clock,
                                                   std::function<bool(ChatMessage)> update,
                                                   std::function<Element()> view, tk::WindowId id) {
  tk::Application<int, ChatMessage> app;
  app.boot = [] {
    tk::window::Settings s;
    s.size = screen;
    return std::pair{0, tk::window::open(s).discard<ChatMessage>()};
  };
  app.update = [update = std::move(update)](int&, ChatMessage m) {
    return update(std::move(m)) ? tk::Task<ChatMessage>().unchanged() : tk::Task<ChatMessage>();
  };
  app.view = [view = std::move(view)](int&, tk::WindowId) {
    const auto start = Clock::now();
    auto e = view();
    // Added rather than assigned, because the view may run more than once in a frame.
    meter.view += Clock::now() - start;
    return e;
  };
  app.theme = [](const int&, tk::WindowId) { return ui::product_toolkit_theme(ui::default_accent); };
  auto runtime = std::make_unique<tk::detail::Runtime>(app.erase(), backend, clock);
  runtime->start();
  runtime->expose(id);
  return runtime;
}

// The new message is a copy of the newest one, so the history must not be empty. Each arrival
// builds on the one before, 30 seconds later. With 5000 messages the tree grows to 5001 and drops
// its oldest, back to 5000.
void Bench::arrive() {
  ChatState& s = sample.state;
  MessageTree& tree = s.messages[*s.open_conversation];
  Message m = std::prev(tree.end())->second;
  m.id = next_id++;
  m.author.id = chat::testing::id(3);
  m.author.display_name = "Bruno Lima";
  m.content = "Chegou mais uma mensagem, com um link https://clubedolivro.example.com/agenda";
  m.created_at.seconds += 30;
  m.reactions.clear();
  tree.emplace(m.id, std::move(m));
  if (tree.size() > 1) tree.erase(tree.cbegin());  // the history keeps its length
  ++s.screen_revision;  // as the gateway's message does
}

// The bool chooses the path in the Bench's update callback: true adds a message through arrive,
// false goes through the ordinary chat update.
void Bench::tick(bool arrival) { runtime->deliver(std::any(ChatMessage{MessageTag::idle_12, arrival})); }

void Bench::views_again() {
  // Set before the tick, whose handling reads the flag and clears it.
  changed_here = true;
  tick(false);
}

void Bench::finish_animations() {
  // The first frame starts the clock of an animation, the second runs it out.
  for (int i = 0; i < 2; ++i) {
    clock.advance(std::chrono::milliseconds(500));
    send(ChatMessage{MessageTag::frame, clock.now()});
  }
}

void Bench::wheel(float dy) {
  runtime->dispatch(id, tk::MouseEvent{tk::WheelScrolled{{tk::ScrollDelta::Unit::Pixels, 0, dy}}});
}

void Bench::scroll() {
  const tk::Status s = runtime->dispatch(
      id, tk::MouseEvent{tk::WheelScrolled{{tk::ScrollDelta::Unit::Pixels, 0, direction * wheel_turn}}});
  // An ignored turn is taken as the end of the list. That turn moves nothing, and the next one
  // goes the other way, so a long run keeps scrolling.
  if (s == tk::Status::Ignored) direction = -direction;
}

// The pointer is placed first, since the wheel acts on what lies under it. Turns alternate down
// and up, so the list swings about one place instead of running to its end.
void Bench::measure_wheel_turns(Figures& f, tk::Point at, int frames) {
  runtime->dispatch(id, tk::MouseEvent{tk::CursorMoved{at}});
  float turn = -wheel_turn;
  measure(
      f,
      [&] {
        wheel(turn);
        turn = -turn;
      },
      [&] { redraw(); }, {}, frames);
}

void Bench::measure_repaint(Figures& f, int frames) {
  measure(f, [&] { tick(false); }, [&] { expose(); }, {}, frames);
}

// The tree is ordered by id, so its last entry has the highest. The open conversation must have a
// message.
MessageId Bench::newest() const {
  const ChatState& s = sample.state;
  return std::prev(s.messages.at(*s.open_conversation).end())->first;
}

std::optional<tk::Rect> Bench::find_text(const std::string& text) {
  auto op = tk::operation::find_text(text);
  // The cast needs exactly this optional type; a result of another type throws std::bad_any_cast.
  return std::any_cast<std::optional<tk::Rect>>(runtime->operate(*op));
}

// Finds rows by moving the pointer down in steps of 2 and reading which message the state says is
// hovered, so it relies on the real hover handling and leaves the pointer where the search
// stopped. If the second message is hovered from 120 to 158, its point is at 139.
std::pair<tk::Point, tk::Point> Bench::two_message_rows(float x, float y) {
  // The spans of y over which each message is hovered, top to bottom.
  std::vector<std::pair<MessageId, std::pair<float, float>>> spans;
  for (float at = y; at < screen.height && spans.size() < 3; at += 2) {
    move_to({x, at});
    const std::optional<MessageId> hovered = sample.state.hovered_message;
    if (!hovered) continue;
    if (spans.empty() || spans.back().first != *hovered) spans.push_back({*hovered, {at, at}});
    spans.back().second.second = at;
  }
  redraw();
  // The first span may have begun above y: the next two are whole.
  const auto middle = [&](std::size_t i) {
    // With fewer than three rows found, the last one stands in for those missing. With none, at
    // throws std::out_of_range.
    const auto& [from, to] = spans.at(std::min(i, spans.size() - 1)).second;
    return tk::Point{x, (from + to) / 2};
  };
  return {middle(1), middle(2)};
}

namespace {

// The elements of the memoised rows of state S inside the part with the id,
// with those of the rows a virtual list keeps for when they come back.
template <class S>
void walk_rows(const tk::Tree& tree, std::string_view area, bool inside, std::vector<tk::ElementBase>& out) {
  // Once the id is met, inside stays true for the whole branch below, parked rows included.
  // Without the parked rows, one that scrolled out and came back would look newly built.
  inside = inside || tree.id() == area;
  if (inside && tree.tag() == tk::Tag::of<S>()) out.push_back(tree.state<S>().element);
  for (const tk::Tree& child : tree.children()) walk_rows<S>(child, area, inside, out);
  if (tree.tag() == tk::Tag::of<tk::widget::VirtualList::State>())
    for (const auto& p : tree.state<tk::widget::VirtualList::State>().parked) walk_rows<S>(p.tree, area, inside, out);
}

// Rows are told apart by the widget's address, not by content, so a row rebuilt with the same text
// counts. From A, B, C to B, C, D the answer is 1; rows that went away are not counted.
std::size_t built_since(const std::vector<tk::ElementBase>& before, const std::vector<tk::ElementBase>& now) {
  std::size_t built = 0;
  for (const tk::ElementBase& row : now) {
    built += std::none_of(before.begin(), before.end(),
                          [&](const tk::ElementBase& old) { return &old.widget() == &row.widget(); });
  }
  return built;
}

}  // namespace

std::vector<tk::ElementBase> Bench::feed_rows() const {
  std::vector<tk::ElementBase> out;
  walk_rows<RowState>(runtime->window(id)->tree, "feed", false, out);
  return out;
}

std::size_t Bench::rows_built_since(const std::vector<tk::ElementBase>& before) const {
  return built_since(before, feed_rows());
}

std::vector<tk::ElementBase> Bench::channel_rows() const {
  std::vector<tk::ElementBase> out;
  walk_rows<EntryState>(runtime->window(id)->tree, "sidebar", false, out);
  return out;
}

std::size_t Bench::channel_rows_built_since(const std::vector<tk::ElementBase>& before) const {
  return built_since(before, channel_rows());
}

// Searches from the newest message back for one of the user's own and only builds the request;
// sending it is up to the caller. Gives nothing when the user wrote none.
std::optional<ChatMessage> Bench::delete_request(MessageMenuMessage::Kind kind) const {
  const ChatState& s = sample.state;
  const MessageTree& tree = s.messages.at(*s.open_conversation);
  auto own = std::find_if(tree.rbegin(), tree.rend(), [&](const auto& m) { return m.second.author.id == s.own_user.id; });
  if (own == tree.rend()) return std::nullopt;
  MessageMenuMessage m;
  m.kind = kind;
  m.message = own->first;
  return ChatMessage{MessageTag::message_menu, m};
}

// Times are medians, so a few slow frames don't shift them, but the parts need not add up to the
// frame. The areas are means. Returns the frame's ratio to the reference, or 0 without one, in the
// form the goal functions take.
double print(const char* name, std::size_t count, const Figures& f, double reference, const char* unit,
             std::optional<std::size_t> rows_rebuilt, std::optional<std::size_t> channel_rows_rebuilt) {
  const double frame = median(f.total);
  const double ratio = reference > 0 ? frame / reference : 0;
  std::printf(
      "%-11s %6zu %-6s update %6.3f  view %6.3f  layout %6.3f  draw %6.3f  frame %6.3f ms  %6.3fx repaint  drawn "
      "%5.1f%%  moved %5.1f%%",
      name, count, unit, median(f.update), median(f.view), median(f.layout), median(f.draw), frame, ratio,
      100 * mean(f.drawn), 100 * mean(f.moved));
  if (rows_rebuilt) std::printf("  feed rows built again %zu", *rows_rebuilt);
  if (channel_rows_rebuilt) std::printf(", channel rows %zu", *channel_rows_rebuilt);
  std::printf("\n");
  return ratio;
}

void print_move(const char* what, std::size_t count, const Figures& f, double reference, const char* unit) {
  const double move = median(f.move);
  std::printf("%-11s %6zu %-6s %s's pixel move alone %.3f ms  %6.3fx repaint\n", "", count, unit, what, move,
              reference > 0 ? move / reference : 0);
}

void print_text_pictures(Painting& backend, std::size_t count) {
  const tk::render::TextImages& texts = backend.painter.texts();
  std::printf("%-11s %6zu %-6s paragraph pictures kept %.1f MB in %zu, at most %.0f MB\n", "", count, "msgs",
              double(texts.bytes()) / double(1 << 20), texts.size(), double(texts.budget) / double(1 << 20));
}

namespace {

struct Verdict {
  std::string line;
  bool met;
};
std::vector<Verdict> verdicts;

// Prints the verdict at once and keeps it for the summary; the comparison itself is the caller's.
void judge(std::string line, bool met) {
  std::printf("      goal  %s: %s\n", line.c_str(), met ? "met" : "MISSED");
  verdicts.push_back({std::move(line), met});
}

// The format may use one to three conversions, all for doubles, as printf ignores arguments left
// over. Text beyond 159 characters is cut off.
std::string format(const char* f, double a, double b = 0, double c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, f, a, b, c);
  return text;
}

}  // namespace

void goal_at_most(const std::string& what, double ratio, double most, const char* kind) {
  judge(what + format(" %.3fx repaint, at most %gx", ratio, most) + kind, ratio <= most);
}

// The bound moves with another case's ratio: a base of 0.200 and a share of 0.1 allow at most
// 0.220, so 0.215 is met.
void goal_within(const std::string& what, double ratio, double base, double share, const std::string& base_name) {
  const double bound = base * (1 + share);
  judge(what + format(" %.3fx repaint, within %.0f%% of ", ratio, 100 * share) + base_name +
            format(" (%.3fx, so at most %.3fx)", base, bound),
        ratio <= bound);
}

// The unit is put straight after the number, so any space between them must be part of it.
void goal_figure(const std::string& what, double figure, double most, const std::string& unit) {
  judge(what + format(" %.3f", figure) + unit + format(", at most %g", most) + unit, figure <= most);
}

// Returns the number of missed goals, 0 when all are met. The list is not emptied, so a second
// call would repeat every line.
int print_goal_summary() {
  int missed = 0;
  std::printf("goals: every figure held to a goal, as printed above\n");
  for (const Verdict& v : verdicts) {
    std::printf("  %-6s %s\n", v.met ? "met" : "MISSED", v.line.c_str());
    missed += v.met ? 0 : 1;
  }
  std::printf("goals: %zu met, %d missed\n", verdicts.size() - std::size_t(missed), missed);
  return missed;
}

}  // namespace tegul::chat::views::bench
