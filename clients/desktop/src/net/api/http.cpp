#include "net/api/http.hpp"

#include <algorithm>
#include <mutex>

#include <QSslSocket>
#include <QUrl>

#include "config/version.hpp"
#include "net/api/wire.hpp"
#include "runtime/select.hpp"
#include "runtime/source.hpp"

namespace tegul::net {

namespace {

// A token of the HTTP grammar: methods and header names.
bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

bool has_line_break(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool iequal(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Headers that frame the message on the wire: this client writes them itself.
bool is_framing_header(std::string_view name) {
  for (std::string_view framing : {"Host", "Content-Length", "Transfer-Encoding", "Connection"}) {
    if (iequal(name, framing)) return true;
  }
  return false;
}

int effective_port(const QUrl& u) {
  int fallback = u.scheme() == QLatin1String("https") || u.scheme() == QLatin1String("wss") ? 443 : 80;
  return u.port(fallback);
}

bool same_origin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && effective_port(a) == effective_port(b);
}

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sends_length(std::string_view method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

// The request as it goes on the wire, for a URL already checked.
WireRequest wire_request(const HttpRequest& request, const QUrl& url, const HttpSettings& settings, bool at_origin) {
  WireRequest w;
  w.origin.tls = url.scheme() == QLatin1String("https");
  w.origin.host = url.host(QUrl::FullyEncoded).toStdString();
  w.origin.port = static_cast<std::uint16_t>(effective_port(url));
  w.head = request.method == "HEAD";
  w.reuse = settings.reuse_connections;
  w.limits.body = request.max_body_bytes.value_or(settings.max_body_bytes);
  w.body_sink = request.body_sink;

  std::string target = url.path(QUrl::FullyEncoded).toStdString();
  if (target.empty()) target = "/";
  if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toStdString();
  std::string host = w.origin.host.find(':') != std::string::npos ? "[" + w.origin.host + "]" : w.origin.host;
  if (url.port() >= 0 && url.port() != (w.origin.tls ? 443 : 80)) host += ":" + std::to_string(url.port());

  std::string& out = w.bytes;
  out.reserve(256 + (request.body ? request.body->size() : 0));
  out += request.method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  auto given = [&](std::string_view name) {
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const HttpHeader& h) { return iequal(h.name, name); });
  };
  if (settings.user_agent && !given("User-Agent")) out += "User-Agent: " + *settings.user_agent + "\r\n";
  if (!given("Accept")) out += "Accept: */*\r\n";
  for (const auto& h : request.headers) {
    if ((h.sensitive && !at_origin) || is_framing_header(h.name)) continue;
    out += h.name + ": " + h.value + "\r\n";
  }
  if (request.body || sends_length(request.method)) {
    out += "Content-Length: " + std::to_string(request.body ? request.body->size() : 0) + "\r\n";
  }
  out += "\r\n";
  if (request.body) out += *request.body;
  return w;
}

}  // namespace

std::optional<std::string_view> HttpAnswer::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequal(k, name)) return std::string_view(v);
  }
  return std::nullopt;
}

std::string request_label(const HttpRequest& request) {
  QUrl url(QString::fromStdString(request.url));
  return request.method + " " + url.path().toStdString();
}

void tls_provider_init() {
  // Qt's TLS backend loads OpenSSL once; asking for it here makes the first
  // load happen on one thread, before any client races for it. It is asked
  // for only when the first TLS connection is made, so a program that has
  // spoken only plain HTTP has not loaded it.
  static std::once_flag once;
  std::call_once(once, [] { (void)QSslSocket::supportsSsl(); });
}

const std::string& user_agent() {
  static const std::string text = std::string("Tegul/") + tegul::version + " (" + std::string(system_name) + ")";
  return text;
}

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {}

HttpClient http_client_build(plat::rt::Clock* clock) {
  HttpSettings s;
  s.user_agent = user_agent();
  s.idle_limit = main_idle_limit;
  s.clock = clock;
  return HttpClient(std::move(s));
}

plat::rt::Task<HttpResult> HttpClient::exchange(HttpRequest request) const {
  if (!is_token(request.method)) co_return tl::unexpected(std::string("método inválido"));
  for (const auto& h : request.headers) {
    if (!is_token(h.name) || has_line_break(h.value)) co_return tl::unexpected(std::string("valor de cabeçalho inválido"));
  }
  plat::rt::Clock& clock = settings_.clock ? *settings_.clock : plat::rt::system_clock();
  std::optional<plat::rt::Duration> time_limit = settings_.time_limit;
  if (request.time_limit) time_limit = time_limit ? std::min(*time_limit, *request.time_limit) : *request.time_limit;
  std::optional<plat::rt::Instant> deadline;
  if (time_limit) deadline = plat::rt::saturating_add(clock.now(), *time_limit);

  QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
    co_return tl::unexpected(std::string("endereço inválido"));
  }
  const QUrl origin = url;
  const std::string label = request_label(request);
  int hops = 0;
  for (;;) {
    const bool at_origin = same_origin(url, origin);
    WireExchange wire(wire_request(request, url, settings_, at_origin));
    // Waits for the end, the whole time limit, or the idle limit passing
    // with no data moved (connecting counts as a stall too). Whether data
    // moved is looked at four times per idle limit.
    std::uint64_t seen = wire.activity();
    plat::rt::Instant moved = clock.now();
    for (;;) {
      std::optional<plat::rt::Instant> wake = deadline;
      if (settings_.idle_limit) {
        const plat::rt::Instant look = plat::rt::saturating_add(clock.now(), *settings_.idle_limit / 4);
        wake = wake ? std::min(*wake, look) : look;
      }
      if (!wake) {
        // Named, not a temporary of the co_await: g++ 12 mishandles those.
        auto waiting = plat::rt::wait(wire.done());
        co_await std::move(waiting);
        break;
      }
      auto waiting = plat::rt::select(wire.done(), plat::rt::Sleep(clock, *wake));
      auto woke = co_await std::move(waiting);
      if (woke.index() == 0) break;
      const plat::rt::Instant now = clock.now();
      if (deadline && now >= *deadline) co_return tl::unexpected(std::string("tempo esgotado"));
      if (wire.activity() != seen) {
        seen = wire.activity();
        moved = now;
      } else if (settings_.idle_limit && now.since_start - moved.since_start >= *settings_.idle_limit) {
        co_return tl::unexpected(std::string("conexão parada"));
      }
    }
    HttpResult got = wire.take();
    if (!got) co_return got;
    HttpAnswer answer = std::move(*got);
    answer.request = label;

    // A redirect's body is never read on: one over its cap is followed all the same.
    if (!settings_.follow_redirects || !is_redirect(answer.status) || hops >= settings_.max_redirects) {
      co_return answer;
    }
    auto location = answer.header("Location");
    if (!location) co_return answer;
    QUrl next = url.resolved(QUrl(QString::fromUtf8(location->data(), static_cast<qsizetype>(location->size()))));
    if (!next.isValid() || next.host().isEmpty() ||
        (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")) ||
        (url.scheme() == QLatin1String("https") && next.scheme() == QLatin1String("http"))) {
      co_return answer;  // never follow a step down to plain text
    }
    if (settings_.redirect_allowed && !settings_.redirect_allowed(next.toString(QUrl::FullyEncoded).toStdString())) {
      co_return answer;
    }
    if (answer.status == 303 || ((answer.status == 301 || answer.status == 302) && request.method == "POST")) {
      if (request.method != "HEAD") request.method = "GET";
      request.body.reset();
      std::erase_if(request.headers, [](const HttpHeader& h) { return iequal(h.name, "Content-Type"); });
    } else if (request.body && !same_origin(next, origin)) {
      co_return answer;  // a body (a password, a refresh token) stays with its origin
    }
    url = next;
    ++hops;
  }
}

}  // namespace tegul::net
