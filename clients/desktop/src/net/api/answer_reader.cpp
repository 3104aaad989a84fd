/*
 * Parses an HTTP answer incrementally, as a state machine over a growing buffer. feed appends
 * bytes, and parse repeats step until input runs short or the status leaves more. read_head picks
 * the body's framing, and the body phases pass their bytes through take_body, which enforces the
 * cap and chooses between sink and answer. at_ marks what has been consumed, so each step resumes
 * where the last one stopped. A done answer can still carry a broken or oversized body, so callers
 * must look at its body fields too.
 */
#include "net/api/answer_reader.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace tegul::net {

namespace {

constexpr std::string_view closed_early = "conexão encerrada antes do fim da resposta";
constexpr std::string_view closed_before = "conexão encerrada antes da resposta";
constexpr std::string_view unreadable = "resposta HTTP ilegível";
constexpr std::string_view not_kept = "o corpo da resposta não pôde ser guardado";

// The longest chunk-size line, extensions included.
constexpr std::size_t max_chunk_line = 1024;

bool iequal(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether a comma-separated header value lists the token (without case).
bool lists_token(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    std::size_t comma = value.find(',');
    if (iequal(trim_ows(value.substr(0, comma)), token)) return true;
    // Without this break, npos + 1 would wrap to 0, remove_prefix would drop nothing and the loop
    // would never end.
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// The last coding of a Transfer-Encoding value.
std::string_view last_token(std::string_view value) {
  std::size_t comma = value.rfind(',');
  return trim_ows(comma == std::string_view::npos ? value : value.substr(comma + 1));
}

bool successful(std::uint16_t status) { return status >= 200 && status <= 299; }

}  // namespace

AnswerReader::AnswerReader(bool head_request, AnswerLimits limits, BodySink sink)
    : head_request_(head_request), limits_(limits), sink_(std::move(sink)) {}

AnswerReader::Status AnswerReader::feed(std::string_view bytes) {
  if (status_ != Status::more || bytes.empty()) return status_;
  // What was read goes before anything new is kept.
  if (at_ > 0) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  buffer_.append(bytes);
  parse();
  return status_;
}

AnswerReader::Status AnswerReader::close() {
  if (status_ != Status::more) return status_;
  switch (phase_) {
    case Phase::head: fail(std::string(closed_before)); break;
    case Phase::to_close:
      keep_ = false;
      finish();
      break;
    // The status and headers were read, so this ends as done with body_error set, and body bytes
    // already stored stay where they are.
    default:
      answer_.body_error = std::string(closed_early);
      keep_ = false;
      finish();
      break;
  }
  return status_;
}

void AnswerReader::parse() {
  // step can return true right after finishing, so the status check is what ends the loop then.
  while (status_ == Status::more && step()) {
  }
}

std::uint64_t AnswerReader::cap() const {
  return successful(answer_.status) ? limits_.body : std::min(limits_.body, limits_.other_body);
}

// Compares with the room left instead of adding, because body_seen_ + more could wrap for a huge
// chunk size. With a cap of 65536 and 65000 bytes seen, 536 more fit and 537 do not.
bool AnswerReader::over(std::uint64_t more) const { return more > cap() - std::min(cap(), body_seen_); }

// Ends as done, so the status and headers remain usable. The rest of the body is left unread and
// would be taken for the next answer, so the connection is not kept.
void AnswerReader::over_limit() {
  answer_.body_over_limit = true;
  keep_ = false;
  finish();
}

// Leaves keep_ alone, so a caller that stops before the end of the body must clear it first.
void AnswerReader::finish() {
  phase_ = Phase::done;
  status_ = Status::done;
}

void AnswerReader::fail(std::string reason) {
  phase_ = Phase::done;
  status_ = Status::failed;
  keep_ = false;
  error_ = std::move(reason);
}

// n must not exceed the unread bytes. A piece that would pass the cap is refused whole, and false
// means the answer has ended.
bool AnswerReader::take_body(std::size_t n) {
  if (over(n)) {
    over_limit();
    return false;
  }
  const std::string_view piece(buffer_.data() + at_, n);
  at_ += n;
  body_seen_ += n;
  // The body of a non-2xx answer is stored in the answer even when there is a sink, so the sink
  // never receives an error text.
  if (sink_ && successful(answer_.status)) {
    if (n > 0 && !sink_(piece)) {
      answer_.body_error = std::string(not_kept);
      keep_ = false;
      finish();
      return false;
    }
  } else {
    answer_.body.append(piece);
  }
  return true;
}

bool AnswerReader::step() {
  const std::size_t available = buffer_.size() - at_;
  switch (phase_) {
    case Phase::head: return read_head();
    case Phase::length: {
      // The minimum is taken in 64 bits before narrowing, so a large remaining_ is not truncated.
      // With 10 remaining and 4 available, 4 are taken and 6 stay due.
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, available));
      if (n == 0) return false;
      if (!take_body(n)) return false;
      remaining_ -= n;
      if (remaining_ == 0) finish();
      return true;
    }
    case Phase::chunk_size: {
      const std::string_view rest(buffer_.data() + at_, available);
      const std::size_t eol = rest.find("\r\n");
      if (eol == std::string_view::npos || eol > max_chunk_line) {
        if (rest.size() > max_chunk_line) fail(std::string(unreadable));
        return false;
      }
      // A ';' may be absent or lie in later data, hence the minimum with eol: "1a;x=y" leaves
      // "1a", a size of 26.
      std::string_view line = trim_ows(rest.substr(0, std::min(eol, rest.find(';'))));
      std::uint64_t size = 0;
      const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
      // The end check refuses trailing junk: "0x10" parses as 0 and stops at the x. A size beyond
      // 64 bits comes back as an error.
      if (line.empty() || error != std::errc() || end != line.data() + line.size()) {
        fail(std::string(unreadable));
        return false;
      }
      at_ += eol + 2;
      // A chunk that would pass the cap is refused before any of it is read.
      if (over(size)) {
        over_limit();
        return false;
      }
      remaining_ = size;
      phase_ = size == 0 ? Phase::trailers : Phase::chunk_data;
      return true;
    }
    case Phase::chunk_data: {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, available));
      if (n == 0) return false;
      if (!take_body(n)) return false;
      remaining_ -= n;
      if (remaining_ == 0) phase_ = Phase::chunk_end;
      return true;
    }
    case Phase::chunk_end:
      if (available < 2) return false;
      if (buffer_.compare(at_, 2, "\r\n") != 0) {
        fail(std::string(unreadable));
        return false;
      }
      at_ += 2;
      phase_ = Phase::chunk_size;
      return true;
    case Phase::trailers: {
      const std::string_view rest(buffer_.data() + at_, available);
      const std::size_t eol = rest.find("\r\n");
      // An unfinished line counts with the bytes it has so far, so one that never ends still runs
      // into the limit. Trailers are counted and dropped, not added to the headers.
      const std::size_t line = eol == std::string_view::npos ? rest.size() : eol + 2;
      if (trailer_bytes_ + line > limits_.head) {
        fail(std::string(unreadable));
        return false;
      }
      if (eol == std::string_view::npos) return false;
      at_ += line;
      if (eol == 0) {
        finish();
        return false;
      }
      trailer_bytes_ += line;
      if (++trailer_lines_ > limits_.trailer_lines) {
        fail(std::string(unreadable));
        return false;
      }
      return true;
    }
    case Phase::to_close:
      if (available == 0) return false;
      take_body(available);
      return status_ == Status::more;
    case Phase::done: return false;
  }
  return false;
}

bool AnswerReader::read_head() {
  const std::string_view rest_all(buffer_.data() + at_, buffer_.size() - at_);
  const std::size_t end = rest_all.find("\r\n\r\n");
  if (end == std::string_view::npos || end + 4 > limits_.head) {
    if (rest_all.size() > limits_.head) fail(std::string(unreadable));
    return false;
  }
  // The cut drops the final CRLF, so the last line has none and the searches below meet npos
  // there.
  std::string_view rest = rest_all.substr(0, end);
  at_ += end + 4;
  const std::size_t line_end = rest.find("\r\n");
  const std::string_view status_line = rest.substr(0, line_end);
  rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 2);

  // "HTTP/1.1 200 OK": the version, a space, three digits, then anything.
  if (status_line.size() < 12 || !status_line.starts_with("HTTP/1.") || status_line[8] != ' ') {
    fail(std::string(unreadable));
    return false;
  }
  int status = 0;
  const auto [digits_end, error] = std::from_chars(status_line.data() + 9, status_line.data() + 12, status);
  // The reason text may be missing, but a fourth digit is refused, as in "HTTP/1.1 2000".
  if (error != std::errc() || digits_end != status_line.data() + 12 || status < 100 ||
      (status_line.size() > 12 && status_line[12] != ' ')) {
    fail(std::string(unreadable));
    return false;
  }
  const bool http11 = status_line[7] == '1';

  std::vector<std::pair<std::string, std::string>> headers;
  while (!rest.empty()) {
    const std::size_t eol = rest.find("\r\n");
    const std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 2);
    const std::size_t colon = line.find(':');
    // The colon tests come first, so front() is not called on an empty line. A leading blank, the
    // old folded header form, is refused.
    if (colon == 0 || colon == std::string_view::npos || line.front() == ' ' || line.front() == '\t') {
      fail(std::string(unreadable));
      return false;
    }
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim_ows(line.substr(colon + 1))));
  }
  // An interim answer (100 Continue and its kind): the real one follows, but
  // only so many times.
  if (status < 200 && status != 101) {
    if (++interim_seen_ > limits_.interim) {
      fail(std::string(unreadable));
      return false;
    }
    // The phase is still head, so the next step reads the following head from at_; the interim
    // headers are dropped.
    return true;
  }

  answer_.status = static_cast<std::uint16_t>(status);
  answer_.headers = std::move(headers);
  const auto connection = answer_.header("Connection");
  // HTTP/1.1 persists unless told to close, while other minor versions need an explicit
  // keep-alive. Later code only clears this flag.
  keep_ = http11 ? !(connection && lists_token(*connection, "close"))
                 : connection && lists_token(*connection, "keep-alive");
  // These answers have no body even if their headers announce a length. Below 200 only 101 gets
  // here, after which the connection no longer speaks HTTP.
  if (head_request_ || status == 204 || status == 304 || status < 200) {
    if (status == 101) keep_ = false;
    finish();
    return false;
  }
  if (auto coding = answer_.header("Transfer-Encoding")) {
    // Transfer-Encoding is examined first, so a Content-Length beside it is ignored. "gzip,
    // chunked" counts as chunked; with another last coding, only the close marks the body's end.
    if (iequal(last_token(*coding), "chunked")) {
      phase_ = Phase::chunk_size;
    } else {
      keep_ = false;
      phase_ = Phase::to_close;
    }
    return true;
  }
  std::optional<std::uint64_t> length;
  for (const auto& [name, value] : answer_.headers) {
    if (!iequal(name, "Content-Length")) continue;
    std::uint64_t n = 0;
    const auto [at, bad] = std::from_chars(value.data(), value.data() + value.size(), n);
    // Repeated lengths must agree: 5 and 5 pass, 5 and 6 fail, and so does the single value "5,
    // 5".
    if (value.empty() || bad != std::errc() || at != value.data() + value.size() || (length && *length != n)) {
      fail(std::string(unreadable));
      return false;
    }
    length = n;
  }
  if (!length) {
    keep_ = false;
    phase_ = Phase::to_close;
    return true;
  }
  // An answer that announces more than its cap is not read at all.
  if (*length > cap()) {
    over_limit();
    return false;
  }
  remaining_ = *length;
  phase_ = Phase::length;
  // An empty body must finish here, because the length phase treats zero bytes to take as a reason
  // to wait.
  if (remaining_ == 0) {
    finish();
    return false;
  }
  return true;
}

}  // namespace tegul::net
