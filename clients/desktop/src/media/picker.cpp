/*
 * Runs the file dialogs as coroutines and turns the choice into picture bytes, checked files or a
 * saved copy. The picture pickers compare the size in the file's metadata first, then read on the
 * blocking pool under the same limit, as the metadata may be unreadable or the file may have
 * grown. Attachments from the dialog and from given paths end in one collection step. Cancelling
 * gives an empty result, not an error, and refusals travel as translated texts. The dialogs object
 * is held by reference across the waits, so it must outlive every task that was given it.
 */
#include "media/picker.hpp"

#include <fstream>

#include "desktop/dialogs.hpp"
#include "i18n/tr.hpp"
#include "runtime/blocking.hpp"

namespace tegul::media {
namespace {

using i18n::fill_placeholders;
using i18n::tr;
namespace fs = std::filesystem;

// One step is the limit of an emoji, 256 KB; a sticker gets two, 524,288 bytes or 512 KB.
constexpr std::uint64_t art_limit_step = 262'144;

const std::vector<std::string> profile_extensions{"png", "jpg", "jpeg", "gif", "webp"};
const std::vector<std::string> attachment_extensions{"png", "jpg", "jpeg", "gif", "webp", "mp4", "mov", "webm"};

// The file's size when its metadata can be read.
std::optional<std::uint64_t> size_of(const fs::path& path) {
  // The error-code form keeps a vanished or locked file from throwing; it gives none instead.
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return std::nullopt;
  return size;
}

// The whole file, or an empty buffer when it cannot be read; reading stops
// once past `limit`, and such a file gives none.
std::optional<std::vector<std::uint8_t>> read_file(const fs::path& path, std::uint64_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes;
  if (!in) return bytes;
  char chunk[65536];
  while (in) {
    in.read(chunk, sizeof chunk);
    // The last read usually comes up short and sets the fail bit, yet its bytes count: gcount
    // tells how many arrived, and they are added before the loop tests the stream again.
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    // A file of exactly `limit` bytes still passes. Testing after each chunk means at most 65,536
    // bytes beyond the limit are ever held.
    if (bytes.size() > limit) return std::nullopt;
  }
  // A device error midway drops what was read, so half a picture is not handed on as a whole one.
  if (in.bad()) bytes.clear();
  return bytes;
}

}  // namespace

// The shared path of the server, avatar and banner pickers. A file that cannot be read comes back
// as an empty buffer inside a successful outcome, so callers have to expect zero bytes.
plat::rt::Task<PickedImage> pick_image_file(plat::desktop::FileDialogs& dialogs, std::string title,
                                            std::vector<std::string> extensions) {
  plat::desktop::OpenRequest request{std::move(title), {}, false};
  request.filters.push_back({tr("Imagens"), std::move(extensions)});
  auto chosen = co_await dialogs.open(std::move(request));
  if (chosen.empty()) co_return std::nullopt;
  const fs::path path = chosen.front();
  auto too_big = [] { return Outcome<SharedBytes>(tl::unexpected(tr("A imagem é grande demais (máximo de 8 MB)."))); };
  // An unknown size does not refuse the file here; read_file then enforces the limit by itself.
  if (auto size = size_of(path); size && *size > picked_image_max_bytes) co_return too_big();
  auto job = [path] { return read_file(path, picked_image_max_bytes); };
  auto read = co_await plat::rt::blocking(std::move(job));
  // Two layers: the outer one tells whether the job ran, the inner one whether the file stayed
  // within the limit.
  if (read && !*read) co_return too_big();
  auto bytes = read ? std::move(**read) : std::vector<std::uint8_t>{};
  co_return Outcome<SharedBytes>(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

plat::rt::Task<PickedImage> pick_server_image(plat::desktop::FileDialogs& dialogs) {
  return pick_image_file(dialogs, tr("Escolher a imagem do servidor"), {"png", "jpg", "jpeg"});
}

plat::rt::Task<PickedImage> pick_avatar_image(plat::desktop::FileDialogs& dialogs) {
  return pick_image_file(dialogs, tr("Escolher a foto do perfil"), profile_extensions);
}

plat::rt::Task<PickedImage> pick_banner_image(plat::desktop::FileDialogs& dialogs) {
  return pick_image_file(dialogs, tr("Escolher a imagem do banner"), profile_extensions);
}

// Takes the paths by value because the coroutine may resume after the caller's own list is gone.
plat::rt::Task<PickedFiles> collect_attachments_task(std::vector<fs::path> paths, UploadLimits limits) {
  auto job = [paths = std::move(paths), limits] { return collect_picked_attachments(paths, limits); };
  auto outcome = co_await plat::rt::blocking(std::move(job));
  // This text covers only a job that failed to run; the answer of collect_picked_attachments
  // itself is passed on unchanged.
  if (!outcome) co_return tl::unexpected(tr("Não consegui abrir os arquivos."));
  co_return std::move(*outcome);
}

plat::rt::Task<PickedFiles> pick_attachments_dialog(plat::desktop::FileDialogs& dialogs, UploadLimits limits) {
  plat::desktop::OpenRequest request{tr("Enviar imagens ou vídeos"), {}, true};
  request.filters.push_back({tr("Imagens e vídeos"), attachment_extensions});
  auto chosen = co_await dialogs.open(std::move(request));
  if (chosen.empty()) co_return std::vector<PickedFile>{};
  co_return co_await collect_attachments_task(std::move(chosen), limits);
}

plat::rt::Task<PickedFiles> attach_paths_task(std::vector<fs::path> paths, UploadLimits limits) {
  return collect_attachments_task(std::move(paths), limits);
}

plat::rt::Task<ArtPickOutcome> pick_art_file(plat::desktop::FileDialogs& dialogs, std::uint8_t kind) {
  const bool sticker = kind == 1;
  plat::desktop::OpenRequest request{sticker ? tr("Escolher a figurinha") : tr("Escolher o emoji"), {}, false};
  request.filters.push_back({tr("Imagens"), profile_extensions});
  auto chosen = co_await dialogs.open(std::move(request));
  if (chosen.empty()) co_return ArtPickOutcome{kind, std::nullopt};
  const fs::path path = chosen.front();
  const std::uint64_t limit = (sticker ? 2 : 1) * art_limit_step;
  const auto refuse = [&] {
    return ArtPickOutcome{kind, Outcome<CheckedArtFile>(tl::unexpected(fill_placeholders(
                                    tr("O arquivo passa de {kb} KB."), {{"kb", limit / 1024}})))};
  };
  if (auto size = size_of(path); size && *size > limit) co_return refuse();
  // Reading and checking both run on the pool. No value means the file went past the limit, which
  // keeps that case apart from a refusal by check_art_file, returned inside the outcome.
  auto job = [path, limit, sticker]() -> std::optional<Outcome<CheckedArtFile>> {
    auto bytes = read_file(path, limit);
    if (!bytes) return std::nullopt;
    return check_art_file(file_name_text(path), std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)),
                          sticker);
  };
  auto outcome = co_await plat::rt::blocking(std::move(job));
  if (!outcome) {
    co_return ArtPickOutcome{kind, Outcome<CheckedArtFile>(tl::unexpected(tr("Não consegui abrir os arquivos.")))};
  }
  if (!*outcome) co_return refuse();
  co_return ArtPickOutcome{kind, std::move(**outcome)};
}

plat::rt::Task<std::optional<Outcome<fs::path>>> save_copy_dialog(plat::desktop::FileDialogs& dialogs,
                                                                  fs::path downloaded, std::string proposed_name) {
  // The name comes from the message: no part of it may point elsewhere.
  std::erase_if(proposed_name, [](char c) { return c == '/' || c == '\\' || c == '\0'; });
  plat::desktop::SaveRequest request{tr("Salvar uma cópia"), std::move(proposed_name), {}};
  auto target = co_await dialogs.save(std::move(request));
  if (!target) co_return std::nullopt;
  auto job = [downloaded = std::move(downloaded), target = *target]() -> Outcome<fs::path> {
    std::error_code error;
    if (!fs::is_regular_file(downloaded, error)) return tl::unexpected(tr("Não consegui ler o arquivo baixado."));
    std::ifstream in(downloaded, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) return tl::unexpected(tr("Não consegui ler o arquivo baixado."));
    // The source is fully in memory before this line, because opening truncates: if the user picks
    // the downloaded file itself as the target, its contents are still there to write back.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows
    // in the test below.
    out.close();
    if (!out) return tl::unexpected(tr("Não consegui salvar o arquivo nesse lugar."));
    return target;
  };
  auto outcome = co_await plat::rt::blocking(std::move(job));
  if (!outcome) co_return Outcome<fs::path>(tl::unexpected(tr("Não consegui salvar o arquivo nesse lugar.")));
  co_return std::move(*outcome);
}

}  // namespace tegul::media
