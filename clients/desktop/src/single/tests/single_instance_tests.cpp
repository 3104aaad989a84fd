#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <memory>
#include <thread>

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <gtest/gtest.h>

#include "env.hpp"
#include "single/instance.hpp"

namespace tegul::single {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(SingleInstanceNames, SuffixFromTheInstanceVariable) {
  const std::string forty(40, 'a');
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {"ab-1 2", ".ab12"},
      {forty, "." + std::string(32, 'a')},
      {"-- !?", ""},
      {"çãé", ""},
      {"a\xff" "b", ""},  // not UTF-8
  };
  for (const auto& [value, suffix] : cases) {
    SingleInstanceNames names = single_instance_names(value);
    EXPECT_EQ(names.mutex, "Tegul.Instance" + suffix) << value.value_or("(unset)");
    EXPECT_EQ(names.show, "Tegul.Instance.Show" + suffix);
  }
}

TEST(SingleInstanceRuntime, OnlyAFolderNobodyElseMayEnter) {
  TempDir dir;
  {
    ScopedEnv env{{"XDG_RUNTIME_DIR", dir.path().string()}};
    EXPECT_EQ(runtime_dir(), dir.path());
  }
  ::chmod(dir.path().c_str(), 0755);
  ScopedEnv env{{"XDG_RUNTIME_DIR", dir.path().string()}};
  auto fallback = runtime_dir();
  ASSERT_TRUE(fallback);
  EXPECT_NE(*fallback, dir.path());
  struct stat st {};
  ASSERT_EQ(::stat(fallback->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

// Instances of the probe program under one runtime folder.
class SingleInstanceRun : public ::testing::Test {
 protected:
  TempDir runtime;
  ScopedEnv env{{"XDG_RUNTIME_DIR", runtime.path().string()}, {"TEGUL_INSTANCE", "run1"}};

  static std::unique_ptr<QProcess> start(QStringList args = {}) {
    auto p = std::make_unique<QProcess>();
    p->start(SINGLE_INSTANCE_PROBE, args);
    EXPECT_TRUE(p->waitForStarted());
    return p;
  }
  // Starts one that must stay as the first instance.
  static std::unique_ptr<QProcess> start_first() {
    auto p = start();
    EXPECT_TRUE(p->waitForReadyRead(10'000));
    EXPECT_EQ(p->readLine().toStdString(), "first\n");
    return p;
  }
  // Runs one to its end; its exit code and output.
  static std::pair<int, std::string> run(QStringList args = {}) {
    auto p = start(std::move(args));
    EXPECT_TRUE(p->waitForFinished(10'000));
    return {p->exitCode(), p->readAll().toStdString()};
  }
  static std::string finish(QProcess& p) {
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(10'000));
    EXPECT_EQ(p.exitCode(), 0);
    return p.readAll().toStdString();
  }
};

TEST_F(SingleInstanceRun, SecondInstanceWakesTheFirstAndExits) {
  auto first = start_first();
  EXPECT_EQ(run(), std::make_pair(3, std::string("second\n")));
  // A hidden start exits without waking anybody.
  EXPECT_EQ(run({"--hidden"}), std::make_pair(3, std::string("second\n")));
  // The first one answered exactly one wake.
  EXPECT_EQ(finish(*first), "woken\n");
}

// The check runs before anything else at start: it answers on plain local
// sockets and brings no network library in.
TEST_F(SingleInstanceRun, TheFirstInstanceLoadsNoNetworkLibrary) {
  auto first = start_first();
  std::stringstream maps;
  maps << std::ifstream("/proc/" + std::to_string(first->processId()) + "/maps").rdbuf();
  EXPECT_NE(maps.str().find("libc.so"), std::string::npos);
  EXPECT_EQ(maps.str().find("libQt6Network"), std::string::npos);
  EXPECT_EQ(run(), std::make_pair(3, std::string("second\n")));
  EXPECT_EQ(finish(*first), "woken\n");
}

TEST_F(SingleInstanceRun, DifferentSuffixesRunSideBySide) {
  auto first = start_first();
  std::unique_ptr<QProcess> other;
  {
    ScopedEnv suffix{{"TEGUL_INSTANCE", "run-2"}};
    other = start_first();
  }
  EXPECT_EQ(finish(*other), "");
  EXPECT_EQ(finish(*first), "");
}

TEST_F(SingleInstanceRun, LockHeldWithoutListenerOrGivenUp) {
  // This process holds the lock and listens nowhere: a second start gets no
  // answer, finds the lock still held and exits.
  ASSERT_FALSE(single_instance_acquire(single_instance_names("run1").mutex));
  EXPECT_TRUE(single_instance_acquire(single_instance_names("run1").mutex));
  EXPECT_EQ(run(), std::make_pair(3, std::string("second\n")));
  // Once the lock is given up, the next start becomes the first instance.
  single_instance_release();
  auto next = start_first();
  EXPECT_EQ(finish(*next), "");
}

// The first instance listens before it reports itself: a wake right after
// the start reaches it.
TEST(SingleInstanceStart, ListensBeforeItReturns) {
  TempDir runtime;
  ScopedEnv env{{"XDG_RUNTIME_DIR", runtime.path().string()}, {"TEGUL_INSTANCE", "listens"}};
  auto wakes = std::make_shared<std::atomic<int>>(0);
  ASSERT_FALSE(single_instance_start(true, [wakes] { ++*wakes; }));
  QLocalSocket peer;
  peer.connectToServer(QString::fromStdString((runtime / "Tegul.Instance.Show.listens").string()));
  const bool connected = peer.waitForConnected(0) || peer.state() == QLocalSocket::ConnectedState;
  single_instance_release();
  ASSERT_TRUE(connected) << "nothing listened when the start returned";
  peer.putChar('S');
  ASSERT_TRUE(peer.waitForReadyRead(10'000));
  char ack = 0;
  EXPECT_TRUE(peer.getChar(&ack) && ack == 'A');
  EXPECT_EQ(wakes->load(), 1);
}

// An instance that holds the lock drops the first wake (it is still
// starting); the second start asks again and reaches it.
TEST_F(SingleInstanceRun, TheWakeIsAskedAgainUntilItsDeadline) {
  ASSERT_FALSE(single_instance_acquire(single_instance_names("run1").mutex));
  std::atomic<int> wakes = 0;
  std::thread listener([&] {
    QLocalServer server;
    ASSERT_TRUE(server.listen(QString::fromStdString((runtime / "Tegul.Instance.Show.run1").string())));
    ASSERT_TRUE(server.waitForNewConnection(10'000));
    delete server.nextPendingConnection();  // dropped unanswered
    ASSERT_TRUE(server.waitForNewConnection(10'000));
    QLocalSocket* peer = server.nextPendingConnection();
    char byte = 0;
    if ((peer->bytesAvailable() > 0 || peer->waitForReadyRead(10'000)) && peer->getChar(&byte) && byte == 'S') {
      ++wakes;
      peer->putChar('A');
      peer->waitForBytesWritten(10'000);
    }
    delete peer;
  });
  EXPECT_EQ(run(), std::make_pair(3, std::string("second\n")));
  listener.join();
  single_instance_release();
  EXPECT_EQ(wakes.load(), 1);
}

}  // namespace
}  // namespace tegul::single
