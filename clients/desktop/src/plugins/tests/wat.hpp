#pragma once
// Plug-in modules written as WebAssembly text in the tests, turned into
// binaries at test time by the wabt package's wat2wasm.

#include <gtest/gtest.h>

#include "wat_tool.hpp"

namespace tegul::plugins::testing {

// The module's bytes; an empty text when wat2wasm refused it (the test fails).
inline std::string wat(const std::string& text) {
  auto bytes = wat_to_wasm(text);
  if (!bytes) {
    ADD_FAILURE() << "wat2wasm refused the module:\n" << text;
    return {};
  }
  return std::move(*bytes);
}

// A plug-in that answers its question unchanged.
inline std::string echo_module() { return wat(plugin_text(answer_at("(local.get $p)", "(local.get $n)"))); }

}  // namespace tegul::plugins::testing
