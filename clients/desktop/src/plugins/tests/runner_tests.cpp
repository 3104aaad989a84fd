/*
 * Runs whole plug-in actions: a package is installed and enabled, plugin_run_action puts a JSON
 * question to its module, and the module's answer decides what happens next. An answer may finish
 * the run or ask for one HTTP request, whose result goes back to the module as a second question
 * along with the state it handed over. The modules are scripted, pairing expected questions with
 * fixed answers, and the requests go to a local service. The fixture fills the host's runtime slot
 * before a test runs anything, so runs use that client.
 */
#include <gtest/gtest.h>

#include "fake_service.hpp"
#include "plugins/runner.hpp"
#include "runtime/tests/support.hpp"
#include "store_fixture.hpp"
#include "net/tests/local_plugin_http.hpp"
#include "wat.hpp"

namespace tegul::plugins {
namespace {

using tegul::testing::FakeResponse;
using tegul::testing::FakeService;
using testing::scripted_module;

// Offers "eco" to the compose hook and "so-mensagem" to the message hook, and has no fit_to_limit.
// The tests on refused entry points rely on that split, and the questions below rely on the
// field's default "pt".
const std::string eco_manifest = manifest(
    "eco", "1.0.0",
    R"(,"hooks":{"compose_actions":[{"id":"eco","label":"Eco"}],"message_actions":[{"id":"so-mensagem","label":"Só"}]},)"
    R"("permissions":{"network":["api.tegul.test"]},"fields":[{"key":"lang","label":"Idioma","kind":"text","default":"pt"}])");

// Member order and spacing matter, since the script compares the question byte for byte.
const std::string first_question =
    R"({"hook":"compose_action","action":"eco","text":"oi","config":{"lang":"pt"},"limits":{"max_chars":4000},"state":null})";
// The text and send members beside the request must have no effect; the state must come back
// unchanged in the second question.
const std::string ask_http =
    R"({"http":{"method":"POST","url":"https://api.tegul.test/v1","headers":[["Content-Type","text/plain"]],"body":"q"},)"
    R"("state":{"n":[1,"dois"]},"text":"dropped","send":["dropped"]})";

struct RunnerFixture : StoreFixture {
  RunnerFixture() {
    plat::rt::testing::app();
    service = std::make_unique<FakeService>(true);
    // The plug-ins' HTTP client, pointed at the local service for "api.tegul.test".
    const net::PluginHttpSettings http = net::testing::local_plugin_http(service->port(), {{"api.tegul.test", {"127.0.0.1"}}});
    // The factory captures http by reference, so it has to be called before this constructor
    // returns.
    host->runtime([&]() -> RuntimeSlot {
      return std::make_shared<PluginRuntime>(PluginRuntime{*plugin_engine_new(), net::PluginHttpClient(http),
                                                           std::make_shared<plat::rt::BlockingPool>("tegul-plugin", 2)});
    });
  }

  // The manifest must keep the id "eco", which is the one enabled here. A failed assertion leaves
  // this helper but not the test that called it.
  void install_module(const std::string& module_text, const std::string& manifest_text = eco_manifest) {
    install_package(manifest_text, testing::wat(module_text));
    ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  }

  tl::expected<PluginRunResult, std::string> run(PluginRunRequest request) {
    return plat::rt::testing::run(plugin_run_action(host, std::move(request)));
  }
  // The 4000 reappears as max_chars in the expected questions.
  static PluginRunRequest compose(std::string text = "oi") {
    return {"eco", "eco", std::move(text), 4000, PluginHook::compose_action};
  }

  std::unique_ptr<FakeService> service;
};

// The plug-in checks both of its questions byte for byte.
TEST_F(RunnerFixture, OneHttpExchangeCarriesTheStateIntoTheSecondCall) {
  service->on("POST", "/v1", FakeResponse{404, {}, "nada"});
  const std::string second_question =
      R"({"hook":"http_response","action":"eco","text":"oi","config":{"lang":"pt"},"limits":{"max_chars":4000},)"
      R"("state":{"n":[1,"dois"]},"http":{"status":404,"body":"nada"}})";
  // A question that differs by a single byte gets the fallback answer, so the run ends in
  // "pergunta inesperada". The 404 is not treated as a failure: status and body are handed to the
  // module.
  install_module(scripted_module({{first_question, ask_http}, {second_question, R"({"text":"pronto","label":"Eco"})"}},
                                 R"({"error":"pergunta inesperada"})"));
  auto result = run(compose());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, PluginRunResult(PluginText{"pronto", "Eco"}));
  ASSERT_EQ(service->requests().size(), 1u);
  EXPECT_EQ(service->requests()[0].header("content-type"), "text/plain");
  EXPECT_EQ(service->requests()[0].body, "q");
}

TEST_F(RunnerFixture, WhatTheAnswerAsksDecidesTheOutcome) {
  const std::string second_http = R"({"http":{"method":"POST","url":"https://api.tegul.test/v1"}})";
  // 302 characters, of which the first 300 are kept: 299 e's and the ç. The cut counts characters,
  // not bytes, so the two-byte ç stays whole.
  const std::string long_error = std::string(299, 'e') + "ção";
  service->on("POST", "/v1", FakeResponse{200, {}, "ok"});
  const struct {
    const char* name;
    std::string answer;  // to every question
    std::string error;
  } cases[] = {
      {"two requests", second_http, "o plugin pediu uma segunda requisição"},
      {"an error beside a request", R"({"error":")" + long_error + R"(","http":{"method":"POST","url":"https://api.tegul.test/v1"}})",
       std::string(299, 'e') + "ç"},
      {"not an object", "null", "o plugin respondeu em um formato inválido"},
      {"a member twice", R"({"text":"a","text":"b"})", "o plugin respondeu em um formato inválido"},
      {"trailing text", R"({"text":"a"} x)", "o plugin respondeu em um formato inválido"},
      {"nothing usable", "{}", "o plugin não devolveu texto"},
      {"a host not granted", R"({"http":{"method":"POST","url":"https://outro.tegul.test/"}})",
       "o plugin não tem permissão para acessar outro.tegul.test"},
  };
  for (const auto& c : cases) {
    // An empty question in the script matches whatever is asked, so the first case answers its own
    // HTTP result with another request.
    install_module(scripted_module({{"", c.answer}}, ""));
    auto result = run(compose());
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
  EXPECT_EQ(service->requests().size(), 1u);  // only the first case's first request went out

  // A compose action takes the text; the send list and the unknown member are ignored without an
  // error.
  install_module(scripted_module({{"", R"({"text":"novo","send":["ignorado"],"extra":1})"}}, ""));
  EXPECT_EQ(run(compose()), PluginRunResult(PluginText{"novo", std::nullopt}));
}

TEST_F(RunnerFixture, OnlyTheEntryPointsTheManifestOffersRunAndTheModuleIsCompiledOnce) {
  install_module(scripted_module({{"", R"({"text":"ok","send":["a","b"]})"}}, ""));
  const std::string not_offered = "o plugin não oferece essa ação";
  // The action exists, but under the other hook. The next two fail on a different letter case and
  // on a hook the manifest doesn't declare.
  EXPECT_EQ(run({"eco", "so-mensagem", "oi", 4000, PluginHook::compose_action}).error(), not_offered);
  EXPECT_EQ(run({"eco", "Eco", "oi", 4000, PluginHook::compose_action}).error(), not_offered);
  EXPECT_EQ(run({"eco", "", "oi", 4000, PluginHook::fit_to_limit}).error(), not_offered);
  EXPECT_TRUE(host->modules.empty());  // refused before anything was compiled

  EXPECT_EQ(run({"eco", "so-mensagem", "oi", 4000, PluginHook::message_action}),
            PluginRunResult(PluginText{"ok", std::nullopt}));
  ASSERT_EQ(host->modules.size(), 1u);
  // Kept to compare with the entry after the second run, which goes through a different hook but
  // must reuse the same compiled module.
  const auto compiled = host->modules.begin()->second;
  EXPECT_TRUE(run(compose()).has_value());
  ASSERT_EQ(host->modules.size(), 1u);
  EXPECT_EQ(host->modules.begin()->second, compiled);
}

TEST_F(RunnerFixture, TheRunChecksComeFirst) {
  install_module(scripted_module({{"", R"({"text":"ok"})"}}, ""));
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", false).has_value());
  EXPECT_EQ(run(compose()).error(), "o plugin está desligado");
  EXPECT_EQ(run({"../eco", "eco", "oi", 4000, PluginHook::compose_action}).error(), "plugin desconhecido");
  // The text is not valid UTF-8, yet the disabled state is reported first. Once the plug-in is
  // enabled, the same text fails when the question is built.
  EXPECT_EQ(run(compose(std::string("\xff", 1))).error(), "o plugin está desligado");
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  EXPECT_EQ(run(compose(std::string("\xff", 1))).error(), "não foi possível montar a pergunta do plugin");
}

TEST_F(StoreFixture, ARuntimeThatCouldNotBeMadeFailsEveryRun) {
  // Package and manifest are valid and the plug-in is enabled, so the runtime is what stops the
  // run. This uses the plain store fixture because RunnerFixture would already have filled the
  // slot.
  install_package(eco_manifest, testing::wat(testing::plugin_text("(i64.const 0)")));
  ASSERT_TRUE(plugin_set_enabled(*host, "eco", true).has_value());
  // The failed slot is kept: both runs below report its text.
  host->runtime([]() -> RuntimeSlot { return tl::unexpected(std::string("motor de plugins: sem memória")); });
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(plat::rt::testing::run(plugin_run_action(host, {"eco", "eco", "oi", 4000, PluginHook::compose_action}))
                  .error(),
              "motor de plugins: sem memória");
}

}  // namespace
}  // namespace tegul::plugins
