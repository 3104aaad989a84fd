#pragma once
// System libraries opened when a call first needs them rather than at start.
// A library the program links is loaded, with everything it depends on,
// before the program runs its first line, whether or not that run ever
// calls it; one opened here costs nothing until then. It is found by the
// file name its package installs (with the version the headers were written
// for), in the system's library folders, where the dynamic loader would have
// looked for it at start. Users open it once and keep the filled table.

namespace plat::libs {

// One function (or object) of the library: its name and the pointer to fill.
template <typename F>
struct Symbol {
    const char *name;
    F **slot;
};

namespace detail {
void *open_library(const char *file);
void *find_symbol(void *library, const char *file, const char *name);
} // namespace detail

// Opens the library, which then stays open, and fills every symbol's
// pointer. False, with the reason logged, when the library or one of the
// symbols is missing; the pointers are then not to be used.
template <typename... F>
bool open_with(const char *file, Symbol<F>... symbols) {
    void *library = detail::open_library(file);
    if (library == nullptr) {
        return false;
    }
    bool all = true;
    ((*symbols.slot = reinterpret_cast<F *>(detail::find_symbol(library, file, symbols.name)),
      all = all && *symbols.slot != nullptr),
     ...);
    return all;
}

} // namespace plat::libs
