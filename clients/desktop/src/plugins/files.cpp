/*
 * Maps the plug-in files to their structs and back. Each json_description lists the keys of one
 * record, and the shared document reader and pretty writer follow those lists for nested records
 * too. The key strings are the format on disk, so changing one breaks files already written.
 * PluginDigests is a plain map and needs no description of its own.
 */
#include "plugins/files.hpp"

#include "json/json.hpp"
#include "json/maps.hpp"
#include "models/catalog_json.hpp"

namespace tegul::plugins {

inline auto json_description(json::tag<FitToLimit>) {
  using namespace json;
  return record<FitToLimit>("FitToLimit", required("max_input_chars", &FitToLimit::max_input_chars));
}

inline auto json_description(json::tag<PluginAction>) {
  using namespace json;
  return record<PluginAction>("Action", required("id", &PluginAction::id), required("label", &PluginAction::label));
}

// An absent fit_to_limit stays empty, which differs from one that is present with a limit of 0.
// The action lists may be left out when a plug-in offers none.
inline auto json_description(json::tag<PluginHooks>) {
  using namespace json;
  return record<PluginHooks>("Hooks", optional("fit_to_limit", &PluginHooks::fit_to_limit),
                             defaulted("compose_actions", &PluginHooks::compose_actions),
                             defaulted("message_actions", &PluginHooks::message_actions));
}

inline auto json_description(json::tag<PluginPermissions>) {
  using namespace json;
  return record<PluginPermissions>("Permissions", defaulted("network", &PluginPermissions::network));
}

// The text in the manifest selects where the field's value is kept.
inline auto json_description(json::tag<PluginFieldKind>) {
  return json::enumeration<PluginFieldKind>({{"text", PluginFieldKind::text}, {"secret", PluginFieldKind::secret}});
}

// The key "default" is a reserved word in C++, hence the member's different name. Leaving it out
// means no default, which is not the same as an empty text.
inline auto json_description(json::tag<PluginField>) {
  using namespace json;
  return record<PluginField>("Field", required("key", &PluginField::key), required("label", &PluginField::label),
                             required("kind", &PluginField::kind), optional("default", &PluginField::default_value));
}

// The five descriptive keys must be present. A manifest without hooks, permissions or fields still
// reads, and then offers no actions and asks for no domains.
inline auto json_description(json::tag<PluginManifest>) {
  using namespace json;
  return record<PluginManifest>(
      "Manifest", required("id", &PluginManifest::id), required("name", &PluginManifest::name),
      required("version", &PluginManifest::version), required("api_version", &PluginManifest::api_version),
      required("description", &PluginManifest::description), defaulted("hooks", &PluginManifest::hooks),
      defaulted("permissions", &PluginManifest::permissions), defaulted("fields", &PluginManifest::fields));
}

// Missing keys fall back to the struct's defaults, so {} reads as a disabled plug-in with no
// domains granted.
inline auto json_description(json::tag<PluginState>) {
  using namespace json;
  return record<PluginState>("State", defaulted("enabled", &PluginState::enabled),
                             defaulted("granted_network", &PluginState::granted_network),
                             defaulted("values", &PluginState::values));
}

// A missing index_version counts as 0, so plugin_trust_update then takes a catalogue of any
// version.
inline auto json_description(json::tag<PluginTrust>) {
  using namespace json;
  return record<PluginTrust>("Trust", defaulted("index_version", &PluginTrust::index_version),
                             defaulted("revoked", &PluginTrust::revoked));
}

tl::expected<PluginManifest, json::Error> json_read_plugin_manifest(std::string_view bytes) {
  return json::read_document_bytes<PluginManifest>(bytes);
}

tl::expected<PluginState, json::Error> json_read_plugin_state(std::string_view bytes) {
  return json::read_document_bytes<PluginState>(bytes);
}

tl::expected<PluginTrust, json::Error> json_read_plugin_trust(std::string_view bytes) {
  return json::read_document_bytes<PluginTrust>(bytes);
}

tl::expected<PluginDigests, json::Error> json_read_plugin_digests(std::string_view bytes) {
  return json::read_document_bytes<PluginDigests>(bytes);
}

// plugin_trust_update stores this text as "trust.json", and json_read_plugin_trust must read it
// back to an equal value.
std::string plugin_trust_json(const PluginTrust& trust) { return json::write_pretty(trust); }
std::string plugin_state_json(const PluginState& state) { return json::write_pretty(state); }
std::string plugin_digests_json(const PluginDigests& digests) { return json::write_pretty(digests); }

}  // namespace tegul::plugins
