/*
 * Runs two Node servers in a network namespace of their own, one answering and one silent, and
 * steers the first through plain HTTP requests over loopback. start moves the calling thread into
 * the namespace, links two addresses, forks both servers and returns once each has printed that it
 * is ready. The port it stores is what the addresses and the test requests are built from, so it
 * has to come first. Tokens are signed here with the key the servers receive in their environment.
 * stop ends both processes and reaps them.
 */
#include "calls/room_library/tests/standin.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/hmac.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>

namespace tegul::calls::testing {

namespace {

constexpr const char* key = "chave-de-teste-do-servidor";

// Turns three bytes into four characters and leaves out the padding, as tokens require. The 27
// bytes of the token header give 36 characters. A 32-byte signature gives 40 for its first 30
// bytes and three more for the last two, 43 in all.
std::string base64url(const std::string& in) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += table[(v >> s) & 63];
  }
  if (i + 1 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
  } else if (i + 2 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
  }
  return out;
}

// Starts the server; its standard output comes back through `out`.
int spawn(const std::string& script, int port, bool silent, int* out) {
  // Failure shows as a result that is not positive: 0 without a pipe, -1 without a fork. The
  // caller owns the descriptor left in `out`.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 0;
  pid_t pid = fork();
  if (pid == 0) {
    // The setting survives the exec below. Linux ties it to the thread that forked, so that thread
    // has to live as long as the servers are needed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // it never outlives the tests
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    setenv("STANDIN_PORT", std::to_string(port).c_str(), 1);
    setenv("STANDIN_SECRET", key, 1);
    setenv("STANDIN_SILENT", silent ? "1" : "0", 1);
    execlp("node", "node", script.c_str(), static_cast<char*>(nullptr));
    // Reached only when node could not be run. _exit skips the exit handlers and buffered output
    // copied from the parent.
    _exit(127);
  }
  // With this end still open here, a server that died would never show as end of file, and
  // wait_ready would sit out its whole deadline.
  close(pipe_fds[1]);
  *out = pipe_fds[0];
  return pid;
}

// Gives up after 20 seconds, or at once when the pipe closes because the server ended.
bool wait_ready(int fd) {
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // Waking every 200 ms lets the deadline be checked even when the server prints nothing.
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    // Kept across reads, since the word may arrive in two pieces, such as "rea" and then "dy".
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find("ready") != std::string::npos) return true;
  }
  return false;
}

// The body of the server's answer to a GET of `path`; empty when it gave none.
std::string get(int port, const std::string& path) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return {};
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &at.sin_addr);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
    // HTTP/1.0 without keep-alive: the server closes the connection after its answer, and that
    // close is what ends the read loop.
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: standin\r\n\r\n";
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char buffer[1024];
      while (true) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  close(fd);
  // The body starts after the blank line that ends the headers. The status is not looked at, so an
  // error's body comes back like any other.
  auto body = reply.find("\r\n\r\n");
  return body == std::string::npos ? std::string{} : reply.substr(body + 4);
}

}  // namespace

std::string StandIn::start(int at) {
  port = at;
  if (geteuid() != 0) return "the stand-in server needs root for its network namespace";
  const char* source = std::getenv("TEGUL_SOURCE_DIR");
  std::string script = std::string(source ? source : ".") + "/clients/desktop/src/calls/tests/standin/server.js";
  std::filesystem::path modules = std::filesystem::path(script).parent_path() / "node_modules";
  if (!std::filesystem::exists(modules)) return "the stand-in server's packages are missing (scripts/setup)";
  // Comes after the checks, so a missing package leaves the caller's network as it was. Only the
  // calling thread and what it starts later move over: threads already running stay in the old
  // namespace and cannot reach the servers.
  if (unshare(CLONE_NEWNET) != 0) return "no network namespace";
  // Loopback for the signal connection, and one address for the media.
  if (std::system("ip link set lo up && ip link add tegul0 type veth peer name tegul1 && "
                  "ip addr add 10.99.0.1/24 dev tegul0 && ip addr add 10.99.0.2/24 dev tegul1 && "
                  "ip link set tegul0 up && ip link set tegul1 up") != 0) {
    return "the test network could not be set up";
  }
  int out = -1, silent_out = -1;
  pid = spawn(script, port, false, &out);
  silent_pid = spawn(script, port + 1, true, &silent_out);
  // The process numbers are tested first, so no wait is made on a descriptor that was never
  // opened.
  bool ready = pid > 0 && silent_pid > 0 && wait_ready(out) && wait_ready(silent_out);
  if (out >= 0) close(out);
  if (silent_out >= 0) close(silent_out);
  if (!ready) {
    // One of the two may have come up, and it must not stay behind.
    stop();
    return "the stand-in server did not start";
  }
  return {};
}

void StandIn::stop() {
  for (int* p : {&pid, &silent_pid}) {
    if (*p > 0) {
      // Waiting after the signal reaps the process and frees its port before stop returns. The
      // number is then zeroed, so a second stop does nothing.
      kill(*p, SIGTERM);
      waitpid(*p, nullptr, 0);
      *p = 0;
    }
  }
}

void StandIn::hold(const std::string& identity) const { (void)get(port, "/test/hold?identity=" + identity); }
void StandIn::release() const { (void)get(port, "/test/release"); }

StandIn::People StandIn::people() const {
  People out;
  std::istringstream lines(get(port, "/test/people"));
  std::string line;
  // Each line is a heading followed by identities, such as "joined ana rui". A line with another
  // heading is passed over.
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string what, identity;
    words >> what;
    auto* into = what == "present"   ? &out.present
                 : what == "joined"  ? &out.joined
                 : what == "waiting" ? &out.waiting
                                     : nullptr;
    while (into != nullptr && words >> identity) into->push_back(identity);
  }
  return out;
}

std::string StandIn::url() const { return "ws://127.0.0.1:" + std::to_string(port); }
std::string StandIn::silent_url() const { return "ws://127.0.0.1:" + std::to_string(port + 1); }

std::string StandIn::token(const std::string& identity, const std::string& name) const {
  std::string header = base64url(R"({"alg":"HS256","typ":"JWT"})");
  long now = static_cast<long>(std::time(nullptr));
  // Valid from ten seconds ago, which allows for small clock differences, and for an hour from
  // now.
  std::string claims = base64url(R"({"sub":")" + identity + R"(","name":")" + name + R"(","nbf":)" +
                                 std::to_string(now - 10) + R"(,"exp":)" + std::to_string(now + 3600) +
                                 R"(,"video":{"room":"sala","roomJoin":true,"canPublish":true,"canSubscribe":true}})");
  // The signature covers the encoded header and claims with the dot between them, not the JSON
  // itself.
  std::string signed_part = header + "." + claims;
  unsigned char mac[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key, static_cast<int>(std::strlen(key)), reinterpret_cast<const unsigned char*>(signed_part.data()),
       signed_part.size(), mac, &length);
  return signed_part + "." + base64url(std::string(reinterpret_cast<char*>(mac), length));
}

}  // namespace tegul::calls::testing
