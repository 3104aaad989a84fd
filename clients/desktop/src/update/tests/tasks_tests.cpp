// The check and apply tasks against the fake service and a scripted update tool.

#include "update/tasks.hpp"

#include <cstdlib>
#include <mutex>

#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "runtime/tests/support.hpp"
#include "signer.hpp"

namespace tegul::update {
namespace {

using tegul::testing::FakeResponse;
using tegul::testing::FakeService;

// Answers as told and remembers what it was asked, from the blocking pool.
struct ScriptedTool final : UpdateTool {
  bool installed = true;
  tl::expected<void, std::string> download_result, apply_result;
  std::mutex lock;
  std::vector<std::string> calls;

  bool manages(std::string_view base) override {
    const std::scoped_lock held(lock);
    calls.push_back("manages " + std::string(base));
    return installed;
  }
  tl::expected<void, std::string> download(std::string_view, const records::UpdateManifest& manifest) override {
    const std::scoped_lock held(lock);
    calls.push_back("download " + manifest.version);
    return download_result;
  }
  tl::expected<void, std::string> apply(std::string_view, const std::vector<std::string>& arguments) override {
    const std::scoped_lock held(lock);
    std::string call = "apply";
    for (const auto& a : arguments) call += " " + a;
    calls.push_back(call);
    return apply_result;
  }
};

std::string manifest_for(std::string_view version) {
  return R"({"format":1,"version":")" + std::string(version) + R"(","packages":[]})";
}

struct WithApp {
  WithApp() { plat::rt::testing::app(); }
};

class UpdateTaskTest : public ::testing::Test, private WithApp {
 protected:
  UpdateTaskTest() { setenv("TEGUL_UPDATE_URL", (service.base_url() + "/").c_str(), 1); }
  ~UpdateTaskTest() override { unsetenv("TEGUL_UPDATE_URL"); }

  void offer(const std::string& manifest) {
    service.on("GET", "/manifest.json", FakeResponse::json(200, manifest));
    service.on("GET", "/manifest.sig", FakeResponse{200, {}, base64(signer.sign(manifest)) + "\n"});
  }
  UpdateCheckResult check() {
    return plat::rt::testing::run(update_check_task(service.base_url() + "//", tool, {signer.public_key()}));
  }

  FakeService service;
  Signer signer;
  std::shared_ptr<ScriptedTool> tool = std::make_shared<ScriptedTool>();
};

TEST_F(UpdateTaskTest, NotInstalledAsksNothingOfTheNetwork) {
  EXPECT_EQ(plat::rt::testing::run(update_check_task("http://127.0.0.1:1", nullptr)), UpdateCheckResult(check::NotInstalled{}));
  tool->installed = false;
  EXPECT_EQ(check(), UpdateCheckResult(check::NotInstalled{}));
  EXPECT_EQ(tool->calls, std::vector<std::string>{"manages " + service.base_url()});
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(UpdateTaskTest, ComparesTheOfferWithTheProgramAndTheMinimum) {
  const FakeResponse no_minimum = FakeResponse::json(404, "{}");
  const struct {
    const char* offered;
    FakeResponse minimum;
    UpdateCheckResult result;
  } cases[] = {
      {"0.2.6", no_minimum, check::UpToDate{}},
      {"0.3.0-rc1", no_minimum, check::UpToDate{}},
      {"0.3.1", no_minimum, check::Ready{false, {0, 3, 1}}},
      {"0.3.1", FakeResponse::json(200, "nada"), check::Ready{false, {0, 3, 1}}},
      {"0.3.1", FakeResponse::json(200, R"({"min_version":"0.3.0"})"), check::Ready{true, {0, 3, 1}}},
      {"0.2.6", FakeResponse::json(200, R"({"min_version":"0.3.0","x":1})"), check::BelowMinimum{{0, 3, 0}}},
      {"0.2.6", FakeResponse::json(200, R"({"min_version":"0.2.6"})"), check::UpToDate{}},
  };
  for (const auto& c : cases) {
    offer(manifest_for(c.offered));
    service.on("GET", "/api/client/min-version", c.minimum);
    tool->calls.clear();
    EXPECT_EQ(check(), c.result) << c.offered << " " << c.minimum.body;
    const bool downloads = std::holds_alternative<check::Ready>(c.result);
    EXPECT_EQ(tool->calls.size(), downloads ? 2u : 1u) << c.offered;
  }
}

TEST_F(UpdateTaskTest, FailuresBecomeTranslatedTexts) {
  service.on("GET", "/api/client/min-version", FakeResponse::json(404, "{}"));
  offer(manifest_for("0.3.1"));
  tool->download_result = tl::unexpected(std::string("a atualização não bate com o manifesto assinado e foi recusada"));
  EXPECT_EQ(check(), UpdateCheckResult(check::Failed{"a atualização não bate com o manifesto assinado e foi recusada"}));

  const std::string at_limit = manifest_for("0.2.6") + std::string(manifest_max_bytes - manifest_for("0.2.6").size(), ' ');
  offer(at_limit);
  EXPECT_EQ(check(), UpdateCheckResult(check::UpToDate{}));
  offer(at_limit + " ");
  EXPECT_EQ(check(), UpdateCheckResult(check::Failed{"não foi possível ler a resposta do servidor de atualizações"}));

  offer(manifest_for("0.3.1"));
  service.on("GET", "/manifest.json", FakeResponse::json(200, manifest_for("0.3.2")));
  EXPECT_EQ(check(), UpdateCheckResult(check::Failed{"a atualização não tem uma assinatura válida e foi ignorada"}));
  service.on("GET", "/manifest.sig", FakeResponse::json(500, ""));
  EXPECT_EQ(check(), UpdateCheckResult(check::Failed{"não foi possível ler a resposta do servidor de atualizações"}));
  // Without a trusted key nothing verifies.
  offer(manifest_for("0.3.1"));
  EXPECT_EQ(plat::rt::testing::run(update_check_task(service.base_url(), tool, {})),
            UpdateCheckResult(check::Failed{"a atualização não tem uma assinatura válida e foi ignorada"}));

  setenv("TEGUL_UPDATE_URL", "http://example.com", 1);
  EXPECT_TRUE(std::holds_alternative<check::Failed>(check()));
  EXPECT_FALSE(update_endpoint());
}

TEST_F(UpdateTaskTest, EndpointKeepsALocalAddressWithoutTrailingSlashes) {
  setenv("TEGUL_UPDATE_URL", " http://localhost:8080// ", 1);
  EXPECT_EQ(update_endpoint(), "http://localhost:8080");
  setenv("TEGUL_UPDATE_URL", "  ", 1);
  EXPECT_EQ(update_endpoint(), "https://updates.tegul.app");
}

TEST(UpdateMatchesManifest, ChecksEveryOfferedPackage) {
  const std::string digest(64, 'a'), upper(64, 'A');
  const records::UpdateManifest manifest{
      1, " 0.3.1 ", {{"tegul-full.nupkg", digest, 10}, {"tegul-delta.nupkg", digest, 5}, {"a..b", digest, 1}}};
  const struct {
    const char* name;
    std::string version;
    std::vector<ToolPackage> packages;
    bool matches;
  } cases[] = {
      {"full in upper case", "0.3.1", {{"tegul-full.nupkg", upper, 10}}, true},
      {"full and delta", "0.3.1", {{"tegul-full.nupkg", digest, 10}, {"tegul-delta.nupkg", digest, 5}}, true},
      {"delta missing", "0.3.1", {{"tegul-full.nupkg", digest, 10}, {"tegul-other.nupkg", digest, 5}}, false},
      {"other version", "0.3.2", {{"tegul-full.nupkg", digest, 10}}, false},
      {"pre-release", "0.3.1-beta", {{"tegul-full.nupkg", digest, 10}}, false},
      {"no package", "0.3.1", {}, false},
      {"size", "0.3.1", {{"tegul-full.nupkg", digest, 11}}, false},
      {"digest", "0.3.1", {{"tegul-full.nupkg", std::string(64, 'b'), 10}}, false},
      {"short digest", "0.3.1", {{"tegul-full.nupkg", digest.substr(1), 10}}, false},
      {"dots inside", "0.3.1", {{"a..b", digest, 1}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(update_matches_manifest(c.version, c.packages, manifest).has_value(), c.matches) << c.name;
  for (const char* name : {"a/b", "a\\b", "c:b", ""}) {
    const records::UpdateManifest listed{1, "0.3.1", {{name, digest, 1}}};
    EXPECT_FALSE(update_matches_manifest("0.3.1", {{name, digest, 1}}, listed)) << name;
  }
}

TEST_F(UpdateTaskTest, ApplyHandsTheReleaseToTheTool) {
  auto applied = plat::rt::testing::run(update_apply_task(true, nullptr));
  EXPECT_EQ(applied.error, "o app não está instalado para atualizar");
  applied = plat::rt::testing::run(update_apply_task(true, tool));
  EXPECT_FALSE(applied.error);
  tool->apply_result = tl::unexpected(std::string("não há atualização baixada"));
  applied = plat::rt::testing::run(update_apply_task(false, tool));
  EXPECT_EQ(applied.error, "não há atualização baixada");
  EXPECT_EQ(tool->calls, (std::vector<std::string>{"apply --hidden", "apply"}));
}

TEST_F(UpdateTaskTest, EffectsStandForTheirTasks) {
  EXPECT_FALSE(startup_update_task(0, service.base_url(), false, tool));
  tool->installed = false;
  auto checked = startup_update_task(1, service.base_url(), false, tool, {signer.public_key()});
  ASSERT_TRUE(checked);
  const UpdateEvent check_event = plat::rt::testing::run(std::move(*checked));
  ASSERT_TRUE(std::holds_alternative<event::CheckFinished>(check_event));
  EXPECT_EQ(std::get<event::CheckFinished>(check_event).result, UpdateCheckResult(check::NotInstalled{}));
  for (std::uint8_t effect : {2, 7}) {
    auto applied = startup_update_task(effect, service.base_url(), effect == 2, nullptr);
    ASSERT_TRUE(applied);
    const UpdateEvent apply_event = plat::rt::testing::run(std::move(*applied));
    ASSERT_TRUE(std::holds_alternative<event::Applied>(apply_event));
    EXPECT_EQ(std::get<event::Applied>(apply_event).error, "o app não está instalado para atualizar");
  }
  startup_update_task(2, "", true, tool);  // a task not run starts nothing
  EXPECT_EQ(tool->calls, std::vector<std::string>{"manages " + service.base_url()});
}

}  // namespace
}  // namespace tegul::update
