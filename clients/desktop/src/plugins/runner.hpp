#pragma once
// One plug-in action from the request to its result: the run checks, the
// compiled module (from the host's cache, or compiled once), the question and
// the answer, at most one HTTP exchange with a second call, and the final
// check for the entry point.

#include <cstdint>
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "net/plugin_http/plugin_http.hpp"
#include "plugins/host.hpp"
#include "plugins/sandbox.hpp"
#include "runtime/blocking.hpp"
#include "runtime/task.hpp"

namespace tegul::plugins {

// What the host builds once, on the first work that needs it: the engine,
// the plug-ins' HTTP client and the small pool their calls and compilations
// run on, apart from the shared blocking pool.
struct PluginRuntime {
  std::shared_ptr<const PluginEngine> engine;
  net::PluginHttpClient http;
  std::shared_ptr<plat::rt::BlockingPool> pool;
};

// The host's runtime, built on first use (engine, then HTTP client); the
// first failure's text is kept and every later call gets it.
const RuntimeSlot& plugin_runtime(PluginHost& host);

struct PluginRunRequest {
  std::string plugin_id;
  std::string action;  // compared with the manifest's actions; sent as it is
  std::string text;
  std::uint64_t max_chars = 0;
  PluginHook hook = PluginHook::compose_action;
};

// Compiles module bytes on the runtime's pool: the module or the link's
// text, or a job failure when the job ended abnormally.
using CompileOutcome = tl::expected<std::shared_ptr<const PluginModule>, std::string>;
plat::rt::Task<plat::rt::JobResult<CompileOutcome>> plugin_compile(std::shared_ptr<PluginRuntime> runtime,
                                                                   std::shared_ptr<const std::string> wasm);

plat::rt::Task<tl::expected<PluginRunResult, std::string>> plugin_run_action(std::shared_ptr<PluginHost> host,
                                                                             PluginRunRequest request);

}  // namespace tegul::plugins
