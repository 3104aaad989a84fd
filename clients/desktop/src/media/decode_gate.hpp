#pragma once
// The decode gate: at most two picture decodes from downloaded or picked
// files run at once in the whole process, on the blocking pool. Tasks wait
// for a permit in arrival order without holding a thread; a permit is held
// until the task has its job's result, and goes back when the task is dropped
// (the job then runs on to its end, its value unused).
//
// Also the two job runners for pictures the user picks: a new profile photo
// or banner (through the gate) and a server picture (straight on the pool).

#include <memory>
#include <optional>
#include <utility>

#include "media/profile_art.hpp"
#include "runtime/blocking.hpp"
#include "runtime/sync.hpp"

namespace tegul::media {

inline constexpr std::size_t decode_gate_permits = 2;

// The process-wide gate, made on first use.
plat::rt::Semaphore& decode_gate();

// Runs `job` on the blocking pool once a permit is free; its value, or a job
// failure when it threw.
template <typename F>
plat::rt::Task<plat::rt::JobResult<std::invoke_result_t<F>>> decode_gate_run(F job) {
  auto permit = co_await decode_gate().acquire();
  co_return co_await plat::rt::blocking(std::move(job));
}

// Nothing when no file was picked; else the pick, or its error text.
plat::rt::Task<std::optional<Outcome<ProfileArtPick>>> decode_profile_art_gated(std::optional<SharedBytes> file);
plat::rt::Task<std::optional<Outcome<std::shared_ptr<const RgbaImage>>>> prepare_picked_image(
    std::optional<SharedBytes> file);

}  // namespace tegul::media
