#pragma once
// The JSON of one call into a sandboxed plug-in: the question it is asked
// (PluginInput) and the answer it gives (PluginOutput), with the one HTTP
// exchange an answer may ask for and the response handed back in the next
// question.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "json/error.hpp"
#include "json/value.hpp"

namespace tegul::plugins {

struct PluginLimits {
  std::uint64_t max_chars = 0;
};

struct PluginHttpResponse {
  std::uint16_t status = 0;
  std::string body;
};

// A view over the host's data; the writer copies nothing.
struct PluginInput {
  std::string_view hook;  // "fit_to_limit", "compose_action", "message_action" or "http_response"
  std::string_view action;
  std::string_view text;
  const std::map<std::string, json::Value>* config = nullptr;
  PluginLimits limits;
  const json::Value* state = nullptr;  // none writes null
  const PluginHttpResponse* http = nullptr;  // none leaves the key out
};

struct HttpRequest {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct PluginOutput {
  std::optional<std::vector<std::string>> send;
  std::optional<std::string> text;
  std::optional<std::string> label;
  std::optional<HttpRequest> http;
  std::optional<json::Value> state;
  std::optional<std::string> error;
};

// Appends the question as compact JSON, keys in the order hook, action,
// text, config, limits, state and, when there is one, http.
void write_plugin_input(const PluginInput& input, std::string& out);
void write_plugin_http_response(const PluginHttpResponse& response, std::string& out);

// Reads the whole answer; every string must be valid UTF-8.
tl::expected<PluginOutput, json::Error> json_read_plugin_output(std::string_view bytes);

}  // namespace tegul::plugins
