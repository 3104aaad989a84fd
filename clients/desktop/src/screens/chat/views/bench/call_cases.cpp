// Calls: 9 people whose cameras send 640x360 at 30 frames per second,
// every frame replaced before each frame drawn, beside a full repaint of
// the same window whose pictures do not change: the expanded call view (its
// stage shows the default pick), and the grid alone at the window's size
// with every camera in a tile. The frames come as the core brings them:
// with the light renderer fitted to their tiles by the call task, with the
// rich one each through the upload path. And a call of two in its panel,
// the other person's camera on the stage, with the share of the interface
// thread its 30 frames a second take (every frame's update, view, layout
// and draw).

#include <QOpenGLContext>

#include <cstdio>
#include <map>

#include "bench.hpp"
#include "cases.hpp"
#include "fixture.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/views/call/tiles.hpp"
#include "screens/chat/views/root/root.hpp"

namespace tegul::chat::views::bench {
namespace {

// (the call task makes them, off the interface thread).
struct CameraPool {
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::shared_ptr<const std::vector<std::uint8_t>>>> sizes;
  std::size_t next = 0;
  tk::Image frame(std::uint32_t width = 640, std::uint32_t height = 360) {
    auto& buffers = sizes[{width, height}];
    if (buffers.empty()) {
      for (int b = 0; b < 4; ++b) {
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t(width) * height * 4);
        for (std::uint32_t y = 0; y < height; ++y)
          for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &(*pixels)[(std::size_t(y) * width + x) * 4];
            p[0] = std::uint8_t(40 + 30 * b + 60 * x / width);
            p[1] = std::uint8_t(60 + 90 * y / height);
            p[2] = 150;
            p[3] = 255;
          }
        buffers.push_back(std::move(pixels));
      }
    }
    return tk::Image::from_opaque_rgba(width, height, buffers[next++ % buffers.size()]);
  }
};

constexpr double video_fps = 30;

// What the bench's window shows of a call.
enum class CallShown : std::uint8_t {
  call_view,  // the expanded call view: the stage with the default pick and the people strip
  grid,       // the call's grid alone at the window's size, every camera in a tile
  panel,      // the chat screen with the call's panel beside the conversation
};

// The user in the sample's voice room with `others` more people, every one
// of them with a camera on; the call in front, expanded or in its panel.
void join_call(chat::views::testing::Sample& sm, std::size_t others, bool expanded, CameraPool& pool) {
  chat::ChatState& s = sm.state;
  s.open_conversation = sm.voice;
  s.call_ui = chat::CallUi{};
  s.prefs.overlay.asked = true;  // no offer card over the stage
  chat::CallUi& call = *s.call_ui;
  call.channel = sm.voice;
  call.title = "Sala de leitura";
  call.stage_open = expanded;
  call.snapshot.connected = true;
  call.snapshot.participants.push_back({.identity = s.own_user.id.to_string(), .name = s.own_user.display_name});
  records::VoiceRoom& room = s.voice_rooms[sm.voice];
  room.participants = {{s.own_user, false, false}};
  for (std::size_t i = 0; i < others; ++i) {
    const records::UserProfile person = chat::testing::user(std::uint8_t(20 + i), "Pessoa " + std::to_string(i + 1));
    room.participants.push_back({person, false, false});
    const std::string key = "c" + std::to_string(i);
    call.snapshot.participants.push_back({.identity = person.id.to_string(), .name = person.display_name, .tracks = {{key, false}}});
    call.snapshot.frames.push_back({.image = pool.frame(), .key = key, .identity = person.id.to_string(), .name = person.display_name});
  }
  calls::feed_frames(call.frames, call.snapshot.frames);
}

// The chat screen in a call, its frames brought as the application core
// brings them: in the light graphics fitted to the box each tile told (the
// call task's work, not timed); in the rich graphics at the camera's size,
// each uploaded once per track with the newest frame next, and drawn from
// its allocation.
struct CallBench {
  chat::views::testing::Sample sample;
  CameraPool pool;
  Painting backend;
  bool rich;
  tk::testing::ManualClock clock;
  std::unique_ptr<tk::detail::Runtime> runtime;
  tk::WindowId id{1};

  CallBench(std::size_t others, CallShown shown, QOpenGLContext* gl)
      : sample(chat::views::testing::sample()), backend(gl), rich(gl != nullptr) {
    join_call(sample, others, shown == CallShown::call_view, pool);
    runtime = start_runtime(
        backend, clock,
        [this](ChatMessage m) {
          chat::CallUi& call = *sample.state.call_ui;
          // New camera frames come as the ten-second tick with `true`.
          // What the core changes comes in its own messages, which raise the
          // screen's revision.
          if (const bool* video = m.get<bool>(); m.tag == chat::MessageTag::idle_12 && video && *video) {
            new_frames(call);
            ++sample.state.screen_revision;
            return false;
          }
          if (const auto* c = m.get<chat::CallCommandMsg>(); c && c->command == 33) {
            call.video_boxes[c->participant] = {c->value, c->height};  // as the core keeps them
            ++sample.state.screen_revision;
            return false;
          }
          return chat::chat_update_outcome(sample.state, std::move(m), clock.now()).screen_kept;
        },
        [this, shown] {
          return shown == CallShown::grid
                     ? chat::views::call_grid_view(sample.state, *sample.state.call_ui, screen.width, screen.height)
                     : chat::views::chat_view(sample.state, screen.width, screen.height);
        },
        id);
  }

  void new_frames(chat::CallUi& call) {
    for (calls::VideoFrameEntry& f : call.snapshot.frames) {
      const auto box = call.video_boxes.find(f.key);
      f.image = !rich && box != call.video_boxes.end() ? pool.frame(box->second.first, box->second.second) : pool.frame();
    }
    if (rich) {
      // The core's upload path, the renderer's allocation done at once.
      for (auto [key, image] : calls::sync_frame_uploads(call.frames, call.snapshot.frames)) {
        for (std::optional<tk::Image> next = image; next;) {
          const tk::Image uploading = *next;
          auto pin = backend.allocate(uploading);
          std::optional<tk::Allocation> done;
          if (pin) done = tk::Allocation(pin, uploading.id(), *uploading.dimensions());
          next = calls::frame_allocated(call.frames, key, uploading, std::move(done), false);
        }
        for (calls::VideoFrameEntry& f : call.snapshot.frames)
          if (f.key == key) f.image = call.frames.shown.at(key);
      }
    }
    calls::feed_frames(call.frames, call.snapshot.frames);
  }

  void tick(bool video) { runtime->deliver(std::any(ChatMessage{chat::MessageTag::idle_12, video})); }

  void measure(Figures& f, const std::function<void()>& step, const std::function<void()>& finish) {
    measure_frames(clock, f, step, finish, {}, frames_per_round, std::chrono::milliseconds(33));
  }
};

}  // namespace

void run_calls(const char* renderer, QOpenGLContext* gl) {
  std::printf("calls, 1920x1080, %s renderer, median of %d frames in %d rounds\n", renderer, rounds * frames_per_round,
              rounds);
  // Each view beside a full repaint of the same window whose pictures do
  // not change, measured in the same rounds.
  const auto compare = [&](CallShown shown, std::size_t others, const char* name) {
    CallBench b(others, shown, gl);
    b.tick(true);  // the boxes told, the first fitted frames
    b.runtime->redraw(b.id);
    Figures repaint, video;
    for (int round = 0; round < rounds; ++round) {
      b.measure(repaint, [&] { b.tick(false); }, [&] { b.runtime->expose(b.id); });
      b.measure(video, [&] { b.tick(true); }, [&] { b.runtime->redraw(b.id); });
    }
    const double reference = median(repaint.total);
    print("repaint", others + 1, repaint, reference, "people");
    print(name, others + 1, video, reference, "people");
    return std::pair{median(video.total) / reference, video};
  };
  // The expanded call view of 9 people, every camera sending: the stage
  // shows its default pick and the strip their names.
  compare(CallShown::call_view, 8, "call view");
  // The 9 cameras each in a tile: the grid alone at the window's size.
  const double tiles = compare(CallShown::grid, 8, "9 tiles").first;
  // A call of two in its panel beside the conversation.
  const Figures two = compare(CallShown::panel, 1, "2 in call").second;
  const double frame = median(two.total), view = median(two.view);
  const double share = 100 * frame * video_fps / 1000;
  std::printf("2 in call: %.1f%% of the interface thread at %.0f frames/s (views alone %.1f%%)\n", share, video_fps,
              100 * view * video_fps / 1000);
  if (gl) {
    goal_at_most("9 tiles, rich renderer", tiles, 0.5);
    return;
  }
  goal_at_most("9 tiles", tiles, 1.13, " (held)");
  goal_figure("2 in call, share of the interface thread at 30 frames/s", share, 5, " %");
}

}  // namespace tegul::chat::views::bench
