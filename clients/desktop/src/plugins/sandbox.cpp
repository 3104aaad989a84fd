/*
 * Turns the typed results of the WebAssembly engine into translated sentences for the user, and
 * checks a plug-in's final answer before the program uses it. Bytes are first linked into a module
 * with an engine, and that same engine and module then go into each call. Failures come back as
 * the error side of the result, with technical detail sent to the log instead of the user's text.
 * Nothing is kept here between calls, so the shared pointers handed out own the engine and the
 * modules.
 */
#include "plugins/sandbox.hpp"

#include <algorithm>

#include "i18n/tr.hpp"
#include "models/unicode.hpp"
#include "net/log.hpp"

namespace tegul::plugins {

namespace {

using i18n::fill_placeholders;
using i18n::tr;

constexpr std::string_view log_target = "tegul::plugins::sandbox";

// A label over its limit is cut, while too many parts or too long a text refuse the whole answer.
constexpr std::size_t label_limit = 40;
constexpr std::size_t parts_limit = 20;
constexpr std::size_t text_limit = 20'000;

// The word ends up in the log through plugin_sandbox_error_text, never in the user's text. The
// return after the switch covers a value outside the enumeration, and leaving out a default lets
// the compiler warn about a new step.
std::string_view step_name(wasm::Step step) {
  switch (step) {
    case wasm::Step::start: return "iniciar";
    case wasm::Step::alloc: return "alocar";
    case wasm::Step::call: return "executar";
  }
  return "executar";
}

}  // namespace

tl::expected<std::shared_ptr<const PluginEngine>, std::string> plugin_engine_new() {
  // Fuel, memory, tables and the guest stack are the limits of every call;
  // the interpreter has no code generator to tune.
  return std::make_shared<const PluginEngine>(PluginEngine{wasm::make_engine(wasm::Limits{})});
}

tl::expected<std::shared_ptr<const PluginModule>, std::string> plugin_link_module(const PluginEngine& engine,
                                                                                  std::string_view bytes) {
  auto linked = wasm::link(engine.engine, bytes);
  if (linked) return std::make_shared<const PluginModule>(PluginModule{std::move(*linked)});
  const wasm::LinkError& error = linked.error();
  switch (error.kind) {
    case wasm::LinkError::Kind::import:
      // The names are filled in after translation, so a translated sentence may place them freely.
      // An import of "abort" from "env" reads "env.abort" in the message.
      return tl::unexpected(fill_placeholders(tr("o plugin pede acesso a \"{import}.{import2}\", que o Tegul não oferece"),
                                              {{"import", error.first}, {"import2", error.second}}));
    case wasm::LinkError::Kind::missing_export:
      return tl::unexpected(fill_placeholders(tr("o plugin não exporta \"{name}\""), {{"name", error.first}}));
    case wasm::LinkError::Kind::internal:
      // The module was valid: the fault is the engine's, so it is kept.
      net::log::warn(log_target, "falha interna do motor de plugins", {{"error", error.first}});
      break;
    case wasm::LinkError::Kind::invalid:
      break;
  }
  return tl::unexpected(tr("módulo WebAssembly inválido"));
}

tl::expected<std::string, std::string> plugin_sandbox_call(const PluginEngine& engine, const PluginModule& module,
                                                           std::string_view input) {
  // Exactly 262144 bytes still pass. The same limit goes to the engine for the answer, where
  // exceeding it comes back as output_too_large.
  if (input.size() > plugin_text_limit) return tl::unexpected(tr("texto grande demais para o plugin"));
  auto output = wasm::call(*engine.engine, *module.module, input, plugin_text_limit);
  if (output) return std::move(*output);
  const wasm::CallError& error = output.error();
  switch (error.kind) {
    // Of these cases only a fault carries a step and a detail worth logging, so only it goes
    // through plugin_sandbox_error_text.
    case wasm::CallError::Kind::fault: return tl::unexpected(plugin_sandbox_error_text(step_name(error.step), error.fault));
    case wasm::CallError::Kind::no_memory: return tl::unexpected(tr("o plugin não exporta uma memória"));
    case wasm::CallError::Kind::bad_alloc_export: return tl::unexpected(tr("tegul_alloc com assinatura errada"));
    case wasm::CallError::Kind::bad_free_export: return tl::unexpected(tr("tegul_free com assinatura errada"));
    case wasm::CallError::Kind::bad_call_export: return tl::unexpected(tr("tegul_call com assinatura errada"));
    case wasm::CallError::Kind::bad_address: return tl::unexpected(tr("o plugin devolveu um endereço inválido"));
    case wasm::CallError::Kind::output_too_large: return tl::unexpected(tr("o plugin respondeu com texto grande demais"));
  }
  return tl::unexpected(tr("o plugin falhou ao executar"));
}

std::string plugin_sandbox_error_text(std::string_view step, const wasm::Fault& fault) {
  switch (fault.kind) {
    // Running out of fuel has its own text and no log line. The other two kinds log their detail
    // and then share the general text below.
    case wasm::Fault::Kind::out_of_fuel: return tr("o plugin demorou demais e foi interrompido");
    case wasm::Fault::Kind::trap: net::log::warn(log_target, "plugin interrompido", {{"trap", fault.detail}, {"step", step}}); break;
    case wasm::Fault::Kind::error: net::log::warn(log_target, "plugin com erro", {{"error", fault.detail}, {"step", step}}); break;
  }
  return tr("o plugin falhou ao executar");
}

std::string_view plugin_hook_name(PluginHook hook) {
  switch (hook) {
    case PluginHook::fit_to_limit: return "fit_to_limit";
    case PluginHook::compose_action: return "compose_action";
    case PluginHook::message_action: return "message_action";
  }
  return "compose_action";
}

tl::expected<PluginRunResult, std::string> plugin_result_check(PluginHook hook, std::uint64_t max_chars,
                                                               std::optional<std::vector<std::string>> send,
                                                               std::optional<std::string> text,
                                                               std::optional<std::string> label) {
  // The hook decides which optional counts: here only the parts, below only the text and label.
  // What the other hook would use is ignored, and max_chars limits parts alone.
  if (hook == PluginHook::fit_to_limit) {
    if (!send) return tl::unexpected(tr("o plugin não devolveu as partes da mensagem"));
    // The empty test is needed because none_of holds for an empty list. With max_chars 280, twenty
    // parts of 280 pass, but one part of 281 refuses them all.
    const bool usable = !send->empty() && send->size() <= parts_limit &&
                        std::none_of(send->begin(), send->end(), [&](const std::string& part) {
                          return models::is_blank(part) || models::scalar_count(part) > max_chars;
                        });
    if (!usable) return tl::unexpected(tr("o plugin devolveu partes inválidas"));
    return PluginParts{std::move(*send)};
  }
  if (!text) return tl::unexpected(tr("o plugin não devolveu texto"));
  if (models::is_blank(*text) || models::scalar_count(*text) > text_limit)
    return tl::unexpected(tr("o plugin devolveu um texto inválido"));
  if (label) *label = models::truncate_scalars(*label, label_limit);
  return PluginText{std::move(*text), std::move(label)};
}

}  // namespace tegul::plugins
