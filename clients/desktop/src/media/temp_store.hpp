#pragma once
// The temporary media store: attachment files downloaded during one signed-in
// session, kept in a session folder ("s-" and a fresh UUID) under a media
// root that belongs to this user alone (see private_dir.hpp). Each file is
// named by its attachment id and an extension from its content type; a small
// record per id holds its ETag, a generation raised when it is forgotten, its
// last use and how many fetches put it in place. After each new file the
// folder is trimmed to 512 MiB, least recently used first. The application
// core owns the current store and hands shared handles to the download tasks;
// the download (tasks/temp_fetch) is the only writer.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <tl/expected.hpp>

#include "json/uuid.hpp"
#include "media/kind.hpp"
#include "media/private_dir.hpp"

namespace plat::rt {
class Mutex;
}

namespace tegul::media {

struct TempEntry {
  std::optional<std::string> etag;  // of the last full download
  std::uint64_t generation = 0;     // raised each time the id is forgotten
  std::uint64_t last_used = 0;      // the store's clock at the last use
  std::uint64_t fetched = 0;        // fetches that ended with the file in place
};

inline constexpr std::uint64_t temp_store_max_bytes = 536'870'912;
inline constexpr std::chrono::seconds session_folder_max_age{172'800};
inline constexpr std::string_view temp_media_folder_name = "tegul-media";

struct TempStore {
  std::filesystem::path root;  // the media root
  std::string session;         // the session folder's name in the root
  std::filesystem::path dir;   // root / session

  std::mutex busy_lock;
  std::map<json::Uuid, std::shared_ptr<plat::rt::Mutex>> busy;  // under busy_lock
  std::mutex entries_lock;
  std::map<json::Uuid, TempEntry> entries;  // under entries_lock
  std::atomic<std::uint64_t> clock{0};
  std::uint64_t max_bytes = temp_store_max_bytes;
  std::atomic<bool> closed{false};
};

using TempStoreHandle = std::shared_ptr<TempStore>;

// The user's own media root: "tegul-media" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache); none when neither is known.
std::optional<std::filesystem::path> temp_media_root();

// A store with a fresh session folder name under `root`; nothing is made on disk.
TempStoreHandle temp_store_new(std::filesystem::path root);

// "png", "jpg", "gif", "webp", "mp4", "mov", "webm" for their exact content
// types, "bin" for anything else.
std::string_view temp_store_extension(std::string_view content_type);
std::string temp_store_file_name(const json::Uuid& id, std::string_view content_type);
std::filesystem::path temp_store_path(const TempStore& store, const json::Uuid& id, std::string_view content_type);

// By the text before the first "/": exactly "image" or "video".
MediaKind content_type_kind(std::string_view content_type);

// The id's lock for the whole of a fetch, made when there is none.
std::shared_ptr<plat::rt::Mutex> temp_store_busy_lock(TempStore& store, const json::Uuid& id);
// Drops the id's lock from the map when `held` is the last handle besides the map's.
void temp_store_busy_release(TempStore& store, const json::Uuid& id, const std::shared_ptr<plat::rt::Mutex>& held);

std::uint64_t temp_store_generation(TempStore& store, const json::Uuid& id);
void temp_store_mark_fetched(TempStore& store, const json::Uuid& id);

// Whether `path` is a file of more than 0 bytes in the session folder.
bool temp_store_has_file(const TempStore& store, const std::filesystem::path& path);

// Writes the bytes to `{id}.{uuid}.part` in the session folder (made when
// missing) and renames it to the id's file; the part file is gone on failure.
tl::expected<std::filesystem::path, std::error_code> temp_store_write(const TempStore& store, const json::Uuid& id,
                                                                      std::string_view content_type,
                                                                      std::string_view bytes);
// Deletes one file of the session folder, ignoring errors.
void temp_store_delete(const TempStore& store, const std::filesystem::path& path);

// A file on its way into the store: a new private file beside the kept ones,
// written piece by piece as it downloads, then put in place under the
// attachment's name. One that is never put in place is deleted.
class TempStorePart {
 public:
  static tl::expected<TempStorePart, std::error_code> open(const TempStore& store, const json::Uuid& id);
  TempStorePart(TempStorePart&& other) noexcept;
  TempStorePart& operator=(TempStorePart&&) = delete;
  TempStorePart(const TempStorePart&) = delete;
  ~TempStorePart();

  // False once a write has failed; nothing more is written then.
  bool write(std::string_view piece);
  std::uint64_t size() const { return size_; }
  bool failed() const { return failed_; }
  // Puts the file in place under the attachment's name and gives its path.
  tl::expected<std::filesystem::path, std::error_code> commit(std::string_view content_type);

 private:
  TempStorePart(PrivateDir folder, std::string name, int fd, json::Uuid id, std::filesystem::path dir)
      : folder_(std::move(folder)), name_(std::move(name)), fd_(fd), id_(id), dir_(std::move(dir)) {}
  void drop();

  PrivateDir folder_;
  std::string name_;
  int fd_ = -1;
  json::Uuid id_;
  std::filesystem::path dir_;
  std::uint64_t size_ = 0;
  bool failed_ = false;
};

// Records a use; with a new file, trims the session folder to max_bytes,
// never touching the new file or a ".part" file.
void temp_store_touch(TempStore& store, const json::Uuid& id, const std::optional<std::filesystem::path>& new_file);

// Raises the ids' generations, drops their ETags and deletes their files
// (part files included).
void temp_store_forget(TempStore& store, const std::vector<json::Uuid>& ids);

// The end of the session: later downloads stop, and the session folder goes.
void temp_store_close(TempStore& store);

// The start-up sweep of a media root: plain files go whatever their age, and
// session folders ("s-...") last written more than `max_age` ago or in the
// future; other folders and links stay. A root that is a link, or not this
// user's own, is left alone.
void temp_store_cleanup(const std::filesystem::path& root, std::chrono::seconds max_age,
                        std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());
// The sweep of the user's media root with 48 hours, at process start.
void temp_store_sweep_on_start();

}  // namespace tegul::media
