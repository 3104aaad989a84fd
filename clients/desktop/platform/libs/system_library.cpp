#include "libs/system_library.hpp"

#include <dlfcn.h>

#include <cstring>

#include <spdlog/spdlog.h>

namespace plat::libs::detail {

void *open_library(const char *file) {
    // Only a bare file name: the system's folders are searched, as for the
    // libraries the program links.
    if (std::strchr(file, '/') != nullptr) {
        spdlog::warn("system library {} refused: not a bare file name", file);
        return nullptr;
    }
    void *library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *why = dlerror();
        spdlog::warn("system library {} cannot be opened: {}", file, why != nullptr ? why : "");
    }
    return library;
}

void *find_symbol(void *library, const char *file, const char *name) {
    void *symbol = dlsym(library, name);
    if (symbol == nullptr) {
        spdlog::warn("system library {} has no {}", file, name);
    }
    return symbol;
}

} // namespace plat::libs::detail
