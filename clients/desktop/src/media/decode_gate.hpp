#pragma once
// The decode gate: at most two picture decodes from downloaded or picked
// files run at once in the whole process, on the blocking pool. Tasks wait
// for a permit in arrival order without holding a thread; a permit is held
// until the task has its job's result. When the task is dropped instead, the
// job is told to stop (a job that takes a std::stop_token sees it raised, and
// an animation decode ends before its next frame) and the permit goes back
// as soon as the job has ended, so a given-up decode neither runs on to its
// end nor runs beside two others.
//
// Also the two job runners for pictures the user picks: a new profile photo
// or banner (through the gate) and a server picture (straight on the pool).

#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "media/profile_art.hpp"
#include "runtime/blocking.hpp"
#include "runtime/sync.hpp"

namespace tegul::media {

inline constexpr std::size_t decode_gate_permits = 2;

// The process-wide gate, made on first use.
plat::rt::Semaphore& decode_gate();

namespace detail {

// What a gated job gives: `job(stop)` or `job()`.
template <typename F>
struct GatedValue {
  using type = std::invoke_result_t<F>;
};
template <typename F>
  requires std::is_invocable_v<F&, std::stop_token>
struct GatedValue<F> {
  using type = std::invoke_result_t<F&, std::stop_token>;
};

// Raises the stop when the awaiting task's frame goes, whether the task has
// its value by then or was dropped.
struct StopWhenGone {
  std::stop_source source;
  StopWhenGone() = default;
  StopWhenGone(const StopWhenGone&) = delete;
  StopWhenGone& operator=(const StopWhenGone&) = delete;
  ~StopWhenGone() { source.request_stop(); }
};

// Lets go of the job's share of the permit when the job ends, before its
// value is handed over, so the awaiting task's share is the last one.
struct ShareGoesWithJob {
  std::shared_ptr<plat::rt::Permit>& share;
  ~ShareGoesWithJob() { share.reset(); }
};

}  // namespace detail

template <typename F>
using gated_value_t = typename detail::GatedValue<F>::type;

// Runs `job` on the blocking pool once a permit is free; its value, or a job
// failure when it threw. `job` may take the std::stop_token that is raised
// when the awaiting task is dropped.
template <typename F>
plat::rt::Task<plat::rt::JobResult<gated_value_t<F>>> decode_gate_run(F job) {
  // The permit is shared between this task and the job: a dropped task lets
  // go of its share, the job of its own when it ends.
  auto permit = std::make_shared<plat::rt::Permit>(co_await decode_gate().acquire());
  detail::StopWhenGone stop;
  auto run = [job = std::move(job), share = permit, token = stop.source.get_token()]() mutable {
    detail::ShareGoesWithJob release{share};
    if constexpr (std::is_invocable_v<F&, std::stop_token>) {
      return job(token);
    } else {
      return job();
    }
  };
  co_return co_await plat::rt::blocking(std::move(run));
}

// Nothing when no file was picked; else the pick, or its error text.
plat::rt::Task<std::optional<Outcome<ProfileArtPick>>> decode_profile_art_gated(std::optional<SharedBytes> file);
plat::rt::Task<std::optional<Outcome<std::shared_ptr<const RgbaImage>>>> prepare_picked_image(
    std::optional<SharedBytes> file);

}  // namespace tegul::media
