/*
 * Turns a plug-in call's question into JSON appended to the caller's string, and parses the answer
 * back into a record. The json_description overloads map JSON keys to members, and the reader
 * finds them through the tag's type. Both writers share write_http, so a response has the same
 * form alone and inside a question.
 */
#include "plugins/call_records.hpp"

#include "json/json.hpp"

namespace tegul::plugins {

inline auto json_description(json::tag<HttpRequest>) {
  using namespace json;
  using R = HttpRequest;
  return record<R>("HttpRequest", required("method", &R::method), required("url", &R::url),
                   defaulted("headers", &R::headers), defaulted("body", &R::body));
}

// No key is required, so an answer of {} is read as an output with nothing set.
inline auto json_description(json::tag<PluginOutput>) {
  using namespace json;
  using R = PluginOutput;
  return record<R>("Output", optional_default_none("send", &R::send), optional_default_none("text", &R::text),
                   optional_default_none("label", &R::label), optional_default_none("http", &R::http),
                   optional_default_none("state", &R::state), optional_default_none("error", &R::error));
}

namespace {
// Writes a complete object, so inside another object the caller must write the key first.
void write_http(json::Writer& w, const PluginHttpResponse& response) {
  w.begin_object();
  w.key("status");
  w.u64(response.status);
  w.key("body");
  w.string(response.body);
  w.end_object();
}
}  // namespace

void write_plugin_http_response(const PluginHttpResponse& response, std::string& out) {
  json::Writer w(out);
  write_http(w, response);
}

void write_plugin_input(const PluginInput& input, std::string& out) {
  json::Writer w(out);
  w.begin_object();
  w.key("hook");
  w.string(input.hook);
  w.key("action");
  w.string(input.action);
  w.key("text");
  w.string(input.text);
  w.key("config");
  w.begin_object();
  // Without a config the object is still written, empty, so the plug-in finds the key either way.
  if (input.config) {
    // The map iterates in key order, so equal configs give equal bytes.
    for (const auto& [k, v] : *input.config) {
      w.key(k);
      w.value(v);
    }
  }
  w.end_object();
  w.key("limits");
  w.begin_object();
  w.key("max_chars");
  w.u64(input.limits.max_chars);
  w.end_object();
  w.key("state");
  if (input.state) w.value(*input.state); else w.null();
  if (input.http) {
    w.key("http");
    write_http(w, *input.http);
  }
  w.end_object();
}

tl::expected<PluginOutput, json::Error> json_read_plugin_output(std::string_view bytes) {
  // Errors name a null "null", as the plug-in's own reader would.
  json::ReadOptions options;
  options.check_utf8 = true;
  // Calls the inner reader directly in order to pass its own options.
  return json::detail::read_whole<PluginOutput>(bytes, options);
}

}  // namespace tegul::plugins
