/*
 * Reaches the segmentation network through the background module's table of function pointers, so
 * nothing here depends on OpenCV. Both load functions take the module from program_module, which
 * opens it on the first call, and hand back what the module's own loader returns.
 */
#include "calls/background/segmenter.hpp"

#include "calls/background/background_module.hpp"
#include "config/program_module.hpp"
#include "i18n/lent_texts.hpp"

namespace tegul::calls {
namespace {

std::string not_started() { return i18n::tr("Não consegui ligar o efeito de fundo."); }

// The version is compared before the pointers are looked at, and a null loader is refused too, so
// the callers can call load and load_bytes unchecked.
bool fits(const BackgroundModule& module) {
  return module.version == background_module_version && module.load && module.load_bytes;
}

// The program's module, looked for once; none when it could not be opened.
const BackgroundModule* program_module() {
  // A failure is kept as well: once the opening has failed, later calls get null without trying
  // again.
  static const auto loaded = load_background_module(config::beside_program(background_module_file));
  return loaded.value_or(nullptr);
}

}  // namespace

tl::expected<const BackgroundModule*, std::string> load_background_module(const std::filesystem::path& file) {
  const BackgroundModule* module =
      config::load_module(file, background_module_entry, "módulo de fundo", &fits, &i18n::program_lent_texts());
  if (!module) return tl::unexpected(not_started());
  return module;
}

tl::expected<std::unique_ptr<Segmenter>, std::string> segmenter_load() {
  const BackgroundModule* module = program_module();
  if (!module) return tl::unexpected(not_started());
  return module->load();
}

tl::expected<std::unique_ptr<Segmenter>, std::string> segmenter_load_bytes(std::span<const std::uint8_t> model) {
  const BackgroundModule* module = program_module();
  if (!module) return tl::unexpected(not_started());
  return module->load_bytes(model);
}

}  // namespace tegul::calls
