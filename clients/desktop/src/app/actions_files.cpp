/*
 * Turns the chat screen's requests about files, links and viewer media into tasks. file_action
 * switches on the action's tag, unpacks the payload type that goes with it and hands the fields to
 * a task function, or to picked_files_body, the coroutine shared by the file dialog and by dropped
 * files. Many strings and lists are moved out of the payload, so an action is spent once it was
 * handled here. pick_art_file_task is a separate entry, whose answer travels as a chat message. A
 * tag without a case here gives an empty task.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/action_families.hpp"
#include "app/desktop_services.hpp"
#include "config/url.hpp"
#include "i18n/tr.hpp"
#include "media/picker.hpp"
#include "platform/desktop/dialogs.hpp"
#include "screens/chat/pickers/attachments.hpp"
#include "screens/chat/message.hpp"
#include "screens/chat/state.hpp"
#include "tasks/frame.hpp"
#include "tasks/handoff.hpp"
#include "tasks/pictures.hpp"
#include "tasks/send_files.hpp"
#include "tasks/viewer.hpp"

namespace tegul::app {

namespace {

using chat::ActionTag;

// Files chosen in the dialog, or dropped on the window, checked against the
// limits; `files_picked` (an empty list when the dialog was closed).
plat::rt::Task<AppMessage> picked_files_body(std::shared_ptr<plat::desktop::FileDialogs> dialogs,
                                             std::vector<std::filesystem::path> dropped, chat::UploadLimits limits) {
  // Each awaited value is named before use: the compiler mishandles
  // temporaries of awaits inside larger expressions.
  if (dialogs) {
    // A given dialog service decides the path: dropped is then ignored, and the callers that open
    // the dialog pass an empty list for it.
    media::PickedFiles picked = co_await media::pick_attachments_dialog(*dialogs, limits);
    co_return tasks::result_message(AppMessageKind::files_picked, std::move(picked));
  }
  // Reached only with a null dialogs pointer, which is how the drop case asks for this path. The
  // message kind is the same as for the dialog, so its receiver need not tell the two apart.
  media::PickedFiles dropped_files = co_await media::attach_paths_task(std::move(dropped), limits);
  co_return tasks::result_message(AppMessageKind::files_picked, std::move(dropped_files));
}

// The art manager's file: its bytes and name, the text that refuses it, or
// nothing when the dialog was closed.
plat::rt::Task<AppMessage> art_file_body(std::shared_ptr<plat::desktop::FileDialogs> dialogs, std::uint8_t kind) {
  media::ArtPickOutcome outcome = co_await media::pick_art_file(*dialogs, kind);
  chat::ArtMessage m;
  m.kind = chat::ArtMessage::Kind::file_picked;
  // Filled in before the branches, so a closed dialog still answers with its art kind, only
  // without a file or an error.
  m.art_kind = outcome.kind;
  // Two layers are tested here: the outer one is empty when nothing was chosen, the inner one
  // holds either the checked file or the text of the refusal.
  if (outcome.picked && *outcome.picked) {
    media::CheckedArtFile& file = **outcome.picked;
    // The bytes are copied out of their holder; an absent holder becomes an empty list instead of
    // being dereferenced.
    m.file = file.bytes ? *file.bytes : std::vector<std::uint8_t>{};
    m.text = std::move(file.file_name);
    m.width = file.width;
    m.height = file.height;
  } else if (outcome.picked) {
    // The text field carries the file name on success and the reason on refusal, so this flag must
    // be set for the two to be told apart.
    m.failed = true;
    m.text = std::move(outcome.picked->error());
  }
  co_return tasks::chat_message({chat::MessageTag::art_fetched, std::move(m)});
}

// The name a downloaded attachment is known by: its own, else the address's last part.
std::string attachment_name(const chat::OpenAttachment& a) {
  if (!a.file_name.empty()) return a.file_name;
  // With no name of its own, "files/7/photo.png" becomes "photo.png": the part starts one past the
  // last slash. An address without a slash is used whole.
  const std::size_t slash = a.url.find_last_of('/');
  return slash == std::string::npos ? a.url : a.url.substr(slash + 1);
}

}  // namespace

// The dialog service goes into the coroutine as a shared pointer by value, so the coroutine's own
// copy keeps it alive while the dialog is awaited.
ActionTask pick_art_file_task(std::uint8_t kind) {
  return tasks::launch(art_file_body(desktop_services().dialogs, kind));
}

ActionTask file_action(App& app, chat::ChatAction& action) {
  const net::ApiClient& api = app.api;
  switch (action.tag) {
    case ActionTag::open_screen_clip: return tasks::open_screen_clip_task(desktop_services().start_program);
    case ActionTag::pick_attachments:
      // The limits come from the request when the action carries one, otherwise from the chat
      // screen's current state. With neither there are no limits to check against, and the dialog
      // is not opened.
      if (const auto* request = action_payload<chat::UploadRequest>(action)) {
        return tasks::launch(picked_files_body(desktop_services().dialogs, {}, request->limits));
      }
      if (const chat::ChatState* chat = chat_screen(app)) {
        return tasks::launch(picked_files_body(desktop_services().dialogs, {}, chat::upload_limits(*chat)));
      }
      return {};
    case ActionTag::paste_attachment:
      return with_action_payload<chat::UploadRequest>(action, [](const chat::UploadRequest& r) {
        return tasks::paste_files_task(r.limits);
      });
    case ActionTag::check_dropped_files:
      return with_action_payload<chat::UploadRequest>(action, [](chat::UploadRequest& r) {
        std::vector<std::filesystem::path> paths(r.paths.begin(), r.paths.end());
        // The null dialog pointer selects the branch of picked_files_body that checks given paths.
        return tasks::launch(picked_files_body(nullptr, std::move(paths), r.limits));
      });
    case ActionTag::send_files:
      return with_action_payload<chat::SendFiles>(action, [&](chat::SendFiles& f) {
        return tasks::send_attachments_task(api, f.conversation, std::move(f.text), std::move(f.files), f.reply_to);
      });
    // Only links that the link check accepts reach the browser.
    case ActionTag::open_url:
      return with_action_payload<std::string>(action, [](const std::string& link) {
        // What is opened below is the string the check returned, not the link as it came in. A
        // refused link is answered at once with a text for the user, without starting the browser
        // task.
        std::optional<std::string> accepted = config::parse_link_url(link);
        if (!accepted) {
          return ActionTask::done(tasks::result_message(
              AppMessageKind::attachment_opened, tasks::AttachmentOpened(i18n::tr("Esse link não pode ser aberto."))));
        }
        return tasks::open_in_browser_task(std::move(*accepted), desktop_services().shell);
      });
    // Opened by the desktop's handler for its type, never run.
    case ActionTag::open_attachment:
      return with_action_payload<chat::OpenAttachment>(action, [&](chat::OpenAttachment& a) {
        // Must be computed before the call below: the name may be derived from a.url, which is
        // moved there, and the order in which arguments are evaluated is not fixed.
        std::string name = attachment_name(a);
        return tasks::open_attachment_file_task(api, app.temp_store, a.id, a.size_bytes, std::move(a.url),
                                                std::move(a.content_type), std::move(name), desktop_services().shell);
      });
    // Written only where the user's save dialog chose.
    case ActionTag::save_attachment_copy:
      return with_action_payload<chat::OpenAttachment>(action, [&](chat::OpenAttachment& a) {
        // Taken before a.url is moved, for the same reason as when opening an attachment.
        std::string name = attachment_name(a);
        return tasks::save_copy_task(api, app.temp_store, a.id, a.size_bytes, std::move(a.url), std::move(a.content_type),
                                     std::move(name), desktop_services().dialogs);
      });
    case ActionTag::load_viewer_media:
      return with_action_payload<chat::ViewerLoad>(action, [&](chat::ViewerLoad& v) {
        return tasks::viewer_decode_task(api, app.temp_store, v.generation, v.item.id, v.item.size_bytes, std::move(v.item.url),
                                         std::move(v.item.content_type), v.item.video);
      });
    default: return {};
  }
}

}  // namespace tegul::app
