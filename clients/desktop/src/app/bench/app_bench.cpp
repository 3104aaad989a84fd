// The top-level update on a chat screen of 50 servers with 20 channels each
// and 200 direct conversations: 10,000 MESSAGE_CREATE events spread over the
// conversations (arm, measures and every after-update pass), then updates
// whose arm does nothing, in both graphics modes, so the passes' own cost
// shows. Prints the median and worst time of one update against the 16 ms
// budget.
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

struct Figures {
  double median_us = 0;
  double worst_us = 0;
};

Figures figures(std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  return {micros[micros.size() / 2], micros.back()};
}

template <class Make>
Figures time_updates(app::App& app, int count, Make make) {
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    app::AppMessage message = make(i);
    const auto start = std::chrono::steady_clock::now();
    tk::Task<app::AppMessage> work = app::app_update(app, std::move(message));
    const auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  return figures(std::move(micros));
}

}  // namespace

int main() {
  constexpr int servers = 50;
  constexpr int channels_per_server = 20;
  constexpr int direct = 200;
  constexpr int events = 10'000;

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

  std::printf("chat screen: %d servers x %d channels, %d direct conversations, %d messages after the run\n", servers,
              channels_per_server, direct, events);
  std::printf("MESSAGE_CREATE update: median %.2f us, worst %.2f us (budget 16000 us)\n", created.median_us,
              created.worst_us);
  std::printf("passes alone, rich graphics: median %.2f us, worst %.2f us\n", idle_rich.median_us, idle_rich.worst_us);
  std::printf("passes alone, light graphics: median %.2f us, worst %.2f us\n", idle_light.median_us,
              idle_light.worst_us);
  return 0;
}
