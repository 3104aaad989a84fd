#include <gtest/gtest.h>

#include <fmt/format.h>

#include "i18n/language.hpp"
#include "images.hpp"
#include "theme_outcome.hpp"
#include "themes/package_reader.hpp"
#include "zip_fixture.hpp"

namespace tegul::themes {
namespace {

using theme::testing::build_zip;
using theme::testing::outcome;
using theme::testing::ZipEntry;
using Code = ThemePackageCode;

const std::string manifest = R"({"schema_version":1,"name":"Cerrado"})";
const std::string with_background =
    R"({"schema_version":1,"name":"Cerrado","author":"Ana","accent":"urucum","density":"compact",)"
    R"("background":{"image":"Fundo.PNG","opacity":0.9,"glass":70}})";

std::string read_outcome(const std::string& bytes) { return outcome(read_theme_package(bytes)); }

// The archive with the first entry's recorded unpacked size changed, in its
// local header and in the central directory alike.
std::string with_first_size(std::string archive, std::uint32_t size) {
  auto put = [&](std::size_t at) {
    for (int i = 0; i < 4; ++i) archive[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  put(22);
  put(archive.find(std::string("PK\x01\x02", 4)) + 24);
  return archive;
}

std::uint32_t crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

struct RawEntry {
  std::string name;
  std::string data;
  std::string extra;  // extra fields, written in both headers
};

// A zip of stored entries written byte by byte, for headers the zip library
// will not write itself.
std::string raw_zip(const std::vector<RawEntry>& entries) {
  std::string out, directory;
  auto u16 = [](std::string& s, std::uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); };
  auto u32 = [&](std::string& s, std::uint32_t v) { u16(s, v & 0xFFFF), u16(s, v >> 16); };
  for (const RawEntry& e : entries) {
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    std::uint32_t crc = crc32(e.data), size = static_cast<std::uint32_t>(e.data.size());
    out += std::string("PK\x03\x04", 4);
    u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0);
    u32(out, crc), u32(out, size), u32(out, size);
    u16(out, static_cast<std::uint32_t>(e.name.size())), u16(out, static_cast<std::uint32_t>(e.extra.size()));
    out += e.name + e.extra + e.data;
    directory += std::string("PK\x01\x02", 4);
    u16(directory, 20), u16(directory, 20), u16(directory, 0), u16(directory, 0), u16(directory, 0), u16(directory, 0);
    u32(directory, crc), u32(directory, size), u32(directory, size);
    u16(directory, static_cast<std::uint32_t>(e.name.size())), u16(directory, static_cast<std::uint32_t>(e.extra.size()));
    u16(directory, 0), u16(directory, 0), u16(directory, 0), u32(directory, 0), u32(directory, offset);
    directory += e.name + e.extra;
  }
  std::uint32_t directory_at = static_cast<std::uint32_t>(out.size());
  out += directory;
  out += std::string("PK\x05\x06", 4);
  u16(out, 0), u16(out, 0), u16(out, static_cast<std::uint32_t>(entries.size())), u16(out, static_cast<std::uint32_t>(entries.size()));
  u32(out, static_cast<std::uint32_t>(directory.size())), u32(out, directory_at), u16(out, 0);
  return out;
}

// A Unicode path extra field naming the same file.
std::string unicode_path_field(std::string_view name) {
  std::string body = std::string("\x01", 1) + std::string(4, '\0') + std::string(name);
  std::string field("\x75\x70", 2);
  field += char(body.size() & 0xFF), field += char(body.size() >> 8);
  return field + body;
}

TEST(ThemePackageReader, ReadsAPackage) {
  std::string png = testing::png_header(640, 480);
  std::string bytes = build_zip({{"fundo.png", png}, {"TEMA.JSON", with_background}});
  auto package = read_theme_package(bytes);
  ASSERT_TRUE(package) << outcome(package);
  EXPECT_EQ(package->manifest.name, "Cerrado");
  ASSERT_EQ(package->images.size(), 1u);
  EXPECT_EQ(package->images.at("fundo.png").kind, ImageKind::png);
  EXPECT_EQ(package->images.at("fundo.png").bytes, png);
  EXPECT_EQ(package->sha256, sha256_hex(bytes));
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ThemePackageReader, RefusesEachFault) {
  const std::string png = testing::png_header(64, 64);
  const std::string named_png = R"({"schema_version":1,"name":"C","background":{"image":"a.png"}})";
  const std::string named_gif = R"({"schema_version":1,"name":"C","background":{"image":"a.gif"}})";
  std::vector<ZipEntry> many;
  for (int i = 0; i < 33; ++i) many.push_back({fmt::format("i{}.png", i), png});
  std::vector<std::uint16_t> many_frames(301, 10);
  struct Case {
    std::string label;
    std::string bytes;
    std::string expected;
  };
  const std::string good = build_zip({{"tema.json", manifest}});
  const std::vector<Case> cases = {
      {"too large", std::string(max_package_bytes + 1, 'P'), "package_too_large"},
      {"not a zip", "PK\x03\x04 but nothing else", "not_a_package"},
      {"short", "PK", "not_a_package"},
      {"leading stub", "MZ" + good, "not_a_package"},
      {"33 entries", build_zip(many), "too_many_entries"},
      {"folder name", build_zip({{"tema.json", manifest}, {"pasta/a.png", png}}), "bad_entry_name pasta/a.png"},
      {"same name twice", build_zip({{"tema.json", manifest}, {"a.png", png}, {"A.PNG", png}}), "duplicate_entry A.PNG"},
      {"link", build_zip({{"tema.json", manifest}, {"a.png", png, 8, true}}), "unsupported_entry a.png"},
      {"encrypted", build_zip({{"tema.json", manifest}, {"a.png", png, 8, false, true}}), "unsupported_entry a.png"},
      {"big entry", build_zip({{"tema.json", manifest}, {"a.png", std::string(4'194'305, 'x'), 0}}), "entry_too_large a.png"},
      {"bomb", build_zip({{"tema.json", manifest}, {"a.png", std::string(1'000'000, '\0')}}), "suspicious_compression a.png"},
      {"no manifest", build_zip({{"a.png", png}}), "manifest_missing"},
      {"manifest too large", build_zip({{"tema.json", std::string(65'537, ' ')}}), "manifest_too_large"},
      {"broken manifest", build_zip({{"tema.json", "{"}}), "manifest_invalid"},
      {"missing field", build_zip({{"tema.json", R"({"schema_version":1,"name":"C","background":{}})"}}),
       "missing_field background.image"},
      {"invalid field", build_zip({{"tema.json", R"({"schema_version":1,"name":"C","background":{"image":"a.png","opacity":2}})"}, {"a.png", png}}),
       "invalid_field background.opacity"},
      {"code", build_zip({{"tema.json", manifest}, {"efeito.wasm", "\0asm"}}), "code_not_supported"},
      {"image missing", build_zip({{"tema.json", named_png}}), "image_missing a.png"},
      {"unused entry", build_zip({{"tema.json", manifest}, {"a.png", png}}), "unused_entry a.png"},
      {"not an image", build_zip({{"tema.json", named_png}, {"a.png", "texto qualquer"}}), "image_unreadable a.png"},
      {"tiny image", build_zip({{"tema.json", named_png}, {"a.png", testing::png_header(10, 10)}}), "image_too_large a.png"},
      {"long animation", build_zip({{"tema.json", named_gif}, {"a.gif", testing::gif_frames(32, 32, {600, 600})}}),
       "animation_too_long"},
      {"many frames", build_zip({{"tema.json", named_gif}, {"a.gif", testing::gif_frames(32, 32, many_frames), 0}}),
       "animation_too_many_frames"},
      {"big animation", build_zip({{"tema.json", named_gif}, {"a.gif", testing::gif_frames(4000, 32, {10, 10}), 0}}),
       "image_too_large a.gif"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_outcome(c.bytes), c.expected) << c.label;

  // Recorded sizes that lie about the content, and a second form of a name.
  const std::string padded = R"({"schema_version":1,"name":"Cerrado"}                                        )";
  EXPECT_EQ(read_outcome(with_first_size(build_zip({{"tema.json", padded}}), 40)), "entry_too_large tema.json");
  EXPECT_EQ(read_outcome(with_first_size(build_zip({{"tema.json", padded}}), 200)), "not_a_package");
  EXPECT_EQ(read_outcome(raw_zip({{"tema.json", named_png, ""}, {"a.png", png, ""}})), "ok");
  EXPECT_EQ(read_outcome(raw_zip({{"tema.json", named_png, ""}, {"a.png", png, ""}, {"a.png", png, ""}})),
            "duplicate_entry a.png");
  EXPECT_EQ(read_outcome(raw_zip({{"tema.json", named_png, ""}, {"a.png", png, unicode_path_field("a.png")}})),
            "bad_entry_name a.png");
  EXPECT_EQ(read_outcome(std::string(max_package_bytes - good.size(), '\0').insert(0, good)), "not_a_package");
}

TEST(ThemePackageReader, ChecksImages) {
  EXPECT_EQ(outcome(check_package_image("a.jpg", testing::jpeg_header(800, 600))), "ok");
  EXPECT_EQ(outcome(check_package_image("a.gif", testing::gif_frames(64, 64, {5, 5}))), "ok");
  EXPECT_EQ(outcome(check_package_image("a\x01.png", "nada")), "image_unreadable a\\u{1}.png");
  auto still = image_animation_info("a.gif", as_bytes(testing::gif_frames(64, 48, {0})), ImageKind::gif);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->width, 64u);
  EXPECT_EQ(still->height, 48u);
  EXPECT_TRUE(still->delays_ms.empty());
}

TEST(ThemePackageReader, WebPAnimationsAreReadFromTheirChunks) {
  std::string webp = testing::webp_animation(64, 48, {10, 50, 9'000});
  auto info = image_animation_info("a.webp", as_bytes(webp), ImageKind::webp);
  ASSERT_TRUE(info) << outcome(info);
  EXPECT_EQ(info->width, 64u);
  EXPECT_EQ(info->height, 48u);
  EXPECT_EQ(info->delays_ms, (std::vector<std::uint32_t>{100, 50, 9'000}));  // under 20 ms counts as 100
  EXPECT_EQ(animation_duration_ms(webp, ImageKind::webp), 9'150u);
  EXPECT_EQ(animation_duration_ms(testing::webp_animation(64, 48, {20'000, 20'000}), ImageKind::webp), 20'000u);
  EXPECT_EQ(outcome(image_animation_info("b.webp", as_bytes(testing::webp_animation(64, 48, {6'000, 6'000})), ImageKind::webp)),
            "animation_too_long");
  EXPECT_EQ(outcome(image_animation_info("c.webp", as_bytes(testing::webp_animation(64, 48, {})), ImageKind::webp)), "ok");
}

TEST(ThemePackageReader, AnimationDuration) {
  // Delays under 2 hundredths count as 100 ms; 1,000 or more as 10 s.
  EXPECT_EQ(animation_duration_ms(testing::gif_frames(32, 32, {1, 5, 1200}), ImageKind::gif), 100u + 50u + 10'000u);
  EXPECT_EQ(animation_duration_ms(testing::gif_frames(32, 32, {5}), ImageKind::gif), std::nullopt);
  EXPECT_EQ(animation_duration_ms(testing::png_header(32, 32), ImageKind::png), std::nullopt);
  EXPECT_EQ(animation_duration_ms("lixo", ImageKind::gif), std::nullopt);
  // Reading stops once a minute is reached.
  std::vector<std::uint16_t> long_frames(20, 999);
  EXPECT_EQ(animation_duration_ms(testing::gif_frames(32, 32, long_frames), ImageKind::gif), 7u * 9'990u);
}

TEST(ThemePackageErrorText, TextsAndFields) {
  using E = ThemePackageError;
  EXPECT_EQ(theme_package_error_text(E::plain(Code::package_too_large)), "O tema passa de 10 MB.");
  EXPECT_EQ(theme_package_error_text(E::text(Code::missing_field, "background.image")),
            "Falta o campo background.image no tema.json.");
  EXPECT_EQ(theme_package_error_text(E::text(Code::invalid_field, "nome\x01")),
            "O tema.json tem um valor inválido em nome\\u{1}.");
  EXPECT_EQ(theme_package_error_text(E::plain(Code::unpacked_too_large)),
            theme_package_error_text(E::entry(Code::entry_too_large, "a.png")));
  EXPECT_EQ(theme_package_error_text(E::plain(Code::manifest_too_large)), theme_package_error_text(E::plain(Code::manifest_invalid)));
  EXPECT_EQ(theme_package_error_text(E::entry(Code::unused_entry, "x")), theme_package_error_text(E::entry(Code::image_missing, "y")));
  EXPECT_EQ(theme_package_error_text(E::plain(Code::animation_too_many_frames)),
            theme_package_error_text(E::plain(Code::animation_too_heavy)));
  EXPECT_EQ(theme_package_error_text(E::plain(Code::io)), "Não consegui ler o arquivo.");
  // Every code has a text of its own or a shared one; none is empty.
  for (std::size_t c = 0; c < theme::theme_package_code_count; ++c) {
    EXPECT_FALSE(theme_package_error_text(E::plain(static_cast<Code>(c))).empty());
  }
}

}  // namespace
}  // namespace tegul::themes
