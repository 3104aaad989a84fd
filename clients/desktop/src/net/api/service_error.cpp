/*
 * Turns failures of a service call into ServiceError values and turns those values into text. The
 * request routines build errors here from a status and body, from a transport failure, or from an
 * answer that could not be read. Interface code takes the translated text, while debug() gives a
 * fixed, untranslated form. The functions share no changing state, so they need no order of calls.
 */
#include "net/api/service_error.hpp"

#include <regex>

#include "i18n/server_text.hpp"
#include "i18n/tr.hpp"
#include "json/json.hpp"
#include "net/log.hpp"
#include "net/records/account.hpp"

namespace tegul::net {

namespace {

std::string quoted(std::string_view s) {
  std::string out;
  json::append_escaped(out, s);
  return out;
}

}  // namespace

std::string ServiceError::debug() const {
  switch (kind) {
    case Kind::Server: return "Server(" + quoted(text) + ")";
    case Kind::SessionExpired: return "SessionExpired";
    case Kind::Network: return "Network(" + quoted(text) + ")";
    case Kind::RateLimited: {
      std::string out = "RateLimited(" + std::to_string(seconds);
      // The fraction is padded to nine digits before trailing zeros go, so 50000000 nanoseconds
      // becomes "050000000", then "05", and 7 seconds prints as 7.05. Without the padding it would
      // read 7.5. This needs nanos below 1000000000.
      if (nanos > 0) {
        std::string fraction = std::to_string(nanos);
        fraction.insert(0, 9 - fraction.size(), '0');
        fraction.erase(fraction.find_last_not_of('0') + 1);
        out += "." + fraction;
      }
      return out + ")";
    }
  }
  return {};
}

std::string api_error_text(const ServiceError& error) {
  using i18n::tr;
  switch (error.kind) {
    case ServiceError::Kind::Server: return i18n::translate_server_text(error.text);
    case ServiceError::Kind::SessionExpired: return tr("Sessão expirada. Entre novamente.");
    case ServiceError::Kind::Network: return tr("Sem conexão com o servidor. Confira sua internet e tente de novo.");
    case ServiceError::Kind::RateLimited:
      // Any part of a second rounds up, so 7.5 s shows as 8 and the user is not told to retry too
      // early.
      return i18n::fill_placeholders(tr("Muitas requisições. Tente de novo em {segundos} s."),
                                     {{"segundos", error.seconds + (error.nanos > 0 ? 1 : 0)}});
  }
  return {};
}

std::string api_status_error(std::uint16_t status, std::string_view body_text) {
  // A body that does not read as an ApiError, such as an HTML page, falls through to the text
  // built from the status.
  if (auto parsed = json::read_document<records::ApiError>(body_text)) return std::move(parsed->error);
  return i18n::fill_placeholders(i18n::tr("Erro {status} do servidor."), {{"status", status}});
}

ServiceError api_network_error(std::string_view detail, std::string_view request) {
  // The HTTP layer's texts may name the address, which may carry a query.
  static const std::regex address(R"([A-Za-z][A-Za-z0-9+.-]*://[^\s"']*)");
  // Runs before both the log and the returned error, so neither carries the address; the match
  // ends at whitespace or a quote.
  std::string clean = std::regex_replace(std::string(detail), address, "<endereço>");
  if (request.empty()) {
    log::warn("tegul::net::api", "falha de rede ao falar com o servidor", {{"detail", clean}});
  } else {
    log::warn("tegul::net::api", "falha de rede ao falar com o servidor", {{"request", request}, {"detail", clean}});
  }
  return ServiceError::network(std::move(clean));
}

// The status stays 0, so is_passing() does not count an unreadable answer as a failure that may
// pass by itself.
ServiceError api_invalid_answer(std::string_view reader_error) {
  return ServiceError::server(i18n::fill_placeholders(i18n::tr("Resposta inválida do servidor: {e}"), {{"e", reader_error}}));
}

}  // namespace tegul::net
