/*
 * Keeps one random engine per thread, seeded on first use.
 */
#include "runtime/select.hpp"

namespace plat::rt::detail {

std::minstd_rand &select_random() {
    thread_local std::minstd_rand engine{std::random_device{}()};
    return engine;
}

} // namespace plat::rt::detail
