/*
 * Runs one plug-in action from request to result. The plug-in's files and configuration are
 * prepared on the shared blocking pool, its module comes from the host's cache or is compiled, and
 * a loop then asks the sandbox a question and reads the answer. An answer that wants HTTP goes
 * through the network policy and the exchange, and its response becomes the second question.
 * Compilations and sandbox calls run on the runtime's own pool, and jobs hold shared ownership of
 * what they use.
 */
#include "plugins/runner.hpp"

#include <algorithm>
#include <mutex>

#include "config/text.hpp"
#include "i18n/server_text.hpp"
#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "plugins/call_records.hpp"
#include "plugins/net.hpp"
#include "plugins/store.hpp"

namespace tegul::plugins {

namespace {

using i18n::tr;

// A plug-in's own failure message is shown up to this many characters.
constexpr std::size_t plugin_error_limit = 300;
// The calls and compilations of plug-ins run on this many threads at most.
constexpr std::size_t plugin_pool_threads = 2;

// An action is looked up in the list of its own entry point, so a compose action's id is not
// accepted for a message. Fitting to the limit has no list: there the action's name is not
// compared with anything.
bool offers(const PluginManifest& manifest, PluginHook hook, const std::string& action) {
  const auto named = [&](const std::vector<PluginAction>& actions) {
    return std::any_of(actions.begin(), actions.end(), [&](const PluginAction& a) { return a.id == action; });
  };
  switch (hook) {
    case PluginHook::fit_to_limit: return manifest.hooks.fit_to_limit.has_value();
    case PluginHook::compose_action: return named(manifest.hooks.compose_actions);
    case PluginHook::message_action: return named(manifest.hooks.message_actions);
  }
  return false;
}

// The module from the host's cache, or compiled now and then kept.
plat::rt::Task<tl::expected<std::shared_ptr<const PluginModule>, std::string>> module_for(
    std::shared_ptr<PluginHost> host, std::shared_ptr<PluginRuntime> runtime, std::string plugin_id,
    std::string sha256, std::shared_ptr<const std::string> wasm) {
  // The digest is part of the key, so changed module bytes miss the cache and are compiled anew.
  // An install stores its module under the same kind of key, which the first run then finds.
  auto key = std::make_pair(std::move(plugin_id), std::move(sha256));
  {
    std::lock_guard guard(host->modules_lock);
    if (auto found = host->modules.find(key); found != host->modules.end()) co_return found->second;
  }
  // The lock is free during the compilation, so two runs that both miss may both compile. The
  // later one replaces the entry, which does no harm: the digest is the same, and the earlier run
  // keeps its own share.
  auto compiling = plugin_compile(runtime, std::move(wasm));
  auto compiled = co_await std::move(compiling);
  if (!compiled) co_return tl::unexpected(tr("o plugin foi interrompido"));
  if (!*compiled) co_return tl::unexpected(std::move(compiled->error()));
  std::shared_ptr<const PluginModule> module = std::move(**compiled);
  {
    std::lock_guard guard(host->modules_lock);
    host->modules[key] = module;
  }
  co_return module;
}

}  // namespace

const RuntimeSlot& plugin_runtime(PluginHost& host) {
  // The host calls this once and keeps the outcome. The engine comes first, so when it fails no
  // HTTP client is built.
  return host.runtime([]() -> RuntimeSlot {
    auto engine = plugin_engine_new();
    if (!engine) return tl::unexpected(std::move(engine.error()));
    auto http = net::plugin_http_client_build();
    if (!http) return tl::unexpected(std::move(http.error()));
    return std::make_shared<PluginRuntime>(PluginRuntime{
        std::move(*engine), std::move(*http), std::make_shared<plat::rt::BlockingPool>("tegul-plugin", plugin_pool_threads)});
  });
}

plat::rt::Task<plat::rt::JobResult<CompileOutcome>> plugin_compile(std::shared_ptr<PluginRuntime> runtime,
                                                                   std::shared_ptr<const std::string> wasm) {
  // The job owns shares of the engine and the bytes, so both outlive the waiting caller if need
  // be.
  auto job = [engine = runtime->engine, wasm] { return plugin_link_module(*engine, *wasm); };
  co_return co_await plat::rt::blocking_on(*runtime->pool, std::move(job));
}

plat::rt::Task<tl::expected<PluginRunResult, std::string>> plugin_run_action(std::shared_ptr<PluginHost> host,
                                                                             PluginRunRequest request) {
  // The checks read files and the vault: a job of the shared blocking pool.
  auto prepare = [host, id = request.plugin_id] { return plugin_prepare_run(*host, id); };
  auto prepared = co_await plat::rt::blocking(std::move(prepare));
  if (!prepared) co_return tl::unexpected(tr("o plugin foi interrompido"));
  if (!*prepared) co_return tl::unexpected(std::move(prepared->error()));
  PreparedPlugin plugin = std::move(**prepared);
  // Checked before the runtime is made, so an action that is not offered costs no compilation.
  if (!offers(plugin.manifest, request.hook, request.action)) co_return tl::unexpected(tr("o plugin não oferece essa ação"));

  const RuntimeSlot& slot = plugin_runtime(*host);
  if (!slot) co_return tl::unexpected(slot.error());
  std::shared_ptr<PluginRuntime> runtime = *slot;
  // Only the module bytes leave the prepared plug-in; its manifest and configuration are still
  // needed in the loop.
  auto finding = module_for(host, runtime, request.plugin_id, plugin.sha256,
                            std::make_shared<const std::string>(std::move(plugin.wasm)));
  auto module = co_await std::move(finding);
  if (!module) co_return tl::unexpected(std::move(module.error()));

  json::Value state;  // null until the first answer hands one over
  std::optional<PluginHttpResponse> http;
  // Runs at most twice. The first pass asks with the entry point's name; if the answer wants HTTP,
  // the response is kept and the second pass asks with "http_response". That pass ends in a result
  // or an error, since a further request is refused.
  for (;;) {
    if (!config::is_utf8(request.action) || !config::is_utf8(request.text))
      co_return tl::unexpected(tr("não foi possível montar a pergunta do plugin"));
    std::string input;
    input.reserve(128);
    // The configuration, state and response are lent by pointer while the question is written; the
    // job below then takes the finished text.
    write_plugin_input(PluginInput{http ? std::string_view("http_response") : plugin_hook_name(request.hook),
                                   request.action, request.text, &plugin.config, PluginLimits{request.max_chars},
                                   &state, http ? &*http : nullptr},
                       input);

    auto call = [engine = runtime->engine, module = *module, input = std::move(input)] {
      return plugin_sandbox_call(*engine, *module, input);
    };
    auto called = co_await plat::rt::blocking_on(*runtime->pool, std::move(call));
    if (!called) co_return tl::unexpected(tr("o plugin foi interrompido"));
    if (!*called) co_return tl::unexpected(std::move(called->error()));

    auto output = json_read_plugin_output(**called);
    if (!output) co_return tl::unexpected(tr("o plugin respondeu em um formato inválido"));
    // A reported error wins over a request or a result in the same answer. The text is cut before
    // it is translated, so the limit applies to the plug-in's own words.
    if (output->error)
      co_return tl::unexpected(i18n::translate_server_text(models::truncate_scalars(*output->error, plugin_error_limit)));
    if (!output->http) {
      co_return plugin_result_check(request.hook, request.max_chars, std::move(output->send), std::move(output->text),
                                    std::move(output->label));
    }
    if (http) co_return tl::unexpected(tr("o plugin pediu uma segunda requisição"));

    // The domains come from the manifest of the prepared plug-in, not from its answer, so a
    // running module cannot widen its own access.
    auto checked = plugin_net_check(*output->http, plugin.manifest.permissions.network);
    if (!checked) co_return tl::unexpected(std::move(checked.error()));
    auto exchanging = plugin_http_exchange(runtime->http, std::move(*checked));
    auto answer = co_await std::move(exchanging);
    if (!answer) co_return tl::unexpected(std::move(answer.error()));
    http = std::move(*answer);
    // The state is handed back in the second question, which lets the plug-in continue although
    // the two calls are separate. Without one, the question carries null.
    state = output->state ? std::move(*output->state) : json::Value();
  }
}

}  // namespace tegul::plugins
