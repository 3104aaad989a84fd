#pragma once
// The open-source licences page: the components named on it with their
// licences and home pages, the search over them, and the versions read from
// the package list the build embeds (one "[[package]]" block per package the
// program is built from, with its name and version lines).

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tegul::chat {

struct LicenceEntry {
  std::string_view name;     // shown as it is (no translation)
  std::string_view licence;
  std::string_view home_page;
  std::optional<std::string_view> package;  // its name in the package list
};

// The twelve entries, in display order.
const std::array<LicenceEntry, 12>& licence_entries();

// The entries to show for a search: all of them for a blank query, else those
// whose lower-cased name or licence contains the trimmed, lower-cased query.
std::vector<const LicenceEntry*> licence_list_filter(std::string_view search);

// The package list the build embedded.
std::string_view embedded_package_list();
// How many of its lines read "[[package]]" once trimmed.
std::size_t dependency_count(std::string_view package_list = embedded_package_list());
// The version on the line right after the package's name line, when that
// line is a version line; empty otherwise (and for an entry without package).
std::string_view lockfile_package_version(const LicenceEntry& entry,
                                          std::string_view package_list = embedded_package_list());

}  // namespace tegul::chat
