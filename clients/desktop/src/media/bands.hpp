#pragma once
// How large pictures are cut into bands of rows for up to four threads;
// shared by picture scaling and the video frame conversion.

#include <cstddef>
#include <optional>

namespace tegul::media {

// The rows per band for a target of that many pixels and rows on a machine
// with that many logical processors (none unknown); none: no bands, the
// calling thread does all.
std::optional<std::size_t> rows_per_band(std::size_t pixels, std::size_t rows, std::optional<std::size_t> processors);
// The machine's logical processors, none when it cannot be told.
std::optional<std::size_t> logical_processors();

}  // namespace tegul::media
