#pragma once
// The records of the composer's attachments and the media viewer: files
// staged for the next message, the upload limits the file checks apply, the
// viewer's gallery items and its open record, and the attachment preview
// caches. Plain data; the handlers live in attachments, viewer and
// attachment_cache.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/time.hpp"
#include "media/intake.hpp"
#include "media/zoom_pan.hpp"
#include "screens/chat/ids.hpp"
#include "themes/pictures.hpp"

namespace tegul::chat {

using media::default_upload_limit;
using media::files_per_message;

// One file that passed the checks, ready for upload, with its preview when
// it is a picture. The bytes are shared so the copy handed to the send task
// costs nothing.
using StagedFile = media::PickedFile;

// What the file checks allow: the free places in the staged list and the
// largest image and video in bytes.
using UploadLimits = media::UploadLimits;

// The message an attachment of the viewer's gallery belongs to.
struct ViewerMessageRef {
  std::string author_name;
  MessageId message = 0;
  Id author;
  json::Time sent_at;
  friend bool operator==(const ViewerMessageRef&, const ViewerMessageRef&) = default;
};

// One picture or video of the viewer's gallery.
struct ViewerItem {
  std::string url;
  std::string content_type;
  std::string title;  // the file name, or the profile photo's title
  std::optional<ViewerMessageRef> message;
  Id id;  // the attachment (the user for a profile photo)
  std::uint64_t size_bytes = 0;
  bool video = false;
  friend bool operator==(const ViewerItem&, const ViewerItem&) = default;
};

// What the viewer shows: the current item while it loads, its picture, or
// the reason it could not be shown.
struct ViewerMedia {
  enum class Kind : std::uint8_t { loading, image, failed };
  Kind kind = Kind::loading;
  themes::ImageHandle image;  // image
  std::uint32_t width = 0;    // image, in pixels
  std::uint32_t height = 0;
  std::string error;  // failed
};

using ViewerZoom = media::ZoomPan;

// The open media viewer.
struct MediaViewer {
  ViewerMedia media;
  std::vector<ViewerItem> gallery;
  std::uint64_t position = 0;
  std::uint64_t load_generation = 0;  // answers of other loads are ignored
  ViewerZoom zoom;
};

// The attachment preview caches, by attachment id.
struct AttachmentMedia {
  IdMap<themes::ImageHandle> images;      // decoded previews
  IdMap<themes::ImageHandle> thumbnails;  // their square thumbnails
  IdSet failed;                           // not retried until forgotten
  IdSet in_flight;
  IdMap<std::uint64_t> last_seen;  // the planning pass that last saw each in view
  std::uint64_t update_count = 0;
  std::vector<Id> forgotten;  // ids to fetch again, taken by the application core
};

}  // namespace tegul::chat
