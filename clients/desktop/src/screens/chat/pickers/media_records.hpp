#pragma once
// The records of the composer's attachments and the media viewer: files
// staged for the next message, the upload limits the file checks apply, the
// viewer's gallery items and its open record, and the attachment preview
// caches. Plain data; the handlers live in attachments, viewer and
// attachment_cache.

#include <chrono>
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

// A time in a video: play position, frame time stamp or length.
using VideoTime = std::chrono::nanoseconds;

// What the viewer shows: the current item while it loads, its picture, a
// video before and after its first frame, or the reason it could not be
// shown.
struct ViewerMedia {
  enum class Kind : std::uint8_t { loading, image, failed, video_starting, video_frame };
  Kind kind = Kind::loading;
  themes::ImageHandle image;  // image (fitted to the screen first), or the video's latest frame
  std::uint32_t width = 0;    // the whole image or the frame, in pixels
  std::uint32_t height = 0;
  std::string error;  // failed
  VideoTime frame_time{0};  // video_frame: the frame's time stamp
  themes::ImageHandle full;  // image: the whole picture once decoded, when `image` is a smaller copy
  bool is_video() const { return kind == Kind::video_starting || kind == Kind::video_frame; }
};

// What the video player of the viewer reports: a frame to show, the opened
// file's length, the end, or why it stopped.
struct ViewerVideoEvent {
  enum class Kind : std::uint8_t { frame = 0, opened = 1, ended = 2, failed = 3 };
  Kind kind = Kind::ended;
  themes::ImageHandle image;  // frame
  std::uint32_t width = 0;    // frame, in pixels
  std::uint32_t height = 0;
  VideoTime time{0};  // frame: its time stamp; opened: the length
  bool has_audio = false;  // opened
  std::string error;       // failed
};

using ViewerZoom = media::ZoomPan;

// The open media viewer.
struct MediaViewer {
  ViewerMedia media;
  std::vector<ViewerItem> gallery;
  std::uint64_t position = 0;
  std::uint64_t load_generation = 0;  // answers of other loads are ignored
  ViewerZoom zoom;
  // The video's controls and what its player said.
  bool seeking = false;       // the seek bar is being dragged
  float seek_fraction = 0.0f;  // 0 to 1, while seeking
  VideoTime video_position{0};
  std::optional<VideoTime> video_length;  // once the player has opened the file
  bool has_audio = false;
  bool playing = false;
  bool ended = false;
  bool muted = false;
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
