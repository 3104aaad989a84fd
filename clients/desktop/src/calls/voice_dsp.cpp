/*
 * Provides two fallbacks for voice processing: a processor that leaves frames untouched and a
 * converter that changes the sample rate by linear interpolation. The converter keeps the rates
 * and the last input sample between calls, so the chunks of one stream must pass through one
 * converter in order.
 */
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

namespace {

class LinearConverter final : public RateConverter {
 public:
  void convert(std::span<const std::int16_t> in, std::uint32_t from, std::uint32_t to,
               std::vector<std::int16_t>& out) override {
    out.clear();
    if (from != from_ || to != to_) {
      from_ = from;
      to_ = to;
      last_ = 0;
    }
    const std::size_t n = in.size();
    // An empty chunk gives an empty output and leaves last_ for the next one; a zero from would
    // divide by zero below.
    if (n == 0 || from == 0 || to == 0) return;
    if (from == to) {
      out.assign(in.begin(), in.end());
      last_ = in.back();
      return;
    }
    const std::size_t m = static_cast<std::size_t>(static_cast<std::uint64_t>(n) * to / from);
    out.resize(m);
    // Over [last, in0 .. in(n-1)], output j sits at j * n / m.
    auto at = [&](std::size_t i) -> std::int64_t { return i == 0 ? last_ : in[i - 1]; };
    for (std::size_t j = 0; j < m; ++j) {
      // With 441 samples in and 480 out, output 1 has num 441, so i is 0 and it lies 441/480 of
      // the way from last_ to in[0].
      std::uint64_t num = static_cast<std::uint64_t>(j) * n;
      std::size_t i = static_cast<std::size_t>(num / m);
      auto frac = static_cast<std::int64_t>(num % m);
      std::int64_t a = at(i), b = at(i + 1);
      out[j] = static_cast<std::int16_t>(a + (b - a) * frac / static_cast<std::int64_t>(m));
    }
    last_ = in.back();
  }

 private:
  std::uint32_t from_ = 0, to_ = 0;
  std::int16_t last_ = 0;
};

}  // namespace

std::unique_ptr<RateConverter> linear_converter() { return std::make_unique<LinearConverter>(); }

}  // namespace tegul::calls
