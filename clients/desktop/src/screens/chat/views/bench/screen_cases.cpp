// The chat screen with 1,000, 10,000 and 100,000 messages in the open
// conversation: idle, repaint, rebuilt, scrolling, hover, arrival, the profile
// card, the message menu, the picker and its search and grid, the find bar
// and the delete confirmation, each beside the repaint of the same run.

#include <QOpenGLContext>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "bench.hpp"
#include "cases.hpp"
#include "fixture.hpp"

namespace tegul::chat::views::bench {
namespace {

// Goals of the chat screen, by case: the ratio at every size at most
// `most` (0: none), and within `share` of the ratio at the first size
// (0: none).
struct ScreenGoal {
  const char* name;
  double most;
  double share;
  const char* kind;
};
constexpr ScreenGoal light_goals[] = {
    {"idle", 0.005, 0, " (held)"},
    {"rebuilt", 0, 0.15, ""},
    {"scrolling", 0.05, 0.15, " (held)"},
    {"arrival", 0.15, 0.15, ""},
    {"card open", 0.5, 0.15, ""},
    {"card close", 0.5, 0.15, ""},
    {"menu", 0.20, 0.15, " (held)"},
    {"picker", 0.30, 0.15, " (held)"},
    {"find", 0, 0.15, ""},
    {"dialog on", 0.5, 0.15, ""},
    {"dialog off", 0.5, 0.15, ""},
};

}  // namespace

void run_screen(const char* renderer, QOpenGLContext* gl, std::initializer_list<std::size_t> counts) {
  std::printf("chat screen, 1920x1080, %s renderer, median of %d frames in %d rounds\n", renderer,
              rounds * frames_per_round, rounds);
  // The ratio of each case at each size, for the goals.
  std::map<std::string, std::map<std::size_t, double>> ratios;
  for (const std::size_t count : counts) {
    Bench b(count, gl);
    b.redraw();
    const tk::Point cursor{1100, 500};
    b.move_to(cursor);
    b.redraw();
    Figures idle, repaint, rebuilt, scrolling, arrival, dialog_on, dialog_off, card, card_close, hover, hover_channel;
    std::size_t channels_hover = 0, channels_hover_channel = 0;  // channel entries built
    std::size_t turn_rows = 0;  // feed rows the wheel turns built, all told
    std::size_t rebuilt_hover = 0, rebuilt_hover_channel = 0, rebuilt_on = 0, rebuilt_off = 0, rebuilt_menu = 0, rebuilt_picker = 0, rebuilt_arrival = 0;
    const auto redraw = [&] { b.redraw(); };
    const auto deliver = [&](std::optional<ChatMessage> m) {
      return [&b, m] {
        if (m) b.send(*m);
      };
    };
    const UserProfile ana = chat::testing::user(2, "Ana Souza");
    const auto open_card = [&] { b.send(ChatMessage{MessageTag::open_user_card, ana}); };
    const auto escape = [&] { b.send(ChatMessage{MessageTag::escape, {}}); };
    const auto open = b.delete_request(MessageMenuMessage::Kind::ask_delete);
    const auto close = b.delete_request(MessageMenuMessage::Kind::cancel_delete);
    for (int round = 0; round < rounds; ++round) {
      b.measure(idle, [&] { b.tick(false); }, redraw);
      b.measure_repaint(repaint);
      b.measure(rebuilt, [&] { b.views_again(); }, [&] { b.expose(); });
      for (int i = 0; i < frames_per_round; ++i) {
        auto rows = b.feed_rows();
        b.measure(scrolling, [&] { b.scroll(); }, redraw, {}, 1);
        turn_rows += b.rows_built_since(rows);
      }
      // Back at the newest end, where arrivals show.
      b.wheel(-1e9f);
      redraw();
      // The pointer moving from one message row to the next, and from one
      // channel row to the next, with the feed rows each move built again.
      const auto messages = b.two_message_rows(cursor.x, 400);
      const auto channel = [&](const char* name) {
        const std::optional<tk::Rect> at = b.find_text(name);
        return at ? at->center() : tk::Point{};
      };
      const std::pair<tk::Point, tk::Point> channels{channel("boas-vindas"), channel("leituras")};
      const auto measure_hover = [&](Figures& f, std::pair<tk::Point, tk::Point> at, std::size_t& most,
                                     std::size_t& most_channels) {
        b.move_to(at.second);
        redraw();
        for (int i = 0; i < frames_per_round; ++i) {
          auto rows = b.feed_rows();
          auto entries = b.channel_rows();
          b.measure(f, [&] { b.move_to(i % 2 ? at.second : at.first); }, redraw, {}, 1);
          most = std::max(most, b.rows_built_since(rows));
          most_channels = std::max(most_channels, b.channel_rows_built_since(entries));
        }
      };
      measure_hover(hover, messages, rebuilt_hover, channels_hover);
      measure_hover(hover_channel, channels, rebuilt_hover_channel, channels_hover_channel);
      b.move_to(cursor);
      redraw();
      for (int i = 0; i < frames_per_round; ++i) {
        auto rows = b.feed_rows();
        b.measure(arrival, [&] { b.tick(true); }, redraw, {}, 1);
        rebuilt_arrival = std::max(rebuilt_arrival, b.rows_built_since(rows));
      }
      // A person's profile card opening over the feed and closing again.
      b.measure(card, open_card, redraw, [&] {
        escape();
        redraw();
      });
      b.measure(card_close, escape, redraw, [&] {
        open_card();
        redraw();
      });
      escape();
      b.finish_animations();
      redraw();
      for (int i = 0; i < frames_per_round; ++i) {
        auto rows = b.feed_rows();
        b.measure(dialog_on, deliver(open), redraw, {}, 1);
        rebuilt_on = std::max(rebuilt_on, b.rows_built_since(rows));
        rows = b.feed_rows();
        b.measure(dialog_off, deliver(close), redraw, {}, 1);
        rebuilt_off = std::max(rebuilt_off, b.rows_built_since(rows));
      }
    }
    // The message actions, the picker and the find bar.
    Figures menu, picker, search, picker_scroll, find;
    b.sample.state.layer_animations.motion_allowed = false;  // each opens at once
    PickerMessage open_picker;
    open_picker.kind = PickerMessage::Kind::open;
    PickerMessage close_picker;
    close_picker.kind = PickerMessage::Kind::close;
    int keystroke = 0;
    float offset = 0;
    // The feed rows the last opening built again, counted before the
    // next closing, outside the measure.
    std::optional<std::vector<tk::ElementBase>> closed_rows;
    const auto count_opened = [&](std::size_t& most) {
      if (closed_rows) most = std::max(most, b.rows_built_since(*closed_rows));
      closed_rows.reset();
    };
    const auto find_bar = [&](FindBarMessage::Kind kind) {
      return [&b, kind] { b.send(ChatMessage{MessageTag::find_bar, FindBarMessage{kind, {}, 0}}); };
    };
    for (int round = 0; round < rounds; ++round) {
      b.measure(menu, [&] { b.send({MessageTag::toggle_message_menu, b.newest()}); }, redraw, [&] {
        count_opened(rebuilt_menu);
        b.send({MessageTag::close_message_menu, {}});
        redraw();
        closed_rows = b.feed_rows();
      });
      count_opened(rebuilt_menu);
      b.send({MessageTag::close_message_menu, {}});
      redraw();
      b.measure(picker, [&] { b.send(Bench::picker(open_picker)); }, redraw, [&] {
        count_opened(rebuilt_picker);
        b.send(Bench::picker(close_picker));
        redraw();
        closed_rows = b.feed_rows();
      });
      count_opened(rebuilt_picker);
      // Left open by the last opening.
      b.measure(search, [&] {
        PickerMessage p;
        p.kind = PickerMessage::Kind::search;
        p.text = ++keystroke % 2 ? "c" : "ca";
        b.send(Bench::picker(p));
      }, redraw);
      PickerMessage group;
      group.kind = PickerMessage::Kind::category;
      group.category = 0;
      b.send(Bench::picker(group));
      redraw();
      b.measure(picker_scroll, [&] {
        PickerMessage p;
        p.kind = PickerMessage::Kind::scroll;
        offset = offset > 0 ? 0 : 38;
        p.offset = offset;
        b.send(Bench::picker(p));
      }, redraw);
      b.send(Bench::picker(close_picker));
      redraw();
      b.measure(find, find_bar(FindBarMessage::Kind::open), redraw, [&] {
        find_bar(FindBarMessage::Kind::close)();
        redraw();
      });
      find_bar(FindBarMessage::Kind::close)();
      redraw();
    }
    const double reference = median(repaint.total);
    auto& r = ratios;
    r["idle"][count] = print("idle", count, idle, reference);
    print("repaint", count, repaint, reference);
    r["rebuilt"][count] = print("rebuilt", count, rebuilt, reference);
    r["scrolling"][count] = print("scrolling", count, scrolling, reference);
    if (!gl) print_move("the turn", count, scrolling, reference);
    std::printf("%-11s %6zu %-6s feed rows a turn built %.1f\n", "", count, "msgs",
                double(turn_rows) / double(scrolling.total.size()));
    print("hover", count, hover, reference, "msgs", rebuilt_hover, channels_hover);
    print("hover-chan", count, hover_channel, reference, "msgs", rebuilt_hover_channel, channels_hover_channel);
    r["arrival"][count] = print("arrival", count, arrival, reference, "msgs", rebuilt_arrival);
    if (!gl) print_move("the arrival", count, arrival, reference);
    if (!gl) print_text_pictures(b.backend, count);
    r["card open"][count] = print("card open", count, card, reference);
    r["card close"][count] = print("card close", count, card_close, reference);
    r["menu"][count] = print("menu", count, menu, reference, "msgs", rebuilt_menu);
    r["picker"][count] = print("picker", count, picker, reference, "msgs", rebuilt_picker);
    print("search", count, search, reference);
    print("pick-scroll", count, picker_scroll, reference);
    r["find"][count] = print("find", count, find, reference);
    r["dialog on"][count] = print("dialog on", count, dialog_on, reference, "msgs", rebuilt_on);
    r["dialog off"][count] = print("dialog off", count, dialog_off, reference, "msgs", rebuilt_off);
  }
  if (gl) return;  // the goals are the light renderer's
  std::printf("goals of the chat screen, %s renderer\n", renderer);
  const std::size_t first = *counts.begin();
  for (const ScreenGoal& g : light_goals) {
    const auto& by_count = ratios[g.name];
    for (const auto& [count, ratio] : by_count) {
      const std::string what = std::string(g.name) + " " + std::to_string(count) + " msgs";
      if (g.most > 0) goal_at_most(what, ratio, g.most, g.kind);
      if (g.share > 0 && count != first)
        goal_within(what, ratio, by_count.at(first), g.share, std::to_string(first) + " msgs");
    }
  }
}

void run_arrivals(int frames) {
  Bench b(1000, nullptr);
  b.move_to({1100, 500});
  b.redraw();
  Figures repaint, arrival;
  // In rounds, so that a change in the machine's load weighs on both alike.
  for (int round = 0; round < rounds; ++round) {
    b.measure_repaint(repaint);
    b.measure(arrival, [&] { b.tick(true); }, [&] { b.redraw(); }, {}, std::max(frames / rounds, 1));
  }
  const double reference = median(repaint.total);
  print("repaint", 1000, repaint, reference);
  print("arrival", 1000, arrival, reference);
  print_text_pictures(b.backend, 1000);
}

void run_wheel(std::size_t count, int frames) {
  Bench b(count, nullptr);
  b.redraw();
  b.move_to({1100, 500});
  b.redraw();
  Figures repaint, scrolling;
  b.measure_repaint(repaint);
  // As in the screen's run: turns from the newest end, then back there.
  for (int done = 0; done < frames; done += frames_per_round) {
    b.measure(scrolling, [&] { b.scroll(); }, [&] { b.redraw(); });
    b.wheel(-1e9f);
    b.redraw();
  }
  const double reference = median(repaint.total);
  print("repaint", count, repaint, reference);
  print("scrolling", count, scrolling, reference);
  print_move("the turn", count, scrolling, reference);
  print_text_pictures(b.backend, count);
}

void run_hover(std::size_t count, int frames) {
  Bench b(count, nullptr);
  b.redraw();
  b.move_to({1100, 500});
  b.redraw();
  Figures repaint, hover;
  b.measure_repaint(repaint);
  const auto rows = b.two_message_rows(1100, 400);
  b.move_to(rows.second);
  b.redraw();
  int turn = 0;
  for (int done = 0; done < frames; done += frames_per_round)
    b.measure(hover, [&] { b.move_to(++turn % 2 ? rows.first : rows.second); }, [&] { b.redraw(); });
  const double reference = median(repaint.total);
  print("repaint", count, repaint, reference);
  print("hover", count, hover, reference);
}

// Something opening over the chat screen (`open`), each opening measured
// and the closing after it (`close`) outside the measure, as in the
// screen's run, beside a repaint of the same window.
static void run_opening(std::size_t count, int frames, const char* name,
                        const std::function<ChatMessage(const Bench&)>& opening_of, const ChatMessage& shut) {
  Bench b(count, nullptr);
  b.redraw();
  b.move_to({1100, 500});
  b.redraw();
  b.sample.state.layer_animations.motion_allowed = false;  // it opens at once
  Figures repaint, opening;
  b.measure_repaint(repaint);
  const ChatMessage open = opening_of(b);
  const auto close = [&] {
    b.send(shut);
    b.redraw();
  };
  for (int done = 0; done < frames; done += frames_per_round) {
    b.measure(opening, [&] { b.send(open); }, [&] { b.redraw(); }, close, std::min(frames_per_round, frames - done));
    close();
  }
  const double reference = median(repaint.total);
  print("repaint", count, repaint, reference);
  print(name, count, opening, reference);
}

void run_menu(std::size_t count, int frames) {
  run_opening(
      count, frames, "menu", [](const Bench& b) { return ChatMessage{MessageTag::toggle_message_menu, b.newest()}; },
      {MessageTag::close_message_menu, {}});
}

void run_picker_open(std::size_t count, int frames) {
  PickerMessage open;
  open.kind = PickerMessage::Kind::open;
  PickerMessage shut;
  shut.kind = PickerMessage::Kind::close;
  run_opening(count, frames, "picker", [&](const Bench&) { return Bench::picker(open); }, Bench::picker(shut));
}

}  // namespace tegul::chat::views::bench
