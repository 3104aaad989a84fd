/*
 * Carries pictures from the user to the server: picking, cutting and encoding, uploading, and
 * pasting files. The pick tasks end in a message with the decoded picture; the upload tasks take
 * such a picture with the chosen area, have the kit make a JPEG in a job, send it, and report to
 * the screen that asked. Without a kit, a task ends in a translated error and sends no request.
 * Encoding and network failures are brought to the same message as success, so the receiver has
 * one place to look. The tasks share no changing state here apart from the decode gate, which two
 * of them wait at.
 */
#include "tasks/pictures.hpp"

#include "net/api/endpoints.hpp"
#include "net/records/answers.hpp"
#include "screens/chat/message.hpp"
#include "tasks/banners.hpp"
#include "media/decode_gate.hpp"
#include "tasks/requests.hpp"
#include "tasks/server_profiles.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;
using Jpeg = std::vector<std::uint8_t>;

// Shared by the picks that go through pick_picture, and given without dots. The profile pick names
// no extensions, as pick_profile_art takes just a title.
const std::vector<std::string> still_extensions = {"png", "jpg", "jpeg"};

// A view into the vector, not a copy, so the vector has to stay alive and unmoved while it is
// read. In the upload bodies it is a local of the waiting coroutine, which keeps it in place.
std::string_view bytes_of(const Jpeg& jpeg) { return {reinterpret_cast<const char*>(jpeg.data()), jpeg.size()}; }

Task<AppMessage> pick_body(PictureFor purpose, std::optional<json::Uuid> owner, std::shared_ptr<PictureKit> kit) {
  // An empty result stands for a closed dialog, which is different from an error text. Purpose and
  // owner go back with all three outcomes, so the receiver knows what the picture is for.
  PicturePicked picked{purpose, owner, std::nullopt};
  if (!kit) {
    picked.result = tl::unexpected(i18n::tr("Não consegui abrir a imagem."));
  } else {
    picked.result = co_await kit->pick_picture(i18n::tr("Escolher a imagem do servidor"), still_extensions);
  }
  co_return result_message(AppMessageKind::server_icon_picked, std::move(picked));
}

// The title is a view that must outlive the wait; the two callers pass literals. It is the
// untranslated text, put through tr here.
Task<AppMessage> pick_profile_body(AppMessageKind kind, std::string_view title, std::shared_ptr<PictureKit> kit) {
  // Starts as a failure, which stands if there is no kit; otherwise the kit's answer replaces it,
  // including the empty one for a closed dialog.
  ProfilePicturePicked picked = Made<chat::PickedProfileImage>(tl::unexpected(i18n::tr("Não consegui abrir a imagem.")));
  if (kit) picked = co_await kit->pick_profile_art(i18n::tr(title));
  co_return result_message(kind, std::move(picked));
}

Task<AppMessage> pick_server_avatar_body(json::Uuid server, std::shared_ptr<PictureKit> kit) {
  chat::ServerProfileBookMessage m;
  m.kind = chat::ServerProfileBookMessage::Kind::image_picked;
  m.server = server;
  std::optional<Made<themes::ImageHandle>> picked = Made<themes::ImageHandle>(tl::unexpected(i18n::tr("Não consegui abrir a imagem.")));
  if (kit) picked = co_await kit->pick_picture(i18n::tr("Escolher a imagem do servidor"), still_extensions);
  // Three outcomes: a picture, a failure with its text, or a closed dialog, where neither is set
  // and the message still goes out. The optional is tested before the result inside it, which
  // can't be read when the dialog was closed.
  if (picked && *picked) {
    m.image = std::move(**picked);
  } else if (picked) {
    m.failed = true;
    m.text = std::move(picked->error());
  }
  co_return chat_message({chat::MessageTag::server_profile_book, std::move(m)});
}

// The picture cut to the square and made a 256 px JPEG on the blocking pool.
Task<Made<Jpeg>> photo(std::shared_ptr<PictureKit> kit, themes::ImageHandle image, chat::PixelRect square,
                       std::string failed_text) {
  if (!kit || !image) co_return tl::unexpected(i18n::tr(failed_text));
  // Copies of both handles go into the job, so the kit and the picture stay alive for as long as
  // it runs.
  auto job = [kit, image, square]() { return kit->photo_jpeg(*image, square); };
  co_return co_await job_or(std::move(job), std::move(failed_text));
}

Task<AppMessage> prepare_icon_body(themes::ImageHandle image, chat::PixelRect square, std::shared_ptr<PictureKit> kit) {
  Made<NewServerIcon> icon = tl::unexpected(i18n::tr("Não consegui preparar a imagem."));
  if (kit && image) {
    // The preview is made from the finished JPEG and not from the source, so it shows what would
    // be uploaded, compression included. Either step failing ends the job with that step's text.
    auto job = [kit, image, square]() -> Made<NewServerIcon> {
      auto jpeg = kit->photo_jpeg(*image, square);
      if (!jpeg) return tl::unexpected(std::move(jpeg.error()));
      auto preview = kit->icon(bytes_of(*jpeg), 128, 0.3f);
      if (!preview) return tl::unexpected(std::move(preview.error()));
      // The bytes move out only after the preview has been made from them; moved earlier, the
      // preview would read an emptied vector.
      return NewServerIcon{std::move(*preview), std::make_shared<const Jpeg>(std::move(*jpeg))};
    };
    // The wait for a permit comes before the job starts, and the permit lives to the end of this
    // block, so it is held through the whole job.
    auto permit = co_await media::decode_gate().acquire();
    icon = co_await job_or(std::move(job), "Não consegui preparar a imagem.");
  }
  co_return result_message(AppMessageKind::icon_picked, std::move(icon));
}

Task<AppMessage> save_icon_body(net::ApiClient client, json::Uuid server, themes::ImageHandle image,
                                chat::PixelRect square, std::shared_ptr<PictureKit> kit) {
  auto jpeg = co_await photo(kit, std::move(image), square, "Não consegui preparar a imagem.");
  // A placeholder that both branches overwrite; the result needs something to start from, and an
  // empty error avoids a made-up guild.
  Made<records::Guild> saved = tl::unexpected(std::string());
  if (!jpeg) {
    saved = tl::unexpected(std::move(jpeg.error()));
  } else {
    saved = with_error_text(co_await net::upload_guild_icon(std::move(client), server, bytes_of(*jpeg)));
  }
  co_return result_message(AppMessageKind::guild_icon_saved, std::move(saved));
}

Task<AppMessage> upload_avatar_body(net::ApiClient client, themes::ImageHandle image, chat::PixelRect square,
                                    std::shared_ptr<PictureKit> kit) {
  auto jpeg = co_await photo(kit, std::move(image), square, "Não consegui preparar a foto.");
  AvatarChanged changed = tl::unexpected(std::string());
  if (!jpeg) {
    changed = tl::unexpected(std::move(jpeg.error()));
  } else {
    changed = with_error_text(co_await net::api_upload<records::SelfProfile>(std::move(client), "/api/users/@me/avatar",
                                                                             bytes_of(*jpeg), "image/jpeg"));
  }
  co_return result_message(AppMessageKind::avatar_changed, std::move(changed));
}

Task<AppMessage> upload_server_avatar_body(net::ApiClient client, json::Uuid server, themes::ImageHandle image,
                                           chat::PixelRect square, std::shared_ptr<PictureKit> kit) {
  auto jpeg = co_await photo(kit, std::move(image), square, "Não consegui preparar a foto.");
  // A failed conversion ends before the network is used. It is reported as a failed save for this
  // server, so the profile book needs no separate case for it.
  if (!jpeg) {
    chat::ServerProfileBookMessage m;
    m.kind = chat::ServerProfileBookMessage::Kind::saved;
    m.server = server;
    m.failed = true;
    m.text = std::move(jpeg.error());
    co_return chat_message({chat::MessageTag::server_profile_book, std::move(m)});
  }
  std::string path = guild_path(server, "/members/@me/profile/avatar");
  auto saved = co_await net::api_upload<records::MyServerProfile>(std::move(client), std::move(path), bytes_of(*jpeg),
                                                                  "image/jpeg");
  co_return server_profile_saved_result(server, ServerProfileChange::avatar, std::move(saved));
}

Task<AppMessage> server_banner_body(net::ApiClient client, json::Uuid server, themes::ImageHandle image,
                                    std::shared_ptr<PictureKit> kit) {
  const std::string failed_text = "Não consegui preparar a imagem.";
  // Done carries service errors, so the text of a local failure is wrapped as one to fit the same
  // route.
  if (!kit || !image) co_return action_done(Done(tl::unexpected(net::ServiceError::server(i18n::tr(failed_text)))));
  auto job = [kit, image]() { return kit->server_banner_jpeg(*image); };
  auto jpeg = co_await job_or(std::move(job), failed_text);
  if (!jpeg) co_return action_done(Done(tl::unexpected(net::ServiceError::server(std::move(jpeg.error())))));
  auto value = co_await net::api_upload<json::Value>(std::move(client), guild_path(server, "/banner"), bytes_of(*jpeg),
                                                     "image/jpeg");
  if (!value) co_return action_done(Done(tl::unexpected(std::move(value.error()))));
  // The guild is decoded just to check the answer and then dropped, as action_done carries no
  // record. An answer that doesn't decode is reported as an error even though the upload got a
  // reply.
  auto answer = records::decode_guild(std::move(*value));
  if (!answer) co_return action_done(Done(tl::unexpected(net::api_invalid_answer(answer.error().text()))));
  co_return action_done(Done{});
}

// The channel is given on success and the text on failure; the callers leave the other one empty.
AppMessage group_message(chat::GroupMenuMessage::Kind kind, std::string text, std::optional<records::Channel> channel) {
  chat::GroupMenuMessage m;
  m.kind = kind;
  m.text = std::move(text);
  m.channel = std::move(channel);
  return chat_message({chat::MessageTag::group_header_menu, std::move(m)});
}

Task<AppMessage> group_icon_body(net::ApiClient client, json::Uuid group, themes::ImageHandle image,
                                 chat::PixelRect square, std::shared_ptr<PictureKit> kit) {
  using Kind = chat::GroupMenuMessage::Kind;
  auto jpeg = co_await photo(kit, std::move(image), square, "Não consegui preparar a imagem.");
  if (!jpeg) co_return group_message(Kind::group_update_failed, std::move(jpeg.error()), std::nullopt);
  auto value = co_await net::api_upload<json::Value>(std::move(client), channel_path(group, "/icon"), bytes_of(*jpeg),
                                                     "image/jpeg");
  if (!value) co_return group_message(Kind::group_update_failed, net::api_error_text(value.error()), std::nullopt);
  auto answer = records::parse_channel_icon_answer(std::move(*value));
  if (!answer) {
    co_return group_message(Kind::group_update_failed, net::api_error_text(net::api_invalid_answer(answer.error().text())),
                            std::nullopt);
  }
  co_return group_message(Kind::group_updated, {}, std::move(answer->channel));
}

Task<AppMessage> banner_crop_body(net::ApiClient client, themes::ImageHandle image, chat::PixelRect rect,
                                  std::shared_ptr<PictureKit> kit) {
  // A job that ends without an answer still tells the user what failed.
  const std::string failed_text = "Não consegui preparar o banner.";
  if (!kit || !image) co_return action_done(Done(tl::unexpected(net::ServiceError::server(i18n::tr(failed_text)))));
  auto job = [kit, image, rect]() { return kit->banner_jpeg(*image, rect); };
  auto permit = co_await media::decode_gate().acquire();
  auto jpeg = co_await job_or(std::move(job), failed_text);
  // Given back before the upload, so a slow network doesn't keep other picture work waiting at the
  // gate; the permit covers only the cut and the encoding.
  permit.release();
  if (!jpeg) co_return action_done(Done(tl::unexpected(net::ServiceError::server(std::move(jpeg.error())))));
  auto saved = co_await net::upload_profile_banner(std::move(client), bytes_of(*jpeg), "image/jpeg");
  if (!saved) co_return action_done(Done(tl::unexpected(std::move(saved.error()))));
  // The profile editor gets the colour and address from the server's answer, not the picture just
  // sent.
  chat::ProfileEditorMessage m;
  m.kind = chat::ProfileEditorMessage::Kind::banner_loaded;
  m.value = std::move(saved->banner.banner_color);
  m.banner_url = std::move(saved->banner.banner_url);
  co_return chat_message({chat::MessageTag::profile_editor, std::move(m)});
}

Task<AppMessage> paste_body(chat::UploadLimits limits, std::shared_ptr<PictureKit> kit) {
  // As with the profile picks, this failure stands only without a kit. An empty list is passed on
  // as a success: the clipboard held neither files nor a picture.
  Made<std::vector<chat::StagedFile>> files = tl::unexpected(i18n::tr("Não consegui colar."));
  if (kit) files = co_await kit->paste_files(limits);
  co_return result_message(AppMessageKind::files_picked, std::move(files));
}

}  // namespace

AppTask pick_server_icon_task(std::optional<json::Uuid> server, std::shared_ptr<PictureKit> kit) {
  // A server still to be created has no id, so the missing id picks the purpose and goes along as
  // an empty owner.
  return launch(pick_body(server ? PictureFor::server_icon : PictureFor::new_server_icon, server, std::move(kit)));
}

AppTask pick_server_image_task(json::Uuid server, std::shared_ptr<PictureKit> kit) {
  return launch(pick_body(PictureFor::server_banner, server, std::move(kit)));
}

AppTask pick_group_icon_task(json::Uuid group, std::shared_ptr<PictureKit> kit) {
  return launch(pick_body(PictureFor::group_icon, group, std::move(kit)));
}

AppTask pick_avatar_task(std::shared_ptr<PictureKit> kit) {
  return launch(pick_profile_body(AppMessageKind::avatar_picked, "Escolher a foto do perfil", std::move(kit)));
}

AppTask pick_banner_image_task(std::shared_ptr<PictureKit> kit) {
  return launch(pick_profile_body(AppMessageKind::profile_banner_picked, "Escolher a imagem do banner", std::move(kit)));
}

AppTask pick_server_avatar_task(json::Uuid server, std::shared_ptr<PictureKit> kit) {
  return launch(pick_server_avatar_body(server, std::move(kit)));
}

AppTask prepare_server_icon_task(themes::ImageHandle image, chat::PixelRect square, std::shared_ptr<PictureKit> kit) {
  // No client and no server id are needed: nothing is uploaded, and the message brings back both
  // the preview and the JPEG bytes.
  return launch(prepare_icon_body(std::move(image), square, std::move(kit)));
}

AppTask save_server_icon_task(net::ApiClient client, json::Uuid server, themes::ImageHandle image, chat::PixelRect square,
                              std::shared_ptr<PictureKit> kit) {
  return launch(save_icon_body(std::move(client), server, std::move(image), square, std::move(kit)));
}

AppTask upload_avatar_task(net::ApiClient client, themes::ImageHandle image, chat::PixelRect square,
                           std::shared_ptr<PictureKit> kit) {
  return launch(upload_avatar_body(std::move(client), std::move(image), square, std::move(kit)));
}

AppTask upload_server_avatar_task(net::ApiClient client, json::Uuid server, themes::ImageHandle image,
                                  chat::PixelRect square, std::shared_ptr<PictureKit> kit) {
  return launch(upload_server_avatar_body(std::move(client), server, std::move(image), square, std::move(kit)));
}

AppTask upload_server_banner_task(net::ApiClient client, json::Uuid server, themes::ImageHandle image,
                                  std::shared_ptr<PictureKit> kit) {
  // No rectangle is passed, unlike for the profile banner; server_banner_jpeg gets the whole
  // picture.
  return launch(server_banner_body(std::move(client), server, std::move(image), std::move(kit)));
}

AppTask upload_group_icon_task(net::ApiClient client, json::Uuid group, themes::ImageHandle image, chat::PixelRect square,
                               std::shared_ptr<PictureKit> kit) {
  return launch(group_icon_body(std::move(client), group, std::move(image), square, std::move(kit)));
}

AppTask save_banner_crop_task(net::ApiClient client, themes::ImageHandle image, chat::PixelRect rect,
                              std::shared_ptr<PictureKit> kit) {
  return launch(banner_crop_body(std::move(client), std::move(image), rect, std::move(kit)));
}

AppTask paste_files_task(chat::UploadLimits limits, std::shared_ptr<PictureKit> kit) {
  return launch(paste_body(limits, std::move(kit)));
}

}  // namespace tegul::tasks
