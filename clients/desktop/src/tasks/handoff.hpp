#pragma once
// Hand-offs to the desktop: the screen clip tool, a link in the browser, and
// a downloaded attachment in the program the desktop associates with it.
// Each ends in `attachment_opened` with nothing (handed over) or the text to
// show; what the started program then does is not watched. Programs and
// scripts received from others are never opened this way: they can only be
// saved.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/temp_store.hpp"
#include "net/api/client.hpp"
#include "tasks/frame.hpp"

namespace plat::desktop {
class Shell;
}

namespace tegul::tasks {

using AttachmentOpened = std::optional<std::string>;  // attachment_opened: the text, or nothing
AppMessage attachment_opened(AttachmentOpened text);

// Starts a program with its arguments without waiting for it; whether it started.
using ProgramStarter = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
// The first screenshot tool of the desktop found on the system, started to
// take a region.
bool start_screen_clip_tool(const ProgramStarter& start);
bool start_detached_program(const std::string& program, const std::vector<std::string>& arguments);

AppTask open_screen_clip_task(ProgramStarter start = start_detached_program);
// The link is handed over only when it is an http or https link that its
// normal form leaves unchanged.
AppTask open_in_browser_task(std::string link, std::shared_ptr<plat::desktop::Shell> shell);
// The attachment's local copy (downloaded when needed) opened by the desktop,
// unless its name, its content or the type the desktop gives the copy say it
// is a program or a script.
AppTask open_attachment_file_task(net::ApiClient client, media::TempStoreHandle store, json::Uuid id,
                                  std::uint64_t declared_bytes, std::string url,
                                  std::string content_type, std::string file_name,
                                  std::shared_ptr<plat::desktop::Shell> shell);

// Whether a file with this name and these first bytes could run when opened:
// any extension of the name (the dots and spaces that may end it left out)
// is one of programs, scripts, installers or launchers, or the desktop's
// MIME database gives the name or the bytes a type of theirs.
bool runs_when_opened(std::string_view file_name, std::string_view first_bytes);
// Whether the link equals its own normal form (letters beyond ASCII aside,
// which the browser is handed percent-encoded) and may go to the browser.
bool link_opens_as_is(std::string_view link);

}  // namespace tegul::tasks
