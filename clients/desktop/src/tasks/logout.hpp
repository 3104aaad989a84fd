#pragma once
// Small tasks beside the request families: the sign-out on the service that
// goes with the local one, the preview of one screen or window in the share
// picker, the outbox's retry timer and the tray's ticks after the window is
// shown again.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/api/client.hpp"
#include "tasks/call_services.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

// `picker`: a preview for one source of the share picker's request.
struct SharePreview {
  CaptureSource source;
  std::uint64_t request = 0;
  TextResult<themes::ImageHandle> preview;  // "Sem prévia" when the job ended abnormally
};

// POST "/api/users/@me/logout" with the access token copied when the user
// signed out (the local sign-out has already cleared the client). When that
// token has expired, the copied refresh token buys a fresh one for this one
// request, so the session really ends on the service; nothing is stored.
// Ends in action_done: any 2xx is success, another answer "Não consegui
// encerrar a sessão no servidor.", a transport failure Network.
AppTask logout_task(net::ApiClient client, std::string access_token, std::optional<std::string> refresh_token);

// The preview of one source; the picker uses it only for its current request.
AppTask share_preview_task(CaptureSource source, std::uint64_t request,
                           std::shared_ptr<CallServices> services = platform_call_services());

// `picker`: the screens and windows the share picker offers, for its request.
struct SourcesListed {
  TextResult<std::vector<CaptureSource>> result;  // one fixed text for any failure
  std::uint64_t request = 0;
};

// The capture layer's listing on the blocking pool.
AppTask capture_sources_task(std::uint64_t request, std::shared_ptr<CallServices> services = platform_call_services());

// `retry_due` with the outbox entry once the delay has passed.
AppTask send_retry_timer_task(std::chrono::nanoseconds delay, std::uint64_t entry);

// `tray` with the event that puts the taskbar badge back, after the delay.
AppTask tray_window_tick_task(std::chrono::nanoseconds delay);

}  // namespace tegul::tasks
