#pragma once
// The installer's update tool and the blocking jobs that drive it: whether it
// manages this installation, the download of a release checked against the
// signed manifest, and the apply that hands that release to the tool and lets
// the program end. A downloaded release travels from the download to the
// apply in a slot; only a release matched against a manifest verified in this
// run ever goes in, so nothing else is ever installed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "net/records/catalog.hpp"

namespace tegul::update {

// One package of a release as the update tool describes it.
struct ToolPackage {
  std::string file;
  std::string sha256;
  std::uint64_t size = 0;
  friend bool operator==(const ToolPackage&, const ToolPackage&) = default;
};

// A release the update tool offers: its version and its packages, the full
// package first, then the delta packages that lead to it.
struct ToolRelease {
  std::string version;
  std::vector<ToolPackage> packages;
  friend bool operator==(const ToolRelease&, const ToolRelease&) = default;
};

// The update tool opened for one update service. Every call blocks.
class UpdateClient {
 public:
  virtual ~UpdateClient() = default;
  // A release newer than the running program; none when the feed is empty or
  // holds nothing newer; else the tool's error.
  virtual tl::expected<std::optional<ToolRelease>, std::string> check() = 0;
  // Fetches the release's packages into the tool's package folder.
  virtual tl::expected<void, std::string> download(const ToolRelease& release) = 0;
  // Starts the tool so that it waits for this process to end, installs the
  // release (showing its own window) and starts the program again with the
  // arguments.
  virtual tl::expected<void, std::string> apply_after_exit(const ToolRelease& release,
                                                           const std::vector<std::string>& restart_arguments) = 0;
};

class UpdateTool {
 public:
  virtual ~UpdateTool() = default;
  // The tool for the update service at `base`; the tool's error when the
  // running program was not installed by the installer.
  virtual tl::expected<std::unique_ptr<UpdateClient>, std::string> open(std::string_view base) = 0;
};

// The release the last download left for the apply.
class DownloadedUpdate {
 public:
  void put(ToolRelease release);
  // The release, leaving the slot empty.
  std::optional<ToolRelease> take();

 private:
  std::mutex lock_;
  std::optional<ToolRelease> release_;
};

// What the update tasks work with.
struct UpdateRuntime {
  std::shared_ptr<UpdateTool> tool;              // none where the installer has none (Linux)
  std::shared_ptr<DownloadedUpdate> downloaded;  // never empty
  // Ends the process after the given time, whatever else it is doing.
  std::function<void(std::chrono::seconds)> exit_after;
};

// The platform's update tool; none where the installer has none (Linux).
std::shared_ptr<UpdateTool> platform_update_tool();
// The process's own: the platform's update tool, one slot for the whole run,
// and a detached thread that ends the process.
UpdateRuntime platform_update_runtime();

// Nothing when the offered release is the one the verified manifest lists,
// else the translated mismatch text.
tl::expected<void, std::string> update_matches_manifest(std::string_view release_version,
                                                        const std::vector<ToolPackage>& packages,
                                                        const records::UpdateManifest& manifest);

// True when the tool opens for `base`; nothing is logged.
bool update_installed_job(UpdateTool& tool, std::string_view base);

// Finds the tool's release, checks it against the verified manifest before
// anything is fetched, downloads it and puts it in the slot; else the
// translated text (the tool's own errors go to the log).
tl::expected<void, std::string> update_download_job(UpdateTool& tool, std::string_view base,
                                                    const records::UpdateManifest& manifest,
                                                    DownloadedUpdate& downloaded);

// Takes the slot's release and has the tool install it once this process has
// ended, then asks for the process to end within 10 s; else the translated
// text. An empty slot is refused: the tool's own downloads are never
// installed unchecked.
tl::expected<void, std::string> update_apply_job(UpdateTool& tool, std::string_view base,
                                                 const std::vector<std::string>& restart_arguments,
                                                 DownloadedUpdate& downloaded,
                                                 const std::function<void(std::chrono::seconds)>& exit_after);

}  // namespace tegul::update
