// The top-level update on a chat screen of 50 servers with 20 channels each
// and 200 direct conversations, 100 of them loaded with 1,000 messages each
// (as many as a conversation holds; the open one among them): 100,000
// messages held. Then 20,000 MESSAGE_CREATE events spread over the
// conversations (arm, measures and every after-update pass), then updates
// whose arm does nothing, in both graphics modes, so the passes' own cost
// shows. Prints the median and worst time of one update, on the wall clock
// and on the thread's CPU clock, against the 16 ms frame, with the goals: a
// median of at most 0.01 of the frame and a worst of at most 0.1 (on the
// CPU clock: a wait for the processor is the machine's load, not the
// update's).
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/core.hpp"
#include "app_message/results.hpp"
#include "app/state.hpp"
#include "net/session_store/session_store.hpp"
#include "screens/chat/state.hpp"
#include "settings/display.hpp"
#include "vault/vault.hpp"

using namespace tegul;

namespace {

void no_measure(std::string_view, double, std::optional<std::string_view>) {}

// On the wall clock and on the thread's CPU clock: on a shared machine the
// wall clock also counts the time the thread waited for a processor.
struct Figures {
  double median_us = 0, worst_us = 0;
  double median_cpu_us = 0, worst_cpu_us = 0, p999_cpu_us = 0;
};

double thread_cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

template <class Make>
Figures time_updates(app::App& app, int count, Make make) {
  std::vector<double> wall, cpu;
  wall.reserve(static_cast<std::size_t>(count));
  cpu.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    app::AppMessage message = make(i);
    const double cpu_start = thread_cpu_us();
    const auto start = std::chrono::steady_clock::now();
    tk::Task<app::AppMessage> work = app::app_update(app, std::move(message));
    const auto end = std::chrono::steady_clock::now();
    cpu.push_back(thread_cpu_us() - cpu_start);
    wall.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  const std::size_t n = wall.size();
  return {wall[n / 2], wall.back(), cpu[n / 2], cpu.back(), cpu[n - 1 - n / 1000]};
}

}  // namespace

int main() {
  constexpr int servers = 50;
  constexpr int channels_per_server = 20;
  constexpr int direct = 200;
  constexpr int events = 20'000;
  constexpr std::size_t loaded_every = 12;  // 100 of the 1,200 conversations, the open one among them

  app::App app;
  app.measure = &no_measure;
  auto store = std::make_shared<net::VaultSessionStore>(std::make_shared<plat::vault::MemoryVault>());
  app.api = net::api_client_new("http://127.0.0.1:9", std::move(store));

  chat::UserProfile own;
  own.id = chat::random_uuid_v4();
  own.display_name = "Eu";
  auto state = std::make_shared<chat::ChatState>(chat::chat_new(own, settings::Settings{}));
  std::vector<chat::Id> conversations;
  for (int s = 0; s < servers; ++s) {
    records::Guild g;
    g.id = chat::random_uuid_v4();
    g.name = "servidor";
    std::vector<chat::Channel> list;
    for (int c = 0; c < channels_per_server; ++c) {
      chat::Channel ch;
      ch.id = chat::random_uuid_v4();
      ch.guild_id = g.id;
      ch.name = "canal";
      list.push_back(ch);
      conversations.push_back(ch.id);
    }
    state->server_channels[g.id] = std::move(list);
    state->servers.push_back(std::move(g));
  }
  for (int d = 0; d < direct; ++d) {
    chat::Channel c;
    c.id = chat::random_uuid_v4();
    c.channel_type = records::ChannelType::direct;
    conversations.push_back(c.id);
    state->conversations.push_back(std::move(c));
  }
  state->open_conversation = state->conversations.front().id;
  chat::UserProfile reader;
  reader.id = chat::random_uuid_v4();
  reader.display_name = "Bia";
  std::uint64_t older = 1;
  for (std::size_t c = 0; c < conversations.size(); ++c) {
    if (c % loaded_every != servers * channels_per_server % loaded_every) continue;
    chat::MessageTree& tree = state->messages[conversations[c]];
    for (std::size_t n = 0; n < chat::message_cap; ++n) {
      chat::Message m;
      m.id = older++;
      m.channel_id = conversations[c];
      m.author = reader;
      m.content = "Uma mensagem antiga, de tamanho comum";
      tree.emplace(m.id, std::move(m));
    }
  }
  state->window_focused = true;
  ++app.chat_generation;
  app.screen = app::screen::Chat{state};

  chat::UserProfile author;
  author.id = chat::random_uuid_v4();
  author.display_name = "Ana";
  const Figures created = time_updates(app, events, [&](int i) {
    auto m = std::make_unique<records::Message>();
    m->id = 1'000'000 + static_cast<std::uint64_t>(i);
    m->channel_id = conversations[static_cast<std::size_t>(i * 7) % conversations.size()];
    m->author = author;
    m->content = "Uma mensagem de tamanho comum, com acentuação e um link https://tegul.app/x";
    return app::gateway_message(records::event::MessageCreate{std::move(m)});
  });

  auto& rich = settings::display_settings().rich_graphics;
  rich.store(true);
  const Figures idle_rich =
      time_updates(app, 2'000, [](int) { return app::AppMessage{app::AppMessageKind::window_was_maximized, false}; });
  rich.store(false);
  const Figures idle_light =
      time_updates(app, 2'000, [](int) { return app::AppMessage{app::AppMessageKind::window_was_maximized, false}; });

  std::size_t held = 0;
  for (const auto& [id, tree] : state->messages) held += tree.size();
  std::printf("chat screen: %d servers x %d channels, %d direct conversations, %d events, %zu messages after the run\n",
              servers, channels_per_server, direct, events, held);
  const auto line = [](const char* what, const Figures& f) {
    std::printf("%s: median %.2f us, worst %.2f us on the wall clock; CPU median %.2f us, 99.9th percentile %.2f us, "
                "worst %.2f us\n",
                what, f.median_us, f.worst_us, f.median_cpu_us, f.p999_cpu_us, f.worst_cpu_us);
  };
  line("MESSAGE_CREATE update", created);
  line("passes alone, rich graphics", idle_rich);
  line("passes alone, light graphics", idle_light);
  constexpr double frame_us = 16'000;
  const auto goal = [&](const char* what, double us, double share) {
    std::printf("goal  MESSAGE_CREATE %s (CPU) %.2f us = %.4f of the frame, at most %.2f: %s\n", what, us, us / frame_us,
                share, us <= share * frame_us ? "met" : "MISSED");
  };
  goal("median", created.median_cpu_us, 0.01);
  goal("worst", created.worst_cpu_us, 0.1);
  return 0;
}
