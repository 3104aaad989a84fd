/*
 * Downloads a picture, prepares it in a job and answers with a message carrying the key it was
 * asked for, on failure as on success. Each body checks the kit, fetches under a size limit, runs
 * the job and wraps the result; a stage that fails skips the rest and leaves its text in the
 * message. Avatars, icons and video stills go through job_or, while attachment pictures go through
 * decode_job_or, which waits for a decode permit and gives the job a stop token.
 */
#include "tasks/fetches.hpp"

#include "config/server.hpp"
#include "media/temp_store.hpp"
#include "net/api/endpoints.hpp"
#include "screens/chat/pickers/gif_picker.hpp"
#include "screens/chat/message.hpp"
#include "media/decode_gate.hpp"
#include "tasks/decode_job.hpp"
#include "tasks/requests.hpp"
#include "tasks/temp_fetch.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;

constexpr float avatar_radius = 0.22f;
constexpr float icon_radius = 0.3f;
constexpr std::uint32_t banner_radius = 32;

Task<AppMessage> avatar_body(net::ApiClient client, themes::AvatarKey key, std::string path,
                             std::shared_ptr<PictureKit> kit) {
  // Without a kit nothing is requested, but the answer still names the path and key, so the one
  // waiting for it is told.
  if (!kit) {
    Made<themes::AvatarPictures> missing = tl::unexpected(i18n::tr("foto indisponível"));
    co_return result_message(AppMessageKind::avatar_loaded, AvatarLoaded{std::move(missing), std::move(path), key});
  }
  auto bytes = co_await net::fetch_api_file(std::move(client), path, picture_max_bytes);
  // A placeholder: both branches below overwrite it before the message is made.
  Made<themes::AvatarPictures> result = tl::unexpected(std::string());
  if (!bytes) {
    result = tl::unexpected(net::api_error_text(bytes.error()));
  } else {
    // The job owns the bytes and a share of the kit, so it uses nothing of this coroutine's frame
    // while it runs on the pool.
    auto job = [kit, bytes = std::move(*bytes)]() -> Made<themes::AvatarPictures> {
      auto small = kit->icon(bytes, 48, avatar_radius);
      if (!small) return tl::unexpected(std::move(small.error()));
      // Both sizes or neither: if the 96 px picture fails, the finished 48 px one is discarded and
      // only the error text is returned.
      auto large = kit->icon(bytes, 96, avatar_radius);
      if (!large) return tl::unexpected(std::move(large.error()));
      return themes::AvatarPictures{small->image, large->image};
    };
    result = co_await job_or(std::move(job), "foto indisponível");
  }
  co_return result_message(AppMessageKind::avatar_loaded, AvatarLoaded{std::move(result), std::move(path), key});
}

// Without frames the answer is the still alone. With them it is a batch, still first, then the
// same kind of animation message that a GIF preview sends, with the prefixed attachment id in the
// text field where that one has the address.
AppMessage preview_message(json::Uuid attachment, Made<PreparedImage> preview, std::optional<chat::GifFrames> frames) {
  AppMessage still = result_message(AppMessageKind::attachment_image_loaded,
                                    AttachmentImageLoaded{std::move(preview), attachment});
  if (!frames) return still;
  chat::GifMessage animation;
  animation.kind = chat::GifMessage::Kind::animation;
  animation.text = "anexo:" + attachment.to_string();
  animation.frames = std::make_shared<const chat::GifFrames>(std::move(*frames));
  AppMessage gif = chat_message({chat::MessageTag::gif_picker, std::make_shared<chat::GifMessage>(std::move(animation))});
  return result_message(AppMessageKind::batch, std::vector<AppMessage>{std::move(still), std::move(gif)});
}

// What one decode job gives back. The image carries its own error, so the job can end normally and
// still report a picture that could not be prepared.
struct Preview {
  Made<PreparedImage> image;
  std::optional<chat::GifFrames> frames;
};

Task<AppMessage> attachment_body(net::ApiClient client, media::TempStoreHandle store, std::string content_type,
                                 json::Uuid attachment, std::uint64_t declared_bytes, std::string path,
                                 std::shared_ptr<PictureKit> kit) {
  if (!kit) co_return preview_message(attachment, tl::unexpected(i18n::tr("imagem indisponível")), std::nullopt);
  // A video takes another way because video_preview reads a file, not bytes: the download goes to
  // the temp store first. It gives only a still, so the frames are always empty on this branch.
  if (media::content_type_kind(content_type) == media::MediaKind::video) {
    auto local = co_await temp_store_fetch(std::move(client), std::move(store), std::move(path), content_type, attachment,
                                           declared_bytes);
    if (!local) co_return preview_message(attachment, tl::unexpected(std::move(local.error())), std::nullopt);
    auto job = [kit, file = *local]() { return kit->video_preview(file); };
    co_return preview_message(attachment, co_await job_or(std::move(job), "prévia indisponível"), std::nullopt);
  }
  // The download limit is worked out from the declared size, unlike the fixed limit of avatars and
  // icons.
  auto bytes = co_await net::fetch_api_file(std::move(client), std::move(path), attachment_max_bytes(declared_bytes));
  if (!bytes) co_return preview_message(attachment, tl::unexpected(net::api_error_text(bytes.error())), std::nullopt);
  auto job = [kit, bytes = std::move(*bytes)](std::stop_token stop) -> Made<Preview> {
    auto image = kit->attachment_preview(bytes);
    // A failed still ends the job before the frames are tried. Its error travels inside the
    // Preview.
    if (!image) return Preview{std::move(image), std::nullopt};
    // The frames come from the same downloaded bytes; if none are returned, the answer stays a
    // plain still.
    return Preview{std::move(image), kit->attachment_animation(bytes, std::move(stop))};
  };
  auto done = co_await decode_job_or(std::move(job), "imagem indisponível");
  // Covers a job that gave no Preview at all; an error of the image itself passes through the last
  // line.
  if (!done) co_return preview_message(attachment, tl::unexpected(std::move(done.error())), std::nullopt);
  co_return preview_message(attachment, std::move(done->image), std::move(done->frames));
}

Task<AppMessage> icon_body(net::ApiClient client, json::Uuid target, std::string path, std::shared_ptr<PictureKit> kit) {
  // Holds path by reference and copies it into the message, so it may only be used before path is
  // moved out at the end.
  auto icon_failed = [&](std::string text) {
    return result_message(AppMessageKind::guild_icon_loaded, GuildIconLoaded{tl::unexpected(std::move(text)), path, target});
  };
  // The path is tested before the request, so one that is not a server image path is answered
  // without any download.
  if (!kit || !config::is_server_image_path(path)) co_return icon_failed(i18n::tr("ícone indisponível"));
  auto bytes = co_await net::api_get_bytes(std::move(client), path, picture_max_bytes);
  if (!bytes) co_return icon_failed(net::api_error_text(bytes.error()));
  // The query is cut off before the test: "/x/banner?v=3" is read as "/x/banner" and counts as a
  // banner. Without a "?", find gives npos and substr keeps the whole path.
  const bool banner = std::string_view(path).substr(0, path.find('?')).ends_with("/banner");
  auto job = [kit, banner, bytes = std::move(*bytes)]() {
    return banner ? kit->banner_card(bytes, banner_radius) : kit->icon(bytes, 128, icon_radius);
  };
  auto prepared = co_await job_or(std::move(job), "ícone indisponível");
  co_return result_message(AppMessageKind::guild_icon_loaded, GuildIconLoaded{std::move(prepared), std::move(path), target});
}

}  // namespace

AppTask avatar_fetch_task(net::ApiClient client, themes::AvatarKey key, std::string path,
                          std::shared_ptr<PictureKit> kit) {
  return launch(avatar_body(std::move(client), key, std::move(path), std::move(kit)));
}

AppTask attachment_preview_task(net::ApiClient client, media::TempStoreHandle store, std::string content_type,
                                json::Uuid attachment, std::uint64_t declared_bytes, std::string path,
                                std::shared_ptr<PictureKit> kit) {
  return launch(attachment_body(std::move(client), std::move(store), std::move(content_type), attachment,
                                declared_bytes, std::move(path), std::move(kit)));
}

AppTask icon_fetch_task(net::ApiClient client, json::Uuid target, std::string path, std::shared_ptr<PictureKit> kit) {
  return launch(icon_body(std::move(client), target, std::move(path), std::move(kit)));
}

}  // namespace tegul::tasks
