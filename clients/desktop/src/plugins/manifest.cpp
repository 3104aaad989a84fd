/*
 * Parses a plug-in manifest and checks it against fixed rules, giving back the manifest or the
 * text of the first rule broken. The small predicates at the top judge single texts, keys and
 * labels, and the parser applies them in order: identity, shown texts, entry points, configuration
 * fields, network domains. The domain rule is also used on its own by the network policy, which
 * applies it again to the host of a request.
 */
#include "plugins/manifest.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "i18n/tr.hpp"
#include "models/unicode.hpp"

namespace tegul::plugins {

namespace {

using i18n::fill_placeholders;
using i18n::tr;

bool lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Not blank, and at most `max_chars` characters counted before trimming.
bool shown_text_valid(std::string_view text, std::size_t max_chars) {
  return !models::trim_white_space(text).empty() && models::scalar_count(text) <= max_chars;
}

bool field_key_valid(std::string_view key) {
  return !key.empty() && key.size() <= 30 &&
         std::all_of(key.begin(), key.end(), [](char c) { return lower_or_digit(c) || c == '_'; });
}

bool domain_label_valid(std::string_view label) {
  return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
         std::all_of(label.begin(), label.end(), [](char c) { return lower_or_digit(c) || c == '-'; });
}

// Gives the error text, or nothing when the list passes, as an empty one does. The limit is per
// list, so a manifest may hold 4 compose actions and 4 message actions.
std::optional<std::string> actions_error(const std::vector<PluginAction>& actions) {
  if (actions.size() > 4) return tr("no máximo 4 ações por ponto de entrada");
  for (const PluginAction& action : actions)
    if (!plugin_action_id_valid(action.id, 30) || !shown_text_valid(action.label, 30))
      return fill_placeholders(tr("ação inválida: {id}"), {{"id", action.id}});
  return std::nullopt;
}

}  // namespace

bool plugin_action_id_valid(std::string_view id, std::size_t max_bytes) {
  return !id.empty() && id.size() <= max_bytes && id.front() != '-' && id.back() != '-' &&
         std::all_of(id.begin(), id.end(), [](char c) { return lower_or_digit(c) || c == '-'; });
}

bool plugin_id_valid(std::string_view id) { return plugin_action_id_valid(id, 40); }

bool plugin_domain_valid(std::string_view domain) {
  if (domain.empty() || domain.size() > 253) return false;
  // Labels hold only lower-case letters, digits and hyphens, so an IPv6
  // literal (colons, brackets) fails the label rule, and an IPv4 literal
  // (digits and dots only) fails the rule that one character is no digit.
  std::size_t labels = 0;
  // Keeps the label read most recently, which after the loop is the top label. "api.example.com"
  // gives three labels and ends with "com"; "example.com." ends with an empty label and is
  // refused.
  std::string_view last;
  for (std::size_t start = 0;;) {
    const std::size_t dot = domain.find('.', start);
    last = domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (!domain_label_valid(last)) return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (labels < 2) return false;
  if (std::all_of(domain.begin(), domain.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
    return false;
  constexpr std::array<std::string_view, 4> local_tops{"lan", "local", "internal", "localhost"};
  // Only the last label is compared: "printer.local" is refused, while "local.example.com" passes.
  return std::find(local_tops.begin(), local_tops.end(), last) == local_tops.end();
}

tl::expected<PluginManifest, std::string> parse_plugin_manifest(std::string_view bytes) {
  auto read = json_read_plugin_manifest(bytes);
  if (!read) return tl::unexpected(fill_placeholders(tr("manifesto inválido: {e}"), {{"e", read.error().text()}}));
  PluginManifest& m = *read;

  if (!plugin_id_valid(m.id)) return tl::unexpected(tr("id inválido (use letras minúsculas, números e hífen, até 40)"));
  if (m.api_version != supported_plugin_api_version)
    return tl::unexpected(fill_placeholders(tr("api_version {version} não é suportada (o app fala {supported})"),
                                            {{"version", m.api_version}, {"supported", supported_plugin_api_version}}));
  if (!shown_text_valid(m.name, 60)) return tl::unexpected(tr("nome vazio ou com mais de 60 caracteres"));
  // Counted in characters, not bytes, so "ção" counts as 3 although it takes 5 bytes in UTF-8.
  // Unlike the name, both texts may be empty.
  if (models::scalar_count(m.description) > 300 || models::scalar_count(m.version) > 20)
    return tl::unexpected(tr("descrição (300) ou versão (20) longa demais"));
  if (m.hooks.fit_to_limit) {
    const std::uint64_t max = m.hooks.fit_to_limit->max_input_chars;
    // Both ends are allowed: 4000 is refused, 4001 and 100000 pass.
    if (max < 4001 || max > 100000) return tl::unexpected(tr("max_input_chars fora do intervalo permitido"));
  }
  if (auto error = actions_error(m.hooks.compose_actions)) return tl::unexpected(std::move(*error));
  if (auto error = actions_error(m.hooks.message_actions)) return tl::unexpected(std::move(*error));

  if (m.fields.size() > 8) return tl::unexpected(tr("no máximo 8 campos de configuração"));
  for (const PluginField& field : m.fields) {
    if (!field_key_valid(field.key) || !shown_text_valid(field.label, 80))
      return tl::unexpected(fill_placeholders(tr("campo inválido: {key}"), {{"key", field.key}}));
    // A default would place the secret's value in the manifest text itself, outside the store that
    // holds secret values.
    if (field.kind == PluginFieldKind::secret && field.default_value)
      return tl::unexpected(tr("campo secreto não pode ter valor padrão"));
  }

  // An empty list is valid and grants nothing: the network policy then finds no match for whatever
  // host the plug-in asks for.
  if (m.permissions.network.size() > 4) return tl::unexpected(tr("no máximo 4 domínios de rede"));
  for (const std::string& domain : m.permissions.network)
    if (!plugin_domain_valid(domain))
      return tl::unexpected(fill_placeholders(tr("domínio de rede inválido: {host}"), {{"host", domain}}));
  // The name refers to the value inside the parse result, so without the move the whole manifest
  // would be copied.
  return std::move(m);
}

}  // namespace tegul::plugins
