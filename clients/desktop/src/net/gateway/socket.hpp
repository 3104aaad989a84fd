#pragma once
// One websocket connection to the gateway, Qt kept behind this header. What
// arrives is queued as messages that a task takes with select() alongside
// its timers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/channel.hpp"
#include "runtime/task.hpp"

namespace tegul::net {

struct SocketMessage {
  // too_large: a message or frame above 1 MiB ended the connection.
  enum class Kind : std::uint8_t { text, binary, pong, close, end, error, too_large };
  Kind kind = Kind::text;
  std::string text;                       // text: the message
  std::optional<std::uint16_t> close_code;  // close: the service's code, when it gave one
};

// Where this system keeps the Mozilla list of public root authorities, one
// ".crt" file each. The system store is not the same thing: it also holds the
// roots an administrator added.
inline constexpr const char* public_roots_folder = "/usr/share/ca-certificates/mozilla";

// The certificate authorities a wss gateway must chain to: the public roots
// (the certificates of the ".crt" files in `roots_folder`), and the ones a
// test names (PEM text), or only those.
struct GatewayTls {
  std::vector<std::string> extra_roots_pem;
  bool only_extra_roots = false;
  std::string roots_folder = public_roots_folder;
};

// The certificates of the ".crt" files in a folder, as PEM text.
std::vector<std::string> root_certificates_pem(const std::string& folder);

class GatewaySocket {
 public:
  // Opens the websocket; nothing when the address, the connect, TLS or the
  // upgrade fails. Messages and frames above 1 MiB end it as too_large.
  static plat::rt::Task<std::unique_ptr<GatewaySocket>> connect(std::string url, GatewayTls tls);
  ~GatewaySocket();

  // The messages as they arrive; after end, error or too_large nothing more comes.
  plat::rt::Receiver<SocketMessage>::Recv incoming();
  // Sends one text message and flushes it; false when that fails.
  bool send_text(const std::string& text);

 private:
  struct Impl;
  explicit GatewaySocket(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tegul::net
