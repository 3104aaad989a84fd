#include <sys/stat.h>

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

}  // namespace
}  // namespace tegul::single
