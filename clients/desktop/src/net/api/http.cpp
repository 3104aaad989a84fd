#include "net/api/http.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>
#include <QUrl>

#include "runtime/select.hpp"
#include "runtime/source.hpp"

namespace tegul::net {

namespace {

// One manager, and so one pool of connections, per thread that sends. It
// goes when its thread ends; on the UI thread that is before the static
// objects (the application among them) go, so its own network thread stops
// while Qt is still whole.
QNetworkAccessManager& manager() {
  thread_local std::unique_ptr<QNetworkAccessManager> per_thread;
  if (!per_thread) {
    per_thread = std::make_unique<QNetworkAccessManager>();
    per_thread->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  }
  return *per_thread;
}

// Deletes a reply that may still run: aborting it first closes its connection.
struct ReplyDeleter {
  void operator()(QNetworkReply* r) const {
    if (!r) return;
    r->disconnect();
    if (r->isRunning()) r->abort();
    r->deleteLater();
  }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The source of a reply's end.
class ReplyDone {
 public:
  using value_type = bool;
  explicit ReplyDone(QNetworkReply* reply) : reply_(reply) {}
  ReplyDone(ReplyDone&& other) noexcept : reply_(other.reply_), connection_(std::move(other.connection_)) {}
  ReplyDone& operator=(ReplyDone&&) = delete;
  ~ReplyDone() { disarm(); }

  std::optional<bool> poll() { return reply_->isFinished() ? std::optional<bool>(true) : std::nullopt; }
  std::optional<bool> poll_or_arm(const plat::rt::WakerPtr& waker) {
    if (reply_->isFinished()) return true;
    disarm();
    connection_ = QObject::connect(reply_, &QNetworkReply::finished, [waker] { waker->wake(); });
    return std::nullopt;
  }
  void disarm() { QObject::disconnect(connection_); }

 private:
  QNetworkReply* reply_;
  QMetaObject::Connection connection_;
};

bool has_line_break(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

QByteArray bytes(std::string_view s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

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

// Transport errors of the network and proxy layers, as opposed to the errors
// Qt derives from an HTTP status.
bool is_transport_error(QNetworkReply::NetworkError e) {
  return e != QNetworkReply::NoError && static_cast<int>(e) < 200;
}

// Fewer bytes than the answer's Content-Length announced.
bool body_cut_short(const HttpAnswer& answer, std::string_view method) {
  if (method == "HEAD" || answer.status == 204 || answer.status == 304) return false;
  auto length = answer.header("Content-Length");
  if (!length) return false;
  bool ok = false;
  qulonglong announced = QByteArray(length->data(), static_cast<qsizetype>(length->size())).trimmed().toULongLong(&ok);
  return ok && answer.body.size() < announced;
}

}  // namespace

std::optional<std::string_view> HttpAnswer::header(std::string_view name) const {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const auto& [k, v] : headers) {
    if (k.size() != name.size()) continue;
    bool equal = true;
    for (std::size_t i = 0; i < k.size() && equal; ++i) equal = lower(k[i]) == lower(name[i]);
    if (equal) return std::string_view(v);
  }
  return std::nullopt;
}

std::string request_label(const HttpRequest& request) {
  QUrl url(QString::fromStdString(request.url));
  return request.method + " " + url.path().toStdString();
}

void tls_provider_init() {
  // Qt's TLS backend loads OpenSSL once; asking for it here makes the first
  // load happen on one thread, before any client races for it.
  static std::once_flag once;
  std::call_once(once, [] { (void)QSslSocket::supportsSsl(); });
}

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {}

HttpClient http_client_build() {
  tls_provider_init();
  HttpSettings s;
  s.user_agent = std::string(user_agent);
  return HttpClient(std::move(s));
}

plat::rt::Task<HttpResult> HttpClient::exchange(HttpRequest request) const {
  for (const auto& h : request.headers) {
    if (has_line_break(h.name) || has_line_break(h.value)) co_return tl::unexpected(std::string("valor de cabeçalho inválido"));
  }
  plat::rt::Clock& clock = settings_.clock ? *settings_.clock : plat::rt::system_clock();
  std::optional<plat::rt::Instant> deadline;
  if (settings_.time_limit) deadline = plat::rt::saturating_add(clock.now(), *settings_.time_limit);

  QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) co_return tl::unexpected(std::string("endereço inválido"));
  const QUrl origin = url;
  int hops = 0;
  for (;;) {
    QNetworkRequest q(url);
    q.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    q.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const bool at_origin = same_origin(url, origin);
    if (!at_origin || !settings_.cookies) {
      q.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
      q.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    if (settings_.user_agent) q.setRawHeader("User-Agent", bytes(*settings_.user_agent));
    q.setRawHeader("Accept", "*/*");
    q.setRawHeader("Accept-Encoding", "identity");
    if (settings_.idle_limit) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*settings_.idle_limit).count();
      q.setTransferTimeout(static_cast<int>(std::clamp<long long>(ms, 1, std::numeric_limits<int>::max())));
    }
    for (const auto& h : request.headers) {
      if (h.sensitive && !at_origin) continue;
      q.setRawHeader(bytes(h.name), bytes(h.value));
    }
    QByteArray verb = bytes(request.method);
    ReplyPtr reply(request.body ? manager().sendCustomRequest(q, verb, bytes(*request.body))
                                : manager().sendCustomRequest(q, verb));
    // A capped body is read as it comes and the reply stopped the moment it
    // declares or reaches more than the cap, so an endless answer costs at
    // most the cap and one chunk.
    QByteArray capped;
    bool over_limit = false;
    if (request.max_body_bytes) {
      const std::uint64_t cap = *request.max_body_bytes;
      QNetworkReply* r = reply.get();
      QObject::connect(r, &QNetworkReply::metaDataChanged, r, [r, cap, &over_limit] {
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (length.isValid() && length.toULongLong() > cap && status >= 200 && status < 300) {
          over_limit = true;
          r->abort();
        }
      });
      QObject::connect(r, &QIODevice::readyRead, r, [r, cap, &capped, &over_limit] {
        const QByteArray chunk = r->readAll();
        if (std::uint64_t(capped.size()) + std::uint64_t(chunk.size()) > cap) {
          over_limit = true;
          r->abort();
          return;
        }
        capped += chunk;
      });
    }
    if (deadline) {
      // Named, not a temporary of the co_await: g++ 12 mishandles those.
      auto waiting = plat::rt::select(ReplyDone(reply.get()), plat::rt::Sleep(clock, *deadline));
      auto got = co_await std::move(waiting);
      if (got.index() == 1) co_return tl::unexpected(std::string("tempo esgotado"));
    } else {
      auto waiting = plat::rt::wait(ReplyDone(reply.get()));
      co_await std::move(waiting);
    }

    QVariant status_attr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status_attr.isValid()) co_return tl::unexpected(reply->errorString().toStdString());
    HttpAnswer answer;
    answer.request = request_label(request);
    answer.status = static_cast<std::uint16_t>(status_attr.toInt());
    for (const auto& [k, v] : reply->rawHeaderPairs()) answer.headers.emplace_back(k.toStdString(), v.toStdString());
    QByteArray body = request.max_body_bytes ? capped : reply->readAll();
    if (request.max_body_bytes && !over_limit) {
      const QByteArray rest = reply->readAll();
      if (std::uint64_t(body.size()) + std::uint64_t(rest.size()) > *request.max_body_bytes) {
        over_limit = true;
      } else {
        body += rest;
      }
    }
    answer.body.assign(body.constData(), static_cast<std::size_t>(body.size()));
    answer.body_over_limit = over_limit;
    if (over_limit) {
      co_return answer;
    } else if (is_transport_error(reply->error())) {
      answer.body_error = reply->errorString().toStdString();
    } else if (body_cut_short(answer, request.method)) {
      // Qt may end a reply whose connection closed early as if it were whole.
      answer.body_error = "conexão encerrada antes do fim da resposta";
    }

    if (!settings_.follow_redirects || !is_redirect(answer.status) || hops >= settings_.max_redirects) co_return answer;
    auto location = answer.header("Location");
    if (!location) co_return answer;
    QUrl next = url.resolved(QUrl(QString::fromUtf8(location->data(), static_cast<qsizetype>(location->size()))));
    if (!next.isValid() || (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")) ||
        (url.scheme() == QLatin1String("https") && next.scheme() == QLatin1String("http"))) {
      co_return answer;  // never follow a step down to plain text
    }
    if (settings_.redirect_allowed && !settings_.redirect_allowed(next.toString(QUrl::FullyEncoded).toStdString())) {
      co_return answer;
    }
    if (answer.status == 303 || ((answer.status == 301 || answer.status == 302) && request.method == "POST")) {
      if (request.method != "HEAD") request.method = "GET";
      request.body.reset();
      std::erase_if(request.headers, [](const HttpHeader& h) { return h.name == "Content-Type"; });
    }
    url = next;
    ++hops;
  }
}

}  // namespace tegul::net
