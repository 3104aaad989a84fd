/*
 * Fetches a media file into the local store and then either decodes it for the viewer or copies it
 * to a place the user picks. For a picture, the first decode yields a fitted copy and, through a
 * shared optional path, tells the follow-up step whether a second, whole decode is due; both
 * decodes pass through the same gate. Saving runs fetch, dialog, read and write in that order and
 * stops at the first step that fails. The proposed file name goes through `clean_file_name` before
 * the dialog sees it.
 */
#include "tasks/viewer.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "desktop/dialogs.hpp"
#include "tasks/account.hpp"
#include "media/decode_gate.hpp"
#include "models/unicode.hpp"
#include "tasks/temp_fetch.hpp"

namespace tegul::tasks {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t name_max_bytes = 200;
constexpr std::size_t extension_max_bytes = 16;  // with its dot

bool reserved_on_windows(std::string_view name) {
  // The part before the first dot decides, so "con.tar.gz" is tested as "CON"; a name without a
  // dot is tested whole.
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && (stem.back() == ' ')) stem.pop_back();
  // The cast to unsigned char is needed because `toupper` is undefined for negative values, which
  // bytes of non-ASCII names can be.
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::string_view reserved[] = {"CON", "PRN", "AUX", "NUL"};
  if (std::ranges::find(reserved, stem) != std::end(reserved)) return true;
  // "COM1" to "COM9" and "LPT1" to "LPT9" match; "COM0" and "COM10" do not.
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

std::string read_whole(const fs::path& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened leaves the stream failed and gives false; an empty file gives
  // true with no bytes.
  ok = static_cast<bool>(in) || in.eof();
  return bytes;
}

plat::rt::Task<AppMessage> save_body(net::ApiClient client, media::TempStoreHandle store, json::Uuid id,
                                     std::uint64_t declared_bytes, std::string url, std::string content_type, std::string proposed,
                                     std::shared_ptr<plat::desktop::FileDialogs> dialogs) {
  // The fetch comes before the dialog, so the user is asked for a place only once there is a file
  // to copy.
  auto local =
      co_await temp_store_fetch(std::move(client), store, std::move(url), std::move(content_type), id, declared_bytes);
  if (!local) co_return attachment_opened(std::move(local.error()));
  plat::desktop::SaveRequest request{i18n::tr("Salvar uma cópia"), clean_file_name(proposed), {}};
  auto chosen = co_await dialogs->save(std::move(request));
  if (!chosen) co_return attachment_opened(std::nullopt);
  // This closure owns its path, and the write closure below owns its target and bytes, so neither
  // job refers to the coroutine's locals.
  auto read = [path = *local]() -> TextResult<std::string> {
    bool ok = false;
    std::string bytes = read_whole(path, ok);
    if (!ok) return tl::unexpected(i18n::tr("Não consegui ler o arquivo baixado."));
    return bytes;
  };
  auto bytes = co_await job_or(std::move(read), "Não consegui ler o arquivo baixado.");
  if (!bytes) co_return attachment_opened(std::move(bytes.error()));
  auto write = [target = *chosen, bytes = std::move(*bytes)]() -> TextResult<bool> {
    if (!write_whole_file(target, bytes)) return tl::unexpected(i18n::tr("Não consegui salvar o arquivo nesse lugar."));
    return true;
  };
  auto written = co_await job_or(std::move(write), "Não consegui salvar o arquivo nesse lugar.");
  if (!written) co_return attachment_opened(std::move(written.error()));
  co_return attachment_opened(std::nullopt);
}

// One decode of the picture's file under the decode gate.
plat::rt::Task<TextResult<ViewerPicture>> gated_decode(std::shared_ptr<PictureKit> kit, std::filesystem::path file,
                                                       ViewerStage stage) {
  auto job = [kit, file = std::move(file), stage]() { return kit->viewer_image(file, stage); };
  // The job above is only built, not run; it starts once the permit is held, and the permit is
  // given back after its result has arrived.
  auto permit = co_await media::decode_gate().acquire();
  auto picture = co_await job_or(std::move(job), "Não consegui preparar a imagem.");
  permit.release();
  co_return picture;
}

// A decode's picture and the whole picture's size, or its text.
void take_decoded(ViewerLoaded& loaded, TextResult<ViewerPicture> picture) {
  // A failure puts the text in `result` and leaves both sizes at 0.
  if (!picture) {
    loaded.result = std::move(picture.error());
    return;
  }
  loaded.whole_width = picture->whole_width;
  loaded.whole_height = picture->whole_height;
  loaded.result = std::move(picture->image);
}

plat::rt::Task<AppMessage> decode_body(net::ApiClient client, media::TempStoreHandle store, std::uint64_t request,
                                       json::Uuid id, std::uint64_t declared_bytes, std::string url,
                                       std::string content_type, bool video, std::shared_ptr<PictureKit> kit,
                                       std::shared_ptr<std::optional<fs::path>> whole_from) {
  auto local = co_await temp_store_fetch(std::move(client), std::move(store), std::move(url), std::move(content_type), id,
                                         declared_bytes);
  ViewerLoaded loaded{request, std::string()};
  if (!local) {
    loaded.result = std::move(local.error());
  } else if (video) {
    loaded.result = std::move(*local);
  } else if (!kit) {
    loaded.result = i18n::tr("Não consegui preparar a imagem.");
  } else {
    auto picture = co_await gated_decode(kit, *local, ViewerStage::fitted);
    // This must run before `take_decoded` moves the picture away. A failed decode, a video or a
    // picture already whole leaves the path empty, and no second decode follows.
    if (picture && !picture->is_whole()) *whole_from = *local;
    take_decoded(loaded, std::move(picture));
  }
  co_return result_message(AppMessageKind::viewer_loaded, std::move(loaded));
}

// The whole picture after its fitted copy; nothing when it cannot be had,
// the copy staying on screen.
plat::rt::Task<AppMessage> whole_body(std::uint64_t request, fs::path file, std::shared_ptr<PictureKit> kit) {
  auto picture = co_await gated_decode(std::move(kit), std::move(file), ViewerStage::whole);
  ViewerLoaded loaded{request, std::string()};
  // Set before the outcome is known, so a failed second decode can also be told from a failed
  // first one.
  loaded.whole = true;
  take_decoded(loaded, std::move(picture));
  co_return result_message(AppMessageKind::viewer_loaded, std::move(loaded));
}

}  // namespace

AppTask viewer_decode_task(net::ApiClient client, media::TempStoreHandle store, std::uint64_t request, json::Uuid id,
                           std::uint64_t declared_bytes, std::string url, std::string content_type, bool video,
                           std::shared_ptr<PictureKit> kit) {
  // Set by the first decode, before its message, when the whole picture is to follow.
  auto whole_from = std::make_shared<std::optional<fs::path>>();
  AppTask fitted = launch(decode_body(std::move(client), std::move(store), request, id, declared_bytes, std::move(url),
                                      std::move(content_type), video, kit, whole_from));
  // The continuation reads `whole_from` only after the first decode has produced its message. That
  // message is passed on in the same batch as the second decode, so it need not wait for it.
  return fitted.then([request, kit, whole_from](AppMessage first) {
    std::vector<AppTask> parts;
    parts.push_back(AppTask::done(std::move(first)));
    if (*whole_from) parts.push_back(launch(whole_body(request, std::move(**whole_from), kit)));
    return AppTask::batch(std::move(parts));
  });
}

namespace {

// The longest start of `text` of at most `bytes` bytes that cuts no character.
std::string_view utf8_start(std::string_view text, std::size_t bytes) {
  // Past this return `text[bytes]` is in range: it is the first byte left out. If it continues a
  // character, the cut moves back to that character's start. With a limit of 200 and a two-byte
  // letter at 199 and 200, the cut falls at 199 and the letter goes entirely.
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

}  // namespace

std::string clean_file_name(std::string_view name) {
  std::string kept;
  for (std::size_t at = 0; at < name.size();) {
    // `next_scalar` moves `at` forward, which is why the loop has no step of its own.
    const char32_t c = models::next_scalar(name, at);
    // Control characters and the marks that turn text around make a name
    // read as another.
    if (models::is_control(c) || models::is_direction_control(c) || c == 0x200E || c == 0x200F) continue;
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') {
      kept += '_';
      continue;
    }
    models::append_scalar(kept, c);
  }
  // No leading dots (".." or a hidden file) and no trailing dots or blanks.
  const auto first = kept.find_first_not_of(". ");
  // Separators are already underscores here, so "../x" has become ".._x" and ends as "_x". A name
  // of dots and blanks alone becomes empty.
  kept = first == std::string::npos ? std::string() : kept.substr(first);
  while (!kept.empty() && (kept.back() == '.' || kept.back() == ' ')) kept.pop_back();
  if (kept.size() > name_max_bytes) {
    // The stem is cut and a short extension kept, so the copy still opens
    // as what it is.
    const std::size_t dot = kept.rfind('.');
    // The length counts the dot, so ".jpeg" is 5 bytes. A 300-byte name ending in it keeps at most
    // 195 bytes of stem, for 200 in all; a longer ending is cut like the rest.
    const bool keeps_extension = dot != std::string::npos && dot > 0 && kept.size() - dot <= extension_max_bytes;
    const std::string extension = keeps_extension ? kept.substr(dot) : std::string();
    kept = std::string(utf8_start(kept, name_max_bytes - extension.size())) + extension;
  }
  if (kept.empty()) return i18n::tr("arquivo");
  // Tested last, on the trimmed and shortened name, since those steps can themselves expose a
  // reserved one: ".con" becomes "con" and then "_con".
  if (reserved_on_windows(kept)) kept.insert(0, "_");
  return kept;
}

AppTask save_copy_task(net::ApiClient client, media::TempStoreHandle store, json::Uuid id, std::uint64_t declared_bytes,
                       std::string url, std::string content_type, std::string proposed_name,
                       std::shared_ptr<plat::desktop::FileDialogs> dialogs) {
  return launch(save_body(std::move(client), std::move(store), id, declared_bytes, std::move(url), std::move(content_type),
                          std::move(proposed_name), std::move(dialogs)));
}

}  // namespace tegul::tasks
