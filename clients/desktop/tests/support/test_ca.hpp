#pragma once
// A certificate authority made afresh for a test run, and a server
// certificate it signed for 127.0.0.1, localhost and every name under
// "tegul.test".

#include <string>

namespace tegul::testing {

struct TestCertificates {
  std::string ca_pem;           // the authority's certificate
  std::string server_cert_pem;  // the server's certificate, signed by the authority
  std::string server_key_pem;   // the server's private key
};

const TestCertificates& test_certificates();

}  // namespace tegul::testing
