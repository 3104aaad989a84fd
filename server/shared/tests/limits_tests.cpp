/*
 * Pins the lookup of a named limit: the key must match exactly and hold a non-negative value, so 0
 * is a real limit, while -1, a key in other case and an absent key give an empty optional.
 */
#include <gtest/gtest.h>

#include "models/limits.hpp"

namespace tegul::models {
namespace {

TEST(NamedLimits, LooksUpKeysExactly) {
    NamedLimits limits = {
        {"uploads.image_max_bytes", 0},
        {"uploads.video_max_bytes", -1},
        {"stream.screen_max_fps", INT64_MAX},
    };
    EXPECT_EQ(limit_value(limits, limit_keys::image_max_bytes), 0u);
    EXPECT_EQ(limit_value(limits, limit_keys::video_max_bytes), std::nullopt);
    EXPECT_EQ(limit_value(limits, limit_keys::screen_max_fps), static_cast<std::uint64_t>(INT64_MAX));
    EXPECT_EQ(limit_value(limits, "Uploads.image_max_bytes"), std::nullopt);
    EXPECT_EQ(limit_value(limits, "absent"), std::nullopt);
}

}  // namespace
}  // namespace tegul::models
