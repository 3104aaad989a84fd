/*
 * Signs manifests with fresh key pairs and checks what verification accepts and which error text
 * each refusal carries. Together the cases fix the order of the steps: sizes first, then the
 * Base64 of the signature, then the signature under the given keys, and only then the JSON and its
 * format number. Most bad inputs are wrong in one respect only, so that the expected text points
 * to a single step.
 */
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
  // The signing key is second, so a key that does not fit must not end the search. The blanks and
  // line break around the signature are trimmed.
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
  // Turns the version into "9.3.0". Length and JSON stay valid, so only the signature can give the
  // change away.
  tampered[tampered.find("0.3.0")] = '9';

  // S + L: the same signature with a non-canonical scalar.
  auto non_canonical = signature;
  const std::uint8_t order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                  0xa2, 0xde, 0xf9, 0xde, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
  unsigned carry = 0;
  // Adds the 32 bytes from the lowest up, into the second half of the signature, where S lies. For
  // example 0xff + 0xed = 0x1ec stores 0xec and carries 1. The sum satisfies the same curve
  // equation, so only a check that S is below L refuses it.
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
  // "!!" replaces two characters to keep the length. For 64 bytes, the last Base64 character
  // before "==" holds two data bits and four that must be zero; "R" sets one of those four. {1, 2,
  // 3} is proper Base64 but not 64 bytes long. The oversized manifest is correctly signed, so its
  // size alone refuses it.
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
  // Each text is properly signed, so the errors come from reading it: packages missing, a key
  // given twice, text after the end. Format 2 is readable and gets its own message.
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
  // Filled up to exactly manifest_max_bytes, which is still allowed.
  const std::string padded = at_limit + std::string(manifest_max_bytes - at_limit.size(), ' ');
  EXPECT_TRUE(verify_update_manifest_with(keys, padded, base64(signer.sign(padded))));
}

// With no built-in key the default of update_check_task accepts no manifest, so the tests of a
// good update pass their own.
TEST(UpdateManifest, NoKeyUnlessTheBuildSetsOne) { EXPECT_TRUE(trusted_update_keys().empty()); }

}  // namespace
}  // namespace tegul::update
