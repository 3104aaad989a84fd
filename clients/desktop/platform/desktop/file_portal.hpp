#pragma once
// The desktop's own file chooser, reached over its portal on the session
// bus (org.freedesktop.portal.FileChooser): the chooser of the desktop the
// user runs, in the desktop's language, with our title and button label.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/dialogs.hpp"

namespace plat::desktop {

// One question to the chooser.
struct PortalQuestion {
    bool save = false;
    std::string title;
    std::string accept_label;  // empty: the chooser's own
    std::vector<FileFilter> filters;
    bool multiple = false;     // open only
    std::string proposed_name; // save only
    std::filesystem::path folder;
    std::string parent_window; // "x11:<hex id>", or empty
};

struct PortalAnswer {
    enum class Outcome {
        chosen,
        cancelled,
        unavailable, // no chooser answered: the caller shows a dialog of its own
    };
    Outcome outcome = Outcome::unavailable;
    std::vector<std::filesystem::path> files; // local files only
};

// Asks the chooser and calls `done` once on the main thread (which runs the
// event loop), when the user has chosen or cancelled, or at once when the
// session has no chooser. Needs the application object.
void ask_file_portal(PortalQuestion question, std::function<void(PortalAnswer)> done);

// The portal's filter list "a(sa(us))" of the dialog filters: each group's
// name with its extensions as glob patterns ("*.png"); characters that would
// make a pattern mean more than the extension are left out.
struct PortalPattern {
    std::uint32_t kind = 0; // 0 glob
    std::string pattern;
    friend bool operator==(const PortalPattern &, const PortalPattern &) = default;
};
struct PortalFilter {
    std::string name;
    std::vector<PortalPattern> patterns;
    friend bool operator==(const PortalFilter &, const PortalFilter &) = default;
};
std::vector<PortalFilter> portal_filters(const std::vector<FileFilter> &filters);

} // namespace plat::desktop
