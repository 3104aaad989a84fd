/*
 * Brings an attachment into the temporary store, one call at a time for each id. A call takes the
 * id's busy lock; if it had to wait and the file arrived meanwhile, it returns that file without a
 * request. Otherwise it asks the service, with the stored ETag when the old file is still there,
 * streams the body into a part file and commits it. A session may close or a file be forgotten
 * during any await, so the closed flag and the entry's generation are checked again before a path
 * is handed out.
 */
#include "tasks/temp_fetch.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "net/api/send.hpp"
#include "perf/counters.hpp"
#include "runtime/sync.hpp"

namespace tegul::tasks {
namespace {

namespace fs = std::filesystem;
using plat::rt::Task;
using Fetched = net::TempFetchOutcome;
using media::TempStore;

// A snapshot of one store entry, compared later with a newer one: a changed generation means the
// file was forgotten, a higher fetched that a fetch was completed. An id without an entry reads as
// zeros and no ETag.
struct Seen {
  std::uint64_t generation = 0;
  std::uint64_t fetched = 0;
  std::optional<std::string> etag;
};

// Copies the values out, so that entries_lock is never held across a co_await.
Seen seen(TempStore& store, const json::Uuid& id) {
  std::lock_guard guard(store.entries_lock);
  auto it = store.entries.find(id);
  if (it == store.entries.end()) return {};
  return {it->second.generation, it->second.fetched, it->second.etag};
}

bool closed(const TempStore& store) { return store.closed.load(std::memory_order_relaxed); }

perf::CacheCounters& counters() { return perf::cache_stats()[perf::Cache::anexo_disco]; }

TextResult<fs::path> failure(std::string_view text) { return tl::unexpected(i18n::tr(text)); }

// Steps 6 to 15, with the id's lock held. The body goes straight into a
// part file of the store, which is put in place once whole.
Task<TextResult<fs::path>> fetch_held(net::ApiClient api, media::TempStoreHandle store, std::string url,
                                      std::string content_type, json::Uuid id, std::uint64_t declared_bytes,
                                      fs::path path) {
  if (closed(*store)) co_return failure("A sessão foi encerrada.");
  const Seen start = seen(*store, id);
  std::optional<std::string> etag;
  // The ETag is worth sending only while the file is on disk; a "not modified" without a file
  // would leave nothing to return.
  if (start.etag && media::temp_store_has_file(*store, path)) etag = start.etag;
  const bool sent_etag = etag.has_value();
  auto opened = media::TempStorePart::open(*store, id);
  if (!opened) co_return failure("Não consegui salvar o arquivo.");
  // Shared, because the download's callback and the commit job each hold it.
  auto part = std::make_shared<media::TempStorePart>(std::move(*opened));
  const net::Download download{attachment_max_bytes(declared_bytes),
                               [part](std::string_view piece) { return part->write(piece); }};
  // A session that ended, or a file forgotten, while the body came takes its
  // part file with it: that is what the caller is told, not a failed save.
  const auto saving_failed = [&] {
    if (closed(*store)) return failure("A sessão foi encerrada.");
    if (media::temp_store_generation(*store, id) != start.generation) {
      return failure("Este arquivo não está mais disponível.");
    }
    return failure("Não consegui salvar o arquivo.");
  };
  Fetched outcome = co_await net::fetch_temp_file(api, url, std::move(etag), download);
  // The file can vanish while the request runs. "Not modified" is then useless, so the service is
  // asked once more without an ETag, which should bring the body.
  if (outcome.kind == Fetched::Kind::NotModified && (!sent_etag || !media::temp_store_has_file(*store, path))) {
    outcome = co_await net::fetch_temp_file(api, url, std::nullopt, download);
  }
  switch (outcome.kind) {
    case Fetched::Kind::Failed:
      // A user who lost access on the service does not keep the local copy either.
      if (outcome.access_lost) media::temp_store_forget(*store, {id});
      if (part->failed()) co_return saving_failed();
      co_return tl::unexpected(std::move(outcome.text));
    case Fetched::Kind::NotModified:
      // A second "not modified" without a usable file ends the call instead of asking forever.
      if (!sent_etag || !media::temp_store_has_file(*store, path)) co_return failure("Resposta inesperada do servidor.");
      if (closed(*store)) co_return failure("A sessão foi encerrada.");
      if (media::temp_store_generation(*store, id) != start.generation) {
        co_return failure("Este arquivo não está mais disponível.");
      }
      // A confirmed file counts as a hit although a request was made; only a body that came counts
      // as a miss.
      counters().hits.fetch_add(1, std::memory_order_relaxed);
      media::temp_store_mark_fetched(*store, id);
      media::temp_store_touch(*store, id, std::nullopt);
      co_return path;
    case Fetched::Kind::Fetched:
      break;
  }
  {
    std::lock_guard guard(store->entries_lock);
    store->entries[id].etag = outcome.etag;
  }
  counters().misses.fetch_add(1, std::memory_order_relaxed);
  if (part->size() == 0) co_return failure("Arquivo vazio.");
  auto write = [part, content_type]() -> TextResult<fs::path> {
    auto written = part->commit(content_type);
    if (!written) return tl::unexpected(i18n::tr("Não consegui salvar o arquivo."));
    return std::move(*written);
  };
  auto written = co_await job_or(std::move(write), "Não consegui salvar o arquivo.");
  if (!written) co_return saving_failed();
  // The commit was awaited too, and the file is now in place. If the session ended or the file was
  // forgotten meanwhile, it has to be deleted here, as the part file no longer stands for it.
  if (closed(*store)) {
    media::temp_store_delete(*store, *written);
    co_return failure("A sessão foi encerrada.");
  }
  if (media::temp_store_generation(*store, id) != start.generation) {
    media::temp_store_delete(*store, *written);
    co_return failure("Este arquivo não está mais disponível.");
  }
  media::temp_store_mark_fetched(*store, id);
  media::temp_store_touch(*store, id, *written);
  co_return written;
}

}  // namespace

std::uint64_t attachment_max_bytes(std::uint64_t declared_bytes) {
  // Nothing larger than the whole store could be kept anyway.
  return std::min(declared_bytes > 0 ? declared_bytes : undeclared_attachment_max_bytes, media::temp_store_max_bytes);
}

Task<TextResult<fs::path>> temp_store_fetch(net::ApiClient api, media::TempStoreHandle store, std::string url,
                                            std::string content_type, json::Uuid id, std::uint64_t declared_bytes) {
  // Without a media folder nothing is downloaded to be opened or shown.
  if (!store) co_return failure("Não consegui abrir o arquivo.");
  auto lock = media::temp_store_busy_lock(*store, id);
  // Taken before any waiting, as the base for telling what happened during the wait.
  const Seen before = seen(*store, id);
  // Tried without waiting first, only to learn whether another call was already busy with this id.
  std::optional<plat::rt::Permit> held = lock->try_lock();
  const bool waited = !held;
  if (waited) {
    counters().merges.fetch_add(1, std::memory_order_relaxed);
    held = co_await lock->lock();
  }
  const fs::path path = media::temp_store_path(*store, id, content_type);
  TextResult<fs::path> result = failure("A sessão foi encerrada.");
  const Seen now = seen(*store, id);
  // For example, fetched going from 3 to 4 with the same generation means the earlier call
  // succeeded, and its file is reused. Had that call failed, fetched would still be 3 and this one
  // would fetch for itself.
  if (waited && !closed(*store) && media::temp_store_has_file(*store, path) && now.fetched > before.fetched &&
      now.generation == before.generation) {
    result = path;  // the call waited for brought this very file
  } else {
    result = co_await fetch_held(std::move(api), store, std::move(url), std::move(content_type), id, declared_bytes,
                                 path);
  }
  media::temp_store_busy_release(*store, id, lock);
  held.reset();
  co_return result;
}

}  // namespace tegul::tasks
