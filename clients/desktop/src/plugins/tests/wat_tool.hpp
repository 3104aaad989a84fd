#pragma once
// WebAssembly text turned into a module's bytes by the wabt package's
// wat2wasm, and the texts of small plug-in modules, for the tests and the
// benchmarks.

#include <spawn.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "env.hpp"

extern char** environ;

namespace tegul::plugins::testing {

inline std::optional<std::string> wat_to_wasm(const std::string& text) {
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
      !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return tegul::testing::read_file(out);
}

// A bump allocator from `heap` as "tegul_alloc", and a "tegul_free" that
// does nothing.
inline std::string allocator(std::size_t heap) {
  return R"(
  (global $heap (mut i32) (i32.const )" + std::to_string(heap) + R"())
  (func (export "tegul_alloc") (param $n i32) (result i32)
    (local $p i32)
    (local.set $p (global.get $heap))
    (global.set $heap (i32.add (global.get $heap) (local.get $n)))
    (local.get $p))
  (func (export "tegul_free") (param i32 i32))
)";
}

// The text of a plug-in module with the four exports: a bump allocator from
// offset 1024, a release that does nothing, and `call` as the body of
// tegul_call (parameters $p and $n, an i64 result); `extra` adds fields.
inline std::string plugin_text(const std::string& call, const std::string& extra = "",
                               const std::string& memory = R"((memory (export "memory") 8))") {
  return "(module\n" + memory + allocator(1024) + R"(
  (func (export "tegul_call") (param $p i32) (param $n i32) (result i64)
)" + call + ")\n" + extra + ")";
}

// tegul_call's answer at `address` of `length` bytes.
inline std::string answer_at(const std::string& address, const std::string& length) {
  return "(i64.or (i64.shl (i64.extend_i32_u " + address + ") (i64.const 32)) (i64.extend_i32_u " + length + "))";
}

// "$down", (i32) -> i32, which calls itself for ever and keeps `operands`
// values on the stack across each call.
inline std::string endless_recursion_keeping(int operands) {
  std::string pushes, sums;
  for (int i = 0; i < operands; ++i) {
    pushes += "i32.const 1\n";
    sums += "i32.add\n";
  }
  return "(func $down (param i32) (result i32)\n" + pushes + "(call $down (local.get 0))\n" + sums + ")";
}

// A WebAssembly text string holding exactly these bytes.
inline std::string wat_string(std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : bytes) {
    out += '\\';
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out + "\"";
}

// A scripted plug-in: its answer to a question is the answer paired with
// that exact question (an empty question stands for any), else `otherwise`.
inline std::string scripted_module(const std::vector<std::pair<std::string, std::string>>& script,
                                   const std::string& otherwise) {
  std::string data, checks;
  std::size_t at = 1024;
  for (const auto& [question, answer] : script) {
    const std::size_t answer_at_offset = at;
    data += "(data (i32.const " + std::to_string(at) + ") " + wat_string(answer) + ")\n";
    at += answer.size() + 16;
    const std::string reply = "(return " + answer_at("(i32.const " + std::to_string(answer_at_offset) + ")",
                                                     "(i32.const " + std::to_string(answer.size()) + ")") + ")";
    if (question.empty()) {
      checks += reply + "\n";
      continue;
    }
    const std::size_t question_at = at;
    data += "(data (i32.const " + std::to_string(at) + ") " + wat_string(question) + ")\n";
    at += question.size() + 16;
    checks += "(if (call $eq (local.get $p) (local.get $n) (i32.const " + std::to_string(question_at) + ") (i32.const " +
              std::to_string(question.size()) + ")) (then " + reply + "))\n";
  }
  const std::size_t otherwise_at = at;
  data += "(data (i32.const " + std::to_string(at) + ") " + wat_string(otherwise) + ")\n";
  at += otherwise.size() + 16;
  const std::size_t heap = (at / 65536 + 1) * 65536;
  return R"((module
  (memory (export "memory") )" + std::to_string(heap / 65536 + 5) + R"()
  )" + allocator(heap) + data + R"(
  (func $eq (param $a i32) (param $an i32) (param $b i32) (param $bn i32) (result i32)
    (local $i i32)
    (if (i32.ne (local.get $an) (local.get $bn)) (then (return (i32.const 0))))
    (block $done
      (loop $next
        (br_if $done (i32.ge_u (local.get $i) (local.get $an)))
        (if (i32.ne (i32.load8_u (i32.add (local.get $a) (local.get $i)))
                    (i32.load8_u (i32.add (local.get $b) (local.get $i))))
          (then (return (i32.const 0))))
        (local.set $i (i32.add (local.get $i) (i32.const 1)))
        (br $next)))
    (i32.const 1))
  (func (export "tegul_call") (param $p i32) (param $n i32) (result i64)
    )" + checks + answer_at("(i32.const " + std::to_string(otherwise_at) + ")",
                           "(i32.const " + std::to_string(otherwise.size()) + ")") + R"()))";
}

}  // namespace tegul::plugins::testing
