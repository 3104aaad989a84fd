// A chaos run of the real program against the fake service program: signed
// in through its window, it is typed a numbered message every couple of
// seconds (every second in the compressed run) while the service goes
// through the faults of a seeded plan (the gateway closed, cut or sent
// malformed messages; answers slow, lost or failing; a long outage). Then
// the service is left well until everything typed is stored, and it refuses
// the session's refresh.
// What must hold: the program never ends, every typed message is stored
// exactly once (each with one key across its attempts), what was typed
// during the outage included, the gateway comes back, the login screen shows
// after the refused refresh, and no token or password reaches the logs.
//
// The suite runs a compressed plan; `e2e_chaos` runs four minutes by hand:
//   e2e_chaos [--seed=N] [--seconds=S]
// Both print the plan and its seed first, and take the same options, so a
// run that failed can be played again.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "chaos.hpp"
#include "display.hpp"
#include "program.hpp"

namespace tegul::e2e {
namespace {

using Clock = std::chrono::steady_clock;

struct ChaosSettings {
  std::uint32_t seed = std::random_device{}();
  Millis length = std::chrono::seconds(TEGUL_CHAOS_SECONDS);
};
ChaosSettings& chaos_settings() {
  static ChaosSettings settings;
  return settings;
}

// How many faults of each kind the fake took, and the orders it did not take.
struct Injected {
  std::mutex lock;
  std::map<std::string, int> taken;
  std::vector<std::string> refused;

  void note(const std::string& order, bool ok) {
    std::lock_guard guard(lock);
    if (ok) {
      ++taken[order];
    } else {
      refused.push_back(order);
    }
  }
};

// Gives the plan's faults to the fake at their times, from a thread of its
// own so that typing never holds them back. The plan runs on the wall clock,
// as the program it troubles does. Stopped early, it still turns off the
// switch that is on.
void inject(std::uint16_t port, const ChaosPlan& plan, Clock::time_point start, const std::atomic<bool>& stop,
            Injected& out) {
  const auto wait_until = [&](Clock::time_point t) {
    while (!stop && Clock::now() < t) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !stop;
  };
  for (const Fault& f : plan.faults) {
    if (!wait_until(start + f.at)) return;
    out.note(f.order, http(port, "POST", "/_fake/" + f.order, f.value).has_value());
    if (f.kind == FaultKind::outage) {
      // Back once it answers again.
      if (!wait_until(start + f.at + f.lasts)) return;
      while (!stop && !record_of(port)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else if (f.lasts.count() > 0) {
      wait_until(start + f.at + f.lasts);
      if (!http(port, "POST", "/_fake/" + f.order, "0")) out.note(f.order + " 0", false);
    }
  }
}

// The plan a seed draws: the same for the same seed, one outage of its
// length, faults one after another within the run, and every kind met even
// in the compressed run.
TEST(ChaosPlan, DrawsEveryKindOfFaultOneAtATimeAndTheSameForTheSameSeed) {
  struct Case {
    Millis length, outage, pace;
  };
  for (const Case& c : {Case{Millis(240'000), Millis(20'000), Millis(2'000)},
                        Case{Millis(36'000), Millis(5'000), Millis(1'000)}}) {
    for (std::uint32_t seed : {0u, 1u, 7u, 42u, 2024u, 4'000'000'000u}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << c.length.count() << " ms");
      const ChaosPlan plan = chaos_plan(seed, c.length);
      EXPECT_EQ(describe(plan), describe(chaos_plan(seed, c.length)));
      EXPECT_EQ(plan.typing_pace, c.pace);
      std::set<FaultKind> kinds;
      int outages = 0;
      Millis free_from{0};
      for (const Fault& f : plan.faults) {
        kinds.insert(f.kind);
        EXPECT_GE(f.at, free_from) << fault_name(f.kind) << " begins before the fault before it ends";
        free_from = f.at + f.lasts;
        EXPECT_LE(free_from, c.length);
        if (f.kind == FaultKind::outage) {
          ++outages;
          EXPECT_EQ(f.lasts, c.outage);
          EXPECT_EQ(f.value, std::to_string(c.outage.count()));
        } else {
          EXPECT_LE(f.lasts, Millis(6'000)) << "a switch on too long for a send's last attempt";
        }
      }
      EXPECT_EQ(outages, 1);
      EXPECT_EQ(kinds.size(), fault_kinds);
    }
  }
  EXPECT_NE(describe(chaos_plan(1, Millis(240'000))), describe(chaos_plan(2, Millis(240'000))));
}

class Chaos : public Program {
 protected:
  // Types the text into the composer where the twin draws it, waits until
  // the window shows it as the twin does, sends it with Enter and waits
  // until the composer is empty again, as the twin's is.
  bool type_and_send(const tk::Rect& composer, const std::string& text) {
    // On a loaded machine the twin's composer may take the focus only once
    // its conversation has loaded.
    const bool focused = twin->wait_for([&] {
      twin->harness->click(composer.center());
      twin->harness->frame();
      return static_cast<bool>(twin->harness->input_method(twin->harness->main()));
    });
    if (!focused) return false;
    twin->harness->type_text(text);
    if (!screen::click(window, composer.center()) || !screen::type(text)) return false;
    if (!shows_typed_as_twin(composer.x)) return false;
    if (!screen::key("Return")) return false;
    twin->press_enter();
    return shows_typed_as_twin(composer.x);
  }
};

TEST_F(Chaos, SurvivesAServiceInTroubleWhileMessagesAreTyped) {
  NEEDS_X_DISPLAY();
  const ChaosPlan plan = chaos_plan(chaos_settings().seed, chaos_settings().length);
  std::printf("%s", describe(plan).c_str());
  std::fflush(stdout);
  service_seed = plan.seed;
  const bool kept = private_keyring();
  ASSERT_NO_FATAL_FAILURE(sign_in_through_the_window(kept));
  ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("composer-input"); }));
  const auto composer = twin->harness->find_id("composer-input");
  ASSERT_TRUE(composer);
  ASSERT_TRUE(shows_as_twin({composer->x + 4, composer->center().y}));
  const std::string channel = messages_path(twin->fake.text_channel().id);

  // A message every couple of seconds while the faults come.
  std::vector<std::string> typed;
  std::set<std::string> typed_in_outage;  // what must go out once the service is back
  const auto outage = std::find_if(plan.faults.begin(), plan.faults.end(),
                                   [](const Fault& f) { return f.kind == FaultKind::outage; });
  bool alive = true;
  Injected injected;
  {
    std::atomic<bool> stop{false};
    const Clock::time_point start = Clock::now();
    std::thread faults([&] { inject(port, plan, start, stop, injected); });
    struct Join {
      std::atomic<bool>& stop;
      std::thread& thread;
      ~Join() {
        stop = true;
        thread.join();
      }
    } join{stop, faults};
    for (Clock::time_point next = start; Clock::now() < start + plan.length;) {
      std::this_thread::sleep_until(next);  // the typing pace, on the wall clock
      next = Clock::now() + plan.typing_pace;
      alive = program->running();
      if (!alive) break;
      const std::string text = "Mensagem do caos " + std::to_string(typed.size() + 1);
      if (!type_and_send(*composer, text)) {
        ADD_FAILURE() << "\"" << text << "\" could not be typed and sent";
        break;
      }
      typed.push_back(text);
      if (const Millis sent = std::chrono::duration_cast<Millis>(Clock::now() - start);
          outage != plan.faults.end() && sent >= outage->at && sent < outage->at + outage->lasts) {
        typed_in_outage.insert(text);
      }
    }
  }
  alive = alive && program->running();
  EXPECT_TRUE(alive) << "the program ended during the faults";

  // Nothing typed is lost: once the service is well, everything goes out.
  const auto all_stored = [&](const Record& r) {
    std::set<std::string> stored;
    for (const Stored& s : r.messages) stored.insert(s.content);
    return std::all_of(typed.begin(), typed.end(), [&](const std::string& t) { return stored.contains(t); });
  };
  if (alive) {
    EXPECT_TRUE(wait_for_record(all_stored, std::chrono::seconds(120))) << "some typed messages never went out";
    // And the gateway is back, however it was last broken.
    EXPECT_TRUE(wait_for_record([](const Record& r) { return r.open_gateways == 1; }, std::chrono::seconds(90)))
        << "the program did not connect its gateway again";
  }

  // The refused refresh: the login screen, where the twin, refused the same
  // way, draws it.
  if (alive) {
    ASSERT_NO_FATAL_FAILURE(order("expire-sessions"));
    twin->fake.expire_sessions();
    ASSERT_TRUE(twin->wait_for([&] { return twin->shows_id("login-view"); }));
    const auto email = twin->harness->find_text("voce@exemplo.com");
    const auto enter = twin->harness->find_text("Entrar");
    ASSERT_TRUE(email && enter);
    EXPECT_TRUE(shows_area_as_twin(Program::inside(*email), std::nullopt, std::chrono::seconds(60)));
    EXPECT_TRUE(shows_as_twin(enter->center()));
    EXPECT_TRUE(program->running()) << "the program ended after the refused refresh";
    screen::save(tk::testing::output_path("e2e_chaos_end.png"));
  }

  auto record = record_of(port);
  ASSERT_TRUE(record);
  // Per typed message: how many times the service stored it; and the keys
  // of every attempt to send.
  std::map<std::string, int> copies;
  for (const Stored& s : record->messages) ++copies[s.content];
  std::set<std::string> keys;
  const auto attempts = record->to("POST", channel);
  for (const Asked& a : attempts) keys.insert(a.idempotency_key.value_or(""));
  // The faults the requests met, sends apart.
  std::map<std::string, int> met_by_sends, met_by_others;
  for (const Asked& a : record->requests) {
    if (!a.fault) continue;
    ++(a.method == "POST" && a.path == channel ? met_by_sends : met_by_others)[*a.fault];
  }
  const auto listed = [](const std::map<std::string, int>& counts) {
    std::string out;
    for (const auto& [fault, n] : counts) out += (out.empty() ? "" : ", ") + fault + " " + std::to_string(n);
    return out.empty() ? std::string("none") : out;
  };
  std::size_t stored = 0, doubled = 0, lost = 0, stored_after_outage = 0;
  for (const std::string& t : typed) {
    const int n = copies.count(t) ? copies[t] : 0;
    stored += n >= 1 ? 1 : 0;
    stored_after_outage += n >= 1 && typed_in_outage.contains(t) ? 1 : 0;
    doubled += n > 1 ? 1 : 0;
    lost += n == 0 ? 1 : 0;
    EXPECT_EQ(n, 1) << "\"" << t << "\" stored " << n << " times";
  }
  EXPECT_EQ(record->messages.size(), typed.size()) << "the service stored messages nobody typed";
  EXPECT_EQ(keys.size(), typed.size()) << "one idempotency key per message, the same for each of its attempts";
  EXPECT_FALSE(keys.contains("")) << "a send without an idempotency key";
  EXPECT_FALSE(alive && typed_in_outage.empty()) << "nothing was typed during the outage";

  int faults = 0;
  std::string by_kind;
  for (const auto& [order, n] : injected.taken) {
    faults += n;
    by_kind += " " + order + " " + std::to_string(n);
  }
  EXPECT_TRUE(injected.refused.empty()) << "the fake did not take " << injected.refused.size() << " orders";
  std::printf(
      "chaos figures: seed %u, %.0f s: typed %zu, stored %zu, duplicates %zu, lost %zu; typed during the outage %zu, "
      "stored after it %zu; send attempts that reached the service %zu (answers troubled: %s; other requests troubled: %s); gateway connections %llu (READY %llu, "
      "resumed %llu); faults %d (%s ); program %s\n",
      plan.seed, static_cast<double>(plan.length.count()) / 1000.0, typed.size(), stored, doubled, lost,
      typed_in_outage.size(), stored_after_outage, attempts.size(), listed(met_by_sends).c_str(), listed(met_by_others).c_str(),
      static_cast<unsigned long long>(record->gateways), static_cast<unsigned long long>(record->readies),
      static_cast<unsigned long long>(record->resumes), faults, by_kind.c_str(),
      alive ? "alive to the end" : "ended");
  std::fflush(stdout);

  if (kept && alive) {
    std::optional<std::string> left = stored_session();
    for (auto end = Clock::now() + std::chrono::seconds(20); left && Clock::now() < end;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling the vault
      left = stored_session();
    }
    EXPECT_FALSE(left) << "the refused session stayed in the vault";
  }
  expect_no_secrets(end_and_read_logs(), *record);
  if (kept) forget_session();
}

}  // namespace
}  // namespace tegul::e2e

namespace {

// "--name=N" for the option's name, with a whole number that fits.
std::optional<std::uint32_t> option(std::string_view arg, std::string_view name) {
  if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=') return std::nullopt;
  std::uint32_t n = 0;
  const char* first = arg.data() + name.size() + 1;
  const char* last = arg.data() + arg.size();
  const auto [end, error] = std::from_chars(first, last, n);
  if (error != std::errc() || end != last) return std::nullopt;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  auto& settings = tegul::e2e::chaos_settings();
  for (int i = 1; i < argc; ++i) {
    if (auto seed = option(argv[i], "--seed")) {
      settings.seed = *seed;
    } else if (auto seconds = option(argv[i], "--seconds")) {
      settings.length = std::chrono::seconds(*seconds);
    } else {
      std::fprintf(stderr, "usage: %s [--seed=N] [--seconds=S] [gtest flags]\n", argv[0]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
