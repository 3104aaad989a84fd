#pragma once
// The pitch of a recorded tone, from the typical distance between its rising
// zero crossings. A stretch the player missed or a codec filled in changes a
// few periods, never the typical one, so it reads as no other tone.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace plat::audio::testing {

// In Hz; 0 when fewer than eight periods were heard.
inline double tone_pitch(std::span<const std::int16_t> samples, double sample_rate) {
    std::vector<std::size_t> periods;
    std::size_t last_rise = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            if (last_rise != 0) periods.push_back(i - last_rise);
            last_rise = i;
        }
    }
    if (periods.size() < 8) return 0;
    auto middle = periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2);
    std::nth_element(periods.begin(), middle, periods.end());
    return sample_rate / static_cast<double>(*middle);
}

} // namespace plat::audio::testing
