#pragma once
// A server's invitations and its ownership: creating one for the invitation
// dialog, sending it to a friend, listing and revoking them in the server
// settings, and handing the server to another member. Also the cleaning of
// a typed or pasted code before it goes into a request path.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/account.hpp"
#include "net/records/guild.hpp"
#include "tasks/frame.hpp"
#include "tasks/picture_kit.hpp"

namespace tegul::tasks {

// The ASCII letters and digits of the code, in order, after trimming.
std::string invite_code_clean(std::string_view code);
// The error of a code that cleans to nothing: no request is ever made with an
// empty code, which would name the whole collection.
net::ServiceError invalid_invite_code();

// `chat` with the invitation dialog's new code, or its failure text, named
// by the server and the number of the dialog's request it answers.
AppMessage create_invite_result(TextResult<std::string> code, json::Uuid server = {}, std::uint64_t request = 0);
// `chat` with the server settings' invitations, or the failure text.
AppMessage list_invites_result(TextResult<std::vector<records::GuildInvite>> invites);
// `chat` with the server settings' transfer outcome.
AppMessage transfer_result(TextResult<void> outcome);

// POST "/api/guilds/{server}/invites"; the answer's code, for the dialog's request `request`.
AppTask create_invite_task(net::ApiClient client, json::Uuid server, std::optional<std::uint32_t> max_age_seconds,
                           std::optional<std::uint32_t> max_uses, std::uint64_t request = 0);
// The direct conversation with the friend, then the text there under a fresh
// idempotency key; action_done.
AppTask send_invite_to_friend_task(net::ApiClient client, json::Uuid friend_id, std::string text);
// GET "/api/guilds/{server}/invites".
AppTask list_invites_task(net::ApiClient client, json::Uuid server);
// DELETE "/api/guilds/{server}/invites/{cleaned code}"; the revoked code as
// given, or action_done with the error.
AppTask revoke_invite_task(net::ApiClient client, json::Uuid server, std::string code);
// POST "/api/guilds/{server}/transfer" with the new owner and the password as typed.
AppTask transfer_ownership_task(net::ApiClient client, json::Uuid server, json::Uuid new_owner, std::string password);
// POST "/api/invites/{cleaned code}/join" with {}; guild_joined.
AppTask join_by_invite_task(net::ApiClient client, std::string code);

using GuildJoined = ApiResult<records::Guild>;  // guild_joined

struct InvitePreviewLoaded {  // invite_preview_loaded
  std::string code;           // as typed
  TextResult<records::InvitePreview> result;
};

// GET "/api/invites/{cleaned code}" without a bearer token, not measured.
AppTask invite_preview_task(net::ApiClient client, std::string code);

struct InviteArtLoaded {  // invite_art_loaded: the picture or none (the card shows no art)
  std::optional<PreparedImage> picture;
  std::string code;  // as typed
  bool banner = false;
};

// GET "/api/invites/{cleaned code}/icon" or ".../banner" without a bearer
// token, prepared as a 128 px icon or a 600 × 236 banner card.
AppTask invite_art_task(net::ApiClient client, std::string code, bool banner,
                        std::shared_ptr<PictureKit> kit = platform_picture_kit());

}  // namespace tegul::tasks
