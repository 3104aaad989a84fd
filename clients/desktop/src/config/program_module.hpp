#pragma once
// Modules of the program's own, opened on first use so the libraries behind
// them are not loaded at start. Only the copy in the program's own folder is
// opened, by its absolute path (never through a search path), with its names
// kept to itself and bound at once; one from another build is turned away.

#include <optional>
#include <string_view>

#include "config/folders.hpp"

namespace tegul::config {

// The file `name` in the folder of the program's executable; empty when that
// folder is unknown, which open_module refuses.
Path beside_program(std::string_view name);

struct OpenModule {
  void* handle = nullptr;
  void* entry = nullptr;  // the address of the module's entry point
};

// Opens the module at `file`, which must be an absolute path, and finds its
// `entry`. None when refused, missing or without it; the cause goes to the
// log under `what`.
std::optional<OpenModule> open_module(const Path& file, const char* entry, std::string_view what);
// Closes a module that turned out to be of another build, and says so in the log.
void close_foreign_module(const OpenModule& module, const Path& file, std::string_view what);

// Opens the module at `file` and calls its entry with `args`: the module's
// description, when `fits` takes it for one of this build, else none. The
// module stays open for the rest of the run.
template <class Module, class... Args>
const Module* load_module(const Path& file, const char* entry, std::string_view what, bool (*fits)(const Module&),
                          Args... args) {
  const auto opened = open_module(file, entry, what);
  if (!opened) return nullptr;
  const Module* module = reinterpret_cast<const Module* (*)(Args...)>(opened->entry)(args...);
  if (module && fits(*module)) return module;
  close_foreign_module(*opened, file, what);
  return nullptr;
}

}  // namespace tegul::config
