#include "screens/login/backdrop_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "config/private_files.hpp"
#include "media/private_dir.hpp"

namespace tegul::login {

namespace {

// The file: this header in the machine's own byte order (the file never
// leaves the machine), then the picture's rows, 4 bytes a pixel.
struct Header {
  std::array<char, 8> magic;
  std::uint32_t recipe;
  std::uint32_t target_width, target_height;
  std::uint32_t width, height;
  std::uint32_t reserved;
  std::uint64_t source;
  std::uint64_t digest;  // of the fields above, then of the pixels
};
static_assert(sizeof(Header) == 48);

constexpr std::array<char, 8> magic = {'t', 'e', 'g', 'u', 'l', 'b', 'k', 'd'};
// Far above any picture made (at most the illustration's own size).
constexpr std::uint64_t most_pixel_bytes = 64ull * 1024 * 1024;
constexpr std::string_view part_prefix = "login-backdrop.";
constexpr std::string_view part_suffix = ".part";
// A part file this old was left by a run that ended while writing it.
constexpr auto stale_part_age = std::chrono::minutes(10);

constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t prime3 = 0x165667B19E3779F9ull;

constexpr std::uint64_t rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
constexpr std::uint64_t mix(std::uint64_t lane, std::uint64_t word) { return rotl(lane + word * prime2, 31) * prime1; }

std::uint64_t word_at(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// A fast 64-bit digest that tells a damaged or cut file from a whole one (not
// a defence against someone who can write the user's files anyway): four
// lanes over 32-byte steps, so that it keeps up with reading the file.
std::uint64_t digest(std::span<const std::uint8_t> bytes, std::uint64_t seed) {
  const std::uint8_t* p = bytes.data();
  const std::size_t n = bytes.size();
  std::uint64_t lane[4] = {seed + prime1 + prime2, seed + prime2, seed, seed - prime1};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 4; ++k) lane[k] = mix(lane[k], word_at(p + i + 8 * k));
  std::uint64_t h = rotl(lane[0], 1) + rotl(lane[1], 7) + rotl(lane[2], 12) + rotl(lane[3], 18);
  for (; i + 8 <= n; i += 8) h = rotl(h ^ mix(0, word_at(p + i)), 27) * prime1 + prime3;
  for (; i < n; ++i) h = rotl(h ^ (p[i] * prime3), 11) * prime1;
  h ^= n;
  h ^= h >> 33;
  h *= prime2;
  h ^= h >> 29;
  h *= prime3;
  return h ^ (h >> 32);
}

std::uint64_t header_digest(const Header& header, std::span<const std::uint8_t> pixels) {
  const auto* fields = reinterpret_cast<const std::uint8_t*>(&header);
  return digest(pixels, digest({fields, offsetof(Header, digest)}, 0));
}

Header header_for(const BackdropKey& key, std::uint32_t width, std::uint32_t height) {
  Header h{};
  h.magic = magic;
  h.recipe = backdrop_recipe;
  h.target_width = key.size.width;
  h.target_height = key.size.height;
  h.width = width;
  h.height = height;
  h.source = key.source;
  return h;
}

// Reads exactly `size` bytes; false at an error or an early end.
bool read_exact(int fd, void* to, std::size_t size) {
  auto* at = static_cast<std::uint8_t*>(to);
  while (size > 0) {
    const ssize_t got = ::read(fd, at, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// Part files that runs ended while writing left behind.
void remove_stale_parts(const media::PrivateDir& folder) {
  const auto entries = folder.list();
  if (!entries) return;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& e : *entries) {
    const std::string_view name = e.name;
    if (e.type == media::PrivateDir::Entry::Type::file && name.starts_with(part_prefix) &&
        name.ends_with(part_suffix) && now - e.modified > stale_part_age)
      (void)folder.remove(name);
  }
}

}  // namespace

BackdropKey backdrop_key(std::string_view source_bytes, BackdropSize size) {
  return {digest({reinterpret_cast<const std::uint8_t*>(source_bytes.data()), source_bytes.size()}, backdrop_recipe),
          size};
}

std::optional<themes::RgbaImage> backdrop_store_read(const std::filesystem::path& folder, const BackdropKey& key) {
  const auto dir = media::PrivateDir::open(folder, false);
  if (!dir) return std::nullopt;
  const auto fd = dir->open_file(backdrop_store_file);
  if (!fd) return std::nullopt;
  const config::FileHandle open{*fd};
  Header header;
  if (!read_exact(open.get(), &header, sizeof header)) {
    spdlog::warn("fundo do login guardado incompleto; refeito");
    return std::nullopt;
  }
  if (header.magic != magic || header.recipe != backdrop_recipe || header.source != key.source ||
      header.target_width != key.size.width || header.target_height != key.size.height)
    return std::nullopt;  // made for another size or build: made again and replaced
  const std::uint64_t bytes = std::uint64_t(header.width) * header.height * 4;
  struct stat st {};
  if (header.width == 0 || header.height == 0 || header.width > key.size.width || header.height > key.size.height ||
      bytes > most_pixel_bytes || ::fstat(open.get(), &st) != 0 || std::uint64_t(st.st_size) != sizeof header + bytes) {
    spdlog::warn("fundo do login guardado com tamanho errado; refeito");
    return std::nullopt;
  }
  themes::RgbaImage picture{header.width, header.height, std::vector<std::uint8_t>(bytes), themes::next_image_id()};
  if (!read_exact(open.get(), picture.pixels.data(), picture.pixels.size()) ||
      header_digest(header, picture.pixels) != header.digest) {
    spdlog::warn("fundo do login guardado danificado; refeito");
    return std::nullopt;
  }
  return picture;
}

bool backdrop_store_write(const std::filesystem::path& folder, const BackdropKey& key, std::uint32_t width,
                          std::uint32_t height, std::span<const std::uint8_t> pixels) {
  if (pixels.size() != std::size_t(width) * height * 4) return false;
  const auto dir = media::PrivateDir::open(folder, true);
  if (!dir) {
    spdlog::warn("pasta de cache indisponível error={}", dir.error().message());
    return false;
  }
  remove_stale_parts(*dir);
  Header header = header_for(key, width, height);
  header.digest = header_digest(header, pixels);
  const std::string part = std::string(part_prefix) + std::to_string(::getpid()) + std::string(part_suffix);
  (void)dir->remove(part);  // this process's own, from a write that failed
  const auto fd = dir->create_new(part);
  if (!fd) {
    spdlog::warn("fundo do login não guardado error={}", fd.error().message());
    return false;
  }
  // No flush to the disk before the rename: a file cut by a crash fails its
  // digest and is made again, which costs less than waiting here each time.
  std::error_code error = media::write_all(*fd, {reinterpret_cast<const char*>(&header), sizeof header});
  if (!error) error = media::write_all(*fd, {reinterpret_cast<const char*>(pixels.data()), pixels.size()});
  if (::close(*fd) != 0 && !error) error = {errno, std::generic_category()};
  if (!error) error = dir->rename(part, backdrop_store_file);
  if (error) {
    (void)dir->remove(part);
    spdlog::warn("fundo do login não guardado error={}", error.message());
    return false;
  }
  return true;
}

}  // namespace tegul::login
