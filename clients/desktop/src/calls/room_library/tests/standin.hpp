#pragma once
// The stand-in media server for tests and benchmarks: a private network
// namespace with a pair of linked addresses besides loopback (media
// connections are never made over loopback), the Node program of the stand-in server started inside it, and room
// tokens signed with its key. Everything started here ends with the process.

#include <string>
#include <vector>

namespace tegul::calls::testing {

struct StandIn {
  // Enters a new network namespace and starts a server answering on
  // 127.0.0.1:`port` and a silent one on `port` + 1. Empty on success, else
  // why it could not (not root, no Node program, ...).
  std::string start(int port = 7880);
  void stop();
  std::string url() const;         // ws://127.0.0.1:port
  std::string silent_url() const;  // a server that never answers
  // A token admitting `identity` to the room.
  std::string token(const std::string& identity, const std::string& name) const;
  // Joins of `identity` wait until released.
  void hold(const std::string& identity) const;
  void release() const;
  struct People {
    std::vector<std::string> present, joined, waiting;
  };
  // Who is in the room, who ever joined it, and whose joins wait.
  People people() const;

  int port = 0;
  int pid = 0;
  int silent_pid = 0;
};

}  // namespace tegul::calls::testing
