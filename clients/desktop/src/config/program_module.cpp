/*
 * Loads the program's own shared modules and hands back a handle together with the entry address.
 * load_module in the header drives the order: open_module first, then the entry call, then
 * close_foreign_module when the module's description does not fit.
 */
#include "config/program_module.hpp"

#include <dlfcn.h>

#include <spdlog/spdlog.h>

namespace tegul::config {

Path beside_program(std::string_view name) {
  const auto program = program_path();
  if (!program) return {};
  return program->parent_path() / name;
}

std::optional<OpenModule> open_module(const Path& file, const char* entry, std::string_view what) {
  if (!file.is_absolute()) {
    spdlog::warn("[tegul::config] {} recusado file={}", what, file.string());
    return std::nullopt;
  }
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Reading dlerror() also clears it, so the text is fetched once and kept; it may be null.
    const char* cause = dlerror();
    spdlog::warn("[tegul::config] {} indisponível cause={}", what, cause ? cause : "?");
    return std::nullopt;
  }
  void* address = dlsym(handle, entry);
  if (!address) {
    spdlog::warn("[tegul::config] {} sem ponto de entrada file={}", what, file.string());
    // No caller gets this handle, so it is closed here.
    dlclose(handle);
    return std::nullopt;
  }
  return OpenModule{handle, address};
}

void close_foreign_module(const OpenModule& module, const Path& file, std::string_view what) {
  spdlog::warn("[tegul::config] {} de outra versão file={}", what, file.string());
  dlclose(module.handle);
}

}  // namespace tegul::config
