/*
 * Tables pin how a version text becomes three numbers, how two versions compare, and how the
 * status machine answers an event. Each row of the merge table hands one current status and one
 * event to update_status_merge and checks the new status together with the action the caller has
 * to run. No task, network or clock takes part, and a row never builds on the one before, so rows
 * can be added in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/status.hpp"

namespace tegul::update {
namespace {

TEST(VersionTriple, SplitsOnlyThreePlainNumbers) {
  struct Case {
    std::string text;
    std::optional<VersionTriple> expected;
  };
  // 18446744073709551615 is 2^64 - 1, the largest number a part can hold, so one more must give
  // nullopt instead of wrapping to 0. Blanks around the text are dropped, even U+00A0 and U+2003,
  // but the blank inside "0. 2.6" is refused.
  const std::vector<Case> cases = {
      {"0.2.6", VersionTriple{0, 2, 6}},
      {" \t0.3.1\n", VersionTriple{0, 3, 1}},
      {"\u00a01.0.0\u2003", VersionTriple{1, 0, 0}},
      {"18446744073709551615.0.1", VersionTriple{18446744073709551615ull, 0, 1}},
      {"18446744073709551616.0.1", std::nullopt},
      {"0.2", std::nullopt},
      {"0.2.6.1", std::nullopt},
      {"0.2.6-beta", std::nullopt},
      {"v0.2.6", std::nullopt},
      {"0..6", std::nullopt},
      {"0.+2.6", std::nullopt},
      {"0.-2.6", std::nullopt},
      {"0. 2.6", std::nullopt},
      {"0.2.", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(split_version_triple(c.text), c.expected) << "'" << c.text << "'";
}

TEST(VersionTriple, ComparesMajorThenMinorThenPatch) {
  EXPECT_LT((VersionTriple{0, 2, 6}), (VersionTriple{0, 3, 0}));
  EXPECT_LT((VersionTriple{0, 9, 9}), (VersionTriple{1, 0, 0}));
  // Parts compare as numbers: as text, "10" would sort before "9".
  EXPECT_GT((VersionTriple{0, 2, 10}), (VersionTriple{0, 2, 9}));
}

using S = UpdateState;
using A = UpdateAction;
constexpr VersionTriple v031{0, 3, 1};
constexpr VersionTriple v030{0, 3, 0};

TEST(UpdateStatusMerge, FollowsTheStatusTable) {
  struct Case {
    std::string label;
    UpdateStatus current;
    UpdateEvent event;
    UpdateStatus expected;
    UpdateAction action;
  };
  // A check result counts only while checking and an apply outcome only while installing; in other
  // states the rows expect the old status and no action. A required release goes from checking
  // straight to installing with the apply action, without an ApplyNow in between.
  const std::vector<Case> cases = {
      {"check from idle", {S::idle, {}}, event::CheckNow{}, {S::checking, {}}, A::check},
      {"check again after a failure", {S::failed, {}}, event::CheckNow{}, {S::checking, {}}, A::check},
      {"no second check", {S::checking, {}}, event::CheckNow{}, {S::checking, {}}, A::none},
      {"ready stays ready", {S::ready, v031}, event::CheckNow{}, {S::ready, v031}, A::none},
      {"no check while installing", {S::installing, v031}, event::CheckNow{}, {S::installing, v031}, A::none},
      {"outdated stays", {S::outdated, v030}, event::CheckNow{}, {S::outdated, v030}, A::none},
      {"up to date", {S::checking, {}}, event::CheckFinished{check::UpToDate{}}, {S::idle, {}}, A::none},
      {"not installed", {S::checking, {}}, event::CheckFinished{check::NotInstalled{}}, {S::idle, {}}, A::none},
      {"optional release waits", {S::checking, {}}, event::CheckFinished{check::Ready{false, v031}},
       {S::ready, v031}, A::none},
      {"required release installs at once", {S::checking, {}}, event::CheckFinished{check::Ready{true, v031}},
       {S::installing, v031}, A::apply},
      {"below the minimum", {S::checking, {}}, event::CheckFinished{check::BelowMinimum{v030}},
       {S::outdated, v030}, A::none},
      {"check failed", {S::checking, {}}, event::CheckFinished{check::Failed{"x"}}, {S::failed, {}}, A::none},
      {"late result dropped", {S::idle, {}}, event::CheckFinished{check::Ready{true, v031}}, {S::idle, {}},
       A::none},
      {"late result while ready", {S::ready, v031}, event::CheckFinished{check::Failed{"x"}}, {S::ready, v031},
       A::none},
      {"apply the ready release", {S::ready, v031}, event::ApplyNow{}, {S::installing, v031}, A::apply},
      {"apply while checking", {S::checking, {}}, event::ApplyNow{}, {S::checking, {}}, A::none},
      {"apply while idle", {S::idle, {}}, event::ApplyNow{}, {S::idle, {}}, A::none},
      {"apply after a failed install", {S::failed, {}}, event::ApplyNow{}, {S::failed, {}}, A::none},
      {"install failed", {S::installing, v031}, event::Applied{std::string("não há atualização baixada")},
       {S::failed, {}}, A::none},
      {"install succeeded: the program ends, the status stays", {S::installing, v031}, event::Applied{},
       {S::installing, v031}, A::none},
      {"apply outcome out of turn", {S::ready, v031}, event::Applied{std::string("x")}, {S::ready, v031},
       A::none},
  };
  for (const Case& c : cases) {
    const UpdateMerge merged = update_status_merge(c.current, c.event);
    // Status and action are compared apart, because a right status with a wrong action would, for
    // example, show installing while no apply was started.
    EXPECT_EQ(merged.status, c.expected) << c.label;
    EXPECT_EQ(merged.action, c.action) << c.label;
  }
}

}  // namespace
}  // namespace tegul::update
