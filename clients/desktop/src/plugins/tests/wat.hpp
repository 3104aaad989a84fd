#pragma once
// Plug-in modules written as WebAssembly text in the tests, turned into
// binaries at test time by the wabt package's wat2wasm.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "env.hpp"

extern char** environ;

namespace tegul::plugins::testing {

// The module's bytes; an empty text when wat2wasm refused it (the test fails).
inline std::string wat(const std::string& text) {
  tegul::testing::TempDir dir;
  const std::string in = (dir / "module.wat").string(), out = (dir / "module.wasm").string();
  tegul::testing::write_file(in, text);
  std::vector<std::string> args{"wat2wasm", in, "-o", out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, "wat2wasm", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "wat2wasm refused the module:\n" << text;
    return {};
  }
  return tegul::testing::read_file(out).value_or("");
}

// The text of a plug-in module with the four exports: a bump allocator from
// offset 1024, a release that does nothing, and `call` as the body of
// tegul_call (parameters $p and $n, an i64 result); `extra` adds fields.
inline std::string plugin_text(const std::string& call, const std::string& extra = "",
                               const std::string& memory = R"((memory (export "memory") 8))") {
  return "(module\n" + memory + R"(
  (global $heap (mut i32) (i32.const 1024))
  (func (export "tegul_alloc") (param $n i32) (result i32)
    (local $p i32)
    (local.set $p (global.get $heap))
    (global.set $heap (i32.add (global.get $heap) (local.get $n)))
    (local.get $p))
  (func (export "tegul_free") (param i32 i32))
  (func (export "tegul_call") (param $p i32) (param $n i32) (result i64)
)" + call + ")\n" + extra + ")";
}

// tegul_call's answer at `address` of `length` bytes.
inline std::string answer_at(const std::string& address, const std::string& length) {
  return "(i64.or (i64.shl (i64.extend_i32_u " + address + ") (i64.const 32)) (i64.extend_i32_u " + length + "))";
}

// A plug-in that answers its question unchanged.
inline std::string echo_module() { return wat(plugin_text(answer_at("(local.get $p)", "(local.get $n)"))); }

}  // namespace tegul::plugins::testing
