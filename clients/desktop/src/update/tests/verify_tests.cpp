#include "update/verify.hpp"

#include <gtest/gtest.h>

#include "models/catalog.hpp"
#include "signer.hpp"

namespace tegul::update {
namespace {

const std::string good_manifest =
    R"({"format":1,"version":"0.3.0","packages":[{"file":"tegul-0.3.0-full.nupkg","sha256":")" +
    std::string(64, 'a') + R"(","size":10}]})";

TEST(UpdateManifest, VerifiesUnderAnyTrustedKeyInOrder) {
  const Signer signer, other;
  const std::vector<PublicKey> keys{other.public_key(), signer.public_key()};
  const auto read = verify_update_manifest_with(keys, good_manifest, "  " + base64(signer.sign(good_manifest)) + "\n");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->version, "0.3.0");
  ASSERT_EQ(read->packages.size(), 1u);
  EXPECT_EQ(read->packages[0].size, 10u);
}

TEST(UpdateManifest, RefusesWhatIsNotSignedOrReadable) {
  const Signer signer, other;
  const std::vector<PublicKey> keys{signer.public_key()};
  const std::string bad_signature = "a atualização não tem uma assinatura válida e foi ignorada";
  auto signature = signer.sign(good_manifest);
  std::string tampered = good_manifest;
  tampered[tampered.find("0.3.0")] = '9';

  // S + L: the same signature with a non-canonical scalar.
  auto non_canonical = signature;
  const std::uint8_t order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                  0xa2, 0xde, 0xf9, 0xde, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
  unsigned carry = 0;
  for (int i = 0; i < 32; ++i) {
    carry += non_canonical[32 + i] + order[i];
    non_canonical[32 + i] = static_cast<std::uint8_t>(carry);
    carry >>= 8;
  }
  auto flipped = signature;
  flipped[10] ^= 1;
  const std::string long_manifest = good_manifest + std::string(manifest_max_bytes, ' ');

  struct Case {
    const char* name;
    std::vector<PublicKey> keys;
    std::string manifest, signature, error;
  };
  const std::vector<Case> cases = {
      {"no trusted key", {}, good_manifest, base64(signature), bad_signature},
      {"wrong key", {other.public_key()}, good_manifest, base64(signature), bad_signature},
      {"tampered manifest", keys, tampered, base64(signature), bad_signature},
      {"tampered signature", keys, good_manifest, base64(flipped), bad_signature},
      {"non-canonical scalar", keys, good_manifest, base64(non_canonical), bad_signature},
      {"bad Base64", keys, good_manifest, "!!" + base64(signature).substr(2), "assinatura da atualização ilegível"},
      {"non-canonical padding", keys, good_manifest, base64(signature).substr(0, 85) + "R==",
       "assinatura da atualização ilegível"},
      {"short signature", keys, good_manifest, base64({1, 2, 3}), "assinatura da atualização ilegível"},
      {"oversized manifest", keys, long_manifest, base64(signer.sign(long_manifest)),
       "manifesto de atualização grande demais"},
      {"oversized signature", keys, good_manifest, std::string(signature_max_bytes + 1, ' '),
       "manifesto de atualização grande demais"},
  };
  for (const Case& c : cases) {
    const auto read = verify_update_manifest_with(c.keys, c.manifest, c.signature);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error(), c.error) << c.name;
  }
}

TEST(UpdateManifest, ReadsTheDocumentOnlyAfterTheSignature) {
  const Signer signer;
  const std::vector<PublicKey> keys{signer.public_key()};
  const struct {
    std::string manifest, error;
  } cases[] = {
      {R"({"format":1,"version":"1.0.0"})", "manifesto de atualização ilegível"},
      {R"({"format":1,"format":1,"version":"1.0.0","packages":[]})", "manifesto de atualização ilegível"},
      {R"({"format":1,"version":"1.0.0","packages":[]} x)", "manifesto de atualização ilegível"},
      {R"({"format":2,"version":"1.0.0","packages":[]})", "esta atualização é de um formato que o app não entende"},
  };
  for (const auto& c : cases) {
    const auto read = verify_update_manifest_with(keys, c.manifest, base64(signer.sign(c.manifest)));
    ASSERT_FALSE(read) << c.manifest;
    EXPECT_EQ(read.error(), c.error) << c.manifest;
  }
  const std::string at_limit = R"({"format":1,"version":"1.0.0","packages":[]})";
  const std::string padded = at_limit + std::string(manifest_max_bytes - at_limit.size(), ' ');
  EXPECT_TRUE(verify_update_manifest_with(keys, padded, base64(signer.sign(padded))));
}

// Small-order encodings, with and without the sign bit, as the key and as the
// signature's R point.
TEST(UpdateManifest, RefusesSmallOrderKeysAndPoints) {
  const Signer signer;
  const auto good = signer.sign(good_manifest);
  const std::string message = models::update_signed_message(good_manifest);
  const char* small[] = {
      "0100000000000000000000000000000000000000000000000000000000000000",
      "0000000000000000000000000000000000000000000000000000000000000080",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
  };
  std::vector<std::uint8_t> identity_r(64, 0);
  identity_r[0] = 1;
  for (const char* text : small) {
    const auto key = parse_key_hex(text);
    ASSERT_TRUE(key) << text;
    EXPECT_FALSE(ed25519_verify_strict(*key, identity_r, message)) << text;
    auto with_r = good;
    std::copy(key->begin(), key->end(), with_r.begin());
    EXPECT_FALSE(ed25519_verify_strict(signer.public_key(), with_r, message)) << text;
  }
  EXPECT_TRUE(ed25519_verify_strict(signer.public_key(), good, message));
}

TEST(UpdateManifest, KeysAndBase64AreStrict) {
  EXPECT_FALSE(parse_key_hex(std::string(63, 'a')));
  EXPECT_FALSE(parse_key_hex(std::string(63, 'a') + "g"));
  EXPECT_TRUE(parse_key_hex(std::string(32, 'A') + std::string(32, 'f')));
  EXPECT_EQ(decode_base64_strict("Zm8="), (std::vector<std::uint8_t>{'f', 'o'}));
  EXPECT_EQ(decode_base64_strict("Zg=="), (std::vector<std::uint8_t>{'f'}));
  for (const char* bad : {"Zm9", "Zm9=Zm8=", "Zh==", "Zm9=", "Z===", "Zm=v", "Zm8 "})
    EXPECT_FALSE(decode_base64_strict(bad)) << bad;
  EXPECT_TRUE(trusted_update_keys().empty());  // no key unless the build sets one
}

}  // namespace
}  // namespace tegul::update
