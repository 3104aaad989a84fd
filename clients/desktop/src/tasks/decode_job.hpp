#pragma once
// Picture decodes of the tasks: a job under a permit of the decode gate, with
// the stop that tells it its task was dropped.

#include <string>
#include <utility>

#include "media/decode_gate.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

// As job_or, once a permit of the decode gate is free; `job` may take the
// std::stop_token raised when the task is dropped, and end early then.
template <class F>
plat::rt::Task<media::gated_value_t<F>> decode_job_or(F job, std::string failed_text) {
  auto done = co_await media::decode_gate_run(std::move(job));
  if (!done) co_return tl::unexpected(i18n::tr(failed_text));
  co_return std::move(*done);
}

}  // namespace tegul::tasks
