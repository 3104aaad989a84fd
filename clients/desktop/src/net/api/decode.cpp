/*
 * Checks an HTTP answer in a fixed order, yielding either the text for the JSON reader or a
 * ServiceError, and passes timing measures to a sink or the performance log. api_decode calls
 * api_answer_text first and ReadEntry second, so on that path a reader sees only the text of
 * successful answers. The atomic sink pointer is the only state kept here.
 */
#include "net/api/decode.hpp"

#include <atomic>

#include <QString>

#include "perf/log.hpp"
#include "perf/marks.hpp"

namespace tegul::net {

namespace {
std::atomic<MeasureSink> measure_sink{nullptr};

bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

tl::expected<Empty, json::Error> ReadEntry<Empty>::read(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_json_blank(text[i])) ++i;
  std::size_t j = text.size();
  while (j > i && is_json_blank(text[j - 1])) --j;
  // Blank text does not match here; on the way through api_decode, api_answer_text has already
  // turned it into "null".
  if (text.substr(i, j - i) == "null") return Empty{};
  // Anything else fails the way the reader of a unit answer fails.
  auto parsed = json::parse_value(text);
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  json::Error err;
  err.message = "invalid type: " + std::string(parsed->as_object() ? "map" : parsed->as_array() ? "sequence" : "value") +
                ", expected unit";
  err.line = 1;
  err.column = text.size();
  return tl::unexpected(std::move(err));
}

// Accepts outer blanks, one plus sign and decimal digits: " +90" gives 60, "0" gives 1, and "1.5"
// or a date gives 2.
std::uint64_t retry_after_seconds(const HttpAnswer& answer) {
  auto header = answer.header("Retry-After");
  if (!header) return 2;
  for (unsigned char c : *header) {
    if ((c < 0x20 || c > 0x7E) && c != '\t') return 2;
  }
  std::string_view v = *header;
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return 2;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 2;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying so that n cannot wrap; a number beyond 64 bits counts as
    // unreadable and gives 2, not 60.
    if (n > (UINT64_MAX - digit) / 10) return 2;
    n = n * 10 + digit;
  }
  if (n == 0) return 1;
  return n > 60 ? 60 : n;
}

std::string body_text(std::string_view body) {
  return QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())).toStdString();
}

ApiResult<std::string> api_answer_text(const HttpAnswer& answer) {
  // Tested before the body, so a 429 whose body broke off still carries its wait.
  if (answer.status == 429) return tl::unexpected(ServiceError::rate_limited(retry_after_seconds(answer)));
  if (answer.body_error) return tl::unexpected(api_network_error(*answer.body_error, answer.request));
  std::string text = body_text(answer.body);
  if (answer.status < 200 || answer.status > 299) {
    return tl::unexpected(ServiceError::server(api_status_error(answer.status, text), answer.status));
  }
  // Lets a blank success body satisfy the Empty reader, while the readers of other types get a
  // JSON null to judge.
  if (QString::fromStdString(text).trimmed().isEmpty()) return std::string("null");
  return text;
}

void set_measure_sink(MeasureSink sink) { measure_sink.store(sink); }

bool measures_enabled() { return measure_sink.load() != nullptr || perf::perf_started_at().has_value(); }

void record_measure(std::string_view name, double ms, std::string_view detail) {
  // One load serves both the test and the call, so a sink cleared in between cannot be called as
  // null.
  if (auto sink = measure_sink.load()) {
    sink(name, ms, detail);
  } else {
    perf::perf_event(name, ms, detail.empty() ? std::nullopt : std::optional<std::string_view>(detail));
  }
}

void rest_request_record(std::string_view method, std::string_view path, std::chrono::nanoseconds elapsed, bool ok) {
  if (!measures_enabled()) return;
  std::string detail = perf::perf_request_label(method, path) + (ok ? " ok" : " erro");
  record_measure("rest_request", static_cast<double>(elapsed.count()) / 1'000'000.0, detail);
}

}  // namespace tegul::net
