/*
 * Sends a message with staged files as a chain of awaited requests. An inner coroutine uploads the
 * files one after another, collects the returned ids and posts the message; an outer one turns its
 * result into files_sent with any error as text.
 */
#include "tasks/send_files.hpp"

#include <string_view>

#include "net/api/bodies.hpp"
#include "tasks/requests.hpp"

namespace tegul::tasks {
namespace {

plat::rt::Task<ApiResult<records::Message>> send_files(net::ApiClient client, json::Uuid channel, std::string content,
                                                       std::vector<chat::StagedFile> files,
                                                       std::optional<std::uint64_t> reply_to) {
  net::MessageSendRequest request{std::move(content), reply_to, {}};
  request.attachment_ids.reserve(files.size());
  for (chat::StagedFile& file : files) {
    // Taking the bytes into a local keeps them alive while the upload is awaited, since the view
    // below does not own them, and lets go of this file's hold before the next one starts.
    const auto bytes = std::move(file.bytes);
    // A file without bytes is uploaded as an empty body.
    const std::string_view view =
        bytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string_view();
    auto uploaded = co_await net::api_upload_authorized<records::Attachment>(
        client, "POST", channel_path(channel, "/attachments"), view, "application/octet-stream", std::move(file.name));
    // With three files and a failure on the second, the third is not tried and the message request
    // is not made.
    if (!uploaded) co_return tl::unexpected(std::move(uploaded.error()));
    request.attachment_ids.push_back(uploaded->id);
  }
  // The ids stand in the order of the staged files; with no files the loop is skipped and the text
  // is posted alone.
  co_return co_await net::api_request<records::Message>(std::move(client), "POST", channel_path(channel, "/messages"),
                                                        net::write_message_send_body(request));
}

plat::rt::Task<AppMessage> send_files_body(net::ApiClient client, json::Uuid channel, std::string content,
                                           std::vector<chat::StagedFile> files, std::optional<std::uint64_t> reply_to) {
  auto sent = co_await send_files(std::move(client), channel, std::move(content), std::move(files), reply_to);
  co_return result_message(AppMessageKind::files_sent, with_error_text(std::move(sent)));
}

}  // namespace

AppTask send_attachments_task(net::ApiClient client, json::Uuid channel, std::string content,
                              std::vector<chat::StagedFile> files, std::optional<std::uint64_t> reply_to) {
  return launch(send_files_body(std::move(client), channel, std::move(content), std::move(files), reply_to));
}

}  // namespace tegul::tasks
