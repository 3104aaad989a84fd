#pragma once
// A fresh Ed25519 key pair for a test, signing update manifests through the
// same framing as the service.

#include "models/catalog.hpp"
#include "integrity/tests/signer.hpp"
#include "update/verify.hpp"

namespace tegul::update {

struct Signer : testing::Signer {
  Signer() : testing::Signer(models::UPDATE_SIGNING_PREFIX) {}
};

using testing::base64;

}  // namespace tegul::update
