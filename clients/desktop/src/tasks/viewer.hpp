#pragma once
// The media viewer's file work: saving a copy of the shown file where the
// user chooses. The name proposed in the dialog comes from another user, so
// it is cleaned first: it can name a file, never a place.

#include <memory>
#include <string>
#include <string_view>

#include "media/temp_store.hpp"
#include "net/api/client.hpp"
#include "tasks/frame.hpp"
#include "tasks/handoff.hpp"

namespace plat::desktop {
class FileDialogs;
}

namespace tegul::tasks {

// The file's local copy, the save dialog with the cleaned name, then the copy
// written there; `attachment_opened` with nothing when saved or cancelled.
AppTask save_copy_task(net::ApiClient client, media::TempStoreHandle store, json::Uuid id, std::string url,
                       std::string content_type, std::string proposed_name,
                       std::shared_ptr<plat::desktop::FileDialogs> dialogs);

// A file name from outside made safe to propose: no path separators, no
// control characters, no "." or ".." and no name the Windows file system
// reserves; "arquivo" when nothing usable is left.
std::string clean_file_name(std::string_view name);

}  // namespace tegul::tasks
