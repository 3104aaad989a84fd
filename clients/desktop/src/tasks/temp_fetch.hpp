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
plat::rt::Task<TextResult<std::filesystem::path>> temp_store_fetch(net::ApiClient api, media::TempStoreHandle store,
                                                                   std::string url, std::string content_type,
                                                                   json::Uuid id);

}  // namespace tegul::tasks
