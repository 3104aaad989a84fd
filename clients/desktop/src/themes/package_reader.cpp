/*
 * Turns the raw bytes of a theme archive into a checked ThemePackage, or into an error with a text
 * for the user. read_theme_package drives the work: size and signature, directory listing, entry
 * rules, duplicate names, consistency, manifest, then the images the manifest refers to. It stops
 * at the first failure, so contents are unpacked only after the directory checks. The archive
 * helpers reach libzip through one table of function pointers, which must be loaded before any of
 * them runs.
 */
#include "themes/package_reader.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <sys/stat.h>

#include <zip.h>

#include "i18n/tr.hpp"
#include "libs/system_library.hpp"
#include "models/profile.hpp"
#include "models/unicode.hpp"

namespace tegul::themes {
namespace {

using Code = ThemePackageCode;
namespace lim = theme::package_limits;

// One more than max_listed_entries, so a listing can show that an archive exceeds it without
// describing every entry.
constexpr std::size_t described_entries = lim::max_listed_entries + 1;
constexpr std::uint16_t unicode_path_extra = 0x7075;

tl::unexpected<ThemePackageError> fail(Code code) { return tl::unexpected(ThemePackageError::plain(code)); }
tl::unexpected<ThemePackageError> fail_entry(Code code, std::string_view name) {
  return tl::unexpected(ThemePackageError::entry(code, name));
}

// The functions of libzip the reader calls: the library (and the OpenSSL it
// brings for encrypted archives) is opened with the first package read, not
// at start.
struct Zip {
  // The types come from the declarations in zip.h, so each pointer keeps its function's signature;
  // all are null until zip_library fills them.
  decltype(&::zip_discard) discard = nullptr;
  decltype(&::zip_error_init) error_init = nullptr;
  decltype(&::zip_error_fini) error_fini = nullptr;
  decltype(&::zip_source_buffer_create) source_buffer_create = nullptr;
  decltype(&::zip_source_free) source_free = nullptr;
  decltype(&::zip_open_from_source) open_from_source = nullptr;
  decltype(&::zip_get_num_entries) get_num_entries = nullptr;
  decltype(&::zip_get_name) get_name = nullptr;
  decltype(&::zip_stat_init) stat_init = nullptr;
  decltype(&::zip_stat_index) stat_index = nullptr;
  decltype(&::zip_file_get_external_attributes) file_get_external_attributes = nullptr;
  decltype(&::zip_fopen_index) fopen_index = nullptr;
  decltype(&::zip_fread) fread = nullptr;
  decltype(&::zip_fclose) fclose = nullptr;
};

// Opened on the first package read; none when it cannot be.
const Zip* zip_library() {
  // The initializer runs once even when several threads arrive together. A failure is kept too:
  // later calls return null without another try.
  static const Zip* loaded = []() -> const Zip* {
    static Zip z;
    using plat::libs::Symbol;
    const bool opened = plat::libs::open_with(
        "libzip.so.4", Symbol{"zip_discard", &z.discard}, Symbol{"zip_error_init", &z.error_init},
        Symbol{"zip_error_fini", &z.error_fini}, Symbol{"zip_source_buffer_create", &z.source_buffer_create},
        Symbol{"zip_source_free", &z.source_free}, Symbol{"zip_open_from_source", &z.open_from_source},
        Symbol{"zip_get_num_entries", &z.get_num_entries}, Symbol{"zip_get_name", &z.get_name},
        Symbol{"zip_stat_init", &z.stat_init}, Symbol{"zip_stat_index", &z.stat_index},
        Symbol{"zip_file_get_external_attributes", &z.file_get_external_attributes},
        Symbol{"zip_fopen_index", &z.fopen_index}, Symbol{"zip_fread", &z.fread}, Symbol{"zip_fclose", &z.fclose});
    return opened ? &z : nullptr;
  }();
  return loaded;
}

// Past the reader's first check that the library opened.
const Zip& zip() { return *zip_library(); }

// Discards instead of closing, since zip_close would write changes back and these archives are
// only read.
struct ArchiveCloser {
  void operator()(zip_t* z) const { zip().discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
  void operator()(zip_file_t* f) const { zip().fclose(f); }
};

// The archive reads straight from `bytes`: the 0 tells libzip not to free the buffer, so the
// caller must keep it alive as long as the Archive. Null stands for a failure.
Archive open_archive(std::string_view bytes, int flags) {
  zip_error_t error;
  zip().error_init(&error);
  zip_source_t* source = zip().source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return nullptr;
  zip_t* archive = zip().open_from_source(source, flags | ZIP_RDONLY, &error);
  // libzip takes over the source only when the open succeeds; after a failure it is still ours to
  // free.
  if (!archive) zip().source_free(source);
  zip().error_fini(&error);
  return Archive(archive);
}

// Reads a little-endian number of up to four bytes, highest byte first: the bytes 34 12
// (hexadecimal) give 0x12, then 0x12 << 8 | 0x34 = 0x1234. Bounds are not checked here; callers
// make sure the bytes exist.
std::uint32_t le(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// Extra data is a chain of records: a two-byte id, a two-byte size, then the content. A record of
// size 8 at offset 0 puts the next at 12. A size that runs past the end stops the search.
bool has_unicode_path(std::string_view extra) {
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    std::uint32_t id = le(extra, at, 2), size = le(extra, at + 2, 2);
    if (id == unicode_path_extra) return true;
    at += 4 + size;
  }
  return false;
}

// Walks the central directory and each entry's local header for Unicode path
// fields; a directory that cannot be walked marks nothing (the zip reader has
// accepted it, and its own checks decide).
std::vector<bool> unicode_path_entries(std::string_view b, std::size_t count) {
  std::vector<bool> marked(count, false);
  // The end record closes the archive, so the search runs from the back. Its fixed part takes 22
  // bytes and holds the central directory's offset at 16.
  std::size_t eocd = b.rfind(std::string_view("PK\x05\x06", 4));
  if (eocd == std::string_view::npos || eocd + 22 > b.size()) return marked;
  std::size_t at = le(b, eocd + 16, 4);
  for (std::size_t i = 0; i < count; ++i) {
    if (at + 46 > b.size() || b.substr(at, 4) != std::string_view("PK\x01\x02", 4)) break;
    // Name, extra data and comment follow the 46 fixed bytes, in that order. With lengths 9, 12
    // and 0, the extra data starts at `at` + 55 and the next header at `at` + 67.
    std::size_t name = le(b, at + 28, 2), extra = le(b, at + 30, 2), comment = le(b, at + 32, 2);
    std::size_t local = le(b, at + 42, 4);
    if (at + 46 + name + extra > b.size()) break;
    bool found = has_unicode_path(b.substr(at + 46 + name, extra));
    // The local header has its own name and extra lengths, which can differ from the directory's,
    // so they are read again. If it does not fit in the data, the central header's answer stands.
    if (local + 30 <= b.size()) {
      std::size_t local_name = le(b, local + 26, 2), local_extra = le(b, local + 28, 2);
      if (local + 30 + local_name + local_extra <= b.size()) {
        found = found || has_unicode_path(b.substr(local + 30 + local_name, local_extra));
      }
    }
    marked[i] = found;
    at += 46 + name + extra + comment;
  }
  return marked;
}

// The name's bytes as stored, unconverted. A null name becomes an empty string.
std::string entry_name(zip_t* archive, std::uint64_t index) {
  const char* raw = zip().get_name(archive, index, ZIP_FL_ENC_RAW);
  return raw ? std::string(raw) : std::string();
}

}  // namespace

// Check `ok` before using the result: when it is false, the info holds only defaults. The sizes
// are the recorded ones; read_package_entry compares the real content with them.
ThemeEntryInfo describe_package_entry(const PackageArchive& package, std::uint64_t index, bool& ok) {
  zip_t* archive = package.zip;
  ThemeEntryInfo info;
  zip_stat_t st;
  zip().stat_init(&st);
  ok = zip().stat_index(archive, index, ZIP_FL_ENC_RAW, &st) == 0;
  if (!ok) return info;
  // Names become text with invalid sequences replaced.
  std::string raw = st.name ? st.name : "";
  std::string text;
  for (std::size_t pos = 0; pos < raw.size();) models::append_scalar(text, models::next_scalar(raw, pos));
  info.name = std::move(text);
  info.compressed_size = st.comp_size;
  info.size = st.size;
  info.is_directory = !info.name.empty() && (info.name.back() == '/' || info.name.back() == '\\');
  info.encrypted = st.encryption_method != ZIP_EM_NONE;
  info.method = st.comp_method == ZIP_CM_STORE     ? theme::EntryMethod::stored
                : st.comp_method == ZIP_CM_DEFLATE ? theme::EntryMethod::deflated
                                                   : theme::EntryMethod::other;
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  // The attributes are read as a Unix mode only if the entry says it was made on Unix. The mode
  // sits in the upper 16 bits: 0xA1FF0000 gives 0xA1FF, and S_IFMT leaves 0xA000, which is
  // S_IFLNK.
  if (zip().file_get_external_attributes(archive, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
    info.is_symlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
  }
  return info;
}

tl::expected<std::string, ThemePackageError> read_package_entry(const PackageArchive& package, std::uint64_t index,
                                                                std::uint64_t limit) {
  zip_t* archive = package.zip;
  zip_stat_t st;
  zip().stat_init(&st);
  if (zip().stat_index(archive, index, ZIP_FL_ENC_RAW, &st) != 0) return fail(Code::not_a_package);
  std::string name = st.name ? st.name : "";
  // Checked when an entry is read, not when it is listed, so the mark matters only for the
  // manifest and the referenced images.
  if (index < package.unicode_path.size() && package.unicode_path[index]) return fail_entry(Code::bad_entry_name, name);
  std::unique_ptr<zip_file_t, FileCloser> file(zip().fopen_index(archive, index, 0));
  if (!file) return fail(Code::not_a_package);
  // With a recorded size of 100 and a limit of 1000, n is 100: a 101st byte means too large, and
  // only 90 bytes mean a broken package. With 5000 recorded, n is 1000 and the 1001st byte is
  // refused.
  std::uint64_t n = std::min<std::uint64_t>(st.size, limit);
  std::string out(n + 1, '\0');
  std::uint64_t got = 0;
  while (got < n + 1) {
    zip_int64_t r = zip().fread(file.get(), out.data() + got, n + 1 - got);
    if (r < 0) return fail(Code::not_a_package);
    if (r == 0) break;
    got += static_cast<std::uint64_t>(r);
  }
  if (got > n) return fail_entry(Code::entry_too_large, name);
  if (got < st.size) return fail(Code::not_a_package);
  out.resize(got);
  return out;
}

// The kind comes from the bytes, not from the file extension; the name serves only the errors.
tl::expected<ImageKind, ThemePackageError> check_package_image(std::string_view name, std::string_view bytes) {
  auto kind = theme::sniff_image_kind(as_bytes(bytes));
  if (!kind) return fail_entry(Code::image_unreadable, name);
  auto info = image_animation_info(name, as_bytes(bytes), *kind);
  if (!info) return tl::unexpected(info.error());
  return *kind;
}

std::optional<std::uint64_t> animation_duration_ms(std::string_view bytes, ImageKind kind) {
  constexpr std::uint64_t read_up_to = 60'000;
  std::optional<std::vector<std::uint32_t>> delays;
  // Time is the only bound here, not the frame count. With delays of 25,000 ms reading stops after
  // the third, and the result is 75,000: the sum of what was read, not cut to 60,000.
  if (kind == ImageKind::gif) delays = gif_frame_delays(as_bytes(bytes), SIZE_MAX, read_up_to);
  if (kind == ImageKind::webp) delays = webp_frame_delays(as_bytes(bytes), SIZE_MAX, read_up_to);
  if (!delays || delays->size() < 2) return std::nullopt;
  std::uint64_t total = 0;
  for (std::uint32_t d : *delays) total += d;
  return total;
}

tl::expected<ThemePackage, ThemePackageError> read_theme_package(std::string_view bytes) {
  if (bytes.size() > max_package_bytes) return fail(Code::package_too_large);
  // The file must begin with a local file header, so data in front of the first entry, or an
  // archive without entries, is refused before libzip is loaded.
  if (bytes.size() < 4 || bytes.substr(0, 4) != std::string_view("PK\x03\x04", 4)) return fail(Code::not_a_package);
  // Must come before open_archive, because zip() dereferences the table unchecked.
  if (!zip_library()) return fail(Code::io);
  Archive archive = open_archive(bytes, 0);
  if (!archive) return fail(Code::not_a_package);

  zip_int64_t count = zip().get_num_entries(archive.get(), 0);
  if (count < 0) return fail(Code::not_a_package);
  const PackageArchive opened{archive.get(), unicode_path_entries(bytes, static_cast<std::size_t>(count))};
  // Position i here is index i in the archive, so the indexes in `scan` address both.
  std::vector<ThemeEntryInfo> listing;
  for (std::uint64_t i = 0; i < std::min<std::uint64_t>(count, described_entries); ++i) {
    bool ok = false;
    listing.push_back(describe_package_entry(opened, i, ok));
    if (!ok) return fail(Code::not_a_package);
  }
  auto scan = theme::check_theme_entries(listing);
  if (!scan) return tl::unexpected(scan.error());

  // The set keeps equal names once: three entries with two alike leave two names, fewer than the
  // count. Names are compared by their raw bytes.
  std::set<std::string> names;
  for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(count); ++i) names.insert(entry_name(archive.get(), i));
  if (names.size() < static_cast<std::size_t>(count)) return tl::unexpected(ThemePackageError::text(Code::duplicate_entry, ""));
  // Opens the bytes again with libzip's stricter consistency checks, then drops that archive at
  // once. Running after the checks above lets their more exact errors come first.
  if (!open_archive(bytes, ZIP_CHECKCONS)) return fail(Code::not_a_package);

  auto manifest_bytes = read_package_entry(opened, scan->manifest_index, lim::max_manifest_bytes);
  if (!manifest_bytes) return tl::unexpected(manifest_bytes.error());
  auto manifest = theme::parse_theme_manifest(*manifest_bytes);
  if (!manifest) return tl::unexpected(manifest.error());
  if (auto refs = theme::check_theme_references(scan->images, *manifest); !refs) return tl::unexpected(refs.error());

  ThemePackage package{std::move(*manifest), {}, {}};
  // Keyed by lower-cased name, so a file the manifest names twice, or in another case, is unpacked
  // once.
  std::map<std::string, std::size_t> referenced;
  for (const std::string& file : theme::theme_manifest_files(package.manifest)) {
    std::string lower = models::ascii_lower(file);
    if (auto it = scan->images.find(lower); it != scan->images.end()) referenced.emplace(lower, it->second);
  }
  for (const auto& [lower, index] : referenced) {
    auto image = read_package_entry(opened, index, lim::max_entry_bytes);
    if (!image) return tl::unexpected(image.error());
    auto kind = check_package_image(listing[index].name, *image);
    if (!kind) return tl::unexpected(kind.error());
    package.images.emplace(lower, ThemeImage{*kind, std::move(*image)});
  }
  package.sha256 = sha256_hex(bytes);
  return package;
}

std::string theme_package_error_text(const ThemePackageError& error) {
  using i18n::tr;
  // Without a default case, a compiler that warns about switches can point out a new code that has
  // no text. io leaves the switch for the general text below.
  switch (error.code) {
    case Code::package_too_large: return tr("O tema passa de 10 MB.");
    case Code::not_a_package: return tr("Esse arquivo não é um tema do Tegul.");
    case Code::too_many_entries: return tr("O tema tem arquivos demais.");
    case Code::bad_entry_name: return tr("O tema tem um arquivo com nome não aceito. Compacte só os arquivos, sem pastas.");
    case Code::duplicate_entry: return tr("O tema tem dois arquivos com o mesmo nome.");
    case Code::unsupported_entry: return tr("O tema tem um arquivo protegido, uma pasta ou um atalho.");
    case Code::entry_too_large:
    case Code::unpacked_too_large:
    case Code::suspicious_compression: return tr("Um arquivo do tema é grande demais.");
    case Code::manifest_missing: return tr("Falta o tema.json no pacote.");
    case Code::manifest_too_large:
    case Code::manifest_invalid: return tr("O tema.json está com defeito.");
    case Code::missing_field:
      return i18n::fill_placeholders(tr("Falta o campo {campo} no tema.json."),
                                     {{"campo", models::escape_display_name(error.text_value())}});
    case Code::invalid_field:
      return i18n::fill_placeholders(tr("O tema.json tem um valor inválido em {campo}."),
                                     {{"campo", models::escape_display_name(error.text_value())}});
    case Code::code_not_supported: return tr("Este tema traz código, que esta versão do Tegul ainda não aceita.");
    case Code::image_missing:
    case Code::unused_entry: return tr("O tema.json não confere com as imagens do pacote.");
    case Code::image_unreadable: return tr("Não consegui abrir essa imagem. Use PNG, JPEG, GIF ou WebP.");
    case Code::image_too_large: return tr("A imagem tem dimensões grandes demais.");
    case Code::animation_too_long: return tr("A animação passa de 10 segundos.");
    case Code::animation_too_many_frames:
    case Code::animation_too_heavy: return tr("A animação é pesada demais. Use um arquivo menor ou mais curto.");
    case Code::unreadable_colors: return tr("Com essas cores o texto ficaria ilegível. O tema não foi aplicado.");
    case Code::hash_mismatch: return tr("O arquivo do tema salvo mudou no disco. Escolha o tema de novo.");
    case Code::io: break;
  }
  return tr("Não consegui ler o arquivo.");
}

}  // namespace tegul::themes
