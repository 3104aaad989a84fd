#pragma once
// The pitch of a recorded tone, from the typical distance between its rising
// zero crossings. A stretch the player missed or a codec filled in changes a
// few periods, never the typical one, so it reads as no other tone; nor do
// quiet stretches (silence, comfort noise), whose small wobbles cross zero
// far more often than the tone: only periods at least a quarter as loud as
// the loudest sample count.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace plat::audio::testing {

// In Hz; 0 when fewer than eight periods were heard.
inline double tone_pitch(std::span<const std::int16_t> samples, double sample_rate) {
    int loudest = 0;
    for (auto sample : samples) loudest = std::max(loudest, std::abs(int(sample)));
    std::vector<std::size_t> periods;
    std::size_t last_rise = 0;
    int peak = 0;  // of the period since the last rise
    for (std::size_t i = 1; i < samples.size(); ++i) {
        peak = std::max(peak, std::abs(int(samples[i])));
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (last_rise != 0 && peak * 4 >= loudest) periods.push_back(i - last_rise);
            last_rise = i;
            peak = 0;
        }
    }
    if (periods.size() < 8) return 0;
    auto middle = periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2);
    std::nth_element(periods.begin(), middle, periods.end());
    return sample_rate / static_cast<double>(*middle);
}

} // namespace plat::audio::testing
