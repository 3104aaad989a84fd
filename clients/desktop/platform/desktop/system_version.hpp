#pragma once
// The version of the running operating system, as far as the program asks.
#include <optional>
#include <string>

namespace plat::desktop {

// The text of "CurrentBuildNumber" under the Windows NT version key, as UTF-8
// and unparsed; none when the key or the value is missing or is not text, and
// always none on systems other than Windows.
std::optional<std::string> windows_build_text();

} // namespace plat::desktop
