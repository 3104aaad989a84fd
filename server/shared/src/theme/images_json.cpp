/*
 * Describes the picture kinds and background fits as tables of JSON names and defines their codecs
 * from them.
 */
#include "theme/images_json.hpp"

#include "json/define.hpp"

namespace tegul::theme {

auto json_description(json::tag<ImageKind>) {
    using K = ImageKind;
    return json::enumeration<K>({{"png", K::png}, {"jpeg", K::jpeg}, {"gif", K::gif}, {"webp", K::webp}});
}

auto json_description(json::tag<BackgroundFit>) {
    using F = BackgroundFit;
    return json::enumeration<F>({{"cover", F::cover}, {"contain", F::contain}});
}

}  // namespace tegul::theme

namespace tegul::json {
// Expanded in the json namespace, where the header declares these codecs, hence the theme::
// qualifiers.
TEGUL_ENUM_CODEC_DEFINE(theme::ImageKind)
TEGUL_ENUM_CODEC_DEFINE(theme::BackgroundFit)
}  // namespace tegul::json
