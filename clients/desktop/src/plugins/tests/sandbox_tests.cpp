/*
 * Exercises the WebAssembly sandbox in its two steps: linking turns bytes into a shared module or
 * an error text, and each call then runs that module on an input and returns its answer or an
 * error. Modules are written as text, assembled by wat, and usually wrapped by plugin_text, which
 * supplies the expected exports around a given call body. All tests share one engine. They probe
 * the limits on time, stack, memory, tables and module size, and some read the sandbox's log or
 * measure allocation peaks. The last tests check decoded results without running a module.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "allocations.hpp"
#include "plugins/sandbox.hpp"
#include "plugins/store.hpp"
#include "wat.hpp"

namespace tegul::plugins {
namespace {

using testing::answer_at;
using testing::plugin_text;
using testing::wat;

// A general text for traps and exceeded limits; the log is what tells such cases apart.
const std::string failed = "o plugin falhou ao executar";
const std::string too_long = "o plugin demorou demais e foi interrompido";
const std::string bad_address = "o plugin devolveu um endereço inválido";
const std::string invalid_module = "módulo WebAssembly inválido";

// Made on first use and kept for the whole test program. The initialisation of a local static is
// thread-safe, so the threads below can call this too.
const PluginEngine& engine() {
  static const auto made = plugin_engine_new();
  return **made;
}

// What the sandbox logged.
class LogCapture {
 public:
  LogCapture() {
    // Registering a name that is already taken throws in spdlog, so an earlier logger must be
    // dropped first.
    spdlog::drop("tegul::plugins::sandbox");
    auto logger = std::make_shared<spdlog::logger>("tegul::plugins::sandbox",
                                                   std::make_shared<spdlog::sinks::ostream_sink_mt>(out_));
    // Message text alone, without time or level, so the tests can search for exact strings.
    logger->set_pattern("%v");
    spdlog::register_logger(logger);
  }
  // The sink refers to out_, so the logger must leave the registry before the stream is gone, or
  // later log lines would reach a destroyed object.
  ~LogCapture() { spdlog::drop("tegul::plugins::sandbox"); }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

tl::expected<std::shared_ptr<const PluginModule>, std::string> link(const std::string& bytes) {
  return plugin_link_module(engine(), bytes);
}

// Links the module text (the test fails when it does not link) and calls it once.
tl::expected<std::string, std::string> run(const std::string& text, std::string_view input = "{}") {
  auto module = link(wat(text));
  if (!module) {
    ADD_FAILURE() << "not linked: " << module.error();
    // The link error is returned as if the call had failed, so the caller's comparison still has a
    // value to work with.
    return tl::unexpected(module.error());
  }
  return plugin_sandbox_call(engine(), **module, input);
}

// An unexpected answer is wrapped in a readable text, so a failed comparison shows what the module
// returned.
std::string error_of(const tl::expected<std::string, std::string>& outcome) {
  return outcome ? "(answered: " + *outcome + ")" : outcome.error();
}

TEST(Sandbox, AWellBehavedPluginAnswers) {
  auto module = link(testing::echo_module());
  ASSERT_TRUE(module.has_value()) << module.error();
  EXPECT_EQ(plugin_sandbox_call(engine(), **module, R"({"hook":"compose_action"})"), R"({"hook":"compose_action"})");
  EXPECT_EQ(plugin_sandbox_call(engine(), **module, ""), "");

  // The length handed to the module is in bytes: this answer has 14 characters but 15 bytes,
  // because á takes two. The additional export "other" must not disturb the call.
  const std::string answer = R"({"text":"olá"})";
  EXPECT_EQ(run(plugin_text(answer_at("(i32.const 16)", "(i32.const " + std::to_string(answer.size()) + ")"),
                            R"((data (i32.const 16) "{\"text\":\"olá\"}")
                               (func (export "other") (result i32) (i32.const 7)))")),
            answer);
}

TEST(Sandbox, EveryCallStartsFromAFreshInstance) {
  // Counts its calls in memory and answers the count as one byte.
  auto module = link(wat(plugin_text(R"(
    (i32.store8 (i32.const 0) (i32.add (i32.load8_u (i32.const 0)) (i32.const 49)))
    )" + answer_at("(i32.const 0)", "(i32.const 1)"))));
  ASSERT_TRUE(module.has_value());
  EXPECT_EQ(plugin_sandbox_call(engine(), **module, "x"), "1");
  // The module adds 49, the code of "1", to byte 0. If memory lived on from the first call, the
  // sum would be 98 and the answer "b".
  EXPECT_EQ(plugin_sandbox_call(engine(), **module, "x"), "1");
}

// Four threads make 50 calls each on one shared module. Each input names its thread and round, so
// memory mixed up between calls would show as a wrong echo.
TEST(Sandbox, CallsOfOneModuleRunSideBySide) {
  auto module = link(testing::echo_module());
  ASSERT_TRUE(module.has_value());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string input = std::to_string(t) + ":" + std::to_string(i);
        if (plugin_sandbox_call(engine(), **module, input) != input) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Read after the joins, when no thread can still add to it.
  EXPECT_EQ(wrong, 0);
}

TEST(Sandbox, InputsUpToTheLimitAreHandedOver) {
  auto module = link(testing::echo_module());
  ASSERT_TRUE(module.has_value());
  const std::string at_limit(plugin_text_limit, 'a');
  EXPECT_EQ(plugin_sandbox_call(engine(), **module, at_limit), at_limit);
  // One byte more is refused before any of the module's code runs.
  auto trapping = link(wat(R"((module (memory (export "memory") 1)
    (func (export "tegul_alloc") (param i32) (result i32) unreachable)
    (func (export "tegul_free") (param i32 i32))
    (func (export "tegul_call") (param i32 i32) (result i64) unreachable)))"));
  ASSERT_TRUE(trapping.has_value());
  // Entering the allocator would trap and give the general failure text, so this message shows
  // that the length was checked first.
  EXPECT_EQ(plugin_sandbox_call(engine(), **trapping, at_limit + "a").error(), "texto grande demais para o plugin");
}

// Addresses and lengths are unsigned 32-bit numbers, added in 64 bits.
TEST(Sandbox, InputAndOutputMustLieInsideTheMemory) {
  // One page is 65,536 bytes, so the valid addresses run from 0 to 65,535 and a range may end at
  // 65,536.
  const std::string one_page = R"((memory (export "memory") 1))";
  const auto module_with = [&](const std::string& alloc_result, const std::string& answer) {
    return R"((module )" + one_page + R"(
      (func (export "tegul_alloc") (param i32) (result i32) )" + alloc_result + R"()
      (func (export "tegul_free") (param i32 i32))
      (func (export "tegul_call") (param $p i32) (param $n i32) (result i64) )" + answer + "))";
  };
  // Returns the input's own address and length, which makes the allocator's result the sole thing
  // that can go wrong in these cases.
  const std::string echo = answer_at("(local.get $p)", "(local.get $n)");
  // An empty input at 65,536 is accepted because it ends exactly there, while two bytes at 65,535
  // would end at 65,537. For the wrapping case, 4,294,967,295 + 2 is far outside in 64 bits but
  // would come out as 1 in 32. The last case breaks the memory bound and the length limit at once,
  // and must report the length.
  const struct {
    const char* name;
    std::string text;
    std::string input;
    tl::expected<std::string, std::string> expected;
  } cases[] = {
      {"empty input at the end", module_with("(i32.const 65536)", answer_at("(i32.const 0)", "(i32.const 0)")), "", ""},
      {"input past the end", module_with("(i32.const 65535)", echo), "ab", tl::unexpected(bad_address)},
      {"top bit set", module_with("(i32.const 0x80000000)", echo), "a", tl::unexpected(bad_address)},
      {"output ends at the end", module_with("(i32.const 0)", answer_at("(i32.const 65535)", "(i32.const 1)")), "",
       std::string(1, '\0')},
      {"output one past", module_with("(i32.const 0)", answer_at("(i32.const 65535)", "(i32.const 2)")), "",
       tl::unexpected(bad_address)},
      {"output wraps 32 bits", module_with("(i32.const 0)", answer_at("(i32.const 0xffffffff)", "(i32.const 2)")), "",
       tl::unexpected(bad_address)},
      {"output over the limit", module_with("(i32.const 0)", answer_at("(i32.const 0)", "(i32.const 262145)")), "",
       tl::unexpected(std::string("o plugin respondeu com texto grande demais"))},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.text, c.input), c.expected) << c.name;
  // An over-long output is refused even where the memory would hold it.
  EXPECT_EQ(error_of(run(plugin_text(answer_at("(i32.const 0)", "(i32.const 262145)")))),
            "o plugin respondeu com texto grande demais");
}

// Fuel is spent by the guest's own work, so the limit has to hold wherever guest code runs: the
// start function, the allocator and the call. Recursion ends with the general failure text
// instead, because the stack is used up before the fuel is.
TEST(Sandbox, LoopsEndWhenTheFuelRunsOut) {
  // The loop leaves no value behind, so the trailing unreachable is needed for a body that must
  // yield an i64 to validate. It is not reached.
  const std::string forever = "(loop $l (br $l)) (unreachable)";
  EXPECT_EQ(error_of(run(plugin_text(forever))), too_long);
  // In the start function too, before any export is looked at.
  EXPECT_EQ(error_of(run(plugin_text("(unreachable)", R"((func $s (loop $l (br $l))) (start $s))"))), too_long);
  // In the allocator.
  EXPECT_EQ(error_of(run(R"((module (memory (export "memory") 1)
    (func (export "tegul_alloc") (param i32) (result i32) (loop $l (br $l)) (i32.const 0))
    (func (export "tegul_free") (param i32 i32))
    (func (export "tegul_call") (param i32 i32) (result i64) (i64.const 0))))")),
            too_long);
  // Bulk operations cost by their length, so a loop of large fills ends too.
  EXPECT_EQ(error_of(run(plugin_text(
                "(loop $l (memory.fill (i32.const 0) (i32.const 0) (i32.const 524288)) (br $l)) (unreachable)"))),
            too_long);
  // Endless recursion meets the guest stack instead.
  EXPECT_EQ(error_of(run(plugin_text("(call $down (i32.const 0)) (unreachable)",
                                     "(func $down (param i32) (call $down (local.get 0)))"))),
            failed);
}

// Operands live on the interpreter's value stack beside the locals: a
// module that keeps many of them across each call of a recursion meets the
// guest stack limit as soon as their bytes do, and the host holds no more
// than that limit's worth for them.
TEST(Sandbox, OperandsKeptAcrossCallsCountAgainstTheGuestStack) {
  LogCapture log;
  const std::string empty_answer = answer_at("(i32.const 0)", "(i32.const 0)");
  // Both modules are linked before a measurement starts, so compiling them doesn't count towards
  // either peak.
  auto plain = link(wat(plugin_text(empty_answer)));
  auto deep = link(
      wat(plugin_text("(drop (call $down (i32.const 0)))" + empty_answer, testing::endless_recursion_keeping(2000))));
  ASSERT_TRUE(plain.has_value() && deep.has_value());

  // The plain call gives the baseline of what any call allocates. Its rise is read before the
  // second measurement begins, so the two don't mix.
  const testing::AllocationPeak plain_peak;
  EXPECT_EQ(plugin_sandbox_call(engine(), **plain, "{}"), "");
  const std::size_t plain_rise = plain_peak.rise();
  const testing::AllocationPeak deep_peak;
  EXPECT_EQ(error_of(plugin_sandbox_call(engine(), **deep, "{}")), failed);
  const std::size_t deep_rise = deep_peak.rise();

  // The error text is the same for other traps; the log line confirms that it was the stack that
  // ran out, and not some other limit.
  EXPECT_NE(log.text().find("plugin interrompido trap=\"call stack exhausted\" step=\"executar\""), std::string::npos)
      << log.text();
  // The value stack may double once past the limit while it grows.
  EXPECT_LT(deep_rise, plain_rise + 4 * wasm::Limits{}.stack_bytes) << plain_rise;
}

TEST(Sandbox, MemoryAndTablesStayWithinTheirLimits) {
  // The wrapper's memory starts with 8 pages of 64 KiB, so growing by 504 reaches 512 pages. The
  // result of memory.grow is dropped, which means that a mere -1 would go unnoticed and the call
  // would still answer; past the sandbox's limit the call itself must fail.
  const auto grow = [](int pages) {
    return plugin_text("(drop (memory.grow (i32.const " + std::to_string(pages) + ")))" +
                       answer_at("(i32.const 0)", "(i32.const 0)"));
  };
  EXPECT_EQ(run(grow(512 - 8)), "");                 // exactly 32 MiB
  EXPECT_EQ(error_of(run(grow(512 - 7))), failed);  // one page more fails the call
  // The module's own maximum below the limit gives -1, as usual.
  EXPECT_EQ(run(plugin_text("(if (i32.ne (memory.grow (i32.const 1)) (i32.const -1)) (then unreachable))" +
                                answer_at("(i32.const 0)", "(i32.const 0)"),
                            "", R"((memory (export "memory") 8 8))")),
            "");

  const std::string empty_answer = answer_at("(i32.const 0)", "(i32.const 0)");
  // These modules all link; it is the call that fails. The table limit is 10,000 entries, whether
  // declared at once or reached by growth (9,999 + 2). The functions $tall and $big are not called
  // by the plug-in's code, yet their size alone is enough to fail the call.
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"memory starts at the limit", plugin_text(empty_answer, "", R"((memory (export "memory") 512))"), ""},
      {"memory starts past the limit", plugin_text(empty_answer, "", R"((memory (export "memory") 513))"), failed},
      {"a huge table", plugin_text(empty_answer, "(table 10001 funcref)"), failed},
      {"a table at the limit", plugin_text(empty_answer, "(table 10000 funcref)"), ""},
      {"a table grown past the limit",
       plugin_text("(drop (table.grow $t (ref.null func) (i32.const 2)))" + empty_answer, "(table $t 9999 funcref)"),
       failed},
      {"five tables",
       plugin_text(empty_answer, "(table 1 funcref) (table 1 funcref) (table 1 funcref) (table 1 funcref) (table 1 funcref)"),
       failed},
      {"too many operands", plugin_text(empty_answer, "(func $tall " + [] {
         std::string pushes;
         for (int i = 0; i < 33000; ++i) pushes += "i32.const 0\n";
         for (int i = 0; i < 33000; ++i) pushes += "drop\n";
         return pushes;
       }() + ")"),
       failed},
      {"too many locals", plugin_text(empty_answer, "(func $big (local " + [] {
         std::string types;
         for (int i = 0; i < 40000; ++i) types += "i32 ";
         return types;
       }() + "))"),
       failed},
  };
  for (const auto& c : cases) {
    // A module that doesn't link would add its own failure inside run, so an expected error here
    // stands for a call that was refused.
    auto outcome = run(c.text);
    // Answer and error share one column; an empty expectation means that the call succeeded with
    // an empty answer.
    EXPECT_EQ(outcome ? *outcome : outcome.error(), c.expected) << c.name;
  }
}

// The capture is in place before the first call, and the log grows across the whole test. The
// searches rely on that order: the division logs the step "executar", so "iniciar" first appears
// with the trapping start function.
TEST(Sandbox, TrapsFailTheCallAndAreLogged) {
  LogCapture log;
  EXPECT_EQ(error_of(run(plugin_text("(drop (i32.div_u (i32.const 1) (i32.const 0))) (unreachable)"))), failed);
  EXPECT_NE(log.text().find("plugin interrompido trap=\"integer divide by zero\" step=\"executar\""),
            std::string::npos)
      << log.text();
  EXPECT_EQ(error_of(run(plugin_text("(unreachable)", R"((func $s unreachable) (start $s))"))), failed);
  EXPECT_NE(log.text().find("step=\"iniciar\""), std::string::npos);
  // 600 pages are more than the 512 allowed. This is logged as an error with its own text, not as
  // a trap, though the step is the same as for a start function.
  EXPECT_EQ(error_of(run(plugin_text("(i64.const 0)", "", R"((memory (export "memory") 600))"))), failed);
  EXPECT_NE(log.text().find("plugin com erro error=\"memória inicial acima do limite\" step=\"iniciar\""),
            std::string::npos);
  // Running out of fuel is no fault of the program: nothing is logged.
  const std::string before = log.text();
  EXPECT_EQ(error_of(run(plugin_text("(loop $l (br $l)) (unreachable)"))), too_long);
  EXPECT_EQ(log.text(), before);
}

TEST(Sandbox, AFailingReleaseStillAnswers) {
  // The answer points at the input's own bytes and the release function traps, so the result must
  // not depend on the release succeeding.
  EXPECT_EQ(run(R"((module (memory (export "memory") 1)
    (func (export "tegul_alloc") (param i32) (result i32) (i32.const 0))
    (func (export "tegul_free") (param i32 i32) unreachable)
    (func (export "tegul_call") (param $p i32) (param $n i32) (result i64) )" +
                answer_at("(local.get $p)", "(local.get $n)") + "))",
                "ok"),
            "ok");
}

// Every way out of a function (its end, a return from nested blocks, a
// branch to the function's own label) gives its frame back: ten thousand
// calls of each would otherwise use up the guest stack.
TEST(Sandbox, EveryWayOutOfAFunctionGivesItsFrameBack) {
  // $depth first nests 1,001 frames and unwinds them. Each round of the loop then leaves $pair by
  // a return from three nested blocks, $table by a branch and $plain at its end. $table gets index
  // 2, which selects the default target at depth 2: past both blocks, that is the function's own
  // label. The counter ends the loop at 10,000.
  EXPECT_EQ(run(plugin_text(R"(
      (local $i i32)
      (drop (call $depth (i32.const 1000)))
      (loop $l
        (call $pair (i32.const 1)) (drop) (drop)
        (call $table (i32.const 2))
        (drop (call $plain))
        (br_if $l (i32.lt_u (local.tee $i (i32.add (local.get $i) (i32.const 1))) (i32.const 10000))))
      )" + answer_at("(i32.const 0)", "(i32.const 0)"),
                            R"(
    (func $depth (param $n i32) (result i32)
      (if (i32.eqz (local.get $n)) (then (return (i32.const 0))))
      (i32.add (i32.const 1) (call $depth (i32.sub (local.get $n) (i32.const 1)))))
    (func $pair (param $x i32) (result i32 i32)
      (block (block (if (local.get $x) (then (return (i32.const 1) (i32.const 2))))))
      (i32.const 3) (i32.const 4))
    (func $table (param $x i32)
      (block (block (br_table 0 1 2 (local.get $x)))))
    (func $plain (result i32) (i32.const 5)))")),
            "");
}

TEST(Sandbox, ModulesAreCheckedAgainstTheCallInterface) {
  // Linking accepts the binary format alone, so module text is refused like an empty or cut-off
  // file. An import is refused even if no code uses it, and the first one is named. Missing
  // exports are also reported one at a time: without tegul_free and tegul_call, the message names
  // tegul_free.
  const struct {
    const char* name;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"empty", "", invalid_module},
      {"text", "(module)", invalid_module},
      {"truncated", testing::echo_module().substr(0, 20), invalid_module},
      {"too deeply nested", wat(plugin_text("(i64.const 0)", [] {
         // 1,001 blocks inside one function need 1,002 closing brackets.
         std::string nested = "(func ";
         for (int i = 0; i < 1001; ++i) nested += "(block ";
         return nested + std::string(1002, ')');
       }())),
       invalid_module},
      {"an unused function import",
       wat(R"((module (import "env" "log" (func (param i32))) (import "wasi" "clock" (func))))"),
       "o plugin pede acesso a \"env.log\", que o Tegul não oferece"},
      {"a memory import", wat(R"((module (import "js" "mem" (memory 1))))"),
       "o plugin pede acesso a \"js.mem\", que o Tegul não oferece"},
      {"a global import", wat(R"((module (import "g" "x" (global i32))))"),
       "o plugin pede acesso a \"g.x\", que o Tegul não oferece"},
      {"no exports", wat("(module)"), "o plugin não exporta \"memory\""},
      {"no release and no call",
       wat(R"((module (memory (export "memory") 1) (func (export "tegul_alloc") (param i32) (result i32) (i32.const 0))))"),
       "o plugin não exporta \"tegul_free\""},
  };
  for (const auto& c : cases) {
    auto module = link(c.bytes);
    // The module must be known to have failed before its error is read.
    ASSERT_FALSE(module.has_value()) << c.name;
    EXPECT_EQ(module.error(), c.error) << c.name;
  }
}

// A module of the largest size made only of what the metering adds to
// (function entries, loop heads, bulk operations) would swell many times
// over once metered: it is refused before it is read into a tree, so
// checking it holds little memory.
// As much plain code links and runs.
TEST(Sandbox, ModulesTheMeteringWouldSwellAreRefused) {
  const auto repeated = [](const std::string& piece, std::size_t times) {
    std::string out;
    // The final size is known, and these strings run to many megabytes, so the buffer is allocated
    // once.
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
  };
  // The counts follow from the encoded size of a piece: "loop end" takes 3 bytes, an empty
  // function 4 across its two sections, the fill with its three constants 9, and a nop 1. That
  // gives about 2,070,000, 2,080,000, 2,070,000 and 2,000,000 bytes. A change to a piece needs a
  // new count.
  const struct {
    const char* name;
    std::string text;
    bool links;
  } cases[] = {
      {"loop heads", plugin_text(repeated("loop end\n", 690'000) + "(i64.const 0)"), false},
      {"empty functions", plugin_text("(i64.const 0)", repeated("(func)\n", 520'000)), false},
      {"bulk fills", plugin_text(repeated("i32.const 0 i32.const 0 i32.const 0 memory.fill\n", 230'000) + "(i64.const 0)"),
       false},
      {"plain code", plugin_text(repeated("nop\n", 2'000'000) + answer_at("(i32.const 0)", "(i32.const 0)")), true},
  };
  for (const auto& c : cases) {
    const std::string bytes = wat(c.text);
    // The two size assertions keep the cases honest: a module far below the limit would prove
    // little, and one above it would be refused for its size instead of for what it contains.
    ASSERT_GT(bytes.size(), plugin_module_limit - 200'000) << c.name;
    ASSERT_LE(bytes.size(), plugin_module_limit) << c.name;
    // Starts after the text has been assembled, so the peak covers linking alone.
    const testing::AllocationPeak peak;
    auto module = link(bytes);
    // Refused before it is read into a tree; plain code is read whole.
    EXPECT_LT(peak.rise(), std::size_t(c.links ? 400 : 64) << 20) << c.name;
    if (!c.links) {
      ASSERT_FALSE(module.has_value()) << c.name;
      EXPECT_EQ(module.error(), invalid_module) << c.name;
      continue;
    }
    ASSERT_TRUE(module.has_value()) << c.name << ": " << module.error();
    EXPECT_EQ(plugin_sandbox_call(engine(), **module, "{}"), "") << c.name;
  }
}

// Linking looks for the export names; their kinds and signatures are checked when a call is made.
// Each case therefore links, and replaces one correct export with another of the same name but the
// wrong kind or signature.
TEST(Sandbox, ExportsOfTheWrongKindFailEveryCall) {
  const std::string alloc = R"((func (export "tegul_alloc") (param i32) (result i32) (i32.const 0)))";
  const std::string release = R"((func (export "tegul_free") (param i32 i32)))";
  const std::string call = R"((func (export "tegul_call") (param i32 i32) (result i64) (i64.const 0)))";
  const std::string memory = R"((memory (export "memory") 1))";
  const struct {
    std::string fields, error;
  } cases[] = {
      {R"((global (export "memory") i32 (i32.const 0)))" + alloc + release + call, "o plugin não exporta uma memória"},
      {memory + R"((func (export "tegul_alloc") (param i64) (result i32) (i32.const 0)))" + release + call,
       "tegul_alloc com assinatura errada"},
      {memory + alloc + R"((func (export "tegul_free") (param i32)))" + call, "tegul_free com assinatura errada"},
      {memory + alloc + release + R"((func (export "tegul_call") (param i32) (result i64) (i64.const 0)))",
       "tegul_call com assinatura errada"},
      {memory + alloc + release + R"((func (export "tegul_call") (param i32 i32) (result i32) (i32.const 0)))",
       "tegul_call com assinatura errada"},
  };
  for (const auto& c : cases) {
    auto module = link(wat("(module " + c.fields + ")"));
    ASSERT_TRUE(module.has_value()) << c.fields;
    EXPECT_EQ(error_of(plugin_sandbox_call(engine(), **module, "{}")), c.error) << c.fields;
  }
}

TEST(PluginResults, FitToLimitWantsUsableParts) {
  // The limit defaults to 5 characters per part. Text and label are filled in to show that this
  // hook disregards them.
  const auto check = [](std::optional<std::vector<std::string>> send, std::uint64_t max = 5) {
    return plugin_result_check(PluginHook::fit_to_limit, max, std::move(send), "ignored", "ignored");
  };
  const std::string invalid = "o plugin devolveu partes inválidas";
  // Twenty parts of five ç are accepted although each takes 10 bytes, so the length counts
  // characters.
  EXPECT_EQ(check(std::vector<std::string>(20, "ççççç")), PluginRunResult(PluginParts{std::vector<std::string>(20, "ççççç")}));
  EXPECT_EQ(check(std::vector<std::string>{"  abc"}), PluginRunResult(PluginParts{{"  abc"}}));  // spaces kept and counted
  EXPECT_EQ(check(std::nullopt).error(), "o plugin não devolveu as partes da mensagem");
  // In order: no parts, one part too many (21), a part of 6 characters, a part of nothing but
  // white space, and one whose three leading spaces bring it to 6. A single bad part refuses the
  // whole list, and an empty list gets a different message from a missing one.
  for (const auto& send : {std::vector<std::string>{}, std::vector<std::string>(21, "a"),
                           std::vector<std::string>{"a", "abcdef"}, std::vector<std::string>{"a", " \n\u2003"},
                           std::vector<std::string>{"   abc"}})
    EXPECT_EQ(check(send).error(), invalid) << send.size();
}

TEST(PluginResults, ActionsWantAUsableText) {
  // The character limit passed here is 1, yet the two-letter "oi" is accepted below: that argument
  // applies to message parts and not to an action's text.
  const auto check = [](std::optional<std::string> text, std::optional<std::string> label = std::nullopt) {
    return plugin_result_check(PluginHook::compose_action, 1, std::vector<std::string>{}, std::move(text),
                               std::move(label));
  };
  const std::string invalid = "o plugin devolveu um texto inválido";
  // 20,000 characters in 40,000 bytes. The text passes, and one more letter makes it too long, so
  // the limit is on characters.
  std::string at_limit;
  for (int i = 0; i < 20000; ++i) at_limit += "é";
  EXPECT_EQ(check(at_limit), PluginRunResult(PluginText{at_limit, std::nullopt}));
  EXPECT_EQ(check(at_limit + "a").error(), invalid);
  EXPECT_EQ(check(" \t").error(), invalid);
  EXPECT_EQ(check(std::nullopt).error(), "o plugin não devolveu texto");
  // 42 characters, cut to 40 instead of being refused: 39 x's and the ç remain. A text that is too
  // long is an error, but a label is shortened.
  const std::string label = std::string(39, 'x') + "ção";
  EXPECT_EQ(check("oi", label), PluginRunResult(PluginText{"oi", std::string(39, 'x') + "ç"}));
  // The message hook follows the same rules, here without a send list or a label.
  EXPECT_EQ(plugin_result_check(PluginHook::message_action, 1, std::nullopt, "oi", std::nullopt),
            PluginRunResult(PluginText{"oi", std::nullopt}));
}

}  // namespace
}  // namespace tegul::plugins
