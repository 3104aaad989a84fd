#pragma once
// A fresh Ed25519 key pair for a test, signing update manifests through the
// same framing as the service.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/evp.h>

#include "models/catalog.hpp"
#include "update/verify.hpp"

namespace tegul::update {

// A key pair of its own for each test run, signing through the same framing
// as the service.
struct Signer {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                          EVP_PKEY_free};
  PublicKey public_key() const {
    PublicKey out{};
    std::size_t size = out.size();
    EVP_PKEY_get_raw_public_key(key.get(), out.data(), &size);
    return out;
  }
  std::vector<std::uint8_t> sign(std::string_view manifest) const {
    const std::string message = models::update_signed_message(manifest);
    std::vector<std::uint8_t> out(64);
    std::size_t size = out.size();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(context.get(), out.data(), &size, reinterpret_cast<const unsigned char*>(message.data()),
                   message.size());
    return out;
  }
};

std::string base64(const std::vector<std::uint8_t>& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  return out;
}

}  // namespace tegul::update
