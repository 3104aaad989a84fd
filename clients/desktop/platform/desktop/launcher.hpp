#pragma once
// The count on the program's launcher in the dock or task manager, through
// the launcher-entry signal (com.canonical.Unity.LauncherEntry) that several
// docks read. Where nothing listens, nothing shows.
#include <cstdint>
#include <memory>
#include <string>

#include <tl/expected.hpp>

namespace plat::desktop {

class LauncherEntry {
public:
    virtual ~LauncherEntry() = default;
    // Shows the count; 0 hides it. Fails only without a session bus.
    virtual tl::expected<void, std::string> set_count(std::uint64_t count) = 0;
};

// For the launcher of `app_uri` ("application://" and the desktop entry's
// file name).
std::unique_ptr<LauncherEntry> make_session_launcher_entry(std::string app_uri);

// The object path the signal comes from, made from the launcher's address
// as other senders of this signal make it.
std::string launcher_entry_path(const std::string &app_uri);

} // namespace plat::desktop
