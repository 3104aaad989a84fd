#include "integrity/integrity.hpp"

#include <algorithm>
#include <memory>

#include <QByteArrayView>
#include <QCryptographicHash>
#include <openssl/evp.h>

#include "libs/system_library.hpp"
#include "models/unicode.hpp"

namespace tegul::integrity {
namespace {

// The OpenSSL functions the signature check calls: libcrypto is opened with
// the first check (an update manifest, the plug-in catalogue), not at start.
struct Crypto {
  decltype(&::EVP_PKEY_new_raw_public_key) pkey_new_raw_public_key = nullptr;
  decltype(&::EVP_PKEY_free) pkey_free = nullptr;
  decltype(&::EVP_MD_CTX_new) md_ctx_new = nullptr;
  decltype(&::EVP_MD_CTX_free) md_ctx_free = nullptr;
  decltype(&::EVP_DigestVerifyInit) digest_verify_init = nullptr;
  decltype(&::EVP_DigestVerify) digest_verify = nullptr;
};

// Opened on the first check; none when it cannot be (every check then fails).
const Crypto* crypto() {
  static const Crypto* loaded = []() -> const Crypto* {
    static Crypto c;
    using plat::libs::Symbol;
    const bool opened = plat::libs::open_with(
        "libcrypto.so." OPENSSL_MSTR(OPENSSL_VERSION_MAJOR),
        Symbol{"EVP_PKEY_new_raw_public_key", &c.pkey_new_raw_public_key}, Symbol{"EVP_PKEY_free", &c.pkey_free},
        Symbol{"EVP_MD_CTX_new", &c.md_ctx_new}, Symbol{"EVP_MD_CTX_free", &c.md_ctx_free},
        Symbol{"EVP_DigestVerifyInit", &c.digest_verify_init}, Symbol{"EVP_DigestVerify", &c.digest_verify});
    return opened ? &c : nullptr;
  }();
  return loaded;
}

int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The group order L, little-endian.
constexpr std::array<std::uint8_t, 32> group_order = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

bool scalar_is_canonical(std::span<const std::uint8_t, 32> s) {
  for (int i = 31; i >= 0; --i) {
    if (s[i] != group_order[i]) return s[i] < group_order[i];
  }
  return false;  // equal to L
}

// The encodings of the eight small-order points, with y = p and y = p + 1 as
// the non-canonical forms of 0 and 1. The sign bit is compared apart, so each
// entry also stands for its form with the top bit set.
constexpr std::uint8_t small_order[7][32] = {
    {0},  // y = 0, order 4
    {1},  // the identity
    {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4, 0x89, 0xf2, 0xef, 0x98, 0xf0,
     0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6, 0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05},
    {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b, 0x76, 0x0d, 0x10, 0x67, 0x0f,
     0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39, 0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a},
    {0xec, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
    {0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
    {0xee, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
};

bool has_small_order(std::span<const std::uint8_t, 32> point) {
  for (const auto& bad : small_order) {
    if (std::equal(point.begin(), point.begin() + 31, bad) && (point[31] & 0x7f) == bad[31]) return true;
  }
  return false;
}

}  // namespace

std::optional<PublicKey> parse_key_hex(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  PublicKey key{};
  for (std::size_t i = 0; i < 32; ++i) {
    const int high = models::hex_digit_value(text[2 * i]), low = models::hex_digit_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return key;
}

std::vector<PublicKey> parse_keys(std::initializer_list<std::string_view> texts) {
  std::vector<PublicKey> keys;
  for (std::string_view text : texts)
    if (auto key = parse_key_hex(text)) keys.push_back(*key);
  return keys;
}

std::optional<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    const std::size_t padding = last ? (text[at + 3] == '=') + (text[at + 2] == '=') : 0;
    if (padding == 1 && text[at + 2] == '=') return std::nullopt;  // "x=y=" style
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      int digit = 0;
      if (i < 4 - padding) {
        digit = base64_digit(text[at + i]);
        if (digit < 0) return std::nullopt;
      }
      bits = bits << 6 | static_cast<std::uint32_t>(digit);
    }
    // Canonical padding: the bits that fall past the last byte are zero.
    if ((padding == 1 && (bits & 0xff) != 0) || (padding == 2 && (bits & 0xffff) != 0)) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(bits));
  }
  return out;
}

bool ed25519_verify_strict(const PublicKey& key, std::span<const std::uint8_t> signature,
                           std::string_view message) {
  if (signature.size() != 64) return false;
  if (has_small_order(std::span<const std::uint8_t, 32>(key))) return false;
  if (has_small_order(signature.first<32>())) return false;
  if (!scalar_is_canonical(signature.last<32>())) return false;
  const Crypto* c = crypto();
  if (!c) return false;
  // A key that is no curve point fails here or in the verification itself.
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      c->pkey_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), c->pkey_free);
  if (!pkey) return false;
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(c->md_ctx_new(), c->md_ctx_free);
  if (!context || c->digest_verify_init(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return c->digest_verify(context.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::string sha256_hex(std::string_view bytes) {
  // Qt's own digest: the program's many digests need no OpenSSL.
  return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                  QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

}  // namespace tegul::integrity
