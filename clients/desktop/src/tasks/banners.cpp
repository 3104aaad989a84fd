/*
 * Runs the profile, banner and avatar requests as tasks that each end in one message. The public
 * functions only launch a coroutine body and move their arguments into it, so the body owns what
 * it needs while it is suspended. Bodies whose answer holds the user's own banner hand it to
 * banner_loaded, so the editor takes the banner the server reports, not the one that was sent.
 * Their failures end in action_done instead, while the user card, the avatar and the profile art
 * carry their outcome in their own message.
 */
#include "tasks/banners.hpp"

#include "net/api/endpoints.hpp"
#include "net/records/answers.hpp"
#include "screens/chat/message.hpp"
#include "tasks/decode_job.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

using plat::rt::Task;

// The view borrows the shared buffer without copying it, so the PictureFile must outlive every use
// of the view. The upload bodies ensure this by holding the file as a by-value coroutine parameter
// until their request has ended. A file with no buffer gives an empty view instead of a null
// dereference.
std::string_view bytes_of(const PictureFile& file) {
  if (!file.bytes) return {};
  return {reinterpret_cast<const char*>(file.bytes->data()), file.bytes->size()};
}

// The colour travels in the editor message's general value field, while the picture's address has
// a field of its own.
AppMessage banner_loaded(records::ProfileBanner banner) {
  chat::ProfileEditorMessage m;
  m.kind = chat::ProfileEditorMessage::Kind::banner_loaded;
  m.value = std::move(banner.banner_color);
  m.banner_url = std::move(banner.banner_url);
  return chat_message({chat::MessageTag::profile_editor, std::move(m)});
}

// The banner of a banner call's answer, or action_done with its error.
AppMessage banner_or_error(ApiResult<net::ProfileWithBanner> answer) {
  // The error is moved into a Done, so a failed banner call reaches the app in the same form as
  // any other failed action.
  if (!answer) return action_done(Done(tl::unexpected(std::move(answer.error()))));
  return banner_loaded(std::move(answer->banner));
}

// A message is sent whatever happens: a failed request and an answer that does not decode both
// leave the profile unset. The user id is filled in before the outcome is looked at, so the
// receiver can tell whose card the message belongs to.
Task<AppMessage> user_profile_body(net::ApiClient client, json::Uuid user) {
  std::string path = "/api/users" + id_part(user) + "/profile";
  auto value = co_await net::api_request<json::Value>(std::move(client), "GET", std::move(path));
  chat::UserCardMessage m;
  m.kind = chat::UserCardMessage::Kind::profile_loaded;
  m.user = user;
  if (value) {
    if (auto profile = records::decode_public_profile(std::move(*value))) m.profile = std::move(*profile);
  }
  co_return chat_message({chat::MessageTag::user_card, std::move(m)});
}

// The whole own profile is fetched and only its banner is kept. The JSON is decoded here, not by
// the request, so a decoding failure is first turned into a service error and then reported like a
// failed request.
Task<AppMessage> own_banner_body(net::ApiClient client) {
  auto value = co_await net::api_request<json::Value>(std::move(client), "GET", "/api/users/@me");
  if (!value) co_return action_done(Done(tl::unexpected(std::move(value.error()))));
  auto answer = records::decode_self_profile(std::move(*value));
  if (!answer) co_return action_done(Done(tl::unexpected(net::api_invalid_answer(answer.error().text()))));
  co_return banner_loaded(std::move(answer->banner));
}

Task<AppMessage> color_body(net::ApiClient client, std::optional<std::string> color) {
  co_return banner_or_error(co_await net::set_banner_color(std::move(client), std::move(color)));
}

// Two requests in a fixed order: the colour is sent only after the removal succeeded. The client
// is copied into the first call because the second still needs it, and only the last use moves it.
// A failure of the colour call does not undo the removal.
Task<AppMessage> remove_then_color_body(net::ApiClient client, std::optional<std::string> color) {
  auto removed = co_await net::delete_profile_banner(client);
  if (!removed) co_return action_done(Done(tl::unexpected(std::move(removed.error()))));
  co_return banner_or_error(co_await net::set_banner_color(std::move(client), std::move(color)));
}

Task<AppMessage> remove_banner_body(net::ApiClient client) {
  co_return banner_or_error(co_await net::delete_profile_banner(std::move(client)));
}

Task<AppMessage> banner_file_body(net::ApiClient client, PictureFile file) {
  // The file stays in the coroutine frame across the await, which keeps the bytes behind the view
  // alive during the upload.
  co_return banner_or_error(co_await net::upload_profile_banner(std::move(client), bytes_of(file), file.mime_type));
}

Task<AppMessage> avatar_file_body(net::ApiClient client, PictureFile file) {
  auto changed = co_await net::api_upload<records::SelfProfile>(std::move(client), "/api/users/@me/avatar",
                                                                bytes_of(file), file.mime_type);
  co_return result_message(AppMessageKind::avatar_changed, with_error_text(std::move(changed)));
}

// The answer is decoded only to check that it is a valid server record. The record is then dropped
// and the message carries plain success.
Task<AppMessage> remove_server_banner_body(net::ApiClient client, json::Uuid server) {
  auto value = co_await net::api_request<json::Value>(std::move(client), "DELETE", guild_path(server, "/banner"));
  if (!value) co_return action_done(Done(tl::unexpected(std::move(value.error()))));
  auto answer = records::decode_guild(std::move(*value));
  if (!answer) co_return action_done(Done(tl::unexpected(net::api_invalid_answer(answer.error().text()))));
  co_return action_done(Done{});
}

Task<AppMessage> profile_art_body(net::ApiClient client, std::string path, ProfileArtKind kind, bool animate,
                                  std::shared_ptr<PictureKit> kit) {
  // The path is copied here because the next statement moves it into the download. The result
  // starts as a failure text, and that text is what remains when no picture kit was given.
  ProfileArtLoaded loaded{path, kind, animate, tl::unexpected(i18n::tr("imagem indisponível"))};
  auto bytes = co_await net::fetch_api_file(std::move(client), std::move(path), picture_max_bytes);
  if (!bytes) {
    loaded.result = tl::unexpected(net::api_error_text(bytes.error()));
  } else if (kit) {
    // The job owns the downloaded bytes and a share of the kit, so it depends on nothing in this
    // coroutine's frame. The stop token is passed on so that the kit can give up early.
    auto job = [kit, kind, animate, bytes = std::move(*bytes)](std::stop_token stop) {
      return kit->profile_art(bytes, kind, animate, std::move(stop));
    };
    loaded.result = co_await decode_job_or(std::move(job), "imagem indisponível");
  }
  co_return result_message(AppMessageKind::profile_art_loaded, std::move(loaded));
}

}  // namespace

AppTask load_profile_art_task(net::ApiClient client, std::string path, ProfileArtKind kind, bool animate,
                              std::shared_ptr<PictureKit> kit) {
  return launch(profile_art_body(std::move(client), std::move(path), kind, animate, std::move(kit)));
}

AppTask user_profile_task(net::ApiClient client, json::Uuid user) { return launch(user_profile_body(std::move(client), user)); }

AppTask own_banner_load_task(net::ApiClient client) { return launch(own_banner_body(std::move(client))); }

// Changes the colour alone and leaves any banner picture to the server, unlike
// set_banner_color_task, which deletes the picture first.
AppTask banner_color_task(net::ApiClient client, std::optional<std::string> color) {
  return launch(color_body(std::move(client), std::move(color)));
}

AppTask set_banner_color_task(net::ApiClient client, std::optional<std::string> color) {
  return launch(remove_then_color_body(std::move(client), std::move(color)));
}

AppTask remove_banner_task(net::ApiClient client) { return launch(remove_banner_body(std::move(client))); }

AppTask upload_banner_file_task(net::ApiClient client, PictureFile file) {
  return launch(banner_file_body(std::move(client), std::move(file)));
}

AppTask upload_avatar_file_task(net::ApiClient client, PictureFile file) {
  return launch(avatar_file_body(std::move(client), std::move(file)));
}

AppTask remove_server_banner_task(net::ApiClient client, json::Uuid server) {
  return launch(remove_server_banner_body(std::move(client), server));
}

}  // namespace tegul::tasks
