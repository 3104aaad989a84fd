#pragma once
// The WebAssembly engine under the plug-in sandbox. Modules are validated,
// checked against the host's call interface and then rewritten before they
// are kept: a fuel counter is charged at every function entry and loop head
// (and by the length of bulk memory and table operations), growth of memory
// and tables is checked against the limits, and every frame is counted
// against the guest stack with all the values it can hold (parameters,
// locals and the deepest its operands go), which also bounds the host's
// memory for them. Every call runs in a fresh store and instance.
//
// This header is also read by the engine's own translation unit, which is
// compiled as C++17: keep it to C++17.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace tegul::plugins::wasm {

struct Limits {
  std::uint64_t fuel = 100'000'000;            // units for one whole call
  std::uint64_t memory_bytes = 33'554'432;     // one linear memory, at most
  std::uint32_t table_elements = 10'000;       // each table, at most
  std::uint32_t tables = 4;
  std::uint32_t memories = 1;
  std::uint64_t stack_bytes = 524'288;         // the guest's frames together
  std::uint32_t nesting = 1'000;               // blocks inside blocks in one function
  // The module's instructions with those its metering adds, at most: a
  // little above what a module of the largest size holds of plain code, so
  // that what the engine keeps of a module is bounded whatever it is made of.
  std::uint64_t metered_instructions = 2'500'000;
};

class Engine;
class Module;

std::shared_ptr<const Engine> make_engine(const Limits& limits);

struct LinkError {
  enum class Kind : std::uint8_t {
    invalid,         // not a valid module, or one the engine cannot take
    import,          // the module imports something: `first`.`second`
    missing_export,  // the module exports nothing under the name `first`
    internal,        // the engine failed on a valid module: `first` says how
  };
  Kind kind = Kind::invalid;
  std::string first;
  std::string second;
};

// Compiles a module: full validation, imports and the four export names,
// then the rewrite. Runs none of the module's code.
tl::expected<std::shared_ptr<const Module>, LinkError> link(const std::shared_ptr<const Engine>& engine,
                                                             std::string_view bytes);

// The steps of one call; failures name the step they happened in.
enum class Step : std::uint8_t {
  start,  // instantiation and the start function
  alloc,  // tegul_alloc
  call,   // tegul_call
};

struct Fault {
  enum class Kind : std::uint8_t {
    out_of_fuel,  // the call's fuel ran out
    trap,         // the guest trapped: `detail` is the trap's description
    error,        // anything else the engine refused: `detail` says what
  };
  Kind kind = Kind::error;
  std::string detail;
};

struct CallError {
  enum class Kind : std::uint8_t {
    fault,             // at `step`, described by `fault`
    no_memory,         // no linear memory exported as "memory"
    bad_alloc_export,  // "tegul_alloc" missing or not (i32) -> i32
    bad_free_export,   // "tegul_free" missing or not (i32, i32) -> ()
    bad_call_export,   // "tegul_call" missing or not (i32, i32) -> i64
    bad_address,       // the input or output does not lie inside the memory
    output_too_large,  // the output is longer than `output_limit`
  };
  Kind kind = Kind::fault;
  Step step = Step::start;
  Fault fault;
};

// One call: a fresh instance, tegul_alloc for the input, tegul_call, the
// output copied out, tegul_free for the input. Blocks for the whole call.
tl::expected<std::string, CallError> call(const Engine& engine, const Module& module, std::string_view input,
                                          std::uint32_t output_limit);

}  // namespace tegul::plugins::wasm
