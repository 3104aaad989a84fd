/*
 * Sorts a picked picture by its purpose: a banner starts an upload at once, while the icon
 * purposes only store a crop session on the chat state and return an empty task.
 */
#include "app/picture_results.hpp"

#include <utility>

#include "media/crop.hpp"
#include "screens/chat/state.hpp"
#include "tasks/pictures.hpp"

namespace tegul::app {

tk::Task<AppMessage> on_server_picture_picked(App& app, tasks::PicturePicked picked) {
  chat::ChatState* chat = chat_screen(app);
  if (!chat || !picked.result) return {};  // another screen, or the dialog was closed
  // The result has two levels: an empty outer one means nothing was picked, and the inner one
  // holds either the picture or an error text.
  if (!*picked.result) {
    chat->notice = std::move(picked.result->error());
    return {};
  }
  themes::ImageHandle image = std::move(**picked.result);
  if (!image || image->width == 0 || image->height == 0) return {};
  using For = tasks::PictureFor;
  switch (picked.purpose) {
    case For::server_banner:
      if (!picked.owner) return {};
      return tasks::upload_server_banner_task(app.api, *picked.owner, std::move(image));
    case For::new_server_icon:
      // A server still being created has no id yet, so the crop carries no owner.
      chat->crop_session = media::crop_session_new(std::move(image), {media::CropKind::new_server_icon, std::nullopt});
      return {};
    case For::server_icon:
      chat->crop_session = media::crop_session_new(std::move(image), {media::CropKind::server_icon, picked.owner});
      return {};
    case For::group_icon:
      chat->crop_session = media::crop_session_new(std::move(image), {media::CropKind::group_photo, picked.owner});
      return {};
  }
  return {};
}

}  // namespace tegul::app
