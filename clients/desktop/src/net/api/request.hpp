#pragma once
// The typed request family: one authorised request read as T, timed under
// "rest_request"; and the typed raw upload with its own single refresh.
//
//   api_request<Message>(client, "POST", path, body)
//   api_request_keyed<Message>(client, "POST", path, body, key)
//   api_request_empty(client, "DELETE", path)
//   api_upload<json::Value>(client, path, bytes, "image/jpeg")
//   api_upload_authorized<Attachment>(client, "POST", path, bytes, type, name)

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "net/api/decode.hpp"
#include "net/api/send.hpp"

namespace tegul::net {

template <class T>
plat::rt::Task<ApiResult<T>> api_request_keyed(ApiClient client, std::string method, std::string path,
                                               std::optional<json::Value> body, std::optional<std::string> key) {
  const auto start = std::chrono::steady_clock::now();
  auto sent = co_await api_send_authorized(client, method, path, std::move(body), std::move(key));
  ApiResult<T> result = sent ? api_decode<T>(*sent) : ApiResult<T>(tl::unexpected(std::move(sent.error())));
  rest_request_record(method, path, std::chrono::steady_clock::now() - start, result.has_value());
  co_return result;
}

template <class T>
plat::rt::Task<ApiResult<T>> api_request(ApiClient client, std::string method, std::string path,
                                         std::optional<json::Value> body = std::nullopt) {
  return api_request_keyed<T>(std::move(client), std::move(method), std::move(path), std::move(body), std::nullopt);
}

inline plat::rt::Task<ApiResult<Empty>> api_request_empty(ApiClient client, std::string method, std::string path,
                                                          std::optional<json::Value> body = std::nullopt) {
  return api_request<Empty>(std::move(client), std::move(method), std::move(path), std::move(body));
}

// The upload's sends; the caller decodes the last answer.
plat::rt::Task<ApiResult<HttpAnswer>> api_upload_send(ApiClient client, std::string method, std::string path,
                                                      std::string_view bytes, std::string content_type,
                                                      std::optional<std::string> file_name);

// The bytes are borrowed: they must outlive the call.
template <class T>
plat::rt::Task<ApiResult<T>> api_upload_authorized(ApiClient client, std::string method, std::string path,
                                                   std::string_view bytes, std::string content_type,
                                                   std::optional<std::string> file_name) {
  auto sent = co_await api_upload_send(std::move(client), std::move(method), std::move(path), bytes,
                                       std::move(content_type), std::move(file_name));
  if (!sent) co_return tl::unexpected(std::move(sent.error()));
  co_return api_decode<T>(*sent);
}

template <class T>
plat::rt::Task<ApiResult<T>> api_upload(ApiClient client, std::string path, std::string_view bytes,
                                        std::string content_type) {
  return api_upload_authorized<T>(std::move(client), "PUT", std::move(path), bytes, std::move(content_type),
                                  std::nullopt);
}

}  // namespace tegul::net
