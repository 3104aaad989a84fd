/*
 * Generates an Ed25519 key pair as each Signer is built and signs with it through OpenSSL's
 * one-shot calls. public_key and sign give the raw 32 and 64 bytes that ed25519_verify_strict
 * takes. A verifier must be given prefix plus document, since that is what gets signed.
 */
#pragma once
// A fresh Ed25519 key pair for a test, signing documents through a framing
// prefix as the service does.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/evp.h>

#include "integrity/integrity.hpp"

namespace tegul::testing {

struct Signer {
  explicit Signer(std::string_view prefix = {}) : prefix(prefix) {}

  std::string prefix;  // put before the document, as the service frames it
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                          EVP_PKEY_free};

  integrity::PublicKey public_key() const {
    integrity::PublicKey out{};
    std::size_t size = out.size();
    EVP_PKEY_get_raw_public_key(key.get(), out.data(), &size);
    return out;
  }
  std::vector<std::uint8_t> sign(std::string_view document) const {
    const std::string message = prefix + std::string(document);
    std::vector<std::uint8_t> out(64);
    std::size_t size = out.size();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing and takes the message
    // whole.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(context.get(), out.data(), &size, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    return out;
  }
};

inline std::string base64(const std::vector<std::uint8_t>& bytes) {
  // Four characters per started group of three: 4 bytes give 8. EVP_EncodeBlock also writes a
  // closing NUL, which lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  return out;
}
inline std::string base64(std::string_view bytes) {
  return base64(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace tegul::testing
