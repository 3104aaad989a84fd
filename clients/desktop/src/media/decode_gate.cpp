/*
 * Prepares picked pictures in coroutines that wait for the work to finish elsewhere. Profile art
 * goes through decode_gate_run, while prepare_picked_image calls plat::rt::blocking directly. Both
 * return nothing when no file was given and an error text when the job yields no outcome.
 */
#include "media/decode_gate.hpp"

#include "i18n/tr.hpp"

namespace tegul::media {

plat::rt::Semaphore& decode_gate() {
  // Built on the first call and shared by all callers, so they draw on the same permits.
  static plat::rt::Semaphore gate(decode_gate_permits);
  return gate;
}

plat::rt::Task<std::optional<Outcome<ProfileArtPick>>> decode_profile_art_gated(std::optional<SharedBytes> file) {
  if (!file) co_return std::nullopt;
  auto job = [bytes = std::move(*file)] { return prepare_profile_art_pick(bytes); };
  auto outcome = co_await decode_gate_run(std::move(job));
  if (!outcome) co_return Outcome<ProfileArtPick>(tl::unexpected(i18n::tr("Não consegui abrir a imagem.")));
  co_return std::move(*outcome);
}

plat::rt::Task<std::optional<Outcome<std::shared_ptr<const RgbaImage>>>> prepare_picked_image(
    std::optional<SharedBytes> file) {
  using Result = Outcome<std::shared_ptr<const RgbaImage>>;
  if (!file) co_return std::nullopt;
  auto job = [bytes = std::move(*file)]() -> Result {
    if (!bytes) return tl::unexpected(i18n::tr("Não consegui abrir a imagem."));
    auto image = image_prepare_upload(*bytes);
    // This error is passed on as it is; the general text is for missing bytes or a missing
    // outcome.
    if (!image) return tl::unexpected(image.error());
    return std::make_shared<const RgbaImage>(std::move(*image));
  };
  auto outcome = co_await plat::rt::blocking(std::move(job));
  if (!outcome) co_return Result(tl::unexpected(i18n::tr("Não consegui abrir a imagem.")));
  co_return std::move(*outcome);
}

}  // namespace tegul::media
