#include "calls/voice_dsp.hpp"

namespace tegul::calls {

namespace {
class Passthrough final : public VoiceProcessor {
 public:
  void set_stream_delay_ms(int) override {}
  void process_reverse(std::span<std::int16_t>) override {}
  void process(std::span<std::int16_t>) override {}
};
}  // namespace

std::unique_ptr<VoiceProcessor> passthrough_processor(const ProcessorOptions&) {
  return std::make_unique<Passthrough>();
}

Resampler::Resampler(std::uint32_t from, std::uint32_t to) : from_(from == 0 ? 1 : from), to_(to == 0 ? 1 : to) {}

void Resampler::process(std::span<const std::int16_t> in, std::vector<std::int16_t>& out) {
  out.clear();
  const std::size_t n = in.size();
  if (n == 0) return;
  if (from_ == to_) {
    out.assign(in.begin(), in.end());
    last_ = in.back();
    return;
  }
  const std::size_t m = static_cast<std::size_t>(static_cast<std::uint64_t>(n) * to_ / from_);
  out.resize(m);
  // Over [last, in0 .. in(n-1)], output j sits at j * n / m.
  auto at = [&](std::size_t i) -> std::int32_t { return i == 0 ? last_ : in[i - 1]; };
  for (std::size_t j = 0; j < m; ++j) {
    std::uint64_t num = static_cast<std::uint64_t>(j) * n;  // position = num / m
    std::size_t i = static_cast<std::size_t>(num / m);
    std::uint64_t frac = num % m;
    std::int64_t a = at(i), b = at(i + 1);
    out[j] = static_cast<std::int16_t>(a + (b - a) * static_cast<std::int64_t>(frac) / static_cast<std::int64_t>(m));
  }
  last_ = in.back();
}

}  // namespace tegul::calls
