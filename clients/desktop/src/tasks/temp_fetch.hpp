#pragma once
// The one way to get a local copy of an attachment: its file in the
// temporary media store, downloaded when it is not there yet or no longer
// current. Calls for the same attachment share one download; a file that was
// forgotten, or whose session ended, while it was fetched is not kept.

#include <filesystem>
#include <string>

#include "json/uuid.hpp"
#include "media/temp_store.hpp"
#include "net/api/client.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

// The local file's path, or the user's text. `url` is the attachment's path
// on the service ("/api/..."); `content_type` chooses the file's extension.
// The body goes to disk as it comes, and may not pass the size its message
// declares (`declared_bytes`, 0 when it declares none, which allows
// `undeclared_attachment_max_bytes`) nor what the store can hold at all; a
// larger file is refused as too large.
plat::rt::Task<TextResult<std::filesystem::path>> temp_store_fetch(net::ApiClient api, media::TempStoreHandle store,
                                                                   std::string url, std::string content_type,
                                                                   json::Uuid id, std::uint64_t declared_bytes = 0);

// The most an attachment whose message declares no size may bring: room for
// any video the service takes, far below what the store could hold.
inline constexpr std::uint64_t undeclared_attachment_max_bytes = 104'857'600;

// The most an attachment's download may bring.
std::uint64_t attachment_max_bytes(std::uint64_t declared_bytes);

}  // namespace tegul::tasks
