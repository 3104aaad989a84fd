// Toasts against a fake notification service on the test program's own bus,
// and against a recording stand-in where only the notification's form counts.

#include "notify/toast.hpp"

#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QVariantMap>

#include "app_message/message.hpp"
#include "desktop/tests/bus_support.hpp"
#include "env.hpp"
#include "screens/chat/message.hpp"
#include "tray/desktop_events.hpp"

namespace tegul::notify {
namespace {

using plat::desktop::Notification;
using plat::desktop::NotifyFailure;
using plat::desktop::testing::FakeBusService;

// Wraps one recv in a task that testing::run can drive to its end. The coroutine keeps only a
// reference, so the receiver must outlive the task; the static ones below do.
template <typename T>
plat::rt::Task<std::optional<T>> receive(plat::rt::Receiver<T>& rx) {
  co_return co_await rx.recv();
}

// The process's single receivers, taken once for every test.
plat::rt::Receiver<tray::DesktopEvent>& desktop_events() {
  // A second take gives none and value() would then throw, so the receiver is kept in a static.
  // Events one test leaves unread are therefore still there for the next.
  static auto rx = tray::desktop_event_receiver_take().value();
  return rx;
}
plat::rt::Receiver<ToastTarget>& activations() {
  static auto rx = toast_activation_receiver_take().value();
  return rx;
}

// What the toasts logged.
struct LogCapture {
  // The sink writes into this stream by reference, so the destructor drops the logger from the
  // registry while the stream still exists.
  std::ostringstream out;
  LogCapture() {
    // Registering a name that is already taken throws, and an earlier toast may have registered
    // the default clone under it.
    spdlog::drop("tegul::notify");
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    auto logger = std::make_shared<spdlog::logger>("tegul::notify", std::move(sink));
    // Level and text only, so a line reads "warning não foi possível…" and count can check both in
    // one search.
    logger->set_pattern("%l %v");
    // Debug lines must get through too: repeated failures for want of a service are logged at that
    // level.
    logger->set_level(spdlog::level::debug);
    spdlog::register_logger(logger);
  }
  ~LogCapture() { spdlog::drop("tegul::notify"); }
  std::size_t count(std::string_view text) const {
    const std::string all = out.str();
    std::size_t n = 0;
    // Moves on by one byte after a match, so overlapping occurrences would count as well.
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }
};

// Notes every notification it is asked to show.
struct Recorder final : plat::desktop::Notifications {
  // Needed because one test calls show from two threads at once.
  std::mutex lock;
  std::vector<Notification> shown;
  std::optional<NotifyFailure> failure;
  tl::expected<std::uint32_t, NotifyFailure> show(const Notification& n) override {
    std::lock_guard guard(lock);
    shown.push_back(n);
    // The notification is noted before the failure is returned, so shown counts attempts and not
    // successes. Without a failure the ids run 1, 2, 3 and so on.
    if (failure) return tl::unexpected(*failure);
    return static_cast<std::uint32_t>(shown.size());
  }
};

// Gives a test access to the Recorder that its Toaster owns. The pointer is set when the Toaster's
// constructor calls the function from make, and is valid only while that Toaster lives. The object
// itself must stay in place until then, as the function captures this.
struct Recorded {
  Recorder* recorder = nullptr;
  Toaster::MakeNotifications make() {
    // Both handlers are dropped, so toasts shown through a Recorder can't be clicked or closed.
    return [this](auto, auto) {
      auto made = std::make_unique<Recorder>();
      recorder = made.get();
      return made;
    };
  }
};

Toaster::RegisterIcon icon_at(std::string path) {
  return [path]() -> tl::expected<std::filesystem::path, std::string> { return path; };
}

TEST(Toasts, TheServiceGetsTheToastAndItsClickComesBackAsMessages) {
  plat::rt::testing::app();
  std::mutex lock;
  std::vector<QDBusMessage> calls;
  // Raised before each reply, so the message's toast gets id 41 and the call's gets 42; the clicks
  // below rely on these numbers.
  std::uint32_t next_id = 40;
  FakeBusService service("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         [&](const QDBusMessage& call) {
                           std::lock_guard guard(lock);
                           calls.push_back(call);
                           return call.createReply(QVariantList{++next_id});
                         });
  ASSERT_TRUE(service.registered());
  // The empty first option selects the real session bus client, which finds the fake service there
  // under the well-known name.
  Toaster toaster(Toaster::Options{{}, icon_at("/icones/tegul-notification.png")});
  const ToastTarget target{json::Uuid::parse("7f1c2a3e-0b4d-4c5e-9f60-718293a4b5c6").value(), 3};
  toaster.show({"Ana mencionou você em #geral", "oi @eu", settings::NotifySound::standard, target});
  toaster.show({"Bia está ligando", "Chamada de voz", settings::NotifySound::silent, std::nullopt});

  QDBusMessage first;
  {
    // The handler writes calls under the same lock; the first call is copied out so that the
    // checks below run without it.
    std::lock_guard guard(lock);
    ASSERT_EQ(calls.size(), 2u);
    first = calls[0];
  }
  const QVariantList args = first.arguments();
  // Notify takes eight arguments: name, replaced id, icon, summary, body, actions, hints and
  // timeout. The replaced id and the timeout, at 1 and 7, are not checked here.
  ASSERT_EQ(args.size(), 8);
  EXPECT_EQ(args[0].toString(), "Tegul");
  EXPECT_EQ(args[2].toString(), "/icones/tegul-notification.png");
  EXPECT_EQ(args[3].toString(), "Ana mencionou você em #geral");
  EXPECT_EQ(args[4].toString(), "oi @eu");
  // Actions travel as one flat list of key and label pairs, so a single action makes two strings.
  EXPECT_EQ(args[5].toStringList(), (QStringList{"default", "Abrir o Tegul"}));
  QVariantMap hints;
  // A nested map arrives still packed as a QDBusArgument and has to be streamed out before its
  // entries can be read.
  args[6].value<QDBusArgument>() >> hints;
  EXPECT_EQ(hints.value("desktop-entry").toString(), "tegul");
  EXPECT_EQ(hints.value("sound-name").toString(), "message-new-instant");

  // Plays the service's side of a click: the ActionInvoked signal with the notification's id and
  // the action key. A failed ASSERT in here leaves only the lambda, and the test goes on.
  auto click = [&](std::uint32_t id) {
    auto invoked = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                              "ActionInvoked");
    invoked << id << QString("default");
    ASSERT_TRUE(service.emit_signal(invoked));
  };
  // No show call returned 99, so the toaster has no entry for it. The five clicks' worth of checks
  // below expect just two Open events, one for 41 and one for 42.
  click(99);  // another program's notification: nothing
  click(41);  // the message's toast
  EXPECT_EQ(plat::rt::testing::run(receive(desktop_events())), tray::DesktopEvent::Open);
  const auto opened = plat::rt::testing::run(receive(activations()));
  EXPECT_EQ(opened, target);
  // Its entry exists but holds no target, so Open is sent and nothing goes to the activation
  // channel.
  click(42);  // the call's toast only brings the window forward
  EXPECT_EQ(plat::rt::testing::run(receive(desktop_events())), tray::DesktopEvent::Open);
  // The first click removed the entry for 41, so this one is treated like an unknown id.
  click(41);  // already used
  EXPECT_FALSE(desktop_events().try_recv());
  EXPECT_FALSE(activations().try_recv());

  // The application's message: the chat screen opens the conversation, under
  // the chat session the toast was made in.
  app::AppMessage message = toast_activation_message(*opened);
  ASSERT_EQ(message.kind, app::AppMessageKind::boxed);
  const app::Boxed* box = message.get<app::Boxed>();
  // Checks the pointer from get and then the message inside, as both are dereferenced next.
  ASSERT_TRUE(box && box->inner);
  EXPECT_EQ(box->chat_generation, 3u);
  EXPECT_EQ(box->inner->kind, app::AppMessageKind::chat);
  const app::ChatBox* chat = box->inner->get<app::ChatBox>();
  // Two levels again: the pointer to the ChatBox, then the message the box points to.
  ASSERT_TRUE(chat && *chat);
  EXPECT_EQ((*chat)->tag, chat::MessageTag::open_notified_conversation);
  EXPECT_EQ((*chat)->arg<chat::Id>(), target.conversation);
}

// Shows one toast for each sound and compares the fields: standard names a sound, soft leaves both
// fields alone, silent sets only the suppress flag. This keeps soft and silent apart, since
// neither has a sound name.
TEST(Toasts, EachSoundChoiceHasItsOwnSetting) {
  Recorded recorded;
  Toaster toaster(Toaster::Options{recorded.make(), icon_at("/i.png")});
  for (auto sound : {settings::NotifySound::standard, settings::NotifySound::soft, settings::NotifySound::silent})
    toaster.show({"t", "b", sound, std::nullopt});
  const auto& shown = recorded.recorder->shown;
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].sound_name, "message-new-instant");
  EXPECT_FALSE(shown[0].suppress_sound);
  EXPECT_EQ(shown[1].sound_name, std::nullopt) << "soft: the desktop's own sound";
  EXPECT_FALSE(shown[1].suppress_sound);
  EXPECT_EQ(shown[2].sound_name, std::nullopt);
  EXPECT_TRUE(shown[2].suppress_sound);
  for (const auto& n : shown) EXPECT_GT(n.expire_timeout_ms, 0) << "a short toast";
}

// Two threads race for the first toast. One runs the icon function, the other waits for it inside
// call_once, so made stays at 1 and both notifications carry the path.
TEST(Toasts, TheIconIsMadeOnceBeforeTheFirstToasts) {
  Recorded recorded;
  std::atomic<int> made{0};
  // Holds both threads back until set_value, so that their show calls start as close together as
  // possible.
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  Toaster toaster(Toaster::Options{recorded.make(), [&]() -> tl::expected<std::filesystem::path, std::string> {
                                     ++made;
                                     return std::filesystem::path("/icone.png");
                                   }});
  std::thread a([&] {
    started.wait();
    toaster.show({"a", "", {}, {}});
  });
  std::thread b([&] {
    started.wait();
    toaster.show({"b", "", {}, {}});
  });
  go.set_value();
  a.join();
  b.join();
  EXPECT_EQ(made, 1);
  ASSERT_EQ(recorded.recorder->shown.size(), 2u);
  for (const auto& n : recorded.recorder->shown) EXPECT_EQ(n.icon, "/icone.png") << n.summary;
}

// With the four variables unset there is neither a data folder nor a configuration folder, and the
// default icon function fails. Both toasts still go out with an empty icon, and the warning comes
// once because the failed attempt is not repeated.
TEST(Toasts, WithoutAFolderTheToastComesWithoutIcon) {
  LogCapture log;
  testing::ScopedEnv env{{"XDG_DATA_HOME", std::nullopt},
                         {"HOME", std::nullopt},
                         {"TEGUL_CONFIG_DIR", std::nullopt},
                         {"XDG_CONFIG_HOME", std::nullopt}};
  EXPECT_EQ(local_app_folder(), std::nullopt);
  Recorded recorded;
  // The empty second option selects the default icon function, the one that looks for the local
  // folder.
  Toaster toaster(Toaster::Options{recorded.make(), {}});
  toaster.show({"t", "b", {}, {}});
  toaster.show({"t", "b", {}, {}});
  ASSERT_EQ(recorded.recorder->shown.size(), 2u);
  EXPECT_EQ(recorded.recorder->shown[0].icon, "");
  EXPECT_EQ(log.count("warning não foi possível registrar nome e ícone do Tegul nas notificações "
                      "error=Pasta local do Tegul indisponível"),
            1u);
}

// Three failures for want of a service give one warning and two debug lines. The two refusals that
// follow both warn, although the missing service has already been told: that flag quiets only its
// own kind of failure.
TEST(Toasts, AMissingServiceIsToldOnceOtherFailuresEachTime) {
  LogCapture log;
  Recorded recorded;
  Toaster toaster(Toaster::Options{recorded.make(), icon_at("/i.png")});
  // Set after the Toaster is built, because the Recorder doesn't exist before that.
  recorded.recorder->failure = NotifyFailure{true, "ServiceUnknown"};
  for (int i = 0; i < 3; ++i) toaster.show({"t", "b", {}, {}});
  recorded.recorder->failure = NotifyFailure{false, "recusada"};
  for (int i = 0; i < 2; ++i) toaster.show({"t", "b", {}, {}});
  EXPECT_EQ(recorded.recorder->shown.size(), 5u) << "every toast is still tried";
  EXPECT_EQ(log.count("warning não foi possível mostrar a notificação error=ServiceUnknown"), 1u);
  EXPECT_EQ(log.count("debug não foi possível mostrar a notificação error=ServiceUnknown"), 2u);
  EXPECT_EQ(log.count("warning não foi possível mostrar a notificação error=recusada"), 2u);
}

TEST(ToastIcon, LivesInTheLocalFolderAndIsWrittenOnlyWhenMissingOrDifferent) {
  testing::TempDir dir;
  {
    testing::ScopedEnv env{{"XDG_DATA_HOME", dir.path().string()}};
    EXPECT_EQ(local_app_folder(), dir / "tegul");
  }
  {
    // HOME has to go as well, or the data folder would be found under .local/share and the
    // configuration folder never reached.
    testing::ScopedEnv env{{"XDG_DATA_HOME", std::nullopt},
                           {"HOME", std::nullopt},
                           {"TEGUL_CONFIG_DIR", (dir / "config").string()}};
    EXPECT_EQ(local_app_folder(), dir / "config") << "else the configuration folder";
  }

  // An empty base is refused, not taken as the current folder.
  EXPECT_FALSE(toast_icon_file({}).has_value());
  auto file = toast_icon_file(dir.path());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(*file, dir / "brand" / "tegul-notification.png");
  const auto first = testing::read_file(*file);
  ASSERT_TRUE(first.has_value());
  // A PNG file starts with one non-text byte and then these three letters.
  EXPECT_EQ(first->substr(1, 3), "PNG");
  const auto written = std::filesystem::last_write_time(*file);
  // Set back by an hour so that a rewrite would show in the time, however coarse the file system's
  // clock is.
  std::filesystem::last_write_time(*file, written - std::chrono::hours(1));
  ASSERT_TRUE(toast_icon_file(dir.path()).has_value());
  EXPECT_EQ(std::filesystem::last_write_time(*file), written - std::chrono::hours(1)) << "same bytes: not written";
  // Other contents under the same name must be replaced by the picture again.
  testing::write_file(*file, "other");
  ASSERT_TRUE(toast_icon_file(dir.path()).has_value());
  EXPECT_EQ(testing::read_file(*file), first);
}

}  // namespace
}  // namespace tegul::notify
