#pragma once
// A message with the files staged in the composer: each file is uploaded in
// turn as an attachment of the conversation, then the message is posted with
// their ids. A failed upload stops the sequence and nothing is posted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/api/client.hpp"
#include "net/records/message.hpp"
#include "screens/chat/pickers/media_records.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

using FilesSent = TextResult<records::Message>;  // files_sent

AppTask send_attachments_task(net::ApiClient client, json::Uuid channel, std::string content,
                              std::vector<chat::StagedFile> files, std::optional<std::uint64_t> reply_to);

}  // namespace tegul::tasks
