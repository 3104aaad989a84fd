/*
 * Keeps media files in a folder belonging to one session, under a size limit. A writer opens a
 * TempStorePart, writes pieces and commits, and the closing rename makes the file appear under its
 * id and extension. temp_store_touch then records the use and removes the least recently used
 * files above the limit. One lock guards the per-id records and another the map of per-id mutexes;
 * no function here holds both. What is on disk is found by listing the folder, and names lead back
 * to ids through their stem.
 */
#include "media/temp_store.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <thread>

#include "media/private_dir.hpp"
#include "perf/counters.hpp"
#include "runtime/sync.hpp"

namespace tegul::media {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view part_suffix = ".part";

// The session folder, when it exists and is still ours.
tl::expected<PrivateDir, std::error_code> session_folder(const TempStore& store, bool create) {
  auto root = PrivateDir::open(store.root, create);
  if (!root) return tl::unexpected(root.error());
  return root->child(store.session, create);
}

// Up to the first dot, which yields the id both for a finished "id.png" and for an unfinished
// "id.other.part". A name without a dot is returned whole.
std::string_view stem_of(std::string_view name) { return name.substr(0, name.find('.')); }

}  // namespace

// A relative path in either variable is ignored, since it would depend on the current folder. None
// when neither gives an absolute one.
std::optional<fs::path> temp_media_root() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && fs::path(cache).is_absolute()) return fs::path(cache) / temp_media_folder_name;
  const char* home = std::getenv("HOME");
  if (home && fs::path(home).is_absolute()) return fs::path(home) / ".cache" / temp_media_folder_name;
  return std::nullopt;
}

// Sets up names alone; the folder on disk is made when the first part is opened.
TempStoreHandle temp_store_new(fs::path root) {
  auto store = std::make_shared<TempStore>();
  store->root = std::move(root);
  store->session = "s-" + json::Uuid::random_v4().to_string();
  store->dir = store->root / store->session;
  return store;
}

// The type must match exactly: one with parameters after it, or in other letter case, gives "bin".
std::string_view temp_store_extension(std::string_view content_type) {
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"image/png", "png"}, {"image/jpeg", "jpg"},       {"image/gif", "gif"},   {"image/webp", "webp"},
      {"video/mp4", "mp4"}, {"video/quicktime", "mov"}, {"video/webm", "webm"},
  };
  for (const auto& [type, extension] : table) {
    if (type == content_type) return extension;
  }
  return "bin";
}

std::string temp_store_file_name(const json::Uuid& id, std::string_view content_type) {
  return id.to_string() + "." + std::string(temp_store_extension(content_type));
}

fs::path temp_store_path(const TempStore& store, const json::Uuid& id, std::string_view content_type) {
  return store.dir / temp_store_file_name(id, content_type);
}

MediaKind content_type_kind(std::string_view content_type) {
  const std::string_view major = content_type.substr(0, content_type.find('/'));
  if (major == "image") return MediaKind::image;
  if (major == "video") return MediaKind::video;
  return MediaKind::other;
}

// Callers asking for the same id get the same mutex, made on first request. It is returned
// unlocked, and the map's lock is held just for the lookup.
std::shared_ptr<plat::rt::Mutex> temp_store_busy_lock(TempStore& store, const json::Uuid& id) {
  std::lock_guard guard(store.busy_lock);
  auto& lock = store.busy[id];
  if (!lock) lock = std::make_shared<plat::rt::Mutex>();
  return lock;
}

// Pass the very handle that was obtained, not a copy, because the count below includes it. With
// another caller holding the mutex the count is at least 3 and the entry stays; no new handle can
// be taken from the map meanwhile, as its lock is held.
void temp_store_busy_release(TempStore& store, const json::Uuid& id, const std::shared_ptr<plat::rt::Mutex>& held) {
  std::lock_guard guard(store.busy_lock);
  auto it = store.busy.find(id);
  // The map's handle and this one: nobody else waits for the id.
  if (it != store.busy.end() && it->second == held && held.use_count() == 2) store.busy.erase(it);
}

// An unknown id gives 0 and gets no record. temp_store_forget raises the number, so a changed
// value shows that the id was forgotten in between.
std::uint64_t temp_store_generation(TempStore& store, const json::Uuid& id) {
  std::lock_guard guard(store.entries_lock);
  auto it = store.entries.find(id);
  return it == store.entries.end() ? 0 : it->second.generation;
}

void temp_store_mark_fetched(TempStore& store, const json::Uuid& id) {
  std::lock_guard guard(store.entries_lock);
  ++store.entries[id].fetched;
}

// Looks at the disk anew each time. An empty file counts as absent, and so does a path outside
// this session's folder.
bool temp_store_has_file(const TempStore& store, const fs::path& path) {
  if (path.parent_path() != store.dir) return false;
  auto folder = session_folder(store, false);
  if (!folder) return false;
  auto entry = folder->stat(path.filename().string());
  return entry && entry->type == PrivateDir::Entry::Type::file && entry->size > 0;
}

tl::expected<fs::path, std::error_code> temp_store_write(const TempStore& store, const json::Uuid& id,
                                                         std::string_view content_type, std::string_view bytes) {
  auto part = TempStorePart::open(store, id);
  if (!part) return tl::unexpected(part.error());
  // Returning here destroys the part, which removes the incomplete file.
  if (!part->write(bytes)) return tl::unexpected(std::make_error_code(std::errc::io_error));
  return part->commit(content_type);
}

tl::expected<TempStorePart, std::error_code> TempStorePart::open(const TempStore& store, const json::Uuid& id) {
  auto folder = session_folder(store, true);
  if (!folder) return tl::unexpected(folder.error());
  // The second, random id lets two writers of the same media work side by side without sharing a
  // file.
  std::string name = id.to_string() + "." + json::Uuid::random_v4().to_string() + std::string(part_suffix);
  auto fd = folder->create_new(name);
  if (!fd) return tl::unexpected(fd.error());
  // From here the part owns the descriptor and the file's name, and cleans up both unless it is
  // committed.
  return TempStorePart(std::move(*folder), std::move(name), *fd, id, store.dir);
}

TempStorePart::TempStorePart(TempStorePart&& other) noexcept
    : folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      id_(other.id_),
      dir_(std::move(other.dir_)),
      size_(other.size_),
      failed_(other.failed_) {
  // A moved-from string may still hold text, so it is cleared; otherwise the old object's
  // destructor would remove the file the new one is writing.
  other.name_.clear();
}

TempStorePart::~TempStorePart() { drop(); }

// Both fields are emptied as they are used, so a second call does nothing. After a commit the name
// is already empty and the finished file stays.
void TempStorePart::drop() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!name_.empty()) folder_.remove(std::exchange(name_, {}));
}

bool TempStorePart::write(std::string_view piece) {
  if (failed_ || fd_ < 0) return false;
  if (write_all(fd_, piece)) {
    // A failed piece may be partly on disk, so the failure sticks: later writes and the commit are
    // refused.
    failed_ = true;
    return false;
  }
  size_ += piece.size();
  return true;
}

tl::expected<fs::path, std::error_code> TempStorePart::commit(std::string_view content_type) {
  if (failed_ || fd_ < 0 || name_.empty()) return tl::unexpected(std::make_error_code(std::errc::io_error));
  // Closing comes before the rename because it can still report a write error. The descriptor is
  // given up whatever the result, so drop does not close it twice.
  const bool closed = ::close(std::exchange(fd_, -1)) == 0;
  if (!closed) {
    drop();
    return tl::unexpected(std::make_error_code(std::errc::io_error));
  }
  const std::string name = temp_store_file_name(id_, content_type);
  if (auto error = folder_.rename(name_, name)) {
    drop();
    return tl::unexpected(error);
  }
  // The temporary name no longer exists, and clearing it leaves the destructor nothing to remove.
  name_.clear();
  return dir_ / name;
}

void temp_store_delete(const TempStore& store, const fs::path& path) {
  if (path.parent_path() != store.dir) return;
  if (auto folder = session_folder(store, false)) folder->remove(path.filename().string());
}

// Marks the id as just used and, when a new file was added, brings the folder back under the
// limit. Without a new file the disk is not touched.
void temp_store_touch(TempStore& store, const json::Uuid& id, const std::optional<fs::path>& new_file) {
  // The first tick is 1, which leaves 0 for ids with no recorded use.
  const std::uint64_t tick = store.clock.fetch_add(1) + 1;
  {
    std::lock_guard guard(store.entries_lock);
    store.entries[id].last_used = tick;
  }
  if (!new_file) return;
  auto folder = session_folder(store, false);
  if (!folder) return;
  auto listed = folder->list();
  if (!listed) return;
  // A copy of the use times, keyed by text as file names are, so that the lock is not held during
  // the removals.
  std::map<std::string, std::uint64_t, std::less<>> last_use;
  {
    std::lock_guard guard(store.entries_lock);
    for (const auto& [entry_id, entry] : store.entries) last_use.emplace(entry_id.to_string(), entry.last_used);
  }
  struct Candidate {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t last_used = 0;
  };
  const std::string new_name = new_file->filename().string();
  std::uint64_t total = 0;
  std::vector<Candidate> candidates;
  for (const PrivateDir::Entry& e : *listed) {
    // The new file counts towards the total but is no candidate, so it stays even when it alone
    // exceeds the limit.
    if (e.name == new_name) {
      total += e.size;
      continue;
    }
    // Files still being written are neither counted nor removed.
    if (e.name.ends_with(part_suffix)) continue;
    auto known = last_use.find(stem_of(e.name));
    // A file whose id has no record gets 0 and so is among the first to go.
    candidates.push_back({e.name, e.size, known == last_use.end() ? 0 : known->second});
    total += e.size;
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.last_used < b.last_used; });
  auto& counters = perf::cache_stats()[perf::Cache::anexo_disco];
  for (const Candidate& c : candidates) {
    // With a limit of 100, a new file of 40 and older ones of 50 and 30, the total is 120;
    // removing the 50 leaves 70 and the 30 stays.
    if (total <= store.max_bytes) break;
    // A result that is empty means success. After a failure the total stays as it was, and the
    // next candidate is tried.
    if (!folder->remove(c.name)) {
      total -= c.size;
      counters.evictions.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

void temp_store_forget(TempStore& store, const std::vector<json::Uuid>& ids) {
  std::set<std::string, std::less<>> names;
  {
    std::lock_guard guard(store.entries_lock);
    // The set drops repeated ids, so each has its generation raised once per call.
    for (const json::Uuid& id : std::set<json::Uuid>(ids.begin(), ids.end())) {
      // An id without a record gets one here, since its new generation has to be remembered.
      TempEntry& entry = store.entries[id];
      ++entry.generation;
      entry.etag.reset();
      names.insert(id.to_string());
    }
  }
  auto folder = session_folder(store, false);
  if (!folder) return;
  auto listed = folder->list();
  if (!listed) return;
  for (const PrivateDir::Entry& e : *listed) {
    // Comparing stems removes the file under any extension, and unfinished parts of the id as
    // well.
    if (names.contains(stem_of(e.name))) folder->remove(e.name);
  }
}

void temp_store_close(TempStore& store) {
  // The store is marked closed before its folder is removed.
  store.closed.store(true, std::memory_order_relaxed);
  if (auto root = PrivateDir::open(store.root, false)) root->remove(store.session);
}

void temp_store_cleanup(const fs::path& root, std::chrono::seconds max_age, fs::file_time_type now) {
  auto folder = PrivateDir::open(root, false);
  if (!folder) return;  // missing, a link, or not ours: nothing of ours to clean
  auto listed = folder->list();
  if (!listed) return;
  using Type = PrivateDir::Entry::Type;
  for (const PrivateDir::Entry& e : *listed) {
    if (e.type == Type::link) continue;
    // Everything that is neither a link nor a folder goes, whatever its age.
    if (e.type != Type::folder) {
      folder->remove(e.name);
      continue;
    }
    const bool session = e.name.size() >= 2 && e.name.starts_with("s-");
    // A time later than `now` counts as old. With a limit of two days a session folder changed 47
    // hours ago stays and one changed 49 hours ago goes.
    if (session && (e.modified > now || now - e.modified > max_age)) folder->remove(e.name);
  }
}

void temp_store_sweep_on_start() {
  if (auto root = temp_media_root()) temp_store_cleanup(*root, session_folder_max_age);
}

}  // namespace tegul::media
