/*
 * Pins down what the integrity checks refuse as well as what they accept. Signatures come from a
 * Signer with a new key pair, so the expectations hold for whichever key is drawn, while the key,
 * Base64 and digest cases use fixed texts.
 */
#include "integrity/integrity.hpp"

#include <gtest/gtest.h>

#include "integrity/tests/signer.hpp"

namespace tegul::integrity {
namespace {

using testing::Signer;

// Small-order encodings, with and without the sign bit, as the key and as the
// signature's R point.
TEST(Integrity, RefusesSmallOrderKeysAndPoints) {
  const Signer signer;
  const std::string message = "tegul-test\nmensagem";
  const auto good = signer.sign(message);
  const char* small[] = {
      "0100000000000000000000000000000000000000000000000000000000000000",
      "0000000000000000000000000000000000000000000000000000000000000080",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
  };
  // R is the identity and S is zero. Under the identity as key this satisfies the bare curve
  // equation for every message, and zero passes the scalar range check, so the small-order test
  // has to refuse it.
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
  EXPECT_FALSE(ed25519_verify_strict(signer.public_key(), good, message + " "));
}

TEST(Integrity, KeysAndBase64AreStrict) {
  EXPECT_FALSE(parse_key_hex(std::string(63, 'a')));
  EXPECT_FALSE(parse_key_hex(std::string(63, 'a') + "g"));
  EXPECT_TRUE(parse_key_hex(std::string(32, 'A') + std::string(32, 'f')));
  const std::string key = "00ff" + std::string(56, 'a') + "AbCd";
  const auto parsed = parse_key_hex(key);
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)[0], 0x00);
  EXPECT_EQ((*parsed)[1], 0xff);
  EXPECT_EQ((*parsed)[31], 0xcd);
  // "nope" has the wrong length and the 64 spaces are no digits, so one key is left.
  EXPECT_EQ(parse_keys({"nope", key, std::string(64, ' ')}).size(), 1u);

  EXPECT_EQ(decode_base64_strict("Zm8="), (std::vector<std::uint8_t>{'f', 'o'}));
  EXPECT_EQ(decode_base64_strict("Zg=="), (std::vector<std::uint8_t>{'f'}));
  EXPECT_EQ(decode_base64_strict("+/8="), (std::vector<std::uint8_t>{0xfb, 0xff}));
  // Wrong lengths, padding before the end or in excess, a space and the URL alphabet are all
  // refused. "Zh==" fails on its spare bits: h is 33, which leaves 0x1000 in the low 16 bits,
  // where g (32) leaves zero.
  for (const char* bad : {"Zm9", "Zm9=Zm8=", "Zh==", "Zm9=", "Z===", "Zm=v", "Zm8 ", "-_8=", "Zg"})
    EXPECT_FALSE(decode_base64_strict(bad)) << bad;
}

TEST(Integrity, Sha256IsLowerCaseHexadecimal) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace tegul::integrity
