#pragma once
// The JSON codecs of the picture kinds ("png", "jpeg", "gif", "webp") and of
// the background fits ("cover", "contain"); their descriptions stay in
// images_json.cpp. Reading either is strict: any other name is an error.

#include "json/declare.hpp"
#include "theme/images.hpp"

namespace tegul::json {
TEGUL_RECORD_CODEC(theme::ImageKind);
TEGUL_RECORD_CODEC(theme::BackgroundFit);
}  // namespace tegul::json
