/*
 * Turns viewer messages and keys into changes of the viewer record held in the chat state, and
 * into actions that load, save or open its items. Opening builds a gallery and go_to moves within
 * it; both take a new number from viewer_generation and end in load_current, which asks for the
 * item at the current position. The answer returns to viewer_update as media_loaded and is dropped
 * when its generation is no longer the viewer's. Video messages pass on to viewer_video_update,
 * while zoom messages change the zoom record in place.
 */
#include "screens/chat/pickers/viewer.hpp"

#include "i18n/tr.hpp"
#include "screens/chat/people/cards.hpp"
#include "screens/chat/update.hpp"
#include "screens/chat/pickers/viewer_video.hpp"

namespace tegul::chat {
namespace {

std::string_view major_type(std::string_view content_type) {
  // "image/png" gives "image". Without a slash, find returns npos and the whole text comes back.
  // The view points into the caller's string, so it must not outlive it.
  return content_type.substr(0, content_type.find('/'));
}

void reset_zoom(ViewerZoom& z) { z = ViewerZoom{}; }

// Starts the load of the current item under a new generation.
ChatAction load_current(ChatState& s) {
  if (!s.media_viewer) return {};
  MediaViewer& v = *s.media_viewer;
  if (v.position >= v.gallery.size()) return {};
  return {ActionTag::load_viewer_media, ViewerLoad{v.load_generation, v.gallery[v.position]}};
}

// The generation counter lives in the chat state, not in the viewer, so it goes on counting after
// a viewer closes. A late result for a closed viewer therefore cannot match the next one opened.
ChatAction open_gallery(ChatState& s, std::vector<ViewerItem> gallery, std::uint64_t position) {
  ++s.viewer_generation;
  MediaViewer v;
  v.gallery = std::move(gallery);
  v.position = position;
  v.load_generation = s.viewer_generation;
  s.media_viewer = std::move(v);
  return load_current(s);
}

// The viewer must be open, which viewer_update checks first. Going to the item already shown is
// ignored, so its load does not start over and its zoom stays.
ChatAction go_to(ChatState& s, std::uint64_t position) {
  MediaViewer& v = *s.media_viewer;
  if (position >= v.gallery.size() || position == v.position) return {};
  ++s.viewer_generation;
  v.position = position;
  v.load_generation = s.viewer_generation;
  // The old item's media goes before the new load is asked for, so it is not shown under the new
  // position.
  v.media = ViewerMedia{};
  reset_zoom(v.zoom);
  return load_current(s);
}

// The shown picture's size, while the viewer shows a usable picture.
bool picture_size(const MediaViewer& v, float& w, float& h) {
  // A picture with a zero side counts as none, so the zoom functions get no empty picture. On
  // false, w and h are left untouched.
  if (v.media.kind != ViewerMedia::Kind::image || v.media.width == 0 || v.media.height == 0) return false;
  w = static_cast<float>(v.media.width);
  h = static_cast<float>(v.media.height);
  return true;
}

bool usable_area(const ViewerMessage& m) { return m.width > 0 && m.height > 0; }

}  // namespace

std::optional<ViewerItem> attachment_viewer_item(const records::Attachment& a, const Message& m) {
  std::string_view major = major_type(a.content_type);
  if (major != "image" && major != "video") return std::nullopt;
  ViewerItem item;
  item.url = a.url;
  item.content_type = a.content_type;
  item.title = a.filename;
  // Replying and forwarding need this reference. Items without one, such as profile photos, ignore
  // both messages.
  item.message = ViewerMessageRef{m.author.display_name, m.id, m.author.id, m.created_at};
  item.id = a.id;
  item.size_bytes = a.size_bytes;
  item.video = major == "video";
  return item;
}

std::optional<ViewerItem> avatar_viewer_item(const UserProfile& user) {
  if (!user.avatar_url) return std::nullopt;
  ViewerItem item;
  item.url = *user.avatar_url;
  item.content_type = "image/jpeg";
  item.title = i18n::fill_placeholders(i18n::tr("Foto de {display_name}"), {{"display_name", user.display_name}});
  item.id = user.id;
  return item;
}

ChatAction open_viewer_at_attachment(ChatState& s, const Id& attachment) {
  std::vector<ViewerItem> gallery;
  std::optional<std::uint64_t> position;
  if (s.open_conversation) {
    if (auto tree = s.messages.find(*s.open_conversation); tree != s.messages.end()) {
      const MessageTree& messages = tree->second;
      for (const MessageId at : messages.with_attachments()) {
        const Message& m = messages.at(at);
        for (const auto& a : m.attachments) {
          auto item = attachment_viewer_item(a, m);
          if (!item) continue;
          // The gallery's size before the push is the index this item is about to get. With a PDF,
          // picture A and picture B in that order, the PDF is skipped and B gets position 1.
          if (!position && item->id == attachment) position = gallery.size();
          gallery.push_back(std::move(*item));
        }
      }
    }
  }
  // There is no position when the attachment is of another type, or is not among the messages of
  // an open conversation. In the second case the external opening finds nothing either and returns
  // an empty action.
  if (!position) return open_attachment_externally(s, attachment);
  return open_gallery(s, std::move(gallery), *position);
}

ChatAction open_viewer_single(ChatState& s, const UserProfile& user) {
  auto item = avatar_viewer_item(user);
  if (!item) return {};
  std::vector<ViewerItem> gallery;
  gallery.push_back(std::move(*item));
  return open_gallery(s, std::move(gallery), 0);
}

ChatAction viewer_update(ChatState& s, ViewerMessage m) {
  if (!s.media_viewer) return {};
  MediaViewer& v = *s.media_viewer;
  using Kind = ViewerMessage::Kind;
  float w = 0, h = 0;
  switch (m.kind) {
    // The gallery does not wrap round: at the first item this does nothing, and at position 2 of
    // three items "next" tests 3 < 3 and does nothing.
    case Kind::previous: return v.position > 0 ? go_to(s, v.position - 1) : ChatAction{};
    case Kind::next: return v.position + 1 < v.gallery.size() ? go_to(s, v.position + 1) : ChatAction{};
    case Kind::go_to: return go_to(s, m.position);
    case Kind::reply:
    case Kind::forward: {
      if (v.position >= v.gallery.size() || !v.gallery[v.position].message) return {};
      // The id is copied out before the reset, because the reset destroys the gallery and leaves v
      // dangling. The code after it uses only the copy.
      MessageId id = v.gallery[v.position].message->message;
      s.media_viewer.reset();
      if (m.kind == Kind::forward) return open_forward_dialog(s, id);
      ChatAction action;
      ChatMessage reply{MessageTag::reply_to, id};
      update_message_actions(action, s, reply);
      return action;
    }
    case Kind::media_loaded:
      // If the viewer opens as generation 4 and the user steps on before the load ends, the viewer
      // holds 5 and the result for 4 is dropped here.
      if (m.generation != v.load_generation) return {};
      if (!m.video_file.empty()) return viewer_video_loaded(v, std::move(m.video_file));
      // Only the full picture is replaced: width and height stay those of the first copy, so
      // zooming keeps measuring by the same size. It is dropped if the viewer shows no picture,
      // for instance after a failed load.
      if (m.whole) {
        // The sharper picture of the one on screen; without it the copy stays.
        if (m.image && v.media.kind == ViewerMedia::Kind::image) v.media.full = std::move(m.image);
        return {};
      }
      // Starting from an empty record removes any earlier full picture or error along with the old
      // image.
      v.media = ViewerMedia{};
      if (m.image) {
        v.media.kind = ViewerMedia::Kind::image;
        v.media.image = std::move(m.image);
        v.media.width = m.image_width;
        v.media.height = m.image_height;
      } else {
        v.media.kind = ViewerMedia::Kind::failed;
        v.media.error = std::move(m.error);
      }
      return {};
    case Kind::video_event:
    case Kind::play_pause:
    case Kind::mute:
    case Kind::seek_drag:
    // The generation of a video event is checked in there, not here.
    case Kind::seek_release: return viewer_video_update(v, m);
    case Kind::open_externally:
      if (v.position >= v.gallery.size()) return {};
      return open_attachment_externally(s, v.gallery[v.position].id);
    case Kind::save_copy: {
      if (v.position >= v.gallery.size()) return {};
      const ViewerItem& item = v.gallery[v.position];
      return {ActionTag::save_attachment_copy, OpenAttachment{item.id, item.url, item.content_type, item.title, item.size_bytes}};
    }
    case Kind::viewer_wheel:
      // picture_size must run first, since it fills the w and h that the call uses.
      if (picture_size(v, w, h) && usable_area(m)) media::zoom_pan_wheel(v.zoom, m.amount, w, h, m.width, m.height);
      return {};
    case Kind::viewer_grab: v.zoom.dragging = true; return {};
    case Kind::viewer_release: v.zoom.dragging = false; return {};
    case Kind::viewer_pointer_moved:
      if (picture_size(v, w, h) && usable_area(m)) {
        media::zoom_pan_drag(v.zoom, {m.x, m.y}, w, h, m.width, m.height);
      }
      return {};
    case Kind::viewer_fit:
      v.zoom.zoom = 1.0f;
      v.zoom.center = {0.5f, 0.5f};
      v.zoom.dragging = false;
      return {};
  }
  return {};
}

bool changes_viewer_alone(const ChatState& s, const ChatMessage& message) {
  switch (message.tag) {
    case MessageTag::open_viewer:
    case MessageTag::open_viewer_single: return true;
    case MessageTag::key:
      // Viewer messages travel under the key tag too, so the payload tells them from key presses.
      if (const auto* m = message.get<ViewerMessage>())
        return m->kind != ViewerMessage::Kind::reply && m->kind != ViewerMessage::Kind::forward;
      // With the viewer open, its keys step through it or play its video.
      return s.media_viewer.has_value();
    default: return false;
  }
}

ChatAction viewer_key(ChatState& s, const KeyPress& key) {
  if (key.named != KeyPress::Named::picker_step) return {};
  using Kind = ViewerMessage::Kind;
  ViewerMessage m;
  // Direction 0 steps back, 1 steps on, and other values play or pause.
  m.kind = key.direction == 0 ? Kind::previous : key.direction == 1 ? Kind::next : Kind::play_pause;
  return viewer_update(s, std::move(m));
}

ChatAction open_attachment_externally(const ChatState& s, const Id& attachment) {
  if (!s.open_conversation) return {};
  auto tree = s.messages.find(*s.open_conversation);
  if (tree == s.messages.end()) return {};
  // Searches the conversation's messages rather than the gallery, so it also finds attachments
  // that the viewer cannot show.
  for (const auto& [id, m] : tree->second) {
    for (const auto& a : m.attachments) {
      if (a.id == attachment) return {ActionTag::open_attachment, OpenAttachment{a.id, a.url, a.content_type, a.filename, a.size_bytes}};
    }
  }
  return {};
}

}  // namespace tegul::chat
