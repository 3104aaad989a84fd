#pragma once
// The media viewer's file work: saving a copy of the shown file where the
// user chooses. The name proposed in the dialog comes from another user, so
// it is cleaned first: it can name a file, never a place.

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "media/temp_store.hpp"
#include "net/api/client.hpp"
#include "tasks/frame.hpp"
#include "tasks/handoff.hpp"
#include "tasks/picture_kit.hpp"

namespace plat::desktop {
class FileDialogs;
}

namespace tegul::tasks {

// viewer_loaded: for the viewer's request, the picture, a video's local
// file, or the text. A picture comes fitted to the viewer first; one larger
// than that comes again whole (`whole` set) once decoded.
struct ViewerLoaded {
  std::uint64_t request = 0;
  std::variant<PreparedImage, std::filesystem::path, std::string> result;
  std::uint32_t whole_width = 0;  // a picture's whole size; 0: the picture's own
  std::uint32_t whole_height = 0;
  bool whole = false;  // the whole picture after its fitted copy
};

// The file's local copy, then for a picture its decodes under the decode
// gate, each its own message: the copy fitted inside the viewer's largest
// area, then for a larger picture the whole picture, which a failure leaves
// out; a video is handed over as its file.
AppTask viewer_decode_task(net::ApiClient client, media::TempStoreHandle store, std::uint64_t request, json::Uuid id,
                           std::uint64_t declared_bytes, std::string url, std::string content_type, bool video,
                           std::shared_ptr<PictureKit> kit = platform_picture_kit());

// The file's local copy, the save dialog with the cleaned name, then the copy
// written there; `attachment_opened` with nothing when saved or cancelled.
AppTask save_copy_task(net::ApiClient client, media::TempStoreHandle store, json::Uuid id, std::uint64_t declared_bytes,
                       std::string url,
                       std::string content_type, std::string proposed_name,
                       std::shared_ptr<plat::desktop::FileDialogs> dialogs);

// A file name from outside made safe to propose: no path separators, no
// control characters nor marks that turn the text around, no "." or ".."
// and no name the Windows file system reserves; a long name keeps its
// extension; "arquivo" when nothing usable is left.
std::string clean_file_name(std::string_view name);

}  // namespace tegul::tasks
