/*
 * Runs invite and ownership requests as coroutines and turns each outcome into one AppMessage. A
 * public task function moves its arguments into a body coroutine and launches it; the body awaits
 * its requests and hands the answer to a result builder or wraps it itself. Typed codes pass
 * through the cleaning function before they enter a request path, while messages that carry a code
 * back hold it as typed. Nothing is shared between tasks, so ids, codes and request numbers travel
 * with the work to let the receiver match the answer.
 */
#include "tasks/invitations.hpp"

#include "net/api/endpoints.hpp"
#include "net/payloads/bodies.hpp"
#include "net/records/account.hpp"
#include "screens/chat/servers/invite.hpp"
#include "screens/chat/message.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

using chat::TransferMessage;

// Listing, transfer outcome and successful revocation share this one tag, so the receiver tells
// them apart by the message's Kind.
AppMessage settings_message(TransferMessage message) {
  return chat_message({chat::MessageTag::server_transfer, std::move(message)});
}

// Parameters are taken by value, as in the other bodies here: they live in the coroutine frame
// across the await, where a reference to the launcher's arguments would dangle. The server and
// request number are returned on failure too.
plat::rt::Task<AppMessage> create_invite_body(net::ApiClient client, json::Uuid server, json::Value body,
                                              std::uint64_t request) {
  auto created = co_await net::api_request<records::InviteResponse>(std::move(client), "POST",
                                                                    guild_path(server, "/invites"), std::move(body));
  TextResult<std::string> code = with_error_text(std::move(created)).map([](records::InviteResponse r) { return std::move(r.code); });
  co_return create_invite_result(std::move(code), server, request);
}

// Two dependent requests: the second needs the conversation id the first returns. The client is
// therefore copied into the first call and moved only into the last.
plat::rt::Task<AppMessage> friend_body(net::ApiClient client, json::Uuid friend_id, std::string text) {
  auto conversation = co_await net::open_direct_conversation(client, friend_id);
  // Without a conversation there is nowhere to send the text, so the first error ends the task.
  if (!conversation) co_return action_done(dropped(std::move(conversation)));
  // The key is drawn on each run, so launching the task again counts as a new send. A failure here
  // does not undo the conversation opened above.
  auto sent = co_await net::send_message(std::move(client), conversation->id, std::move(text), std::nullopt,
                                         json::Uuid::random_v4());
  co_return action_done(dropped(std::move(sent)));
}

plat::rt::Task<AppMessage> list_body(net::ApiClient client, json::Uuid server) {
  auto invites = co_await net::api_request<std::vector<records::GuildInvite>>(std::move(client), "GET",
                                                                              guild_path(server, "/invites"));
  co_return list_invites_result(with_error_text(std::move(invites)));
}

// The cleaned code goes into the path, but the message returns the string the caller gave. For
// "ab-12" the path ends in "/invites/ab12" and the message carries "ab-12", so the caller can find
// its own entry.
plat::rt::Task<AppMessage> revoke_body(net::ApiClient client, json::Uuid server, std::string code) {
  const std::string cleaned = invite_code_clean(code);
  if (cleaned.empty()) co_return action_done(Done(tl::unexpected(invalid_invite_code())));
  std::string path = guild_path(server, "/invites/" + cleaned);
  auto revoked = co_await net::api_request_empty(std::move(client), "DELETE", std::move(path));
  // The two outcomes leave by different messages: an error as action_done, a success as a settings
  // message of kind revoked.
  if (!revoked) co_return action_done(std::move(revoked));
  co_return settings_message({TransferMessage::Kind::revoked, std::nullopt, std::move(code)});
}

// The answer is requested as a Guild, but only success or the error text is passed on.
plat::rt::Task<AppMessage> transfer_body(net::ApiClient client, json::Uuid server, json::Value body) {
  auto moved = co_await net::api_request<records::Guild>(std::move(client), "POST", guild_path(server, "/transfer"),
                                                         std::move(body));
  co_return transfer_result(with_error_text(dropped(std::move(moved))));
}

plat::rt::Task<AppMessage> join_body(net::ApiClient client, std::string code) {
  const std::string cleaned = invite_code_clean(code);
  if (cleaned.empty()) co_return result_message(AppMessageKind::guild_joined, GuildJoined(tl::unexpected(invalid_invite_code())));
  std::string path = "/api/invites/" + cleaned + "/join";
  co_return result_message(AppMessageKind::guild_joined,
                           co_await net::api_request<records::Guild>(std::move(client), "POST", std::move(path),
                                                                     json::Value(json::Object{})));
}

// Builds the full URL from the client's base itself, because this request bypasses api_request.
// The code must already be cleaned and not empty.
plat::rt::Task<ApiResult<records::InvitePreview>> preview(net::ApiClient client, std::string cleaned) {
  net::HttpRequest request{"GET", *client.base + "/api/invites/" + cleaned, {}, std::nullopt};
  auto answer = co_await send_unauthorised(client, std::move(request));
  if (!answer) co_return tl::unexpected(std::move(answer.error()));
  co_return net::api_decode<records::InvitePreview>(*answer);
}

// The result starts as the invalid-code error and is replaced only when something is left after
// cleaning, so both paths end in the same message.
plat::rt::Task<AppMessage> preview_body(net::ApiClient client, std::string code) {
  const std::string cleaned = invite_code_clean(code);
  TextResult<records::InvitePreview> result = tl::unexpected(net::api_error_text(invalid_invite_code()));
  if (!cleaned.empty()) result = with_error_text(co_await preview(std::move(client), cleaned));
  co_return result_message(AppMessageKind::invite_preview_loaded, InvitePreviewLoaded{std::move(code), std::move(result)});
}

// A missing kit, an empty code, a failed request or an unusable picture all end in the same
// message without a picture. The code and the banner flag still say which art was asked for.
plat::rt::Task<AppMessage> art_body(net::ApiClient client, std::string code, bool banner, std::shared_ptr<PictureKit> kit) {
  const std::string cleaned = invite_code_clean(code);
  std::optional<PreparedImage> picture;
  if (kit && !cleaned.empty()) {
    net::HttpRequest request{"GET", *client.base + "/api/invites/" + cleaned + (banner ? "/banner" : "/icon"), {}, std::nullopt};
    auto answer = co_await send_unauthorised(client, std::move(request));
    // A good status is not enough: an answer with a body error is dropped before its bytes reach
    // the decoder.
    if (answer && answer->status >= 200 && answer->status <= 299 && !answer->body_error) {
      // The job owns the bytes and a share of the kit, so neither depends on this frame while it
      // runs.
      auto job = [kit, banner, bytes = std::move(answer->body)]() {
        return banner ? kit->banner_card(bytes, 32) : kit->icon(bytes, 128, 0.3f);
      };
      auto prepared = co_await job_or(std::move(job), {});
      if (prepared) picture = std::move(*prepared);
    }
  }
  co_return result_message(AppMessageKind::invite_art_loaded, InviteArtLoaded{std::move(picture), std::move(code), banner});
}

}  // namespace

// Explicit ASCII ranges keep the result independent of the locale and free of slashes, dots and
// bytes needing percent-encoding. Case is kept, and " aB-1/2 " becomes "aB12". Input with no such
// characters gives an empty string, which callers must check.
std::string invite_code_clean(std::string_view code) {
  std::string kept;
  for (char c : models::trim_white_space(code)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) kept += c;
  }
  return kept;
}

// Made locally but shaped as a server error, so it travels the same result types as a real
// refusal.
net::ServiceError invalid_invite_code() { return net::ServiceError::server(i18n::tr("código de convite inválido")); }

// The text field holds the code or the error depending on kind, so kind must be read first.
AppMessage create_invite_result(TextResult<std::string> code, json::Uuid server, std::uint64_t request) {
  chat::InviteMessage m;
  m.id = server;
  m.request = request;
  if (code) {
    m.kind = chat::InviteMessage::Kind::code_created;
    m.text = std::move(*code);
  } else {
    m.kind = chat::InviteMessage::Kind::failed;
    m.text = std::move(code.error());
  }
  return chat_message({chat::MessageTag::copy_invite_link, std::make_shared<chat::InviteMessage>(std::move(m))});
}

// On failure the list stays empty; the failed flag is what separates that from a server without
// invitations.
AppMessage list_invites_result(TextResult<std::vector<records::GuildInvite>> invites) {
  TransferMessage m{TransferMessage::Kind::invites};
  if (invites) {
    m.invites = std::move(*invites);
  } else {
    m.failed = true;
    m.text = std::move(invites.error());
  }
  return settings_message(std::move(m));
}

AppMessage transfer_result(TextResult<void> outcome) {
  TransferMessage m{TransferMessage::Kind::result};
  if (!outcome) {
    m.failed = true;
    m.text = std::move(outcome.error());
  }
  return settings_message(std::move(m));
}

AppTask create_invite_task(net::ApiClient client, json::Uuid server, std::optional<std::uint32_t> max_age_seconds,
                           std::optional<std::uint32_t> max_uses, std::uint64_t request) {
  return launch(create_invite_body(std::move(client), server,
                                   payloads::body_value(payloads::InviteCreateRequest{max_age_seconds, max_uses}), request));
}

AppTask send_invite_to_friend_task(net::ApiClient client, json::Uuid friend_id, std::string text) {
  return launch(friend_body(std::move(client), friend_id, std::move(text)));
}

AppTask list_invites_task(net::ApiClient client, json::Uuid server) { return launch(list_body(std::move(client), server)); }

AppTask revoke_invite_task(net::ApiClient client, json::Uuid server, std::string code) {
  return launch(revoke_body(std::move(client), server, std::move(code)));
}

AppTask transfer_ownership_task(net::ApiClient client, json::Uuid server, json::Uuid new_owner, std::string password) {
  return launch(transfer_body(std::move(client), server,
                              payloads::body_value(payloads::TransferRequest{new_owner, std::move(password)})));
}

AppTask invite_preview_task(net::ApiClient client, std::string code) {
  return launch(preview_body(std::move(client), std::move(code)));
}

// A null kit is accepted: no request is made and the message arrives without a picture.
AppTask invite_art_task(net::ApiClient client, std::string code, bool banner, std::shared_ptr<PictureKit> kit) {
  return launch(art_body(std::move(client), std::move(code), banner, std::move(kit)));
}

AppTask join_by_invite_task(net::ApiClient client, std::string code) {
  return launch(join_body(std::move(client), std::move(code)));
}

}  // namespace tegul::tasks
