#pragma once
// Small zip archives built in memory for the theme package tests, and the
// listing of an archive's directory as the package import describes it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "theme/package.hpp"

namespace tegul::theme::testing {

struct ZipEntry {
    std::string name;
    std::string data;
    std::int32_t method = 8;  // ZIP_CM_DEFLATE; 0 stores
    bool symlink = false;
    bool encrypted = false;
};

// An archive holding the entries in order; a name ending in "/" is a directory.
std::string build_zip(const std::vector<ZipEntry>& entries);

// The archive's directory, in archive order.
std::vector<ThemeEntryInfo> list_zip(std::string_view archive);

// The unpacked bytes of the entry at `index`.
std::string read_zip_entry(std::string_view archive, std::size_t index);

}  // namespace tegul::theme::testing
