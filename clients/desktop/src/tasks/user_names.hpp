#pragma once
// The chat screen's user-name form: the pause after typing, the availability
// check and the change itself. Results go to the form, failures as text.

#include <optional>
#include <string>

#include "net/api/client.hpp"
#include "tasks/frame.hpp"

namespace tegul::tasks {

inline constexpr std::chrono::milliseconds username_pause{350};

// The form's `check_due` for the name, 350 ms later.
AppTask username_check_delay_task(std::string name);
// GET "/api/auth/username-check" without a bearer token; the form's answer.
AppTask username_check_task(net::ApiClient client, std::string name);
// PUT "/api/users/@me/username" with the trimmed name and the password (null
// when none); the form's `changed` with the profile, or `failed` with the text.
AppTask username_change_task(net::ApiClient client, std::string name, std::optional<std::string> password);

}  // namespace tegul::tasks
