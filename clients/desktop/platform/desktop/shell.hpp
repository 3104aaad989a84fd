#pragma once
// Handing things to the desktop: a web link to the browser, a local file to
// the program associated with it, a file shown in the file manager. Only http
// and https links go to the browser, and paths are always opened as files,
// never run as commands.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "runtime/task.hpp"

namespace plat::desktop {

enum class ShellError {
    refused_link, // not an http or https link, or not a well-formed one
    not_found,    // the file does not exist
    no_browser,   // the desktop did not take the link
    not_opened,   // the desktop did not take the file
};

// The short Portuguese sentence of an error (a translation key).
std::string_view error_text(ShellError error);

// True for a well-formed absolute http or https link with a host and without
// white space or control characters.
bool is_web_link(std::string_view link);

class Shell {
public:
    virtual ~Shell() = default;
    virtual rt::Task<tl::expected<void, ShellError>> open_link(std::string link) = 0;
    virtual rt::Task<tl::expected<void, ShellError>> open_file(std::filesystem::path file) = 0;
    // Shows the file in the file manager (selected where the file manager can).
    virtual rt::Task<tl::expected<void, ShellError>> reveal_file(std::filesystem::path file) = 0;
};

// The desktop's handlers, through Qt (needs the application's QGuiApplication).
std::unique_ptr<Shell> make_system_shell();

// A shell that only notes what it was handed, for tests; it checks its input
// like the system one.
class RecordingShell final : public Shell {
public:
    rt::Task<tl::expected<void, ShellError>> open_link(std::string link) override;
    rt::Task<tl::expected<void, ShellError>> open_file(std::filesystem::path file) override;
    rt::Task<tl::expected<void, ShellError>> reveal_file(std::filesystem::path file) override;

    std::vector<std::string> links;
    std::vector<std::filesystem::path> opened;
    std::vector<std::filesystem::path> revealed;
};

} // namespace plat::desktop
