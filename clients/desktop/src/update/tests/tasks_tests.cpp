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

// An update tool that answers as told and notes what it was asked, from the
// blocking pool.
struct FakeTool final : UpdateTool {
  // The defaults describe an installed tool that finds no release and whose download and apply
  // succeed, so each maker below changes only the steps its test is about.
  struct Script {
    bool installed = true;
    tl::expected<std::optional<ToolRelease>, std::string> offered = std::optional<ToolRelease>{};
    tl::expected<void, std::string> download_result = {};
    tl::expected<void, std::string> apply_result = {};

    static Script offering(std::optional<ToolRelease> offered, tl::expected<void, std::string> download = {}) {
      Script s;
      s.offered = std::move(offered);
      s.download_result = std::move(download);
      return s;
    }
    static Script unreadable(std::string error) {
      Script s;
      s.offered = tl::unexpected(std::move(error));
      return s;
    }
    static Script failing_apply(std::string error) {
      Script s;
      s.apply_result = tl::unexpected(std::move(error));
      return s;
    }
    static Script not_installed() {
      Script s;
      s.installed = false;
      return s;
    }
  };
  // Guards `calls` while a task runs. The tests read and clear `calls` without it, which is sound
  // only because they do so between runs, when no task is using the tool.
  std::mutex lock;
  Script script;
  std::vector<std::string> calls;

  void note(std::string call) {
    const std::scoped_lock held(lock);
    calls.push_back(std::move(call));
  }

  // Made anew by every open, so it keeps nothing itself: script and notes live in the FakeTool it
  // refers to, which must outlive it.
  struct Client final : UpdateClient {
    FakeTool& tool;
    explicit Client(FakeTool& t) : tool(t) {}
    tl::expected<std::optional<ToolRelease>, std::string> check() override {
      tool.note("check");
      return tool.script.offered;
    }
    tl::expected<void, std::string> download(const ToolRelease& release) override {
      tool.note("download " + release.version);
      return tool.script.download_result;
    }
    tl::expected<void, std::string> apply_after_exit(const ToolRelease& release,
                                                     const std::vector<std::string>& arguments) override {
      // Arguments are joined to the note with blanks, so a hidden restart reads "apply 0.3.1
      // --hidden" and a shown one just "apply 0.3.1".
      std::string call = "apply " + release.version;
      for (const auto& a : arguments) call += " " + a;
      tool.note(call);
      return tool.script.apply_result;
    }
  };

  tl::expected<std::unique_ptr<UpdateClient>, std::string> open(std::string_view base) override {
    // Noted before the installed test, so that a refused open still appears in `calls`; the rows
    // for a missing installation expect exactly that one entry.
    note("open " + std::string(base));
    if (!script.installed) return tl::unexpected(std::string("não instalado pelo instalador"));
    return std::make_unique<Client>(*this);
  }
};

// 64 characters, the length of a SHA-256 digest in hex. The manifest and the offered release share
// this value, and a test breaks the match by passing another.
const std::string digest(64, 'a');
const std::string full_package = "tegul-0.3.1-full.nupkg";

// A manifest of a version listing the one full package of 0.3.1.
std::string manifest_for(std::string_view version) {
  return R"({"format":1,"version":")" + std::string(version) + R"(","packages":[{"file":")" + full_package +
         R"(","sha256":")" + digest + R"(","size":10}]})";
}

// The defaults repeat the package entry that manifest_for writes (same file, digest and size 10),
// so an offer matches the manifest as long as the versions agree too.
ToolRelease release(std::string version, std::string sha256 = digest, std::uint64_t size = 10) {
  return {std::move(version), {{full_package, std::move(sha256), size}}};
}

// A base class instead of a call in the fixture's constructor: bases are built before members, so
// app() has run before the service, the tool and the slot exist.
struct WithApp {
  WithApp() { plat::rt::testing::app(); }
};

class UpdateTaskTest : public ::testing::Test, private WithApp {
 protected:
  // The added "/" makes every test that uses this address cover its removal, since the expected
  // "open" notes carry the address without it.
  UpdateTaskTest() { setenv("TEGUL_UPDATE_URL", (service.base_url() + "/").c_str(), 1); }
  // The environment belongs to the whole process, so a value left here would reach later tests.
  // This also clears what a test body set itself.
  ~UpdateTaskTest() override { unsetenv("TEGUL_UPDATE_URL"); }

  // Signs exactly the text it serves; a test that needs the two to differ sets the routes itself.
  // The line break after the signature shows that surrounding blanks are accepted. Tests call this
  // repeatedly and count on the newer answer taking over.
  void offer(const std::string& manifest) {
    service.on("GET", "/manifest.json", FakeResponse::json(200, manifest));
    service.on("GET", "/manifest.sig", FakeResponse{200, {}, base64(signer.sign(manifest)) + "\n"});
  }
  // Each call hands out the same tool and slot, which is how a release left by a check reaches a
  // later apply. The exit request is only written down, as a real one would end the test program.
  UpdateRuntime runtime() {
    return {tool, slot, [this](std::chrono::seconds after) {
              const std::scoped_lock held(lock);
              exits.push_back(after);
            }};
  }
  UpdateCheckResult check() {
    // The doubled "/" must be trimmed by the task, or the minimum version would be asked under a
    // path the service has no answer for.
    return plat::rt::testing::run(update_check_task(service.base_url() + "//", runtime(), {signer.public_key()}));
  }
  event::Applied apply(bool hidden) { return plat::rt::testing::run(update_apply_task(hidden, runtime())); }
  std::vector<std::chrono::seconds> exits_asked() {
    // Copies under the lock, because the exit callback may add to the list from another thread.
    const std::scoped_lock held(lock);
    return exits;
  }

  FakeService service;
  Signer signer;
  std::shared_ptr<FakeTool> tool = std::make_shared<FakeTool>();
  std::shared_ptr<DownloadedUpdate> slot = std::make_shared<DownloadedUpdate>();
  std::mutex lock;
  std::vector<std::chrono::seconds> exits;
};

TEST_F(UpdateTaskTest, NotInstalledAsksNothingOfTheNetwork) {
  // With no tool the check has to end before it uses the address, so nothing needs to listen
  // there.
  EXPECT_EQ(plat::rt::testing::run(update_check_task("http://127.0.0.1:1", UpdateRuntime{nullptr, slot, {}})),
            UpdateCheckResult(check::NotInstalled{}));
  tool->script.installed = false;
  EXPECT_EQ(check(), UpdateCheckResult(check::NotInstalled{}));
  // A single note for two checks: the first had no tool to open, and the second stopped when the
  // open was refused.
  EXPECT_EQ(tool->calls, std::vector<std::string>{"open " + service.base_url()});
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(UpdateTaskTest, ComparesTheOfferWithTheProgramAndTheMinimum) {
  const FakeResponse no_minimum = FakeResponse::json(404, "{}");
  // The program is 0.2.6. Under a minimum of 0.3.0, an offer of 0.3.1 is ready and required, while
  // 0.2.6 or 0.2.5 cannot lift the program to the minimum and gives BelowMinimum with 0.3.0. A
  // minimum equal to the program is met. A 404 or an unreadable answer counts as no minimum, and
  // "0.3.0-rc1", not being three plain numbers, is no newer version.
  const struct {
    const char* offered;
    FakeResponse minimum;
    UpdateCheckResult result;
  } cases[] = {
      {"0.2.6", no_minimum, check::UpToDate{}},
      {"0.2.5", no_minimum, check::UpToDate{}},  // never a downgrade
      {"0.3.0-rc1", no_minimum, check::UpToDate{}},
      {"0.3.1", no_minimum, check::Ready{false, {0, 3, 1}}},
      {"0.3.1", FakeResponse::json(200, "nada"), check::Ready{false, {0, 3, 1}}},
      {"0.3.1", FakeResponse::json(200, R"({"min_version":"0.3.0"})"), check::Ready{true, {0, 3, 1}}},
      {"0.2.6", FakeResponse::json(200, R"({"min_version":"0.3.0","x":1})"), check::BelowMinimum{{0, 3, 0}}},
      {"0.2.5", FakeResponse::json(200, R"({"min_version":"0.3.0"})"), check::BelowMinimum{{0, 3, 0}}},
      {"0.2.6", FakeResponse::json(200, R"({"min_version":"0.2.6"})"), check::UpToDate{}},
  };
  for (const auto& c : cases) {
    offer(manifest_for(c.offered));
    service.on("GET", "/api/client/min-version", c.minimum);
    tool->script.offered = std::optional(release(c.offered));
    tool->calls.clear();
    EXPECT_EQ(check(), c.result) << c.offered << " " << c.minimum.body;
    const bool downloads = std::holds_alternative<check::Ready>(c.result);
    // The first open finds out whether the app is installed; the second comes only after the
    // manifest has announced a newer version. An offer that is not newer therefore stops at one
    // call.
    EXPECT_EQ(tool->calls.size(), downloads ? 4u : 1u) << c.offered << ": open, then open, check, download";
  }
}

using Script = FakeTool::Script;

// Every way the check can go once the tool manages the installation: what it
// ends with, what the tool was asked, and what the slot holds for the apply.
TEST_F(UpdateTaskTest, TheCheckPathsAsATable) {
  service.on("GET", "/api/client/min-version", FakeResponse::json(404, "{}"));
  const std::string open = "open " + service.base_url();
  const std::string refused = "a atualização não bate com o manifesto assinado e foi recusada";
  // The notes show how far each check got. Just {open} means it ended at the signature or at the
  // version comparison, before the tool looked for a release. Ending at "check" means the tool's
  // answer was refused or missing, and "download" appears only for a release that matches the
  // signed manifest in version, digest and size.
  const struct {
    const char* name;
    std::string manifest;
    // The signature is made over `manifest`, so any difference here must fail. One added blank is
    // enough although the JSON means the same, because the signature covers the bytes and not the
    // parsed content.
    std::string served;  // what the service sends as "manifest.json": the signed one, or altered
    FakeTool::Script tool;
    UpdateCheckResult result;
    std::vector<std::string> calls;
  } cases[] = {
      {"matching release", manifest_for("0.3.1"), manifest_for("0.3.1"), Script::offering(release("0.3.1")),
       check::Ready{false, {0, 3, 1}}, {open, open, "check", "download 0.3.1"}},
      {"tampered manifest", manifest_for("0.3.1"), manifest_for("0.3.1") + " ", Script::offering(release("0.3.1")),
       check::Failed{"a atualização não tem uma assinatura válida e foi ignorada"}, {open}},
      {"tampered version", manifest_for("0.3.1"), manifest_for("0.3.2"), Script::offering(release("0.3.2")),
       check::Failed{"a atualização não tem uma assinatura válida e foi ignorada"}, {open}},
      {"downgrade", manifest_for("0.1.0"), manifest_for("0.1.0"), Script::offering(release("0.1.0")),
       check::UpToDate{}, {open}},
      {"tool offers another version", manifest_for("0.3.1"), manifest_for("0.3.1"),
       Script::offering(release("0.3.2")), check::Failed{refused}, {open, open, "check"}},
      {"tool offers an older version", manifest_for("0.3.1"), manifest_for("0.3.1"),
       Script::offering(release("0.2.0")), check::Failed{refused}, {open, open, "check"}},
      {"other digest", manifest_for("0.3.1"), manifest_for("0.3.1"),
       Script::offering(release("0.3.1", std::string(64, 'b'))), check::Failed{refused}, {open, open, "check"}},
      {"other size", manifest_for("0.3.1"), manifest_for("0.3.1"), Script::offering(release("0.3.1", digest, 11)),
       check::Failed{refused}, {open, open, "check"}},
      {"nothing newer in the feed", manifest_for("0.3.1"), manifest_for("0.3.1"), Script::offering(std::nullopt),
       check::Failed{"o instalador não encontrou a versão anunciada"}, {open, open, "check"}},
      {"feed unreadable", manifest_for("0.3.1"), manifest_for("0.3.1"), Script::unreadable("503"),
       check::Failed{"não foi possível consultar as atualizações"}, {open, open, "check"}},
      {"download fails", manifest_for("0.3.1"), manifest_for("0.3.1"),
       Script::offering(release("0.3.1"), tl::unexpected(std::string("disco cheio"))),
       check::Failed{"não foi possível baixar a atualização"}, {open, open, "check", "download 0.3.1"}},
  };
  for (const auto& c : cases) {
    service.on("GET", "/manifest.json", FakeResponse::json(200, c.served));
    service.on("GET", "/manifest.sig", FakeResponse{200, {}, base64(signer.sign(c.manifest))});
    tool->script = c.tool;
    tool->calls.clear();
    // Empties the slot, so that what is taken after the check can only come from this row.
    slot->take();
    EXPECT_EQ(check(), c.result) << c.name;
    EXPECT_EQ(tool->calls, c.calls) << c.name;
    const bool ready = std::holds_alternative<check::Ready>(c.result);
    // The slot is filled only when the check ends in Ready. After a failed download it must stay
    // empty, or an apply could hand over a release that was never fully fetched.
    EXPECT_EQ(slot->take(), ready ? std::optional(release("0.3.1")) : std::nullopt) << c.name;
  }
}

TEST_F(UpdateTaskTest, FailuresBecomeTranslatedTexts) {
  service.on("GET", "/api/client/min-version", FakeResponse::json(404, "{}"));
  // Blanks at the end keep the JSON valid while they bring the body to exactly manifest_max_bytes,
  // which is still accepted. One more goes over the limit, and as offer signs the longer text too,
  // the size is the only reason left to fail.
  const std::string at_limit = manifest_for("0.2.6") + std::string(manifest_max_bytes - manifest_for("0.2.6").size(), ' ');
  offer(at_limit);
  EXPECT_EQ(check(), UpdateCheckResult(check::UpToDate{}));
  offer(at_limit + " ");
  EXPECT_EQ(check(), UpdateCheckResult(check::Failed{"não foi possível ler a resposta do servidor de atualizações"}));

  offer(manifest_for("0.3.1"));
  // Only the signature route is replaced. The manifest still arrives, so this failure comes from
  // fetching the signature, and it carries the same text as a failed manifest fetch.
  service.on("GET", "/manifest.sig", FakeResponse::json(500, ""));
  EXPECT_EQ(check(), UpdateCheckResult(check::Failed{"não foi possível ler a resposta do servidor de atualizações"}));
  // Without a trusted key nothing verifies.
  offer(manifest_for("0.3.1"));
  EXPECT_EQ(plat::rt::testing::run(update_check_task(service.base_url(), runtime(), {})),
            UpdateCheckResult(check::Failed{"a atualização não tem uma assinatura válida e foi ignorada"}));

  // Plain http is refused for this host, while the next test shows it accepted for localhost. The
  // check must turn the endpoint error into a Failed result.
  setenv("TEGUL_UPDATE_URL", "http://example.com", 1);
  EXPECT_TRUE(std::holds_alternative<check::Failed>(check()));
  EXPECT_FALSE(update_endpoint());
}

TEST_F(UpdateTaskTest, EndpointKeepsALocalAddressWithoutTrailingSlashes) {
  // Blanks go first and then both slashes; in the other order the last blank would hide the
  // slashes.
  setenv("TEGUL_UPDATE_URL", " http://localhost:8080// ", 1);
  EXPECT_EQ(update_endpoint(), "http://localhost:8080");
  // A value of blanks alone counts as not set and leads to the built-in address.
  setenv("TEGUL_UPDATE_URL", "  ", 1);
  EXPECT_EQ(update_endpoint(), "https://updates.tegul.app");
}

TEST(UpdateMatchesManifest, ChecksEveryOfferedPackage) {
  const std::string upper(64, 'A');
  // The blanks around the version must not matter. "a..b" is listed with a fitting digest and
  // size, so only its name can be the reason to refuse it.
  const records::UpdateManifest manifest{
      1, " 0.3.1 ", {{"tegul-full.nupkg", digest, 10}, {"tegul-delta.nupkg", digest, 5}, {"a..b", digest, 1}}};
  // Every offered package must be listed, but the manifest may list more: offering only the full
  // package is enough. Digests compare without regard to case. An empty offer has to be refused on
  // its own, since "every package matches" would hold for it trivially.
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
  // The manifest lists the same name, digest and size as the offer, so the refusal can only come
  // from the name: a path separator, a colon or nothing at all.
  for (const char* name : {"a/b", "a\\b", "c:b", ""}) {
    const records::UpdateManifest listed{1, "0.3.1", {{name, digest, 1}}};
    EXPECT_FALSE(update_matches_manifest("0.3.1", {{name, digest, 1}}, listed)) << name;
  }
}

// Every way the apply can go: only the release this run matched is handed to
// the tool, and only a successful hand-over ends the program.
TEST_F(UpdateTaskTest, TheApplyPathsAsATable) {
  const std::string open = "open " + service.base_url();
  // The tool is opened before the slot is looked at, so "nothing matched" still notes an open. In
  // "not installed" the slot holds a release, yet the error is about the installation.
  const struct {
    const char* name;
    std::optional<ToolRelease> matched;  // what the slot holds
    FakeTool::Script tool;
    bool hidden;
    std::optional<std::string> error;
    std::vector<std::string> calls;
  } cases[] = {
      {"hidden window", release("0.3.1"), {}, true, std::nullopt, {open, "apply 0.3.1 --hidden"}},
      {"window shown", release("0.3.1"), {}, false, std::nullopt, {open, "apply 0.3.1"}},
      {"nothing matched in this run", std::nullopt, {}, true, "não há atualização baixada", {open}},
      {"the tool cannot start", release("0.3.1"), Script::failing_apply("exec"), false,
       "não foi possível aplicar a atualização", {open, "apply 0.3.1"}},
      {"not installed", release("0.3.1"), Script::not_installed(), false, "o app não está instalado para atualizar",
       {open}},
  };
  for (const auto& c : cases) {
    tool->script = c.tool;
    tool->calls.clear();
    exits.clear();
    slot->take();
    // Comes after the take above, so a row without a release really starts with an empty slot.
    if (c.matched) slot->put(*c.matched);
    EXPECT_EQ(apply(c.hidden).error, c.error) << c.name;
    EXPECT_EQ(tool->calls, c.calls) << c.name;
    // The exit is asked for once, with 10 seconds, and only after the tool accepted the release.
    // After an error the program must go on running, as nothing would start it again.
    EXPECT_EQ(exits_asked(), c.error ? std::vector<std::chrono::seconds>{}
                                     : std::vector<std::chrono::seconds>{std::chrono::seconds(10)})
        << c.name;
    // A refused open leaves the release in the slot for another try; once the tool opens, it is
    // gone even if the apply then fails. Building a std::string makes this compare the text and
    // not two pointers.
    EXPECT_EQ(slot->take().has_value(), c.name == std::string("not installed"))
        << c.name << ": an apply attempt empties the slot once the tool opens";
  }
  EXPECT_EQ(plat::rt::testing::run(update_apply_task(true, UpdateRuntime{nullptr, slot, {}})).error,
            "o app não está instalado para atualizar");
}

TEST_F(UpdateTaskTest, TheReleaseAppliedIsTheOneTheLastCheckMatched) {
  service.on("GET", "/api/client/min-version", FakeResponse::json(404, "{}"));
  offer(manifest_for("0.3.1"));
  tool->script.offered = std::optional(release("0.3.1"));
  ASSERT_EQ(check(), UpdateCheckResult(check::Ready{false, {0, 3, 1}}));
  const std::string later = R"({"format":1,"version":"0.3.2","packages":[{"file":")" + full_package +
                            R"(","sha256":")" + digest + R"(","size":10}]})";
  offer(later);
  tool->script.offered = std::optional(release("0.3.2"));
  // No apply ran in between, so the slot still held 0.3.1; the second check has to replace it, not
  // keep the first.
  ASSERT_EQ(check(), UpdateCheckResult(check::Ready{false, {0, 3, 2}}));
  tool->calls.clear();
  EXPECT_FALSE(apply(false).error);
  EXPECT_EQ(tool->calls.back(), "apply 0.3.2");
  // The first apply took the release out of the slot, so a second one finds nothing to hand over.
  EXPECT_EQ(apply(false).error, "não há atualização baixada") << "one release, one apply";
}

TEST_F(UpdateTaskTest, EffectsStandForTheirTasks) {
  EXPECT_FALSE(startup_update_task(0, service.base_url(), false, runtime()));
  tool->script.installed = false;
  auto checked = startup_update_task(1, service.base_url(), false, runtime(), {signer.public_key()});
  ASSERT_TRUE(checked);
  const UpdateEvent check_event = plat::rt::testing::run(std::move(*checked));
  ASSERT_TRUE(std::holds_alternative<event::CheckFinished>(check_event));
  EXPECT_EQ(std::get<event::CheckFinished>(check_event).result, UpdateCheckResult(check::NotInstalled{}));
  // 2 and 7 stand for any effect besides 0 and 1. Without a tool the apply ends at once with its
  // known error, which is enough to tell which task was made.
  for (std::uint8_t effect : {2, 7}) {
    auto applied = startup_update_task(effect, service.base_url(), effect == 2, UpdateRuntime{nullptr, slot, {}});
    ASSERT_TRUE(applied);
    const UpdateEvent apply_event = plat::rt::testing::run(std::move(*applied));
    ASSERT_TRUE(std::holds_alternative<event::Applied>(apply_event));
    EXPECT_EQ(std::get<event::Applied>(apply_event).error, "o app não está instalado para atualizar");
  }
  // Uses the runtime with the tool, because a task that started early would leave a second "open"
  // in the notes checked next.
  startup_update_task(2, "", true, runtime());  // a task not run starts nothing
  EXPECT_EQ(tool->calls, std::vector<std::string>{"open " + service.base_url()});
}

}  // namespace
}  // namespace tegul::update
