// The plug-in files: "manifest.json" read and checked, "state.json", and
// "trust.json", which the program also writes: what it writes reads back
// equal and writes the same bytes again.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.hpp"
#include "plugins/files.hpp"
#include "plugins/manifest.hpp"

namespace plugins = tegul::plugins;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::text_of(data, size);
  if (auto manifest = plugins::parse_plugin_manifest(bytes)) {
    FUZZ_CHECK(plugins::plugin_id_valid(manifest->id));
    FUZZ_CHECK(plugins::json_read_plugin_manifest(bytes));
  }
  (void)plugins::json_read_plugin_state(bytes);
  if (auto trust = plugins::json_read_plugin_trust(bytes)) {
    const std::string written = plugins::plugin_trust_json(*trust);
    FUZZ_CHECK(fuzz::utf8(written));
    auto back = plugins::json_read_plugin_trust(written);
    FUZZ_CHECK(back && *back == *trust);
    FUZZ_CHECK(plugins::plugin_trust_json(*back) == written);
  }
  return 0;
}
