// The only place that sees the interpreter's headers, which need C++17.

#include "plugins/wasm_engine.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include <wabt/binary-reader-ir.h>
#include <wabt/binary-reader-nop.h>
#include <wabt/binary-reader.h>
#include <wabt/binary-writer.h>
#include <wabt/cast.h>
#include <wabt/ir.h>
#include <wabt/stream.h>
#include <wabt/validator.h>
#include <wabt/interp/binary-reader-interp.h>
#include <wabt/interp/interp.h>

namespace tegul::plugins::wasm {

namespace interp = wabt::interp;
using wabt::Index;

// Why the guest was stopped, kept in a global of its own; running out of
// fuel is told by the fuel global itself.
enum Stop : std::uint32_t { stop_none = 0, stop_limit = 1, stop_stack = 2 };

constexpr std::uint64_t page_bytes = 65'536;
// Bulk operations cost one unit of fuel per this many bytes or elements (as a shift).
constexpr std::uint64_t bulk_shift = 6;
// Fuel counts the interpreter's steps, the metering's own among them: a
// charge takes this many, and a function's entry and exit this many more.
constexpr std::uint64_t charge_steps = 8;
constexpr std::uint64_t frame_steps = 13;
// The fixed part of a frame, besides its values, in bytes. A frame's values
// are its parameters, its locals and its operands: the interpreter keeps
// them all on one value stack, so each counts against the guest stack.
constexpr std::uint64_t frame_overhead = 64;
constexpr std::uint64_t value_bytes = 16;
// The most operands the metering's own code keeps above the function's.
constexpr std::uint64_t metering_operands = 4;

class Engine {
 public:
  explicit Engine(const Limits& limits) : limits(limits) {
    // The proposals whose instructions the rewrite does not know stay off.
    features.disable_exceptions();
    features.disable_threads();
    features.disable_tail_call();
    features.disable_function_references();
    features.disable_gc();
    features.disable_memory64();
    features.disable_multi_memory();
  }
  Limits limits;
  wabt::Features features;
};

class Module {
 public:
  std::shared_ptr<const Engine> engine;
  interp::ModuleDesc desc;
  bool has_start = false;
  Index start = 0;
  Index fuel_global = 0;
  Index stop_global = 0;
  // Why no instance of the module can be made within the limits, if so.
  std::string refusal;
};

std::shared_ptr<const Engine> make_engine(const Limits& limits) { return std::make_shared<Engine>(limits); }

namespace {

// ---- reading ----

// The deepest nesting of blocks in any function body, and how many
// instructions the module comes to once metered. Checked before the module
// is read into a tree, whose handling recurses once per level and whose
// size follows the instructions: the metering adds about a dozen to every
// function, loop head, bulk operation and growth, so a small module made of
// those alone would swell many times over.
class BodyCheck : public wabt::BinaryReaderNop {
 public:
  explicit BodyCheck(std::uint32_t limit) : limit_(limit) {}
  bool OnError(const wabt::Error&) override { return true; }  // kept quiet: the module is refused
  std::uint64_t metered_instructions() const { return instructions_; }

  wabt::Result BeginFunctionBody(Index, wabt::Offset) override {
    depth_ = 0;
    instructions_ += function_metering;
    return wabt::Result::Ok;
  }
  wabt::Result OnOpcode(wabt::Opcode) override {
    ++instructions_;
    return wabt::Result::Ok;
  }
  wabt::Result OnBlockExpr(wabt::Type) override { return enter(); }
  wabt::Result OnLoopExpr(wabt::Type) override {
    instructions_ += point_metering;
    return enter();
  }
  wabt::Result OnIfExpr(wabt::Type) override { return enter(); }
  wabt::Result OnTryExpr(wabt::Type) override { return enter(); }
  wabt::Result OnEndExpr() override {
    if (depth_ > 0) --depth_;
    return wabt::Result::Ok;
  }
  wabt::Result OnMemoryFillExpr(Index) override { return metered(); }
  wabt::Result OnMemoryCopyExpr(Index, Index) override { return metered(); }
  wabt::Result OnMemoryInitExpr(Index, Index) override { return metered(); }
  wabt::Result OnMemoryGrowExpr(Index) override { return metered(); }
  wabt::Result OnTableFillExpr(Index) override { return metered(); }
  wabt::Result OnTableCopyExpr(Index, Index) override { return metered(); }
  wabt::Result OnTableInitExpr(Index, Index) override { return metered(); }
  wabt::Result OnTableGrowExpr(Index) override { return metered(); }

 private:
  // What the metering adds, in instructions, at a function's entry and
  // exit, and at a loop head, a bulk operation or a growth.
  static constexpr std::uint64_t function_metering = 24;
  static constexpr std::uint64_t point_metering = 12;

  wabt::Result enter() { return ++depth_ > limit_ ? wabt::Result::Error : wabt::Result::Ok; }
  wabt::Result metered() {
    instructions_ += point_metering;
    return wabt::Result::Ok;
  }
  std::uint32_t limit_;
  std::uint32_t depth_ = 0;
  std::uint64_t instructions_ = 0;
};

wabt::ReadBinaryOptions read_options(const wabt::Features& features) {
  // Names are not read, so every reference stays an index; a broken custom
  // section is ignored, as it carries nothing the module needs.
  return wabt::ReadBinaryOptions(features, nullptr, false, true, false);
}

// ---- frames ----

// How many operands an instruction takes from the stack and leaves on it.
struct Arity {
  std::uint64_t pops = 0;
  std::uint64_t pushes = 0;
};

Arity arity(wabt::Opcode opcode) {
  Arity a{0, opcode.GetResultType() != wabt::Type::Void ? 1u : 0u};
  for (int n = 1; n <= 3; ++n)
    if (opcode.GetParamType(n) != wabt::Type::Void) ++a.pops;
  return a;
}

template <class T>
Arity arity_of(const wabt::Expr& e) {
  return arity(wabt::cast<T>(&e)->opcode);
}

Arity arity(const wabt::FuncSignature& sig, std::uint64_t more_pops = 0) {
  return {sig.param_types.size() + more_pops, sig.result_types.size()};
}

// The most operands a function keeps on the stack at once. Validation has
// made sure every instruction finds what it takes, so counting what each
// takes and leaves gives the height along every path.
class OperandHeight {
 public:
  explicit OperandHeight(const wabt::Module& module) : m_(module) {}

  std::uint64_t of(const wabt::Func& func) {
    deepest_ = 0;
    list(func.exprs, 0, 0);
    return deepest_;
  }

 private:
  // Walks a block's instructions, entered at `height` with its parameters
  // on top; nothing below `base` belongs to the block.
  void list(const wabt::ExprList& exprs, std::uint64_t base, std::uint64_t height) {
    for (const wabt::Expr& e : exprs) {
      const Arity a = instruction(e, height);
      if (e.type() == wabt::ExprType::Br || e.type() == wabt::ExprType::BrTable ||
          e.type() == wabt::ExprType::Return || e.type() == wabt::ExprType::Unreachable)
        return;  // whatever follows in this block never runs
      height -= std::min(a.pops, height - base);
      height += a.pushes;
      deepest_ = std::max(deepest_, height);
    }
  }

  // Walks a block whose parameters are on top of `height`.
  Arity block(const wabt::Block& block, std::uint64_t height) {
    const Arity a = arity(block.decl.sig);
    list(block.exprs, height - std::min(a.pops, height), height);
    return a;
  }

  Arity instruction(const wabt::Expr& e, std::uint64_t height) {
    using wabt::ExprType;
    switch (e.type()) {
      case ExprType::Block: return block(wabt::cast<wabt::BlockExpr>(&e)->block, height);
      case ExprType::Loop: return block(wabt::cast<wabt::LoopExpr>(&e)->block, height);
      case ExprType::If: {
        // The condition goes first; both arms start from the same operands.
        const auto* branch = wabt::cast<wabt::IfExpr>(&e);
        const std::uint64_t inside = height - std::min<std::uint64_t>(1, height);
        const Arity a = block(branch->true_, inside);
        list(branch->false_, inside - std::min(a.pops, inside), inside);
        return {a.pops + 1, a.pushes};
      }
      case ExprType::Call: {
        const wabt::Func* callee = m_.GetFunc(wabt::cast<wabt::CallExpr>(&e)->var);
        return callee ? arity(callee->decl.sig) : Arity{};
      }
      case ExprType::CallIndirect: return arity(wabt::cast<wabt::CallIndirectExpr>(&e)->decl.sig, 1);
      case ExprType::Binary: return arity_of<wabt::BinaryExpr>(e);
      case ExprType::Compare: return arity_of<wabt::CompareExpr>(e);
      case ExprType::Convert: return arity_of<wabt::ConvertExpr>(e);
      case ExprType::Unary: return arity_of<wabt::UnaryExpr>(e);
      case ExprType::Ternary: return arity_of<wabt::TernaryExpr>(e);
      case ExprType::Load: return arity_of<wabt::LoadExpr>(e);
      case ExprType::Store: return arity_of<wabt::StoreExpr>(e);
      case ExprType::LoadSplat: return arity_of<wabt::LoadSplatExpr>(e);
      case ExprType::LoadZero: return arity_of<wabt::LoadZeroExpr>(e);
      case ExprType::SimdLaneOp: return arity_of<wabt::SimdLaneOpExpr>(e);
      case ExprType::SimdLoadLane: return arity_of<wabt::SimdLoadLaneExpr>(e);
      case ExprType::SimdStoreLane: return arity_of<wabt::SimdStoreLaneExpr>(e);
      case ExprType::SimdShuffleOp: return arity_of<wabt::SimdShuffleOpExpr>(e);
      case ExprType::Const:
      case ExprType::LocalGet:
      case ExprType::GlobalGet:
      case ExprType::MemorySize:
      case ExprType::TableSize:
      case ExprType::RefNull:
      case ExprType::RefFunc: return {0, 1};
      case ExprType::Drop:
      case ExprType::LocalSet:
      case ExprType::GlobalSet:
      case ExprType::BrIf: return {1, 0};
      case ExprType::LocalTee:
      case ExprType::MemoryGrow:
      case ExprType::TableGet:
      case ExprType::RefIsNull: return {1, 1};
      case ExprType::TableSet: return {2, 0};
      case ExprType::TableGrow: return {2, 1};
      case ExprType::Select: return {3, 1};
      case ExprType::MemoryFill:
      case ExprType::MemoryCopy:
      case ExprType::MemoryInit:
      case ExprType::TableFill:
      case ExprType::TableCopy:
      case ExprType::TableInit: return {3, 0};
      default:
        // nop, data.drop and elem.drop; the engine's features leave out the
        // rest (atomics, exceptions, tail calls), so validation refused them.
        return {};
    }
  }

  const wabt::Module& m_;
  std::uint64_t deepest_ = 0;
};

// What each of the module's own functions costs the guest stack per call,
// in bytes, in the order of the functions.
std::vector<std::uint64_t> frame_sizes(const wabt::Module& m) {
  OperandHeight height(m);
  std::vector<std::uint64_t> sizes;
  for (auto it = m.funcs.begin() + m.num_func_imports; it != m.funcs.end(); ++it) {
    const wabt::Func& func = **it;
    const std::uint64_t values =
        std::uint64_t(func.GetNumParams()) + func.GetNumLocals() + height.of(func) + metering_operands;
    sizes.push_back(frame_overhead + values * value_bytes);
  }
  return sizes;
}

// ---- the rewrite ----

template <class T, class... Args>
std::unique_ptr<wabt::Expr> make(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...);
}

wabt::Var var(Index index) { return wabt::Var(index, wabt::Location()); }

class Rewrite {
 public:
  // `frames`: what each of the module's own functions costs the guest stack.
  Rewrite(wabt::Module& module, const Limits& limits, const std::vector<std::uint64_t>& frames)
      : m_(module), limits_(limits), frames_(frames) {}

  void run() {
    fuel_ = add_global(wabt::Type::I64, wabt::Const::I64(limits_.fuel));
    stop_ = add_global(wabt::Type::I32, wabt::Const::I32(stop_none));
    depth_ = add_global(wabt::Type::I64, wabt::Const::I64(0));
    const std::vector<wabt::Func*> funcs(m_.funcs.begin() + m_.num_func_imports, m_.funcs.end());
    for (std::size_t i = 0; i < funcs.size(); ++i) function(*funcs[i], frames_.at(i));
  }

  Index fuel_global() const { return fuel_; }
  Index stop_global() const { return stop_; }
  // Empty unless the rewrite met something it does not know.
  const std::string& failure() const { return failure_; }

 private:
  Index add_global(wabt::Type type, wabt::Const init) {
    auto field = std::make_unique<wabt::GlobalModuleField>();
    field->global.type = type;
    field->global.mutable_ = true;
    field->global.init_expr.push_back(make<wabt::ConstExpr>(init));
    const Index index = static_cast<Index>(m_.globals.size());
    m_.AppendField(std::move(field));
    return index;
  }

  void function(wabt::Func& func, std::uint64_t frame) {
    func_ = &func;
    scratch_ = wabt::kInvalidIndex;
    const std::uint64_t slots = std::uint64_t(func.GetNumParams()) + func.GetNumLocals();
    const std::uint64_t count = visit(func.exprs, 0);

    // Entry: fuel for the straight-line code and the zeroed locals, then
    // the frame against the stack.
    wabt::ExprList body = charge(count + 1 + frame_steps + slots / 8);
    append(body, global_get(depth_), i64(frame), make<wabt::BinaryExpr>(wabt::Opcode::I64Add), global_set(depth_),
           global_get(depth_), i64(limits_.stack_bytes), make<wabt::CompareExpr>(wabt::Opcode::I64GtU),
           stop_if(stop_stack));
    // The body in a block of the function's results, so that every way out
    // of it (its end, `return`, a branch to the function) passes the exit.
    auto wrapper = std::make_unique<wabt::BlockExpr>();
    wrapper->block.decl = block_type(func.decl.sig.result_types);
    wrapper->block.exprs = std::move(func.exprs);
    body.push_back(std::move(wrapper));
    append(body, global_get(depth_), i64(frame), make<wabt::BinaryExpr>(wabt::Opcode::I64Sub), global_set(depth_));
    func.exprs = std::move(body);
  }

  // Rewrites `list` at `depth` labels inside the function's body and gives
  // the number of its instructions that run without passing a loop head.
  std::uint64_t visit(wabt::ExprList& list, Index depth) {
    std::uint64_t count = 0;
    for (auto it = list.begin(); it != list.end(); ++it) {
      ++count;
      switch (it->type()) {
        case wabt::ExprType::Block:
          count += visit(wabt::cast<wabt::BlockExpr>(&*it)->block.exprs, depth + 1);
          break;
        case wabt::ExprType::If: {
          auto* e = wabt::cast<wabt::IfExpr>(&*it);
          count += visit(e->true_.exprs, depth + 1) + visit(e->false_, depth + 1);
          break;
        }
        case wabt::ExprType::Loop: {
          auto& body = wabt::cast<wabt::LoopExpr>(&*it)->block.exprs;
          wabt::ExprList head = charge(visit(body, depth + 1) + 1);
          body.splice(body.begin(), head);
          break;
        }
        case wabt::ExprType::Return: {
          auto branch = list.insert(it, make<wabt::BrExpr>(var(depth)));
          list.erase(it);
          it = branch;
          break;
        }
        case wabt::ExprType::MemoryGrow: {
          const wabt::Var memory = wabt::cast<wabt::MemoryGrowExpr>(&*it)->memidx;
          wabt::ExprList guard = growth_guard(make<wabt::MemorySizeExpr>(memory), limits_.memory_bytes / page_bytes);
          list.splice(it, guard);
          break;
        }
        case wabt::ExprType::TableGrow: {
          const wabt::Var table = wabt::cast<wabt::TableGrowExpr>(&*it)->var;
          wabt::ExprList guard = growth_guard(make<wabt::TableSizeExpr>(table), limits_.table_elements);
          list.splice(it, guard);
          break;
        }
        case wabt::ExprType::MemoryFill:
        case wabt::ExprType::MemoryCopy:
        case wabt::ExprType::MemoryInit:
        case wabt::ExprType::TableFill:
        case wabt::ExprType::TableCopy:
        case wabt::ExprType::TableInit: {
          // The length is on top of the stack: charge by it.
          wabt::ExprList cost;
          append(cost, local_tee(scratch()), global_get(fuel_), local_get(scratch()), extend(), i64(bulk_shift),
                 make<wabt::BinaryExpr>(wabt::Opcode::I64ShrU), make<wabt::BinaryExpr>(wabt::Opcode::I64Sub),
                 global_set(fuel_));
          wabt::ExprList check = fuel_check();
          cost.splice(cost.end(), check);
          list.splice(it, cost);
          break;
        }
        case wabt::ExprType::Try:
        case wabt::ExprType::Throw:
        case wabt::ExprType::Rethrow:
        case wabt::ExprType::ReturnCall:
        case wabt::ExprType::ReturnCallIndirect:
        case wabt::ExprType::CallRef:
          // The engine's features leave these out, so validation refused them.
          failure_ = std::string("instrução não prevista: ") + wabt::GetExprTypeName(*it);
          break;
        default:
          break;
      }
    }
    return count;
  }

  Index scratch() {
    if (scratch_ == wabt::kInvalidIndex) {
      scratch_ = func_->GetNumParamsAndLocals();
      func_->local_types.AppendDecl(wabt::Type::I32, 1);
    }
    return scratch_;
  }

  // With the growth on top of the stack: stops the guest when the current
  // size and the growth together pass `limit` (pages or elements).
  wabt::ExprList growth_guard(std::unique_ptr<wabt::Expr> size, std::uint64_t limit) {
    wabt::ExprList list;
    append(list, local_tee(scratch()), std::move(size), extend(), local_get(scratch()), extend(),
           make<wabt::BinaryExpr>(wabt::Opcode::I64Add), i64(limit), make<wabt::CompareExpr>(wabt::Opcode::I64GtU),
           stop_if(stop_limit));
    return list;
  }

  wabt::ExprList charge(std::uint64_t cost) {
    wabt::ExprList list;
    append(list, global_get(fuel_), i64(cost + charge_steps), make<wabt::BinaryExpr>(wabt::Opcode::I64Sub),
           global_set(fuel_));
    wabt::ExprList check = fuel_check();
    list.splice(list.end(), check);
    return list;
  }

  wabt::ExprList fuel_check() {
    wabt::ExprList list;
    append(list, global_get(fuel_), i64(0), make<wabt::CompareExpr>(wabt::Opcode::I64LtS), stop_if(stop_none));
    return list;
  }

  // `if` the condition on the stack holds: note why, and trap.
  std::unique_ptr<wabt::Expr> stop_if(Stop why) {
    auto e = std::make_unique<wabt::IfExpr>();
    if (why != stop_none) {
      e->true_.exprs.push_back(make<wabt::ConstExpr>(wabt::Const::I32(why)));
      e->true_.exprs.push_back(global_set(stop_));
    }
    e->true_.exprs.push_back(make<wabt::UnreachableExpr>());
    return e;
  }

  wabt::BlockDeclaration block_type(const wabt::TypeVector& results) {
    wabt::BlockDeclaration decl;
    decl.sig.result_types = results;
    if (results.size() <= 1) return decl;
    wabt::FuncSignature sig;
    sig.result_types = results;
    Index type = m_.GetFuncTypeIndex(sig);
    if (type == wabt::kInvalidIndex) {
      auto field = std::make_unique<wabt::TypeModuleField>();
      auto entry = std::make_unique<wabt::FuncType>();
      entry->sig = sig;
      field->type = std::move(entry);
      type = static_cast<Index>(m_.types.size());
      m_.AppendField(std::move(field));
    }
    decl.has_func_type = true;
    decl.type_var = var(type);
    return decl;
  }

  static std::unique_ptr<wabt::Expr> global_get(Index g) { return make<wabt::GlobalGetExpr>(var(g)); }
  static std::unique_ptr<wabt::Expr> global_set(Index g) { return make<wabt::GlobalSetExpr>(var(g)); }
  static std::unique_ptr<wabt::Expr> local_get(Index l) { return make<wabt::LocalGetExpr>(var(l)); }
  static std::unique_ptr<wabt::Expr> local_tee(Index l) { return make<wabt::LocalTeeExpr>(var(l)); }
  static std::unique_ptr<wabt::Expr> i64(std::uint64_t v) { return make<wabt::ConstExpr>(wabt::Const::I64(v)); }
  static std::unique_ptr<wabt::Expr> extend() { return make<wabt::ConvertExpr>(wabt::Opcode::I64ExtendI32U); }

  template <class... E>
  static void append(wabt::ExprList& list, E&&... exprs) {
    (list.push_back(std::forward<E>(exprs)), ...);
  }

  wabt::Module& m_;
  const Limits& limits_;
  const std::vector<std::uint64_t>& frames_;
  Index fuel_ = 0, stop_ = 0, depth_ = 0;
  wabt::Func* func_ = nullptr;
  Index scratch_ = wabt::kInvalidIndex;
  std::string failure_;
};

// Why an instance of the module cannot be made within the limits, or "".
std::string refusal(const wabt::Module& m, const Limits& limits, const std::vector<std::uint64_t>& frames) {
  if (m.memories.size() > limits.memories) return "memórias demais";
  for (const wabt::Memory* memory : m.memories)
    if (memory->page_limits.initial * page_bytes > limits.memory_bytes) return "memória inicial acima do limite";
  if (m.tables.size() > limits.tables) return "tabelas demais";
  for (const wabt::Table* table : m.tables)
    if (table->elem_limits.initial > limits.table_elements) return "tabela inicial acima do limite";
  for (const std::uint64_t frame : frames)
    if (frame > limits.stack_bytes) return "função com valores demais para a pilha";
  return {};
}

// ---- calling ----

using ValueTypes = std::vector<wabt::Type>;

// The export of that name and kind, with that signature when a function.
const interp::ExportDesc* find_export(const interp::ModuleDesc& desc, std::string_view name, interp::ExternKind kind,
                                      const ValueTypes& params = {}, const ValueTypes& results = {}) {
  for (const interp::ExportDesc& e : desc.exports) {
    if (e.type.name != name) continue;
    if (e.type.type->kind != kind) return nullptr;
    if (kind == interp::ExternKind::Func) {
      const auto* type = wabt::cast<interp::FuncType>(e.type.type.get());
      if (type->params != params || type->results != results) return nullptr;
    }
    return &e;
  }
  return nullptr;
}

class Call {
 public:
  Call(const Module& module) : module_(module), store_(module.engine->features) {}

  tl::expected<std::string, CallError> run(std::string_view input, std::uint32_t output_limit) {
    if (!module_.refusal.empty()) return fault(Step::start, {Fault::Kind::error, module_.refusal});
    interp::Module::Ptr mod = interp::Module::New(store_, module_.desc);
    interp::Trap::Ptr trap;
    instance_ = interp::Instance::Instantiate(store_, mod.ref(), {}, &trap);
    if (!instance_) return fault(Step::start, {Fault::Kind::trap, trap ? trap->message() : std::string()});
    if (module_.has_start) {
      interp::Func::Ptr start = store_.UnsafeGet<interp::Func>(instance_->funcs()[module_.start]);
      interp::Values results;
      if (!invoke(start, {}, results, Step::start)) return tl::unexpected(error_);
    }

    const auto I32 = wabt::Type::I32, I64 = wabt::Type::I64;
    const auto* memory_export = find_export(module_.desc, "memory", interp::ExternKind::Memory);
    if (!memory_export) return refuse(CallError::Kind::no_memory);
    const auto* alloc = find_export(module_.desc, "tegul_alloc", interp::ExternKind::Func, {I32}, {I32});
    if (!alloc) return refuse(CallError::Kind::bad_alloc_export);
    const auto* release = find_export(module_.desc, "tegul_free", interp::ExternKind::Func, {I32, I32}, {});
    if (!release) return refuse(CallError::Kind::bad_free_export);
    const auto* call = find_export(module_.desc, "tegul_call", interp::ExternKind::Func, {I32, I32}, {I64});
    if (!call) return refuse(CallError::Kind::bad_call_export);
    interp::Memory::Ptr memory = store_.UnsafeGet<interp::Memory>(export_ref(*memory_export));

    const auto length = static_cast<std::uint32_t>(input.size());
    interp::Values results;
    if (!invoke(function(*alloc), {interp::Value::Make(length)}, results, Step::alloc)) return tl::unexpected(error_);
    const std::uint64_t address = results.at(0).Get<std::uint32_t>();
    if (address + length > memory->ByteSize()) return refuse(CallError::Kind::bad_address);
    if (length > 0) std::memcpy(memory->UnsafeData() + address, input.data(), length);

    results.clear();
    if (!invoke(function(*call), {interp::Value::Make(std::uint32_t(address)), interp::Value::Make(length)}, results,
                Step::call))
      return tl::unexpected(error_);
    const std::uint64_t packed = results.at(0).Get<std::uint64_t>();
    const std::uint64_t out_length = packed & 0xffff'ffffu, out_address = packed >> 32;
    if (out_length > output_limit) return refuse(CallError::Kind::output_too_large);
    if (out_address + out_length > memory->ByteSize()) return refuse(CallError::Kind::bad_address);
    std::string output(reinterpret_cast<const char*>(memory->UnsafeData()) + out_address, out_length);

    // Releasing the input is the module's business; its failure changes nothing.
    results.clear();
    (void)invoke(function(*release), {interp::Value::Make(std::uint32_t(address)), interp::Value::Make(length)}, results,
                 Step::call);
    return output;
  }

 private:
  wabt::interp::Ref export_ref(const interp::ExportDesc& e) const {
    const auto at = static_cast<std::size_t>(&e - module_.desc.exports.data());
    return instance_->exports()[at];
  }
  interp::Func::Ptr function(const interp::ExportDesc& e) { return store_.UnsafeGet<interp::Func>(export_ref(e)); }

  bool invoke(const interp::Func::Ptr& func, const interp::Values& params, interp::Values& results, Step step) {
    interp::Trap::Ptr trap;
    if (wabt::Succeeded(func->Call(store_, params, results, &trap))) return true;
    error_ = CallError{CallError::Kind::fault, step, classify(trap)};
    return false;
  }

  // Tells a trap the rewrite set off (fuel, a limit, the stack) from one of
  // the guest's own.
  Fault classify(const interp::Trap::Ptr& trap) {
    interp::Global::Ptr fuel = store_.UnsafeGet<interp::Global>(instance_->globals()[module_.fuel_global]);
    if (fuel->Get().Get<std::int64_t>() < 0) return {Fault::Kind::out_of_fuel, {}};
    interp::Global::Ptr stop = store_.UnsafeGet<interp::Global>(instance_->globals()[module_.stop_global]);
    switch (stop->Get().Get<std::uint32_t>()) {
      case stop_limit: return {Fault::Kind::error, "memória ou tabela além do limite"};
      case stop_stack: return {Fault::Kind::trap, "call stack exhausted"};
      default: return {Fault::Kind::trap, trap ? trap->message() : std::string()};
    }
  }

  tl::expected<std::string, CallError> fault(Step step, Fault f) {
    return tl::unexpected(CallError{CallError::Kind::fault, step, std::move(f)});
  }
  tl::expected<std::string, CallError> refuse(CallError::Kind kind) { return tl::unexpected(CallError{kind, {}, {}}); }

  const Module& module_;
  interp::Store store_;
  interp::Instance::Ptr instance_;
  CallError error_;
};

}  // namespace

tl::expected<std::shared_ptr<const Module>, LinkError> link(const std::shared_ptr<const Engine>& engine,
                                                             std::string_view bytes) {
  const auto invalid = [] { return tl::unexpected(LinkError{LinkError::Kind::invalid, {}, {}}); };
  try {
    const wabt::ReadBinaryOptions options = read_options(engine->features);
    wabt::Errors errors;
    BodyCheck body(engine->limits.nesting);
    if (wabt::Failed(wabt::ReadBinary(bytes.data(), bytes.size(), &body, options))) return invalid();
    // A module the engine cannot meter within its bounds is one it cannot take.
    if (body.metered_instructions() > engine->limits.metered_instructions) return invalid();
    wabt::Module ir;
    if (wabt::Failed(wabt::ReadBinaryIr("plugin.wasm", bytes.data(), bytes.size(), options, &errors, &ir)) ||
        wabt::Failed(wabt::ValidateModule(&ir, &errors, wabt::ValidateOptions(engine->features))))
      return invalid();

    if (!ir.imports.empty())
      return tl::unexpected(LinkError{LinkError::Kind::import, ir.imports[0]->module_name, ir.imports[0]->field_name});
    for (const char* name : {"memory", "tegul_alloc", "tegul_free", "tegul_call"})
      if (!ir.GetExport(name)) return tl::unexpected(LinkError{LinkError::Kind::missing_export, name, {}});

    auto module = std::make_shared<Module>();
    module->engine = engine;
    const std::vector<std::uint64_t> frames = frame_sizes(ir);
    module->refusal = refusal(ir, engine->limits, frames);
    Rewrite rewrite(ir, engine->limits, frames);
    rewrite.run();
    if (!rewrite.failure().empty()) return tl::unexpected(LinkError{LinkError::Kind::internal, rewrite.failure(), {}});
    module->fuel_global = rewrite.fuel_global();
    module->stop_global = rewrite.stop_global();

    wabt::MemoryStream stream;
    const wabt::WriteBinaryOptions write_options(engine->features, true, false, false);
    if (wabt::Failed(wabt::WriteBinaryModule(&stream, &ir, write_options)))
      return tl::unexpected(LinkError{LinkError::Kind::internal, "o módulo reescrito não pôde ser gravado", {}});
    const std::vector<std::uint8_t>& rewritten = stream.output_buffer().data;
    if (wabt::Failed(interp::ReadBinaryInterp("plugin.wasm", rewritten.data(), rewritten.size(), options, &errors,
                                              &module->desc)))
      return tl::unexpected(LinkError{LinkError::Kind::internal, "o módulo reescrito não é válido", {}});
    // The start function runs under the host's hand, so that a trap in it
    // can be told apart like any other.
    if (!module->desc.starts.empty()) {
      module->has_start = true;
      module->start = module->desc.starts.front().func_index;
      module->desc.starts.clear();
    }
    return std::shared_ptr<const Module>(std::move(module));
  } catch (const std::exception& e) {
    return tl::unexpected(LinkError{LinkError::Kind::internal, e.what(), {}});
  }
}

tl::expected<std::string, CallError> call(const Engine& engine, const Module& module, std::string_view input,
                                          std::uint32_t output_limit) {
  if (module.engine.get() != &engine)
    return tl::unexpected(CallError{CallError::Kind::fault, Step::start, {Fault::Kind::error, "o módulo é de outro motor"}});
  try {
    Call call(module);
    return call.run(input, output_limit);
  } catch (const std::exception& e) {
    return tl::unexpected(CallError{CallError::Kind::fault, Step::call, {Fault::Kind::error, e.what()}});
  }
}

}  // namespace tegul::plugins::wasm
