// Layers, panels and the settings, each in a small world (2 servers, the
// shown one with 100 members) and a large one (200 servers of 50 channels,
// the shown one with 10,000 members and 500 channels), beside a full
// repaint of the same window in the same run: the delete confirmation and
// the profile card over 1,000 messages; the server settings (opening,
// closing, switching sections, entering the channels section and a wheel
// turn over it, a wheel turn over the members table) and a
// keystroke in the quick switcher; the members panel (opening, closing, a
// wheel turn over its list); the settings screen (opening, closing,
// sections, a keystroke of its search, a change of language). And the
// picker's server emoji and sticker tabs.

#include <array>
#include <cstring>
#include <cstdio>
#include <string>

#include "bench.hpp"
#include "cases.hpp"
#include "fixture.hpp"
#include "screens/chat/pickers/picker.hpp"
#include "themes/resources.hpp"
#include "tk/operation.hpp"

namespace tegul::chat::views::bench {
namespace {

constexpr std::array<World, 2> worlds{World::small, World::large};

// The size a world's figures are printed with.
std::size_t members_of(World w) { return w == World::small ? 100 : 10'000; }

void print_world(World w) {
  std::printf("  %s\n", world_name(w));
}

// The goals of a case in both worlds: at most `most` in each, the large
// within `share` of the small.
void goals_of_worlds(const std::string& name, const std::array<double, 2>& ratio, double most, double share,
                     const char* kind = "") {
  for (std::size_t k = 0; k < 2; ++k)
    if (most > 0) goal_at_most(name + ", " + world_name(worlds[k]), ratio[k], most, kind);
  if (share > 0) goal_within(name + ", " + world_name(worlds[1]), ratio[1], ratio[0], share, world_name(worlds[0]));
}

// The window's pixels copied once into an image of their own, timed
// `frames_per_round` times: the least a frame can cost that changes every
// pixel from what the window showed (a backdrop laid over it).
void copy_window(const QImage& window, QImage& into, std::vector<double>& out) {
  if (into.size() != window.size()) into = QImage(window.size(), window.format());
  for (int i = 0; i < frames_per_round; ++i) {
    const auto start = Clock::now();
    std::memcpy(into.bits(), window.constBits(), static_cast<std::size_t>(window.sizeInBytes()));
    out.push_back(ms(Clock::now() - start));
  }
}

constexpr double layer_most = 0.5;
constexpr double layer_share = 0.20;
constexpr double list_scroll_most = 0.3;

}  // namespace

void run_layers() {
  std::printf("dialog and card over 1000 msgs, 1920x1080, light renderer, median of %d frames in %d rounds\n",
              rounds * frames_per_round, rounds);
  std::array<double, 2> dialog_on{}, dialog_off{}, card_open{}, card_close{};
  for (std::size_t k = 0; k < worlds.size(); ++k) {
    Bench b(1000, nullptr, worlds[k]);
    b.redraw();
    const auto redraw = [&] { b.redraw(); };
    const auto open = b.delete_request(MessageMenuMessage::Kind::ask_delete);
    const auto close = b.delete_request(MessageMenuMessage::Kind::cancel_delete);
    const UserProfile ana = chat::testing::user(2, "Ana Souza");
    const auto open_card = [&] { b.send(ChatMessage{MessageTag::open_user_card, ana}); };
    const auto escape = [&] { b.send(ChatMessage{MessageTag::escape, {}}); };
    Figures repaint, on, off, card, uncard;
    QImage copy;
    std::vector<double> copied;
    for (int round = 0; round < rounds_of_run(); ++round) {
      b.measure_repaint(repaint, frames_of("repaint"));
      copy_window(b.backend.target, copy, copied);
      b.measure(on, [&] { b.send(*open); }, redraw, [&] {
        b.send(*close);
        redraw();
      }, frames_of("dialog on"));
      b.measure(off, [&] { b.send(*close); }, redraw, [&] {
        b.send(*open);
        redraw();
      }, frames_of("dialog off"));
      b.send(*close);
      redraw();
      b.measure(card, open_card, redraw, [&] {
        escape();
        redraw();
      }, frames_of("card open"));
      b.measure(uncard, escape, redraw, [&] {
        open_card();
        redraw();
      }, frames_of("card close"));
      escape();
      b.finish_animations();
      redraw();
    }
    print_world(worlds[k]);
    const double reference = median(repaint.total);
    const std::size_t n = members_of(worlds[k]);
    print("repaint", n, repaint, reference, "mbrs");
    dialog_on[k] = print("dialog on", n, on, reference, "mbrs");
    std::printf("%-11s %6zu %-6s the window's pixels copied once %.3f ms  %6.3fx repaint\n", "", n, "mbrs",
                median(copied), reference > 0 ? median(copied) / reference : 0);
    dialog_off[k] = print("dialog off", n, off, reference, "mbrs");
    card_open[k] = print("card open", n, card, reference, "mbrs");
    card_close[k] = print("card close", n, uncard, reference, "mbrs");
  }
  goals_of_worlds("dialog on", dialog_on, layer_most, layer_share);
  goals_of_worlds("dialog off", dialog_off, layer_most, layer_share);
  goals_of_worlds("card open", card_open, layer_most, layer_share);
  goals_of_worlds("card close", card_close, layer_most, layer_share);
}

void run_servers() {
  std::printf("server views over 50 msgs, 1920x1080, light renderer, median of %d frames in %d rounds\n",
              rounds * frames_per_round, rounds);
  std::array<double, 2> opened{}, closed{}, switched{}, entered{}, turned{}, typed_in{}, scrolled{};
  for (std::size_t k = 0; k < worlds.size(); ++k) {
    Bench b(50, nullptr, worlds[k]);
    const auto tab = [&](std::uint8_t section) { b.send({MessageTag::server_settings_tab, section}); };
    const Id club = b.sample.club;
    ChatState& s = b.sample.state;
    const auto redraw = [&] { b.redraw(); };
    // The layers open and close at once, as with motion turned off: each is
    // the one message the user's press or key makes, as in the program. (The
    // bench delivers no frames of its own, so a motion once started would
    // stay at its first frame.)
    s.layer_animations.motion_allowed = false;
    // The screen built again after the bench changed the state itself.
    const auto settled = [&] { b.views_again(); };
    const auto show_settings = [&] { b.send({MessageTag::select_guild, club}); };
    const auto hide_settings = [&] { b.send({MessageTag::escape, {}}); };
    redraw();
    Figures repaint, page, opening, closing, sections, channels, channel_turns, keystroke, scrolling;
    std::uint8_t section = 0;
    int typed = 0;
    for (int round = 0; round < rounds_of_run(); ++round) {
      b.measure_repaint(repaint, frames_of("repaint"));
      // Closed again by Escape, as the user closes them: the page's tree
      // stays stowed, as it does in the program between two openings.
      b.measure(opening, show_settings, redraw, [&] {
        hide_settings();
        redraw();
      }, frames_of("open"));
      b.measure(sections, [&] { tab(std::uint8_t(++section % 9)); }, redraw, {}, frames_of("sections"));
      // The channels section entered from the overview, and a wheel turn over it.
      b.measure(channels, [&] { tab(2); }, redraw, [&] {
        tab(0);
        redraw();
      }, frames_of("channels"));
      b.measure_wheel_turns(channel_turns, {1100, 600}, frames_of("chan-scroll"));
      tab(std::uint8_t(section % 9));
      redraw();
      b.measure(closing, hide_settings, redraw, [&] {
        show_settings();
        redraw();
      }, frames_of("close"));
      // The page drawn whole: every pixel of the window changes when it
      // opens, so this is the least its opening can cost.
      s.server_settings.reset();
      show_settings();
      redraw();
      b.measure_repaint(page, frames_of("page"));
      // The members table, a wheel turn down and back.
      s.server_settings.reset();
      show_settings();
      b.send({MessageTag::server_settings_tab, std::uint8_t{4}});
      redraw();
      b.measure_wheel_turns(scrolling, {1100, 600}, frames_of("members"));
      s.server_settings.reset();
      b.send({MessageTag::open_switcher, {}});
      settled();
      redraw();
      b.measure(keystroke, [&] {
        b.send({MessageTag::switcher_query, std::string(++typed % 2 ? "canal-4" : "canal-42")});
      }, redraw, {}, frames_of("switcher"));
      s.switcher.reset();
      settled();
      redraw();
    }
    print_world(worlds[k]);
    const double reference = median(repaint.total);
    const std::size_t n = members_of(worlds[k]);
    print("repaint", n, repaint, reference, "mbrs");
    print("page whole", n, page, reference, "mbrs");
    opened[k] = print("settings", n, opening, reference, "mbrs");
    closed[k] = print("closing", n, closing, reference, "mbrs");
    switched[k] = print("sections", n, sections, reference, "mbrs");
    entered[k] = print("channels", n, channels, reference, "mbrs");
    turned[k] = print("chan-scroll", n, channel_turns, reference, "mbrs");
    typed_in[k] = print("switcher", n, keystroke, reference, "mbrs");
    scrolled[k] = print("members", n, scrolling, reference, "mbrs");
    print_move("the table", n, scrolling, reference, "mbrs");
  }
  goals_of_worlds("server settings open", opened, layer_most, layer_share);
  goals_of_worlds("server settings close", closed, layer_most, layer_share);
  goals_of_worlds("server settings section", switched, layer_most, layer_share);
  goals_of_worlds("channels section entered", entered, layer_most, layer_share);
  goals_of_worlds("channels section scroll", turned, list_scroll_most, 0);
  goals_of_worlds("quick switcher keystroke", typed_in, 0.17, 0, " (held)");
  goals_of_worlds("members table scroll", scrolled, list_scroll_most, 0);
}

// The picker's server emoji and sticker tabs over 1,000 loaded messages,
// light renderer, with 2,000 custom emojis and 500 stickers among the
// user's servers, all pictured: one keystroke in each tab's search, and a
// wheel turn over each grid (a row down, then back), each beside a full
// repaint of the same window in the same rounds.
void run_picker_tabs() {
  std::printf("picker tabs, 1920x1080, light renderer, 2000 custom emojis and 500 stickers, median of %d frames in %d "
              "rounds\n",
              rounds * frames_per_round, rounds);
  constexpr std::size_t count = 1000;
  Bench b(count, nullptr);
  ChatState& s = b.sample.state;
  s.layer_animations.motion_allowed = false;
  const auto small = themes::make_image_handle(44, 44, std::vector<std::uint8_t>(44 * 44 * 4, 200));
  const auto large = themes::make_image_handle(128, 128, std::vector<std::uint8_t>(128 * 128 * 4, 180));
  static const char* words[] = {"gato", "livro", "cafe", "cacto", "violao", "pizza", "lua", "tartaruga"};
  for (std::uint32_t i = 0; i < 2500; ++i) {
    Id id = numbered(i < 2000 ? 203 : 204, i);
    const std::string name = std::string(words[i % 8]) + "_" + std::to_string(i);
    const Id server = s.servers[i % s.servers.size()].id;
    if (i < 2000) {
      s.own_emojis.push_back({id, server, name, false, "/e/" + name});
      themes::art_cache_put(themes::ArtKind::emoji, id.bytes, {small, {}});
    } else {
      s.own_stickers.push_back({id, server, name, "", false, "/s/" + name});
      themes::art_cache_put(themes::ArtKind::sticker, id.bytes, {large, large});
    }
  }
  s.own_art_loaded = true;
  const auto redraw = [&] { b.redraw(); };
  const auto tab = [&](std::uint8_t which) {
    PickerMessage p;
    p.kind = PickerMessage::Kind::tab;
    p.value = which;
    b.send(Bench::picker(p));
    redraw();
  };
  const auto search_for = [&](std::string text) {
    PickerMessage p;
    p.kind = PickerMessage::Kind::search;
    p.text = std::move(text);
    b.send(Bench::picker(p));
  };
  PickerMessage open;
  open.kind = PickerMessage::Kind::open;
  b.send(Bench::picker(open));
  redraw();
  Figures repaint;
  std::array<Figures, 2> keystroke, scroll;
  int typed = 0;
  for (int round = 0; round < rounds; ++round) {
    b.measure_repaint(repaint);
    for (std::size_t t = 0; t < 2; ++t) {
      tab(t == 0 ? picker_tab_server : picker_tab_stickers);
      b.measure(keystroke[t], [&] { search_for(++typed % 2 ? "ca" : "cac"); }, redraw);
      search_for("");
      redraw();
      const auto op = tk::operation::find_bounds("palette-grid");
      const auto grid = std::any_cast<std::optional<tk::Rect>>(b.runtime->operate(*op));
      if (!grid) continue;
      b.runtime->dispatch(b.id, tk::MouseEvent{tk::CursorMoved{grid->center()}});
      const float row = t == 0 ? 38 : 84;
      float turn = -row;
      b.measure(scroll[t], [&] {
        b.wheel(turn);
        turn = -turn;
      }, redraw);
    }
  }
  const double reference = median(repaint.total);
  print("repaint", count, repaint, reference);
  print("srv-search", count, keystroke[0], reference);
  print("srv-scroll", count, scroll[0], reference);
  print("stk-search", count, keystroke[1], reference);
  print("stk-scroll", count, scroll[1], reference);
  themes::art_cache_clear();
}

// The members panel beside a server's conversation, light renderer:
// opening and closing it and turning the wheel over its list, each beside a
// full repaint of the same window measured in the same rounds, and beside
// the same window without the panel.
void run_members_panel() {
  std::printf("members panel over 50 msgs, 1920x1080, light renderer, median of %d frames in %d rounds\n",
              rounds * frames_per_round, rounds);
  std::array<double, 2> opened{}, closed{}, scrolled{};
  for (std::size_t k = 0; k < worlds.size(); ++k) {
    Bench b(50, nullptr, worlds[k]);
    ChatState& s = b.sample.state;
    const auto redraw = [&] { b.redraw(); };
    const auto shown = [&](bool on) {
      s.prefs.show_members = on;
      b.views_again();
      redraw();
    };
    const auto toggle = [&] { b.send({MessageTag::toggle_members, {}}); };
    Figures repaint, bare, opening, closing, scrolling;
    for (int round = 0; round < rounds_of_run(); ++round) {
      // The same window without the panel: what the panel adds to a repaint.
      shown(false);
      b.measure_repaint(bare, frames_of("bare"));
      shown(true);
      b.measure_repaint(repaint, frames_of("repaint"));
      // Each frame shows the panel over the screen drawn without it, or hides it.
      b.measure(opening, toggle, redraw, [&] { shown(false); }, frames_of("open"));
      b.measure(closing, toggle, redraw, [&] { shown(true); }, frames_of("close"));
      shown(true);
      b.measure_wheel_turns(scrolling, {1750, 600}, frames_of("scroll"));
    }
    print_world(worlds[k]);
    const std::size_t n = members_of(worlds[k]);
    const double reference = median(repaint.total);
    print("repaint", n, repaint, reference, "mbrs");
    print("no panel", n, bare, reference, "mbrs");
    opened[k] = print("open", n, opening, reference, "mbrs");
    closed[k] = print("close", n, closing, reference, "mbrs");
    scrolled[k] = print("scroll", n, scrolling, reference, "mbrs");
  }
  goals_of_worlds("members panel open", opened, layer_most, layer_share);
  goals_of_worlds("members panel close", closed, layer_most, layer_share);
  goals_of_worlds("members panel scroll", scrolled, list_scroll_most, 0);
}

// The settings screen over 1,000 loaded messages, light renderer: opening
// it and closing it (at once), going from section to section, one keystroke of its
// search, and a change of language that redraws every text, each beside a
// full repaint of the same window (the settings screen shown) measured in
// the same rounds, and the chat screen's full repaint beside that.
void run_settings() {
  std::printf("settings screen over 1000 msgs, 1920x1080, light renderer, median of %d frames in %d rounds\n",
              rounds * frames_per_round, rounds);
  std::array<double, 2> opened{}, closed{}, switched{};
  for (std::size_t k = 0; k < worlds.size(); ++k) {
    Bench b(1000, nullptr, worlds[k]);
    // The screen opens and closes at once, as with motion turned off: the
    // bench delivers no frames of its own, so a motion once started would
    // stay at its first frame (the page slid down over the chat, or still
    // drawn over it after closing) through every later case.
    b.sample.state.layer_animations.motion_allowed = false;
    b.send(ChatMessage{MessageTag::open_settings, {}});
    b.redraw();
    Figures repaint, opening, closing, sections, keystroke, language;
    const auto redraw = [&] { b.redraw(); };
    const auto open = [&] { b.send(ChatMessage{MessageTag::open_settings, {}}); };
    const auto close = [&] { b.send(ChatMessage{MessageTag::close_settings, {}}); };
    std::uint8_t section = 0;
    const std::string query = "notificações e sons";
    std::size_t typed = 0;
    bool english = false;
    Figures chat;
    for (int round = 0; round < rounds_of_run(); ++round) {
      // The chat screen drawn whole, beside the settings screen drawn whole.
      close();
      redraw();
      b.measure_repaint(chat, frames_of("chat"));
      open();
      redraw();
      b.measure_repaint(repaint, frames_of("repaint"));
      // The screen opened over the chat and closed again, each beside the other.
      b.measure(opening, open, redraw, [&] {
        close();
        redraw();
      }, frames_of("open"));
      b.measure(closing, close, redraw, [&] {
        open();
        redraw();
      }, frames_of("close"));
      open();
      redraw();
      b.measure(sections, [&] {
        section = static_cast<std::uint8_t>((section + 1) % 13);
        b.send(ChatMessage{MessageTag::open_settings_section, section});
      }, redraw, {}, frames_of("sections"));
      b.send(ChatMessage{MessageTag::open_settings_section, std::uint8_t{0}});
      b.measure(keystroke, [&] {
        typed = typed % 8 + 1;
        b.send(ChatMessage{MessageTag::settings_search, query.substr(0, typed)});
      }, redraw, {}, frames_of("keystroke"));
      b.send(ChatMessage{MessageTag::settings_search, std::string()});
      b.measure(language, [&] {
        english = !english;
        b.send(ChatMessage{MessageTag::language, std::uint8_t{english ? std::uint8_t{1} : std::uint8_t{0}}});
      }, redraw, {}, frames_of("language"));
    }
    b.send(ChatMessage{MessageTag::language, std::uint8_t{0}});
    print_world(worlds[k]);
    const std::size_t n = members_of(worlds[k]);
    const double reference = median(repaint.total);
    print("repaint", n, repaint, reference, "mbrs");
    print("chat", n, chat, reference, "mbrs");
    opened[k] = print("opening", n, opening, reference, "mbrs");
    closed[k] = print("closing", n, closing, reference, "mbrs");
    switched[k] = print("sections", n, sections, reference, "mbrs");
    print("keystroke", n, keystroke, reference, "mbrs");
    print("language", n, language, reference, "mbrs");
  }
  goals_of_worlds("settings open", opened, layer_most, layer_share);
  goals_of_worlds("settings close", closed, layer_most, layer_share);
  goals_of_worlds("settings section", switched, layer_most, layer_share);
}

}  // namespace tegul::chat::views::bench
