#pragma once
// The file dialogs of the program: pictures for a profile or a server,
// files to attach, the picture of a new emoji or sticker, and the place to
// save a copy of an attachment. Each applies its first size limit before
// anything is read; contents are read on the blocking pool.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "media/art_file.hpp"
#include "media/intake.hpp"
#include "runtime/task.hpp"

namespace plat::desktop {
class FileDialogs;
}

namespace tegul::media {

// One picked picture's bytes, or the refusal; nothing when cancelled.
using PickedImage = std::optional<Outcome<SharedBytes>>;

plat::rt::Task<PickedImage> pick_image_file(plat::desktop::FileDialogs& dialogs, std::string title,
                                            std::vector<std::string> extensions);
plat::rt::Task<PickedImage> pick_server_image(plat::desktop::FileDialogs& dialogs);
plat::rt::Task<PickedImage> pick_avatar_image(plat::desktop::FileDialogs& dialogs);
plat::rt::Task<PickedImage> pick_banner_image(plat::desktop::FileDialogs& dialogs);

// Attachments through the dialog (an empty list when cancelled), through
// dropped paths, and the collection both end with.
plat::rt::Task<PickedFiles> pick_attachments_dialog(plat::desktop::FileDialogs& dialogs, UploadLimits limits);
plat::rt::Task<PickedFiles> attach_paths_task(std::vector<std::filesystem::path> paths, UploadLimits limits);
plat::rt::Task<PickedFiles> collect_attachments_task(std::vector<std::filesystem::path> paths, UploadLimits limits);

// The picture of a new emoji (kind 0) or sticker (kind 1): nothing chosen,
// or the checked file, or the text that refuses it.
struct ArtPickOutcome {
  std::uint8_t kind = 0;
  std::optional<Outcome<CheckedArtFile>> picked;  // none: nothing chosen
};
plat::rt::Task<ArtPickOutcome> pick_art_file(plat::desktop::FileDialogs& dialogs, std::uint8_t kind);

// "Salvar uma cópia": asks where, then copies the downloaded file there.
// Nothing when cancelled; the proposed name loses any path separators.
plat::rt::Task<std::optional<Outcome<std::filesystem::path>>> save_copy_dialog(plat::desktop::FileDialogs& dialogs,
                                                                              std::filesystem::path downloaded,
                                                                              std::string proposed_name);

}  // namespace tegul::media
