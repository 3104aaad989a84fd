// Applies 10,000 MESSAGE_CREATE events spread over 50 conversations to one
// chat state as the gateway applier does (unread state, store, notification
// decision) and prints the median and worst time of one event.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "screens/chat/feed/notify.hpp"
#include "screens/chat/feed/store.hpp"
#include "screens/chat/feed/typing.hpp"

using namespace tegul::chat;

int main() {
  constexpr int conversations = 50;
  constexpr int events = 10'000;
  ChatState state = chat_new(UserProfile{}, tegul::settings::Settings{});
  std::vector<Id> ids;
  for (int i = 0; i < conversations; ++i) {
    Channel c;
    c.id = random_uuid_v4();
    c.channel_type = tegul::records::ChannelType::direct;
    ids.push_back(c.id);
    state.conversations.push_back(std::move(c));
    // Indexing creates an empty history, so the timed events do not pay for adding the
    // conversation's entry.
    state.messages[ids.back()];
  }
  // One conversation is open, so the run covers both open and closed ones; 200 of the 10,000
  // events go to the open one.
  state.open_conversation = ids.front();
  UserProfile author;
  author.id = random_uuid_v4();
  author.display_name = "Ana";

  std::vector<Message> incoming;
  incoming.reserve(events);
  for (int i = 0; i < events; ++i) {
    Message m;
    m.id = 1'000'000 + static_cast<MessageId>(i);
    // 7 and 50 share no factor, so the order goes 0, 7, 14 and on to 49, then 6, and each
    // conversation gets exactly 200 events.
    m.channel_id = ids[static_cast<std::size_t>(i * 7 % conversations)];
    m.author = author;
    m.content = "Uma mensagem de tamanho comum, com acentuação e um link https://tegul.app/x";
    incoming.push_back(std::move(m));
  }

  std::size_t sink = 0;
  std::vector<double> micros;
  micros.reserve(events);
  for (auto& m : incoming) {
    auto start = std::chrono::steady_clock::now();
    ChatAction read = apply_message_unread_state(state, m);
    // The store takes the message by move, so the notification step needs its own copy; the cost
    // of that copy is part of the measured time.
    Message copy = m;
    apply_message_created(state, std::move(m));
    auto note = notification_text(state, copy, start);
    auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    // The results are summed and printed at the end so that the compiler cannot drop the measured
    // work as unused.
    sink += read.tag == ActionTag::mark_read ? 1 : 0;
    sink += note ? note->title.size() : 0;
  }
  std::vector<double> sorted = micros;
  std::sort(sorted.begin(), sorted.end());
  std::printf("events: %d over %d conversations\n", events, conversations);
  std::printf("median update: %.2f us (goal < 50 us)\n", sorted[sorted.size() / 2]);
  std::printf("worst update: %.2f us (goal < 2000 us)\n", sorted.back());
  std::printf("(%zu)\n", sink);
  return 0;
}
