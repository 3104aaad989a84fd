#include "screens/chat/ids.hpp"

#include <cstring>
#include <random>

namespace tegul::chat {
namespace {

// One generator per thread, seeded once from the system's random source.
std::mt19937_64& generator() {
  thread_local std::mt19937_64 gen{[] {
    std::random_device rd;
    return (std::uint64_t{rd()} << 32) ^ rd();
  }()};
  return gen;
}

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

IdHash::IdHash() : seed(generator()()) {}

std::size_t IdHash::operator()(const Id& id) const noexcept {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
  std::memcpy(&lo, id.bytes.data(), 8);
  std::memcpy(&hi, id.bytes.data() + 8, 8);
  return static_cast<std::size_t>(mix(mix(lo ^ seed) ^ hi));
}

Id random_uuid_v4() { return Id::random_v4(); }

}  // namespace tegul::chat
